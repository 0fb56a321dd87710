// The standard events of the event log: the records the infobase writes and the messages of their
// presentations, which the module gives the log manager at start-up.
#pragma once

#include <array>

#include "interfaces/event_log.h"

namespace korvane {

// A standard event: the record the event log receives, and the message of its presentation.
// Kept as literals so that every static initialiser of the library may use them.
struct StandardEvent {
    const char16_t* id;
    int level;
    unsigned presentationMessage;

    EventLogEventId record() const { return EventLogEventId{id, level}; }
};

inline constexpr StandardEvent event_session_start{u"_$Session$_.Start", 1, 640};
inline constexpr StandardEvent event_session_finish{u"_$Session$_.Finish", 1, 641};
inline constexpr StandardEvent event_config_update{u"_$InfoBase$_.ConfigUpdate", 1, 5069};
inline constexpr StandardEvent event_db_config_update{u"_$InfoBase$_.DBConfigUpdate", 1, 5070};
inline constexpr StandardEvent event_regional_settings_update{u"_$InfoBase$_.RegionalSettingsUpdate", 1, 5071};
inline constexpr StandardEvent event_event_log_settings_update{u"_$InfoBase$_.EventLogSettingsUpdate", 1, 5072};
inline constexpr StandardEvent event_data_new{u"_$Data$_.New", 1, 5077};
inline constexpr StandardEvent event_data_update{u"_$Data$_.Update", 1, 5078};
inline constexpr StandardEvent event_data_delete{u"_$Data$_.Delete", 1, 5079};
inline constexpr StandardEvent event_totals_period_update{u"_$Data$_.TotalsPeriodUpdate", 1, 5080};
inline constexpr StandardEvent event_user_new{u"_$User$_.New", 1, 5073};
inline constexpr StandardEvent event_user_update{u"_$User$_.Update", 1, 5074};
inline constexpr StandardEvent event_user_delete{u"_$User$_.Delete", 1, 5075};
inline constexpr StandardEvent event_perform_error{u"_$PerformError$_", 3, 5076};

// The fourteen standard events in their order of definition.
inline constexpr std::array<StandardEvent, 14> standard_events{
    event_session_start,
    event_session_finish,
    event_config_update,
    event_db_config_update,
    event_regional_settings_update,
    event_event_log_settings_update,
    event_data_new,
    event_data_update,
    event_data_delete,
    event_totals_period_update,
    event_user_new,
    event_user_update,
    event_user_delete,
    event_perform_error,
};

}  // namespace korvane
