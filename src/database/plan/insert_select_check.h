// The check that the select lists of an INSERT ... SELECT fit the columns of its target: every
// expression at a column (or a sub-column of a subordinate table) whose type it may fill, every
// column filled, and each filled expression handed on for its conversion to the column's type.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "interfaces/db_schema.h"
#include "interfaces/statement_position.h"
#include "platform/core/wstring.h"

namespace korvane {

// One column of the target: a field (its type) or a subordinate table with its sub-columns.
struct InsertTargetColumn {
    core::wstring name;
    const SqlType* type = nullptr;  // null for a subordinate table
    std::vector<InsertTargetColumn> subColumns;

    bool isTable() const { return type == nullptr; }
};

// One select expression of the first UNION part, with the position it fills.
struct InsertSelectExpression {
    int32_t target = 0;        // the target column
    int32_t sub = 0;           // the sub-column, for an expression of a subordinate source
    int32_t sourceNumber = 0;  // 0 or 1 a plain expression; 2 and above a subordinate source
    const SqlType* type = nullptr;
    core::wstring text;
    // The items of the later UNION parts at the same place (type and text): each must fit the
    // column as the first part's does, or its rows would be stored as another value.
    std::vector<std::pair<const SqlType*, core::wstring>> laterParts;
};

// Called for each expression that passed, with its index and the type to convert it to.
using InsertColumnConversion = std::function<void(size_t index, const SqlType& type)>;

// Messages: 158 a position beyond the columns (expression text); 261 a plain expression at a
// subordinate table, or a sub-column that is itself a table (expression text, column name); 159
// a subordinate expression at a plain column (expression text, column name); 160 a type that
// does not fit, the first part's or a later part's (that expression's text, column name); 388 a subordinate table left
// with unfilled sub-columns (first unfilled sub-column, table name); 389 a column without an expression (its name).
void checkInsertSelectColumns(const std::vector<InsertTargetColumn>& columns,
                              const std::vector<InsertSelectExpression>& expressions, IStatementPosition* position,
                              const InsertColumnConversion& convert);

}  // namespace korvane
