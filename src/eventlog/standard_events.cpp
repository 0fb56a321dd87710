// The standard events and the start-up routine that registers their presentations with the log
// manager of the process.
#include "eventlog/standard_events.h"

#include "module/startup_routines.h"
#include "platform/core/messages.h"
#include "platform/core/scom_process.h"

namespace korvane {

// Defines the ids and levels of the standard events, pairs each with the number of a message, and
// at start-up hands the loaded texts to the process's log manager. The table holds the addresses
// of these constants, so an id is written in one place and the table follows it. The start-up
// routine walks the table from first to last row and is the step that makes the presentations
// available by event id.
const EventLogEventId event_session_start{u"_$Session$_.Start", event_level_information};
const EventLogEventId event_session_finish{u"_$Session$_.Finish", event_level_information};
const EventLogEventId event_config_update{u"_$InfoBase$_.ConfigUpdate", event_level_information};
const EventLogEventId event_db_config_update{u"_$InfoBase$_.DBConfigUpdate",
                                             event_level_information};
const EventLogEventId event_regional_settings_update{u"_$InfoBase$_.RegionalSettingsUpdate",
                                                     event_level_information};
const EventLogEventId event_log_settings_update{u"_$InfoBase$_.EventLogSettingsUpdate",
                                                event_level_information};
const EventLogEventId event_data_new{u"_$Data$_.New", event_level_information};
const EventLogEventId event_data_update{u"_$Data$_.Update", event_level_information};
const EventLogEventId event_data_delete{u"_$Data$_.Delete", event_level_information};
const EventLogEventId event_totals_period_update{u"_$Data$_.TotalsPeriodUpdate",
                                                 event_level_information};
const EventLogEventId event_user_new{u"_$User$_.New", event_level_information};
const EventLogEventId event_user_update{u"_$User$_.Update", event_level_information};
const EventLogEventId event_user_delete{u"_$User$_.Delete", event_level_information};
// The one event here with the error level; the others are informational.
const EventLogEventId event_perform_error{u"_$PerformError$_", event_level_error};

// The row count is tied to standard_event_count. An extra row does not compile, but a missing one
// leaves a null event pointer that the registration loop would dereference, so change the constant
// and the rows together. Message numbers do not follow row order: the data events use 5077 to
// 5080, while the user events after them use 5073 to 5075.
const StandardEvent* standard_events() {
    static const StandardEvent table[standard_event_count] = {
        {&event_session_start, 640},
        {&event_session_finish, 641},
        {&event_config_update, 5069},
        {&event_db_config_update, 5070},
        {&event_regional_settings_update, 5071},
        {&event_log_settings_update, 5072},
        {&event_data_new, 5077},
        {&event_data_update, 5078},
        {&event_data_delete, 5079},
        {&event_totals_period_update, 5080},
        {&event_user_new, 5073},
        {&event_user_update, 5074},
        {&event_user_delete, 5075},
        {&event_perform_error, 5076},
    };
    return table;
}

// Does nothing when there is no process or the process offers no ILogMngr; presentations are then
// simply not registered.
void register_event_presentations(core::SCOM_Process* process) {
    if (process == nullptr) return;
    core::InterfacePtr<ILogMngr> manager;
    process->queryInterface(ILogMngr::iid, manager.putVoid());
    if (!manager) return;
    const StandardEvent* table = standard_events();
    // The text is loaded here and the manager keeps the text, not the message number. Row 0, for
    // example, stores message 640 under "_$Session$_.Start". A repeated run replaces the entries
    // instead of doubling them.
    for (int i = 0; i < standard_event_count; ++i)
        manager->registerPresentation(table[i].event->id,
                                      core::load_message(table[i].presentationMessage));
}

}  // namespace korvane
