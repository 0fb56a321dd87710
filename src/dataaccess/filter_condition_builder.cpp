// The condition builder of a filter criterion's table.
#include "dataaccess/filter_condition_builder.h"

#include "dataaccess/db_view_select_exception.h"
#include "globalctx/literal_formatter.h"
#include "interfaces/filter_condition.h"
#include "platform/core/messages.h"

namespace korvane {

namespace {

constexpr unsigned msg_no_selection_condition = 408;

}  // namespace

void FilterConditionBuilder::sqlText(core::wstring& out, const std::vector<core::GenericValue>& parameters,
                                     core::IUnknown* /*reserved*/, core::IUnknown* queryContext,
                                     std::vector<core::CompositeID>& columnIds) {
    const core::GenericValue value = parameters.empty() ? core::GenericValue() : parameters.front();
    LiteralFormatter formatter;
    if (auto writer = core::query_interface<IFilterConditionWriter>(queryContext))
        writer->writeCondition(formatter, criterion_.get(), value);
    core::wstring text = formatter.text();
    // A criterion that gives no condition would select every object: the query fails instead.
    if (text.empty()) throw DBViewSelectException(core::format_message(msg_no_selection_condition, {1}));
    columnIds.emplace_back(filter_ref_column_id);
    out = std::move(text);
}

void FilterConditionBuilder::columnIds(core::IUnknown* /*first*/, core::IUnknown* /*second*/,
                                       std::vector<core::CompositeID>& out) {
    out.emplace_back(filter_ref_column_id);
}

void FilterConditionBuilder::columnIdsFor(core::IUnknown* /*first*/, core::IUnknown* /*second*/,
                                          core::IUnknown* /*third*/, std::vector<core::CompositeID>& out) {
    out.emplace_back(filter_ref_column_id);
}

}  // namespace korvane
