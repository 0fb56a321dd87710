// IEngineBatch: the batch operation of a connection that runs several statements in one call (the
// SQL Server connection): each statement with the kinds of its result columns.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/engine_connection.h"
#include "interfaces/record_set.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

// One statement of a batch; a statement without a result set has no column kinds.
struct BatchStatement {
    core::wstring text;
    std::vector<int32_t> columnKinds;
};

class IEngineBatch : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{DA397F37-564B-48CF-8454-63DF4A888CE0}");

    // Runs the statements in order as one batch. The answer has one row per statement; column 0
    // holds the statement's result record set (for a write: one row, column 0 the rows changed).
    virtual void executeBatch(core::InterfacePtr<IRecordReader>& out,
                              const std::vector<BatchStatement>& statements,
                              const std::vector<EngineParameter>& parameters) = 0;  // slot 3
};

}  // namespace korvane
