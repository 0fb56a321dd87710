// The host's runtime context that binds script objects: the language code for titles and, through
// a chain of three objects, the script language, and the host's readings of it.
#pragma once

#include <cstdint>

#include "interfaces/script_runtime_context.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace host {

// The interfaces are the module's (interfaces/script_runtime_context.h), named here as the host's.
using IScriptLanguageSettings = korvane::IScriptLanguageSettings;
using IScriptEnvironment = korvane::IScriptEnvironment;
using IScriptRuntimeContext = korvane::IScriptRuntimeContext;

// The context's language code; empty when the object is no runtime context.
core::wstring language_code_of(core::IUnknown* context);

// The script language (0 or 1) through the chain context -> environment -> settings. A missing
// link or another index raises core::Exception: names are picked by this index, and anything but
// 0 or 1 would read past them.
int32_t script_language_of(core::IUnknown* context);

}  // namespace host
