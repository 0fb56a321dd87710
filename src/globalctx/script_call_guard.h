// korvane::ScriptCallGuard: the infobase's receiver of the script engine's call events. It notes
// the database's transaction level when a call is entered and rolls back every level the call
// began and left open when it is left, so no script procedure leaves a transaction behind it.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/script_modules.h"
#include "platform/core/object.h"
#include "platform/host/script_engine.h"

namespace korvane {

class IInfoBase;

class ScriptCallGuard final
    : public core::Implements<host::IScriptCallEvents, IApplicationModuleObject, IApplicationModuleBind> {
public:
    core::HRESULT finalConstruct() override;

    // IApplicationModuleBind: the infobase's IInfoBase (or an object answering it), no reference.
    void setInfoBase(core::IUnknown* infoBase) override;

    // IApplicationModuleObject
    int32_t transactionDepth() override;
    void setDelegate(core::IUnknown* delegate) override;
    core::InterfacePtr<core::IUnknown> getDelegate() override;

    // host::IScriptCallEvents: 4 and 8 are the guard's own; the others reach the delegate.
    void event3(uint32_t value) override;
    void enter(uint32_t value) override;
    void event5(uint32_t value) override;
    void event6(uint32_t value) override;
    void event7(uint32_t value) override;
    void leave(uint32_t value) override;

private:
    struct Frame {
        uint32_t argument;
        uint32_t level;  // the database's transaction level at entry
    };
    uint32_t currentLevel();
    core::InterfacePtr<host::IScriptCallEvents> delegateEvents();

    IInfoBase* infoBase_ = nullptr;
    std::vector<Frame> frames_;
    core::InterfacePtr<core::IUnknown> delegate_;
    core::InterfacePtr<IScriptCallObserver> observer_;
    std::vector<core::wstring> observerTexts_;
};

}  // namespace korvane
