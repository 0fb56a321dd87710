// The host components that the module's later subsystems call or are called by: the message sink,
// the forms service, the generated-types providers the host runs per infobase, and the
// configuration check with the host's language source.
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace host {

// The host's message sink; the category of its class is the interface id. The module's message
// output looks it up (first class of the category) until it finds one.
class IMessageHost : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{AFB35BD2-0521-43E4-B2E5-1F44BD47ACD5}");
    // slot 3: `status` is a MessageStatus ordinal (0 WithoutStatus ... 5 Information), unchecked.
    virtual void message(const core::wstring& text, int32_t status) = 0;
};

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

// The host's object from which the configuration check reads the language of full names. Only
// slot 5 is fixed; its id is this system's.
class ILanguageSource : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{8F48709D-8D4E-4BD2-B0F5-63A5E0B2FB1F}");
    virtual void reserved3() = 0;      // slot 3
    virtual void reserved4() = 0;      // slot 4
    virtual int32_t language() = 0;    // slot 5: 0 English, 1 Russian
};

// The module's configuration check, which the host runs. Slots 4 (the error list) and 5 (full
// names by id) come with the check's own folder.
inline constexpr core::GUID CLSID_ConfigurationCheck = core::make_guid("{ED767508-A938-46A9-BF6A-05F2568C1A2E}");
class IConfigurationCheck : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A95A8D7B-3BC8-4CF3-877C-DC0ADE7525D5}");
    // slot 3: true when the configuration (its root as a metadata object) has no errors.
    virtual bool check(core::IUnknown* configuration, ILanguageSource* languageSource) = 0;
};

}  // namespace host
