// IBatchReport: which statements of the database component's last batch reported a result, in the
// order of the batch result's rows, so that a caller can tell an INSERT's answer from a SELECT's.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/unknown.h"

namespace korvane {

// The statement behind one row of a batch result. A SELECT ... INTO reports its row count as a
// number under batch_select.
enum BatchStatementKind : int32_t {
    batch_select = 1,
    batch_insert = 2,
    batch_update = 3,
    batch_delete = 4,
    batch_get = 5,
    batch_lock = 6,
    batch_unlock = 7,
};

class IBatchReport : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{6E0C2B7A-3D41-4F8E-9A25-C17B5D0E8F34}");
    // slot 3: one kind per row of the last batch's result (empty before the first batch).
    virtual std::vector<int32_t> reportingStatements() = 0;
};

}  // namespace korvane
