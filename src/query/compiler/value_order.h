// The order of dates and record references that the aggregates MIN and MAX, the row keys and the
// grouping of query results and the period totals share, so that they all agree.
#pragma once

#include "interfaces/table_record_ref.h"
#include "platform/core/date.h"

namespace korvane::query {

// Dates order by their 64-bit count read as an unsigned number: the high words first, then the
// low words. Both are strict: equal dates give false from each.
bool date_less(const core::Date& a, const core::Date& b);
bool date_greater(const core::Date& a, const core::Date& b);

// References order by the table number as an unsigned number, then by the 16 id bytes as unsigned
// bytes in storage order, the first byte most significant. Both are strict.
bool ref_less(const TableRecordRef& a, const TableRecordRef& b);
bool ref_greater(const TableRecordRef& a, const TableRecordRef& b);

// The same orders as -1, 0 or 1.
int date_order(const core::Date& a, const core::Date& b);
int ref_order(const TableRecordRef& a, const TableRecordRef& b);

}  // namespace korvane::query
