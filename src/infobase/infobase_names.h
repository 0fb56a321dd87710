// The fixed names that the infobase and the event log share: the standard events, the client
// application ids, the compilation symbols, the URL scheme names and the temporary tables.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "interfaces/event_log.h"
#include "platform/core/wstring.h"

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
inline constexpr StandardEvent event_regional_settings_update{
    u"_$InfoBase$_.RegionalSettingsUpdate", 1, 5071};
inline constexpr StandardEvent event_event_log_settings_update{
    u"_$InfoBase$_.EventLogSettingsUpdate", 1, 5072};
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
    event_session_start,         event_session_finish,
    event_config_update,         event_db_config_update,
    event_regional_settings_update, event_event_log_settings_update,
    event_data_new,              event_data_update,
    event_data_delete,           event_totals_period_update,
    event_user_new,              event_user_update,
    event_user_delete,           event_perform_error,
};

// Client application ids, the third argument of opening an infobase; compared exactly.
inline constexpr const char16_t* application_main_client = u"Z7K5";
inline constexpr const char16_t* application_designer = u"Config";
inline constexpr const char16_t* application_external_connection = u"COMConnection";

// The message of the presentation of an application id; 0 for an id that has none (another id, or
// one of the three in other letter case).
unsigned application_presentation_message(core::wstring_view applicationId);
// The presentation of an application id: its message text, else the id unchanged.
core::wstring application_presentation(const core::wstring& applicationId);

// Kinds of script environment: the main client's and the external connection's.
inline constexpr int script_environment_client = 0;
inline constexpr int script_environment_external_connection = 1;

// The compilation symbols given to the script compiler for an environment kind, each in English
// then Russian: the kind's own pair first (none for another kind), "Server" last.
std::vector<core::wstring> compilation_symbols(int environmentKind);

// URL scheme names: the infobase directory, storages kept in a file, storages of the data file.
inline constexpr const char16_t* scheme_file = u"file";
inline constexpr const char16_t* scheme_storage_file = u"k5stg";
inline constexpr const char16_t* scheme_data_file_storage = u"k5srvr";

// Tables of the temporary database.
inline constexpr const char16_t* temp_table_active_users = u"ActiveUsers";
inline constexpr const char16_t* temp_table_operative_ts = u"OperativeTS";
inline constexpr const char16_t* temp_table_code_locks = u"CodeLocks";

}  // namespace korvane
