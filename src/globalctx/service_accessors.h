// The shared accessor of message texts (the metadata accessors join it with the metadata service).
#pragma once

#include "platform/core/wstring.h"

namespace korvane {

// The text of a message by id, in the process language; loaded anew on every call.
core::wstring load_message(unsigned id);
inline void load_message(core::wstring& out, unsigned id) { out = load_message(id); }

}  // namespace korvane
