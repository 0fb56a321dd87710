// Aggregates and functions over values stored in several columns: MIN and MAX that pick the
// type first, COUNT(DISTINCT) per type, SUBSTRING, MAKEDATE, in the connection's dialect.
#pragma once

#include <vector>

#include "interfaces/db_schema.h"
#include "stmtmodel/sql_fragment.h"
#include "stmttext/sql_dialect.h"
#include "stmttext/stored_value_comparison.h"

namespace korvane {

class StoredValueAggregates {
public:
    explicit StoredValueAggregates(const SqlDialect& dialect) : dialect_(dialect) {}

    // MIN or MAX of storage column c of the operand, for component i of the result type t (u is
    // component i of the operand's type); tableNumber asks for the table-number column of a
    // reference to any table.
    SqlFragmentRef minMaxColumn(SqlFragmentKind minOrMax, const SqlTypeComponent& t, const StoredValue& operand,
                                size_t componentIndex, int32_t columnIndex, bool tableNumber) const;
    // COUNT(DISTINCT x), each type of a composite value counted on its own.
    SqlFragmentRef countDistinct(const StoredValue& x) const;
    // SUBSTRING(string, start, length); SQL Server takes start and length as INT.
    SqlFragmentRef substring(const SqlFragmentRef& string, const SqlFragmentRef& start,
                             const SqlFragmentRef& length) const;
    // MAKEDATE(year, month, day [, hour, minute, second]) from 1 January 2000 by DATEADD steps.
    SqlFragmentRef makeDate(const std::vector<SqlFragmentRef>& operands) const;

private:
    const SqlDialect& dialect_;
};

}  // namespace korvane
