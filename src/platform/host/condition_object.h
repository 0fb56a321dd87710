// The host's condition object ({CE910203-…}): it keeps the condition holder that a virtual table's
// condition parameter hands it and is that parameter's value.
#pragma once

#include "platform/core/unknown.h"

namespace host {

core::HRESULT create_condition_object_instance(core::IUnknown* outer, const core::GUID& riid, void** out);

}  // namespace host
