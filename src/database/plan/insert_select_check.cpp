// The column check of INSERT ... SELECT, over the first part's select expressions in order.
#include "database/plan/insert_select_check.h"

#include <cassert>

#include "schema/db_error_raise.h"
#include "stmtmodel/field_types.h"

namespace korvane {

namespace {
// Walks the select expressions in order, checks each one's position, kind and type against its
// target column, marks the column as filled and passes the expression to `convert`. `openTable`
// and `lastSub` follow the subordinate table being filled, and closeTable reports its missing
// sub-columns when the target changes and once more after the walk. The indexing after each check
// relies on the raise functions not returning. Conversions happen during the walk, so an error can
// follow the conversion of earlier expressions.
constexpr int32_t msg_beyond_columns = 158;
constexpr int32_t msg_not_a_table = 159;
constexpr int32_t msg_type_does_not_fit = 160;
constexpr int32_t msg_table_column = 261;
constexpr int32_t msg_sub_column_unfilled = 388;
constexpr int32_t msg_column_unfilled = 389;

// The value's type may fill the column's: every component has its counterpart (a REF(T) only in a
// REF(T) or REF ANY); the no-type component of a NULL fills any column.
bool assignable(const SqlType& value, const SqlType& column) {
    // The kinds left after dropping the NULL component are what gets compared, so a value that may
    // be NULL or a number is judged by the number alone.
    SqlType typed;
    for (const SqlTypeComponent& c : value)
        if (c.kind != sql_kind_none) typed.push_back(c);
    return sameTypeComponents(typed, column);
}
}  // namespace

void checkInsertSelectColumns(const std::vector<InsertTargetColumn>& columns,
                              const std::vector<InsertSelectExpression>& expressions, IStatementPosition* position,
                              const InsertColumnConversion& convert) {
    std::vector<bool> filled(columns.size(), false);
    // The subordinate table being filled and the last sub-position filled in it.
    int32_t openTable = -1;
    int32_t lastSub = -1;
    auto closeTable = [&] {
        if (openTable < 0) return;
        const InsertTargetColumn& table = columns[static_cast<size_t>(openTable)];
        // Only the last sub-position is examined, so sub-positions must arrive from 0 upwards
        // without gaps. With three sub-columns and `lastSub` 1, `next` is 2 and the third is
        // reported; with `lastSub` 2 the table is complete.
        const size_t next = static_cast<size_t>(lastSub + 1);
        if (next < table.subColumns.size())
            raise_db_error_fmt(position, msg_sub_column_unfilled, table.subColumns[next].name, table.name);
        openTable = -1;
        lastSub = -1;
    };
    for (size_t i = 0; i < expressions.size(); ++i) {
        const InsertSelectExpression& e = expressions[i];
        assert(e.type != nullptr);
        // Runs before the range check, so an incomplete table is reported ahead of an expression
        // beyond the columns.
        if (e.target != openTable) closeTable();
        if (e.target < 0 || static_cast<size_t>(e.target) >= columns.size())
            raise_db_error1(position, msg_beyond_columns, e.text);
        const InsertTargetColumn& column = columns[static_cast<size_t>(e.target)];
        const InsertTargetColumn* filling = &column;
        if (e.sourceNumber < 2) {
            if (column.isTable()) raise_db_error_fmt(position, msg_table_column, e.text, column.name);
        } else {
            if (!column.isTable()) raise_db_error_fmt(position, msg_not_a_table, e.text, column.name);
            if (e.sub < 0 || static_cast<size_t>(e.sub) >= column.subColumns.size())
                raise_db_error1(position, msg_beyond_columns, e.text);
            filling = &column.subColumns[static_cast<size_t>(e.sub)];
            // Only one level of nesting can be filled by a select expression.
            if (filling->isTable()) raise_db_error_fmt(position, msg_table_column, e.text, filling->name);
            openTable = e.target;
            lastSub = e.sub;
        }
        if (!assignable(*e.type, *filling->type))
            raise_db_error_fmt(position, msg_type_does_not_fit, e.text, filling->name);
        for (const auto& [type, text] : e.laterParts)
            if (!assignable(*type, *filling->type))
                raise_db_error_fmt(position, msg_type_does_not_fit, text, filling->name);
        filled[static_cast<size_t>(e.target)] = true;
        // The index is the place in the select list, which is the same for every UNION part.
        if (convert) convert(i, *filling->type);
    }
    // The last table has no following expression to close it.
    closeTable();
    for (size_t c = 0; c < columns.size(); ++c)
        if (!filled[c]) raise_db_error1(position, msg_column_unfilled, columns[c].name);
}

}  // namespace korvane
