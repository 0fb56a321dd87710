// The host components that the module's later subsystems call or are called by: the message sink,
// the forms service, the generated-types providers the host runs per infobase, and the
// configuration check with the host's language source.
#pragma once

#include <cstdint>

#include "interfaces/config_check.h"
#include "interfaces/generated_types.h"
#include "interfaces/message_output.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace host {

// The host's message sink (declared with the module's message output); the category of its class
// is the interface id. The module's message output looks it up (first class of the category)
// until it finds one.
using korvane::IMessageHost;

// The forms service, and the generated-types providers the host runs per infobase (declared with
// the module's generated types).
using korvane::CLSID_FormsService;
using korvane::FormOpenParams;
using korvane::IFormsService;
using korvane::IGeneratedTypesProvider;

// The module's configuration check, which the host runs, and the host's language source that gives
// it the language of full names (declared with the check's records in interfaces/config_check.h).
using korvane::CLSID_ConfigurationCheck;
using korvane::IConfigurationCheck;
using korvane::ILanguageSource;

}  // namespace host
