// A module's class list: appended at the tail by static registrars, registered and revoked as one.
#include "platform/core/scom_module.h"

#include "platform/core/class_factory.h"
#include "platform/core/object.h"
#include "platform/core/scom_process.h"

namespace core {

SCOM_Module::~SCOM_Module() {
    if (registeredWith_ != nullptr) cleanup();
}

void SCOM_Module::append(SCOM_ClassRecord& record) {
    // A record already in the list (or at its tail) would otherwise close the list into a loop.
    if (record.next != nullptr || &record == tail_) return;
    if (tail_ == nullptr) head_ = &record;
    else tail_->next = &record;
    tail_ = &record;
}

std::vector<const SCOM_ClassRecord*> SCOM_Module::records() const {
    std::vector<const SCOM_ClassRecord*> result;
    for (const SCOM_ClassRecord* r = head_; r != nullptr; r = r->next) result.push_back(r);
    return result;
}

void SCOM_Module::initialize() {
    if (initialized_) return;
    initialized_ = true;
    for (const SCOM_ClassRecord* r = head_; r != nullptr; r = r->next)
        if (r->objectMain != nullptr) r->objectMain(true);
}

void SCOM_Module::cleanup() {
    // The code goes with the library: nothing of it may stay in the process.
    if (registeredWith_ != nullptr) revokeRecords(registeredWith_, true);
    if (!initialized_) return;
    initialized_ = false;
    for (const SCOM_ClassRecord* r = head_; r != nullptr; r = r->next)
        if (r->objectMain != nullptr) r->objectMain(false);
}

void SCOM_Module::registerAll(SCOM_Process* process) {
    if (process == nullptr) return;
    for (const SCOM_ClassRecord* r = head_; r != nullptr; r = r->next) process->registerClass(*r);
    if (registeredWith_ == process) return;
    // Remember the process (with a reference) so that an unload without revoking still revokes.
    process->addRef();
    if (registeredWith_ != nullptr) registeredWith_->release();
    registeredWith_ = process;
}

void SCOM_Module::revokeAll(SCOM_Process* process) { revokeRecords(process, false); }

void SCOM_Module::revokeRecords(SCOM_Process* process, bool releaseServices) {
    if (process == nullptr) return;
    InterfacePtr<SCOM_Process> keepAlive(process);
    for (const SCOM_ClassRecord* r = head_; r != nullptr; r = r->next) {
        if (releaseServices) process->revokeClassRecord(*r);
        else process->retireClassRecord(*r);
    }
    if (registeredWith_ != process) return;
    registeredWith_ = nullptr;
    process->release();
}

int32_t SCOM_Module::livingObjects() const { return living_object_count(); }

bool SCOM_Module::canUnload() const { return livingObjects() == 0 && module_lock_count() == 0; }

}  // namespace core
