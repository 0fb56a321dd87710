// The host's script engine and compilation context (class CLSID_ScriptEngine), as the module
// reaches it: the interfaces, the module records it compiles and the exceptions it raises.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/context_exception.h"
#include "platform/core/icontext.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace host {

inline constexpr core::GUID CLSID_ScriptEngine = core::make_guid("{B50E7240-2659-11D4-B97C-008048DA0334}");

// The module's script call guard, which the engine tells when script code is entered and left.
class IScriptCallEvents : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{B50E7245-2659-11D4-B97C-008048DA0334}");
    virtual void event3(uint32_t value) = 0;  // slot 3
    virtual void enter(uint32_t value) = 0;   // slot 4
    virtual void event5(uint32_t value) = 0;  // slot 5
    virtual void event6(uint32_t value) = 0;  // slot 6
    virtual void event7(uint32_t value) = 0;  // slot 7
    virtual void leave(uint32_t value) = 0;   // slot 8
};

// What the module registry gives for a module and the engine compiles.
struct ModuleInfo {
    core::wstring text;                         // the source text; empty for an image or a missing module
    core::InterfacePtr<core::IUnknown> image;   // the prepared form, may be null
    core::InterfacePtr<core::IUnknown> module;  // the module reference; null: not found
    core::wstring name;                         // the display name the caller gave
};

class ICompiledModule : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{B50E7246-2659-11D4-B97C-008048DA0334}");
    virtual core::wstring name() = 0;                            // slot 3
    virtual core::wstring text() = 0;                            // slot 4
    virtual core::InterfacePtr<core::IUnknown> moduleRef() = 0;  // slot 5: compiled from
};

class ICompiledModuleSet : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{B50E7247-2659-11D4-B97C-008048DA0334}");
    virtual std::vector<core::InterfacePtr<ICompiledModule>> modules() = 0;  // slot 3: in order
};

// The engine. Slots not listed are the host's and unused by the module (no-ops here).
class IScriptEngine : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{B50E7241-2659-11D4-B97C-008048DA0334}");
    virtual void setModule(IScriptCallEvents* module) = 0;       // slot 3
    virtual void reserved4() = 0;                                // slot 4
    virtual void setMode(int32_t mode) = 0;                      // slot 5: the module passes 1
    virtual void reserved6() = 0;                                // slot 6
    virtual void addContext(core::IContext* context) = 0;        // slot 7
    virtual void reserved8() = 0;                                // slot 8
    virtual void reserved9() = 0;                                // slot 9
    virtual void reserved10() = 0;                               // slot 10
    virtual void reserved11() = 0;                               // slot 11
    virtual void reserved12() = 0;                               // slot 12
    virtual void reserved13() = 0;                               // slot 13
    virtual void defineSymbol(const core::wstring& symbol) = 0;  // slot 14
    virtual void reserved15() = 0;                               // slot 15
    virtual void reserved16() = 0;                               // slot 16
    // Raises bsl::BSLCompileException.
    virtual core::InterfacePtr<ICompiledModule> compileModule(
        const ModuleInfo& info, const std::vector<core::IContextDefBase*>& definitions) = 0;  // slot 17
    // Raises bsl::BSLRuntimeException.
    virtual core::InterfacePtr<core::IUnknown> createInstance(
        ICompiledModule* module, const std::vector<core::IContext*>& contexts) = 0;                           // slot 18
    virtual core::InterfacePtr<ICompiledModuleSet> compileModules(const std::vector<ModuleInfo>& infos) = 0;  // slot 19
    virtual core::InterfacePtr<core::IUnknown> createSetInstance(ICompiledModuleSet* set) = 0;                // slot 20
};

}  // namespace host

namespace bsl {

// Errors of the engine: a message text and the exception object behind it.
class BSLCompileException : public core::Exception {
public:
    static constexpr core::GUID kind_id = core::make_guid("{3E0B51A4-7C2D-4F86-9B13-5A8E0D6C2F71}");
    explicit BSLCompileException(core::wstring text, core::InterfacePtr<core::IExceptionObject> inner = {})
        : Exception(kind_id, std::move(text), std::move(inner)) {}
    std::unique_ptr<Exception> clone() const override { return std::make_unique<BSLCompileException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<BSLCompileException, core::Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
};

class BSLRuntimeException : public core::Exception {
public:
    static constexpr core::GUID kind_id = core::make_guid("{3E0B51A5-7C2D-4F86-9B13-5A8E0D6C2F71}");
    explicit BSLRuntimeException(core::wstring text, core::InterfacePtr<core::IExceptionObject> inner = {})
        : Exception(kind_id, std::move(text), std::move(inner)) {}
    std::unique_ptr<Exception> clone() const override { return std::make_unique<BSLRuntimeException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<BSLRuntimeException, core::Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
};

}  // namespace bsl
