// The standard events that the infobase writes, with their levels and the messages of their
// presentations.
#pragma once

#include "interfaces/event_log.h"

namespace korvane {

extern const EventLogEventId event_session_start;
extern const EventLogEventId event_session_finish;
extern const EventLogEventId event_config_update;
extern const EventLogEventId event_db_config_update;
extern const EventLogEventId event_regional_settings_update;
extern const EventLogEventId event_log_settings_update;
extern const EventLogEventId event_data_new;
extern const EventLogEventId event_data_update;
extern const EventLogEventId event_data_delete;
extern const EventLogEventId event_totals_period_update;
extern const EventLogEventId event_user_new;
extern const EventLogEventId event_user_update;
extern const EventLogEventId event_user_delete;
extern const EventLogEventId event_perform_error;

struct StandardEvent {
    const EventLogEventId* event;
    unsigned presentationMessage;
};

// The fourteen standard events in the order their presentations are registered.
inline constexpr int standard_event_count = 14;
const StandardEvent* standard_events();

}  // namespace korvane
