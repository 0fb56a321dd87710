// The message-text and metadata accessors: the platform's message table, through this library's
// handle, and the metadata services through the current process.
#include "globalctx/service_accessors.h"

#include "platform/core/messages.h"
#include "platform/core/scom_process.h"

namespace korvane {

namespace {
// The module's own handle; the process has one message table, so any stable address serves.
const char module_handle = 0;
}  // namespace

core::wstring load_message(unsigned id) { return core::internal_load_wstring(&module_handle, id); }

core::InterfacePtr<IMDNavigator> get_metadata_service() {
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return nullptr;
    return process->createObject<IMDNavigator>(CLSID_MDNavigator);
}

IMDObject* find_metadata_object(IMDObject* root, const core::GUID* id) {
    if (id == nullptr) return nullptr;
    core::InterfacePtr<IMDNavigator> navigator = get_metadata_service();
    // The Parts expect a navigator in every running host; without one there is nothing to find.
    if (!navigator) return nullptr;
    return navigator->objectById(root, *id);
}

IConfiguration* get_metadata_root(IMDObject* object) {
    core::InterfacePtr<IMDNavigator> navigator = get_metadata_service();
    if (!navigator) return nullptr;
    return navigator->rootOf(object);
}

IMDService* current_metadata_registry() {
    core::InterfacePtr<IMDService> service = core::current_service<IMDService>();
    // The process keeps its one instance alive: the caller gets the pointer without a reference.
    return service.get();
}

}  // namespace korvane
