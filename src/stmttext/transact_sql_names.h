// Names and locale texts as they may stand in a statement text: aliases that are Transact-SQL
// reserved words are bracketed on SQL Server, and the connection's locale text for string columns
// is accepted only as a COLLATE clause.
#pragma once

#include <cstdint>

#include "platform/core/wstring.h"

namespace korvane {

// The name is a reserved word of Transact-SQL (compared without regard to letter case).
bool isTransactSqlReservedWord(core::wstring_view name);

// Appends an alias: on SQL Server a reserved word is written in brackets ([Order]).
void appendAlias(core::wstring_view alias, int32_t dbmsKind, core::wstring& out);

// The locale text written after string columns: empty, or "COLLATE " followed by a name of
// letters, digits and "_". Anything else is refused (DataBaseException kind 4): it would be
// written into statements as it stands.
const core::wstring& checkedLocaleText(const core::wstring& text);

}  // namespace korvane
