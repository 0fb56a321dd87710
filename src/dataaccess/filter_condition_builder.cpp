// The condition builder of a filter criterion's table.
#include "dataaccess/filter_condition_builder.h"

#include "dataaccess/db_view_select_exception.h"
#include "globalctx/literal_formatter.h"
#include "interfaces/filter_condition.h"
#include "interfaces/infobase.h"
#include "platform/core/messages.h"

namespace korvane {

namespace {

constexpr unsigned msg_no_selection_condition = 408;

// The infobase's filter-criterion index, or null.
core::InterfacePtr<IFilterCriterionIndex> criterion_index(core::IUnknown* infobase) {
    // Null comes back when the object is not an infobase, or when its component does not offer the
    // index interface.
    auto base = core::query_interface<IInfoBase>(infobase);
    if (!base) return nullptr;
    return core::query_interface<IFilterCriterionIndex>(base->component(CLSID_FilterCriterionIndex).get());
}

}  // namespace

// Builds the condition text for the first parameter, or for an empty value when there is none;
// further parameters are ignored. The index writes the condition into the formatter. Without an
// index the text stays empty and ends in the same exception as a criterion without a condition.
// The out arguments are set after that check, so a failure leaves them as they were.
void FilterConditionBuilder::sqlText(core::wstring& out, const std::vector<core::GenericValue>& parameters,
                                     const ColumnList& /*fields*/, core::IUnknown* infobase,
                                     std::vector<core::CompositeID>& columnIds) {
    const core::GenericValue value = parameters.empty() ? core::GenericValue() : parameters.front();
    LiteralFormatter formatter;
    if (auto index = criterion_index(infobase)) index->buildQueryText(formatter, criterion_.get(), value);
    core::wstring text = formatter.text();
    // A criterion that gives no condition would select every object: the query fails instead.
    if (text.empty()) throw DBViewSelectException(core::format_message(msg_no_selection_condition, {1}));
    columnIds.emplace_back(filter_ref_column_id);
    out = std::move(text);
}

// Reports the same single column id that sqlText adds, without building the condition.
void FilterConditionBuilder::columnIds(core::IUnknown* /*first*/, std::vector<core::CompositeID>& out) {
    out.emplace_back(filter_ref_column_id);
}

// The answer does not depend on either object, so it matches columnIds.
void FilterConditionBuilder::columnIdsFor(core::IUnknown* /*first*/, core::IUnknown* /*second*/,
                                          std::vector<core::CompositeID>& out) {
    out.emplace_back(filter_ref_column_id);
}

}  // namespace korvane
