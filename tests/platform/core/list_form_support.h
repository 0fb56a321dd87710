// Helper of the tests of objects written in the brace-list form.
#pragma once

#include "platform/core/list_out_stream.h"
#include "platform/core/wstring.h"

namespace core_test {

// The brace-list text an item writes of itself.
template <class T>
core::wstring saved(const T& item) {
    core::ListOutStream out;
    item.serialize(out);
    return out.text();
}

}  // namespace core_test
