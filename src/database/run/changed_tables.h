// The tables a statement changes, told to the engine connection inside a transaction so that it
// can keep them for the transaction (the file engine locks them until it ends).
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "interfaces/engine_connection.h"
#include "stmtmodel/sql_query_block.h"

namespace korvane {

// The physical name of a schema table as the statement's view sees it.
using SchemaTableName = std::function<core::wstring(const IDBTable* table)>;

// The physical names of the tables of the block's two changed-table lists (its FOR UPDATE tables
// and the tables named after OF). Tables the statement layer made itself are left out: they
// belong to this connection alone and are not named by schema rules.
std::set<core::wstring> changedTableNames(const SqlQueryBlock& block, const SchemaTableName& name);

// Inside a transaction (depth above 0), when the block changes tables, hands their names to the
// engine connection (IEngineConnection::noteChangedTables).
void noteChangedTables(IEngineConnection& engine, int32_t transactionDepth, const SqlQueryBlock& block,
                       const SchemaTableName& name);

}  // namespace korvane
