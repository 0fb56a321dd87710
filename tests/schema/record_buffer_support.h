// What the record buffer tests share.
#pragma once

#include <vector>

#include "schema/record_buffer.h"

namespace korvane::testing {

// A new record buffer, begun with the given columns.
inline core::InterfacePtr<RecordBuffer> begun(std::vector<core::wstring> names) {
    auto buffer = RecordBuffer::create();
    buffer->begin(names);
    return buffer;
}

}  // namespace korvane::testing
