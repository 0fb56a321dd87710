// The runtime context that the host hands to the script objects it binds (value tables of tabular
// parts and others): the language code for titles and, through a chain of three objects, the
// script language. The host implements it; the module reaches it by these interfaces only.
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

// The last link of the chain: the script language of the running configuration.
class IScriptLanguageSettings : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{CA01C60A-F185-42B9-9AD2-58A55724FD9C}");
    virtual int32_t scriptLanguage() = 0;  // slot 3: 0 English, 1 Russian
};

// The middle link: the environment the scripts run in.
class IScriptEnvironment : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{3C619182-8A31-41AA-9321-322DAE7B2E75}");
    virtual core::InterfacePtr<IScriptLanguageSettings> languageSettings() = 0;  // slot 3
};

// The context itself.
class IScriptRuntimeContext : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A8A31E33-2243-4006-B2B3-BA99D9CA24B5}");
    // slot 3: the language code for titles; empty for the configuration's default language.
    virtual void languageCode(core::wstring& out) = 0;
    virtual core::InterfacePtr<IScriptEnvironment> environment() = 0;  // slot 4
};

}  // namespace korvane
