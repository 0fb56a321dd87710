// korvane::FilterConditionBuilder: the delegate of a filter criterion's query source: writes the
// table's engine SQL text (the criterion's condition for the parameter's value) and names its one
// column.
#pragma once

#include "interfaces/md_object.h"
#include "interfaces/table_source.h"
#include "platform/core/object.h"

namespace korvane {

// The id of the one column of a filter criterion's table (its "Ref").
inline constexpr int32_t filter_ref_column_id = -2;

class FilterConditionBuilder final : public core::Implements<IQuerySourceDelegate> {
public:
    explicit FilterConditionBuilder(IMDObject* criterion) : criterion_(criterion) {}

    // The condition comes from the infobase's filter-criterion index (its component IFilterCriterionIndex) for
    // the first parameter's value; none, or an empty one, is DBViewSelectException (message 408).
    void sqlText(core::wstring& out, const std::vector<core::GenericValue>& parameters, const ColumnList& fields,
                 core::IUnknown* infobase, std::vector<core::CompositeID>& columnIds) override;
    void columnIds(core::IUnknown* first, std::vector<core::CompositeID>& out) override;
    void columnIdsFor(core::IUnknown* first, core::IUnknown* second, std::vector<core::CompositeID>& out) override;

private:
    core::InterfacePtr<IMDObject> criterion_;
};

}  // namespace korvane
