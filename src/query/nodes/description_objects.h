// The small objects of a compiled query's description: a source, a visible select column, an
// ordering entry and a UNION part, each a counted object that holds what it describes.
#pragma once

#include <memory>

#include "interfaces/query_description.h"
#include "query/compiler/query_translator.h"

namespace korvane::query {

// The source's description, made on first request and kept by the source (later calls give the
// same object). It holds the source weakly: once the query drops the source (a reset, or the
// query's end) it answers empty texts, no tables and section -1.
core::InterfacePtr<IQuerySourceInfo> source_info(const std::shared_ptr<QuerySource>& source);

// A new column object over the select item.
core::InterfacePtr<IQueryColumnInfo> make_column_info(std::shared_ptr<QueryField> item);

// A new ordering object over a copy of the entry; `visibleItems` is the count of visible select
// items (an entry tied to a hidden one reports select index -1).
core::InterfacePtr<IQueryOrderingInfo> make_ordering_info(const OrderItem& entry, int32_t visibleItems);

// A new UNION-part object: the part's query (counted) and its ALL flag.
core::InterfacePtr<IQueryUnionPartInfo> make_union_part_info(IQuery* part, bool all);

}  // namespace korvane::query
