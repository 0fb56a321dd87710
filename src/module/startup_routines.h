// The start-up routines that SCOM_Main runs, in this order, after registering the classes.
#pragma once

#include "platform/core/scom_process.h"

namespace korvane {

// Publishes the per-user and all-users data directories as process settings ("Dir/AppData",
// "Dir/CommonAppData", app_data_dirs.h); nothing when the process offers no settings service.
void set_app_data_dirs(core::SCOM_Process* process);
// Registers the configuration root, enumerations, property names and class descriptors with the
// metadata service.
void register_metadata_classes();
// Registers the presentations of the standard event-log events (interfaces/standard_events.h)
// with the process's log manager service; nothing when the process offers none.
void register_event_presentations(core::SCOM_Process* process);

}  // namespace korvane
