// EngineLiteralWriter: the literal writer of the file engine, which a file infobase makes at open
// and gives to its database component with the storage adapter.
#pragma once

#include "interfaces/engine_literal_writer.h"
#include "platform/core/object.h"

namespace korvane {

class EngineLiteralWriter : public core::Implements<IEngineLiteralWriter> {
  public:
    // The file engine keeps dates as they are.
    uint64_t toStorage(uint64_t value) override { return value; }
    uint64_t fromStorage(uint64_t value) override { return value; }
    // The storage adapter's literal: {ts 'YYYY-MM-DD hh:mm:ss'}.
    void appendTimestampLiteral(core::wstring_view text, core::wstring& out) override;
};

}  // namespace korvane
