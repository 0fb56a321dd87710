// The script call guard: frames of {argument, level at entry}; leaving rolls back to the frame's
// level. The frame is popped even when a rollback fails, so later frames keep their places.
#include "globalctx/script_call_guard.h"

#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "module/class_registrar.h"
#include "platform/core/scom_process.h"

namespace korvane {

// Keeps a stack of script calls, innermost last: enter notes the database level, leave undoes what
// the call left open, so the two must come in pairs. A replaceable delegate is told of the events
// too. An observer, picked once at construction as the first class of its category, hands out a
// text at entry and gets it back at exit through a second stack.
core::HRESULT ScriptCallGuard::finalConstruct() {
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return core::S_OK;
    std::vector<core::GUID> observers = process->classesOfCategory(IScriptCallObserver::iid);
    if (!observers.empty()) observer_ = process->createObject<IScriptCallObserver>(observers.front());
    return core::S_OK;
}

void ScriptCallGuard::setInfoBase(core::IUnknown* infoBase) {
    infoBase_ = core::query_interface<IInfoBase>(infoBase).get();  // the infobase owns the guard
}

uint32_t ScriptCallGuard::currentLevel() {
    auto db = infoBase_ != nullptr ? infoBase_->database() : nullptr;
    return db ? static_cast<uint32_t>(db->transactionDepth()) : 0;
}

// Counts from the innermost call's entry: entered at 2 with the database now at 3 gives 1. If the
// call ended an outer transaction, the unsigned difference wraps and the cast makes it negative,
// such as -1.
int32_t ScriptCallGuard::transactionDepth() {
    uint32_t level = currentLevel();
    if (!frames_.empty()) level -= frames_.back().level;
    return static_cast<int32_t>(level);
}

void ScriptCallGuard::setDelegate(core::IUnknown* delegate) {
    delegate_ = core::InterfacePtr<core::IUnknown>(delegate);
}

core::InterfacePtr<core::IUnknown> ScriptCallGuard::getDelegate() { return delegate_; }

core::InterfacePtr<host::IScriptCallEvents> ScriptCallGuard::delegateEvents() {
    return core::query_interface<host::IScriptCallEvents>(delegate_.get());
}

void ScriptCallGuard::event3(uint32_t value) {
    if (auto d = delegateEvents()) d->event3(value);
}
void ScriptCallGuard::event5(uint32_t value) {
    if (auto d = delegateEvents()) d->event5(value);
}
void ScriptCallGuard::event6(uint32_t value) {
    if (auto d = delegateEvents()) d->event6(value);
}
void ScriptCallGuard::event7(uint32_t value) {
    if (auto d = delegateEvents()) d->event7(value);
}

void ScriptCallGuard::enter(uint32_t value) {
    // The level is read before the delegate and observer run, so a transaction either of them
    // begins counts as the call's own.
    frames_.push_back({value, currentLevel()});
    if (auto d = delegateEvents()) d->enter(value);
    if (observer_) observerTexts_.push_back(observer_->enterCall());
}

void ScriptCallGuard::leave(uint32_t value) {
    if (!frames_.empty()) {
        const uint32_t entered = frames_.back().level;
        try {
            auto db = infoBase_ != nullptr ? infoBase_->database() : nullptr;
            // The depth is read once and counted down: at 3 with entry level 1 this rolls back
            // twice, at or below 1 not at all.
            if (db)
                for (uint32_t level = static_cast<uint32_t>(db->transactionDepth()); level > entered; --level)
                    db->rollbackTransaction();
        } catch (...) {
            frames_.pop_back();
            // Keeps the texts in step with the frames; neither delegate nor observer hears of this
            // exit.
            if (observer_ && !observerTexts_.empty()) observerTexts_.pop_back();
            throw;
        }
        frames_.pop_back();
    }
    // The frame is already off, so a delegate asking for transactionDepth gets the outer call's
    // count.
    if (auto d = delegateEvents()) d->leave(value);
    if (observer_ && !observerTexts_.empty()) {
        core::wstring text = std::move(observerTexts_.back());
        observerTexts_.pop_back();
        observer_->leaveCall(text);
    }
}

namespace {

const ClassRegistrar script_call_guard_record{
    core::make_class_record(CLSID_ApplicationModuleObject, &core::create_instance<ScriptCallGuard>)};

}  // namespace

}  // namespace korvane
