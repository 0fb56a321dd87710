// The module's exported entry: the host calls SCOM_Main(process, mode) after loading the library.
#include <cstdint>
#include <type_traits>

#include "module/module_object.h"
#include "module/startup_routines.h"
#include "platform/core/scom_module.h"
#include "platform/core/scom_process.h"

// Mode 0 registers the class list, then runs the start-up routines; mode 1 revokes the class
// records (registrations made by the start-up routines stay); other modes do nothing. Exceptions
// of the routines reach the host, and the routines after the failing one do not run.
extern "C" __attribute__((visibility("default"))) void SCOM_Main(core::SCOM_Process* process, int32_t mode) {
    if (process == nullptr) return;
    core::SCOM_Module& module = korvane::module_object();
    if (mode == 0) {
        module.registerAll(process);
        korvane::set_app_data_dirs(process);
        korvane::register_metadata_classes();
        korvane::register_event_presentations(process);
    } else if (mode == 1) {
        module.revokeAll(process);
    }
}

// The entry's type must stay the one the host calls through.
static_assert(std::is_same_v<decltype(&SCOM_Main), core::SCOM_MainFunction>);
