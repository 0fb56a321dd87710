// GroupRowHandle: a row of a grouping's own record set, held by selections.
#include "query/results/group_row_handle.h"

#include "query/results/result_grouping.h"

namespace korvane::query {

GroupRowHandle::GroupRowHandle() = default;
GroupRowHandle::~GroupRowHandle() = default;

ResultGrouping* GroupRowHandle::grouping() const { return grouping_.get(); }

void GroupRowHandle::finalRelease() {
    // The next handleForRow of this row makes a new handle.
    if (grouping_) grouping_->forgetHandle(this);
    grouping_.reset();
}

}  // namespace korvane::query
