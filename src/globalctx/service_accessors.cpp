// The message-text accessor: the platform's message table, through this library's handle.
#include "globalctx/service_accessors.h"

#include "platform/core/messages.h"

namespace korvane {

namespace {
// The module's own handle; the process has one message table, so any stable address serves.
const char module_handle = 0;
}  // namespace

core::wstring load_message(unsigned id) { return core::internal_load_wstring(&module_handle, id); }

}  // namespace korvane
