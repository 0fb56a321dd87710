// Small readers of the query model that several semantic passes share.
#pragma once

#include <string>

#include "platform/core/wstring.h"
#include "query/compiler/query_translator.h"
#include "query/nodes/expr_node.h"

namespace korvane::query {

inline bool is_column_set(const ExprNode* node) { return node && node->kindId() == node_kind::column_set; }
inline bool is_field_ref(const ExprNode* node) { return node && node->kindId() == node_kind::field_ref; }

// `n` in decimal digits (the counter of a made-up name).
inline core::wstring decimal_text(int32_t n) { return core::ascii_to_wide(std::to_string(n)); }

// For a node tied to a select column, the select item's expression (for a column of a column-set
// item, a new column set holding a copy of that column); otherwise the node itself.
ExprNodeRef select_column_expression(QueryTranslator& translator, ExprNode* node);

// A NULL constant checked against `translator`: the filler column of a UNION part.
ExprNodeRef null_constant(QueryTranslator& translator);

// The field an ordering entry orders by: for a column set its column `columnIndex` (column 0 when
// -1), otherwise the expression itself; null when the column set has no such column.
ExprNode* ordered_field(const OrderItem& entry);

}  // namespace korvane::query

namespace korvane::query {

// The stored table a source reads (null for a subquery or a query-defined table).
ITableSource* storage_table(const QuerySource& source);

// The rows a SELECT gave: the nested record set in the first row of its batch result. A batch
// without one is a database error (query_run.cpp).
core::InterfacePtr<IRecordReader> selected_rows(IRecordReader* batch);
// Whether a source's table is a query (a subquery or a query-defined table).
bool is_query_source(const QuerySource& source);

}  // namespace korvane::query
