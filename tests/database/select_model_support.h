// Statement contexts, query blocks and query levels built by hand, for the tests of the SELECT
// senders, temporary tables and statement assembly.
#pragma once

#include <initializer_list>

#include "stmtmodel/sql_query_level.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane::testing {

// A query block with the given number of levels; level 0 holds the given filling text.
inline SqlPtr<SqlQueryBlock> make_block(SqlStatementContext& context, size_t levels, const core::wstring& name = u"",
                                        const core::wstring& level0Text = u"", int32_t usedFurtherLevels = 0) {
    SqlPtr<SqlQueryBlock> block(new SqlQueryBlock(nullptr, 1));
    block->name = name;
    block->usedFurtherLevels = usedFurtherLevels;
    for (size_t i = 0; i < levels; ++i) block->levels.push_back(SqlPtr<SqlQueryLevel>(new SqlQueryLevel()));
    block->levelCount = static_cast<int32_t>(levels);
    if (levels != 0) block->levels[0]->statementText = level0Text;
    context.parts.push_back(block);
    context.unionAll.push_back(0);
    return block;
}

// An expression item of a type, at a select-list position.
inline SqlPtr<SqlOutputItem> make_expr_item(SqlQueryLevel& level, const SqlType& type, int32_t position,
                                            int32_t role = output_visible) {
    SqlPtr<SqlExpr> e(new SqlExpr());
    e->type = type;
    e->position = position;
    SqlPtr<SqlOutputItem> item(new SqlOutputItem(role, e.get()));
    level.items.push_back(item);
    return item;
}

inline SqlPtr<SqlOutputItem> make_text_item(SqlQueryLevel& level, int32_t role, const core::wstring& text,
                                            const core::wstring& alias, int32_t valueType) {
    SqlPtr<SqlTextItem> t(new SqlTextItem());
    t->text = text;
    t->alias = alias;
    t->valueType = valueType;
    SqlPtr<SqlOutputItem> item(new SqlOutputItem(role, t.get()));
    level.items.push_back(item);
    return item;
}

}  // namespace korvane::testing
