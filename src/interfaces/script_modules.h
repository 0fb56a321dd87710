// The script modules of a configuration as the infobase's script environment reaches them: the
// application-module object made at open, the module loader, the loaded modules, and the
// script-language service that gives a metadata object's compiled module. The global-context
// folder owns these interfaces and completes them; slot numbers in comments are those of the whole
// interfaces, and interfaces whose ids the system does not fix have ids of this system.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/icontext.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

// The application-module object: one per open infobase, tied to it at open, and given to the
// script compilation context (it answers the host's IScriptCallEvents).
inline constexpr core::GUID CLSID_ApplicationModuleObject =
    core::make_guid("{CD230832-136D-4933-944B-522E2A704B4C}");

// Its depth-and-delegate interface: the transaction depth relative to the innermost script call,
// and the receiver the call events are passed on to.
class IApplicationModuleObject : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{E6592396-CADA-4A94-9286-13A1D553EA26}");
    // slot 3: the database's nesting level less the level at the innermost call's entry.
    virtual int32_t transactionDepth() = 0;
    virtual void setDelegate(core::IUnknown* delegate) = 0;           // slot 4: held; null clears
    virtual core::InterfacePtr<core::IUnknown> getDelegate() = 0;     // slot 5
};

// The optional observer of script calls (a class of this category, created by the guard): told of
// every call entered (it gives a text) and left (it gets the text back).
class IScriptCallObserver : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{12DECF5A-819B-4DF9-AB84-9EFF9E04A00A}");
    virtual core::wstring enterCall() = 0;                  // slot 3
    virtual void leaveCall(const core::wstring& text) = 0;  // slot 4
};

class IApplicationModuleBind : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{176DDF9C-1A61-4C4F-895B-C52532441B37}");
    // slot 3: the infobase's IInfoBase, kept without a reference (the infobase holds this object
    // until it goes).
    virtual void setInfoBase(core::IUnknown* infoBase) = 0;
};

// What the loader gives back: the loaded modules, whose value joins the global context.
class ILoadedModules : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{2A7C0E51-93B4-4D6E-8F12-6B0D4E9A7C35}");
    virtual core::InterfacePtr<core::IContext> value() = 0;  // slot 5
};

inline constexpr core::GUID CLSID_ApplicationModuleLoader =
    core::make_guid("{C15EC568-C9E8-4967-B8E3-A36FA2909343}");

class IApplicationModuleLoader : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{2A7C0E52-93B4-4D6E-8F12-6B0D4E9A7C35}");
    // slot 4: starts the application module (null: the configuration has none) in the context,
    // with the values of the global extensions.
    virtual core::InterfacePtr<ILoadedModules> startApplicationModule(
        core::IUnknown* module, const core::wstring& name, core::IUnknown* context,
        const std::vector<core::InterfacePtr<core::IContext>>& extensions, int32_t reserved) = 0;
    // slot 6: prepares the common modules, in order, with their names.
    virtual core::InterfacePtr<ILoadedModules> prepareCommonModules(
        const std::vector<core::InterfacePtr<core::IUnknown>>& modules, const std::vector<core::wstring>& names,
        core::IUnknown* context, int32_t reserved) = 0;
};

// The script-language service (a process service of this interface): the compiled module kept in
// a module property of a metadata object, and its name.
class IScriptLanguageService : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{1880B1AF-B975-4C93-8128-676A8D7DCAA6}");
    // slot 3: null when the property holds no module.
    virtual core::InterfacePtr<core::IUnknown> compiledModule(core::IUnknown* object, const core::GUID& property,
                                                              const core::GUID& kind) = 0;
    // slot 4: the module's name in the language (0 English, 1 Russian).
    virtual core::wstring moduleName(core::IUnknown* object, const core::GUID& property, int32_t language) = 0;
};

// The module properties the script environment reads.
inline constexpr core::GUID module_property = core::make_guid("{D5963243-262E-4398-B4D7-FB16D06484F6}");
inline constexpr core::GUID module_kind_compiled = core::make_guid("{C1D5791F-3225-4FF2-BC87-5BC03AEB2495}");
inline constexpr core::GUID client_application_module_property =
    core::make_guid("{A78D9CE3-4E0C-48D5-9863-AE7342EEDF94}");
inline constexpr core::GUID external_connection_module_property =
    core::make_guid("{A4A9C1E2-1E54-4C7F-AF06-4CA341198FAC}");

}  // namespace korvane
