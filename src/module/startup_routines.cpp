// The start-up routines; each fills in as the subsystem it belongs to is built.
#include "module/startup_routines.h"

namespace korvane {

void set_app_data_dirs(core::SCOM_Process*) {}

void register_metadata_classes() {}

// register_event_presentations belongs to the event log (src/eventlog/standard_events.cpp).

}  // namespace korvane
