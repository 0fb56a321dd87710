// The temporary-table names of a query level, one slot per source number of its block: a slot is
// given the batch's next "#K5TmpTableN" on first need, or a name of the caller's choosing.
#pragma once

#include <cstddef>

#include "stmtmodel/sql_query_level.h"
#include "stmttext/statement_names.h"

namespace korvane {

// A slot that does not exist is made (empty); an empty slot gets the batch's next name.
void ensureTempTableName(SqlQueryLevel& level, size_t slot, StatementNames& names);
void setTempTableName(SqlQueryLevel& level, const core::wstring& name, size_t slot);
core::wstring tempTableName(SqlQueryLevel& level, size_t slot, StatementNames& names);

}  // namespace korvane
