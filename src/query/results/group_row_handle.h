// The handle of one row of a grouping's own record set. Its grouping makes it and keeps it, not
// counted, while it lives; the handle holds its grouping counted and leaves the grouping's indexes
// when its last reference goes.
#pragma once

#include <cstdint>

#include "interfaces/result_selection.h"
#include "platform/core/object.h"

namespace korvane::query {

class ResultGrouping;

// The own face of a row handle.
class IGroupRowHandleObject : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{5489E203-9A09-42D9-A93B-159C76B11D1D}");
};

class GroupRowHandle final : public core::Implements<IGroupRowHandleObject, IGroupRowHandle> {
public:
    GroupRowHandle();
    ~GroupRowHandle() override;

    // IGroupRowHandle
    int32_t row() override { return row_; }

    // The grouping that made the handle; null once that grouping went first.
    ResultGrouping* grouping() const;

protected:
    void finalRelease() override;

private:
    friend class ResultGrouping;

    int32_t row_ = 0;
    core::InterfacePtr<ResultGrouping> grouping_;
};

}  // namespace korvane::query
