// The script modules of a configuration as the infobase's script environment reaches them: the
// application-module object (the script call guard) made at open, module references, the module
// registry and the module loader. The global-context folder implements them; slot numbers in
// comments are those of the whole interfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "interfaces/md_object.h"
#include "platform/core/exception.h"
#include "platform/core/icontext.h"
#include "platform/core/unknown.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"

// The host's script engine and what it compiles (platform/host/script_engine.h).
namespace host {
struct ModuleInfo;
class IScriptEngine;
class ICompiledModule;
class ICompiledModuleSet;
}  // namespace host

namespace korvane {

// The application-module object: one per open infobase, tied to it at open, and given to the
// script compilation context (it answers the host's IScriptCallEvents).
inline constexpr core::GUID CLSID_ApplicationModuleObject = core::make_guid("{CD230832-136D-4933-944B-522E2A704B4C}");

// Its depth-and-delegate interface: the transaction depth relative to the innermost script call,
// and the receiver the call events are passed on to.
class IApplicationModuleObject : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{E6592396-CADA-4A94-9286-13A1D553EA26}");
    // slot 3: the database's nesting level less the level at the innermost call's entry.
    virtual int32_t transactionDepth() = 0;
    virtual void setDelegate(core::IUnknown* delegate) = 0;        // slot 4: held; null clears
    virtual core::InterfacePtr<core::IUnknown> getDelegate() = 0;  // slot 5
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

// A module reference: the metadata object owning a module, the property holding it, the part of
// the property's content that is the module, and the URL of the storage it came from. It is a
// value (type TYPE_ModuleRef) that saves itself: {URL, object id, property id, content id}.
inline constexpr core::GUID CLSID_ModuleRef = core::make_guid("{AAFF96CF-5E0A-4E93-AA3E-70AB34E49A77}");
inline constexpr core::GUID TYPE_ModuleRef = core::make_guid("{2136654C-1E2D-4D21-8D21-1BE8ACDBD1A0}");

class IModuleRef : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{7EA7D0F6-4C41-478A-9A43-96904D669F24}");
    virtual const core::URL& getURL() = 0;          // slot 3
    virtual const core::GUID& getObjectId() = 0;    // slot 4
    virtual const core::GUID& getPropertyId() = 0;  // slot 5
    virtual const core::GUID& getContentId() = 0;   // slot 6
    // slot 7: -1, 0 or 1 by object id, then property id (unsigned bytes), then URL text (letter
    // case ignored); the content id takes no part. A null other orders after this one.
    virtual int32_t compare(IModuleRef* other) = 0;
};

class IModuleRefInit : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{58E72C3C-324B-42BE-81BC-AF14508710E5}");
    // slot 3: the URL is normalised.
    virtual void init(const core::URL& url, const core::GUID& objectId, const core::GUID& propertyId,
                      const core::GUID& contentId) = 0;
};

// The module registry: a process service (this interface is its category) that hands out one
// module reference per object, property and configuration, names modules and reads them.
inline constexpr core::GUID CLSID_ModuleRegistry = core::make_guid("{2D3B15D1-0527-4B28-8834-65A0FAEEED24}");

class IModuleRegistry : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{1880B1AF-B975-4C93-8128-676A8D7DCAA6}");
    // slot 3: the reference of the object's module in that property; the registry keeps it (no
    // reference for the caller) until its configuration is forgotten or let go: a caller that uses
    // it longer adds its own. A later call with another content id gets the first reference.
    virtual IModuleRef* getModuleRef(IMDObject* object, const core::GUID* propertyId, const core::GUID* contentId) = 0;
    // slot 4: the module's display name in the language (0 English, 1 Russian).
    virtual core::wstring& getModuleName(core::wstring& out, IMDObject* object, const core::GUID* propertyId,
                                         int32_t language) = 0;
    // slot 5: the module's text or image; a record without a module: not found.
    virtual host::ModuleInfo& getModuleInfo(host::ModuleInfo& out, IModuleRef* module, const core::wstring& name) = 0;
    // slot 6: drops every reference made under that configuration root.
    virtual void forgetConfiguration(IMDObject* root) = 0;
};

// The module registry's counted hand-out (an id of this system), answered beside IModuleRegistry
// by the registry's instance: ask the process's service of category IModuleRegistry for this
// interface. A reference handed out only this way is the caller's to hold: once its configuration
// is forgotten, the registry lets its own reference go and the last holder's release frees it.
class IModuleRefHolds : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{6F0C2A71-93D4-4B8E-A5C1-1D7E4B2F90A3}");
    // slot 3: the reference getModuleRef gives (the same object), with a reference for the caller.
    virtual core::InterfacePtr<IModuleRef> holdModuleRef(IMDObject* object, const core::GUID* propertyId,
                                                         const core::GUID* contentId) = 0;
};

// The module loader (class CLSID_ApplicationModuleLoader): compiles modules through the host's
// script engine and keeps what it compiled. Every failure to find, compile or start a module is a
// BSLModuleInitException.
class IModuleLoader : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{275E8EC1-C766-4672-BE36-3CE56E2C0A4A}");
    // Each result goes into `out`, which receives one reference for the caller.
    virtual void getOrCreateModule(core::InterfacePtr<host::ICompiledModule>& out, IModuleRef* module,
                                   const core::wstring& name, host::IScriptEngine* engine,
                                   const std::vector<core::IContextDefBase*>& definitions,
                                   bool useCache) = 0;  // slot 3
    virtual void createModuleInstance(core::InterfacePtr<core::IUnknown>& out, IModuleRef* module,
                                      const core::wstring& name, host::IScriptEngine* engine,
                                      const std::vector<core::IContext*>& contexts, bool useCache) = 0;  // slot 4
    virtual void initializeModules(core::InterfacePtr<host::ICompiledModuleSet>& out,
                                   const std::vector<IModuleRef*>& modules, const std::vector<core::wstring>& names,
                                   host::IScriptEngine* engine, bool useCache) = 0;  // slot 5
    virtual void createModulesInstance(core::InterfacePtr<core::IUnknown>& out, const std::vector<IModuleRef*>& modules,
                                       const std::vector<core::wstring>& names, host::IScriptEngine* engine,
                                       bool useCache) = 0;  // slot 6
    virtual void clearModuleCache() = 0;                    // slot 7
};

// The loader's results as values, for the module's own callers (templates: the result types are
// complete only where they are used).
template <class Loader>
inline core::InterfacePtr<host::ICompiledModule> loaded_module(Loader& loader, IModuleRef* module,
                                                               const core::wstring& name, host::IScriptEngine* engine,
                                                               const std::vector<core::IContextDefBase*>& definitions,
                                                               bool useCache) {
    core::InterfacePtr<host::ICompiledModule> out;
    loader.getOrCreateModule(out, module, name, engine, definitions, useCache);
    return out;
}
template <class Loader>
inline core::InterfacePtr<core::IUnknown> loaded_module_instance(Loader& loader, IModuleRef* module,
                                                                 const core::wstring& name, host::IScriptEngine* engine,
                                                                 const std::vector<core::IContext*>& contexts,
                                                                 bool useCache) {
    core::InterfacePtr<core::IUnknown> out;
    loader.createModuleInstance(out, module, name, engine, contexts, useCache);
    return out;
}
template <class Loader>
inline core::InterfacePtr<host::ICompiledModuleSet> loaded_module_set(Loader& loader,
                                                                      const std::vector<IModuleRef*>& modules,
                                                                      const std::vector<core::wstring>& names,
                                                                      host::IScriptEngine* engine, bool useCache) {
    core::InterfacePtr<host::ICompiledModuleSet> out;
    loader.initializeModules(out, modules, names, engine, useCache);
    return out;
}
template <class Loader>
inline core::InterfacePtr<core::IUnknown> loaded_modules_instance(Loader& loader,
                                                                  const std::vector<IModuleRef*>& modules,
                                                                  const std::vector<core::wstring>& names,
                                                                  host::IScriptEngine* engine, bool useCache) {
    core::InterfacePtr<core::IUnknown> out;
    loader.createModulesInstance(out, modules, names, engine, useCache);
    return out;
}

inline constexpr core::GUID CLSID_ApplicationModuleLoader = core::make_guid("{C15EC568-C9E8-4967-B8E3-A36FA2909343}");

// A module that cannot be found, compiled or started. Its exception object's class id is the kind.
class BSLModuleInitException : public core::Exception {
public:
    static constexpr core::GUID kind_id = core::make_guid("{9811CB0F-002C-4F4D-812D-C0642487DAFA}");
    BSLModuleInitException() : Exception(kind_id, core::wstring()) {}
    explicit BSLModuleInitException(core::wstring text, core::InterfacePtr<core::IExceptionObject> inner = {})
        : Exception(kind_id, std::move(text), std::move(inner)) {}
    std::unique_ptr<Exception> clone() const override { return std::make_unique<BSLModuleInitException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<BSLModuleInitException, core::Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
};

// The module properties the script environment reads.
inline constexpr core::GUID module_property = core::make_guid("{D5963243-262E-4398-B4D7-FB16D06484F6}");
inline constexpr core::GUID module_kind_compiled = core::make_guid("{C1D5791F-3225-4FF2-BC87-5BC03AEB2495}");
inline constexpr core::GUID client_application_module_property =
    core::make_guid("{A78D9CE3-4E0C-48D5-9863-AE7342EEDF94}");
inline constexpr core::GUID external_connection_module_property =
    core::make_guid("{A4A9C1E2-1E54-4C7F-AF06-4CA341198FAC}");

}  // namespace korvane
