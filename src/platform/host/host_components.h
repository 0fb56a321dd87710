// The host components that the module's later subsystems call or are called by: the message sink,
// the forms service, the generated-types providers the host runs per infobase, and the
// configuration check with the host's language source.
#pragma once

#include <cstdint>

#include "interfaces/config_check.h"
#include "interfaces/message_output.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace host {

// The host's message sink (declared with the module's message output); the category of its class
// is the interface id. The module's message output looks it up (first class of the category)
// until it finds one.
using korvane::IMessageHost;

// The forms service: opens the form of a filter criterion (or another metadata owner). Hosts
// without forms have no such class; callers then raise ContextException with message 4990.
inline constexpr core::GUID CLSID_FormsService = core::make_guid("{08F29AA0-0A65-11D6-A3C7-0050BAE0A776}");
struct FormOpenParams {
    core::GUID formId{};               // the form's metadata id; null for the owner's default form
    core::IUnknown* owner = nullptr;   // the form's owner, not counted
    int32_t flag = 1;
    core::Value key;                   // Undefined when none
};
class IFormsService : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A2721080-0A64-11D6-A3C7-0050BAE0A776}");
    // slot 3: the form object; `empty` is an empty value the callers pass.
    virtual core::InterfacePtr<core::IUnknown> getForm(core::IUnknown* criterion, const FormOpenParams& params,
                                                       const core::Value& empty) = 0;
};

// Generated types: the host asks every class of this category (the interface id) to register the
// types of an infobase's configuration when it opens, and to revoke them when it closes.
class IGeneratedTypesProvider : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{779854AB-871E-41D9-97F3-04B53DC11289}");
    virtual void registerTypes(core::IUnknown* infoBase) = 0;  // slot 3
    virtual void revokeTypes(core::IUnknown* infoBase) = 0;    // slot 4
};

// The module's configuration check, which the host runs, and the host's language source that gives
// it the language of full names (declared with the check's records in interfaces/config_check.h).
using korvane::CLSID_ConfigurationCheck;
using korvane::IConfigurationCheck;
using korvane::ILanguageSource;

}  // namespace host
