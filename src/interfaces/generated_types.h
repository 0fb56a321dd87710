// Generated script types that exist while an infobase is open: the providers the host asks to
// register and revoke them, and the forms service through which generated managers open forms.
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"
#include "platform/core/value.h"

namespace korvane {

// The host asks every class of this category (the interface id) to register the types of an
// infobase's configuration when it opens, and to revoke them when it closes.
class IGeneratedTypesProvider : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{779854AB-871E-41D9-97F3-04B53DC11289}");
    virtual void registerTypes(core::IUnknown* infoBase) = 0;  // slot 3
    virtual void revokeTypes(core::IUnknown* infoBase) = 0;    // slot 4
};

// The host's forms service: opens the form of a filter criterion (or another metadata owner).
// Hosts without forms have no such class; callers then raise ContextException with message 4990.
inline constexpr core::GUID CLSID_FormsService = core::make_guid("{08F29AA0-0A65-11D6-A3C7-0050BAE0A776}");
struct FormOpenParams {
    core::GUID formId{};              // the form's metadata id; null for the owner's default form
    core::IUnknown* owner = nullptr;  // the form's owner, not counted
    int32_t flag = 1;
    core::Value key;  // Undefined when none
};
class IFormsService : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A2721080-0A64-11D6-A3C7-0050BAE0A776}");
    // slot 3: the form object; `empty` is an empty value the callers pass.
    virtual core::InterfacePtr<core::IUnknown> getForm(core::IUnknown* criterion, const FormOpenParams& params,
                                                       const core::Value& empty) = 0;
};

}  // namespace korvane
