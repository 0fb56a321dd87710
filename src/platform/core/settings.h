// ISettings: the process's settings service, values by name within a scope GUID.
#pragma once

#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace core {

// Settings of the process ("Dir/AppData", "Dir/CommonAppData", …). A setting is found by its name,
// ignoring letter case, within a scope; the null GUID is the scope of the process-wide settings.
// Values are kept as given (a string stays the same string).
class ISettings : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{57358488-BF08-4C25-AFD4-374051D5FEBD}");
    virtual void set(const wstring& name, const GUID& scope, const Value& value) = 0;  // slot 3
    // False (and Undefined in `out`) when the setting was never set in that scope.
    virtual bool get(const wstring& name, const GUID& scope, Value& out) = 0;  // slot 4
    // False when there was nothing to remove.
    virtual bool remove(const wstring& name, const GUID& scope) = 0;  // slot 5

    // The process-wide setting (null scope); Undefined when not set.
    Value get(const wstring& name) {
        Value out;
        get(name, null_guid, out);
        return out;
    }
};

// The class of the settings service (a process service reached by the category ISettings::iid).
// Every instance shares one table, so the service of a process and the settings used without a
// process see the same values.
inline constexpr GUID CLSID_Settings = make_guid("{41126C11-A758-4C8B-AEBD-7CF6BF74B700}");
HRESULT create_settings_instance(IUnknown* outer, const GUID& riid, void** out);

// The settings service of the current process, or without one the process-independent instance.
// No reference is given to the caller.
ISettings* current_settings();

}  // namespace core
