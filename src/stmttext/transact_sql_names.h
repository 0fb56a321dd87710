// Aliases as they may stand in a statement text: a Transact-SQL reserved word is bracketed on SQL
// Server.
#pragma once

#include <cstdint>

#include "platform/core/wstring.h"

namespace korvane {

// The name is a reserved word of Transact-SQL (compared without regard to letter case).
bool isTransactSqlReservedWord(core::wstring_view name);

// Appends an alias: on SQL Server a reserved word is written in brackets ([Order]).
void appendAlias(core::wstring_view alias, int32_t dbmsKind, core::wstring& out);

}  // namespace korvane
