/*
 * Orders dates and record references by comparing their most significant part first and stopping
 * at the first part that differs. The less and greater predicates and the three-way functions all
 * go through the same two helpers, so one pair of values gets one answer everywhere. No state is
 * kept between calls.
 */
#include "query/compiler/value_order.h"

#include <cstring>

namespace korvane::query {

namespace {

// Negative, zero or positive as a is before, equal to or after b.
int compare_dates(const core::Date& a, const core::Date& b) {
    if (a.highWord() != b.highWord()) {
        return a.highWord() < b.highWord() ? -1 : 1;
    }
    if (a.lowWord() != b.lowWord()) {
        return a.lowWord() < b.lowWord() ? -1 : 1;
    }
    return 0;
}

int compare_refs(const TableRecordRef& a, const TableRecordRef& b) {
    if (a.tableNumber != b.tableNumber) {
        return a.tableNumber < b.tableNumber ? -1 : 1;
    }
    return std::memcmp(a.recordId, b.recordId, sizeof a.recordId);
}

}  // namespace

bool date_less(const core::Date& a, const core::Date& b) { return compare_dates(a, b) < 0; }

bool date_greater(const core::Date& a, const core::Date& b) { return compare_dates(a, b) > 0; }

bool ref_less(const TableRecordRef& a, const TableRecordRef& b) { return compare_refs(a, b) < 0; }

bool ref_greater(const TableRecordRef& a, const TableRecordRef& b) { return compare_refs(a, b) > 0; }

int date_order(const core::Date& a, const core::Date& b) {
    const int order = compare_dates(a, b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int ref_order(const TableRecordRef& a, const TableRecordRef& b) {
    // memcmp promises a sign and no particular size, so the result is reduced to -1, 0 or 1 here;
    // the predicates need just the sign.
    const int order = compare_refs(a, b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace korvane::query
