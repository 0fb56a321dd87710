// SqlQueryLevel and SqlOutputItem: the query levels of a prepared SELECT (one per source number of
// a query block) with their output columns and the clause texts written for them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/wstring.h"
#include "stmtmodel/sql_expr.h"
#include "stmtmodel/sql_ref_counted.h"
#include "stmtmodel/sql_source.h"

namespace korvane {

// The roles of an output column.
enum SqlOutputRole : int32_t {
    output_visible = 0,      // a column of the select list
    output_auxiliary = 1,    // a column another level or an assignment list needs
    output_part_number = 2,  // the UNION part number
    output_row_number = 3,   // the row number of the main level
    output_key_link = 4,     // the "_KeyField" of a further level's table
};

// An output column that is plain text (row number, part number, "_KeyField").
class SqlTextItem : public SqlRefCounted {
public:
    core::wstring text;
    core::wstring alias;
    int32_t valueType = 0;        // the value type the column is read back with (14 or 11)
    SqlSource* source = nullptr;  // weak: the FROM-tree node the item belongs to
};

// The number an output item holds until the result plan numbers the auxiliary items.
inline constexpr int32_t output_unnumbered = 123456789;

class SqlOutputItem : public SqlRefCounted {
public:
    SqlOutputItem(int32_t role_, SqlExpr* expr_) : role(role_), expr(expr_) {}
    SqlOutputItem(int32_t role_, SqlTextItem* text_) : role(role_), textItem(text_) {}

    int32_t role = output_visible;
    SqlPtr<SqlTextItem> textItem;
    int32_t number = output_unnumbered;
    SqlPtr<SqlExpr> expr;
};

class SqlQueryLevel : public SqlRefCounted {
public:
    std::vector<SqlPtr<SqlOutputItem>> items;
    SqlPtr<SqlSource> from;  // the block's FROM tree restricted to this level
    std::vector<SqlPtr<SqlOutputItem>> groupBy;
    std::vector<SqlPtr<SqlOutputItem>> orderBy;
    bool used = false;
    core::wstring selectText;
    core::wstring fromText;
    core::wstring whereText;
    core::wstring groupByText;
    core::wstring havingText;
    core::wstring orderByText;
    core::wstring statementText;
    bool skip = false;
    bool unwritten = true;
    // Temporary-table names by source number (an empty slot has no table yet).
    std::vector<core::wstring> tempTableNames;
};

}  // namespace korvane
