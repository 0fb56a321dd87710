// The fixed names that the infobase and the event log share: the standard events, the client
// application ids, the compilation symbols, the URL scheme names and the temporary tables.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/standard_events.h"
#include "platform/core/wstring.h"

namespace korvane {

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
