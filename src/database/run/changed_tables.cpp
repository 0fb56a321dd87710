// The changed-table notes of a statement.
#include "database/run/changed_tables.h"

#include "schema/database_exception.h"
#include "schema/db_table.h"
#include "stmtmodel/sql_statement_context.h"
#include "stmttext/statement_locks.h"

namespace korvane {

namespace {

// The tables a block changes or locks for update, but those the statement layer made.
template <typename Visit>
void forEachChangedTable(const SqlQueryBlock& block, Visit visit) {
    for (const auto* list : {&block.fromTables, &block.forUpdateTables})
        for (const IDBTable* table : *list)
            if (table != nullptr && !DBTable::from(table)->isGenerated()) visit(*table);
}

}  // namespace

std::set<core::wstring> changedTableNames(const SqlQueryBlock& block, const SchemaTableName& name) {
    std::set<core::wstring> names;
    forEachChangedTable(block, [&](const IDBTable& table) { names.insert(name(&table)); });
    return names;
}

void noteChangedTables(IEngineConnection& engine, int32_t transactionDepth, const SqlQueryBlock& block,
                       const SchemaTableName& name) {
    if (transactionDepth <= 0 || block.fromTables.empty()) return;
    std::set<core::wstring> names = changedTableNames(block, name);
    if (names.empty()) return;
    try {
        engine.noteChangedTables(names);
        return;
    } catch (const DataBaseException& e) {
        if (e.code() != db_error_lock || e.messageId() != 0) throw;
    }
    // A table another connection holds past the lock wait: the engine's own text names no table,
    // so the tables are asked one by one (the ones already held are held again) and the one that
    // is refused is named.
    forEachChangedTable(block, [&](const IDBTable& table) {
        try {
            engine.noteChangedTables({name(&table)});
        } catch (const DataBaseException& e) {
            if (e.code() != db_error_lock || e.messageId() != 0) throw;
            raiseRecordLocked(table);
        }
    });
    // Every table was held in the end: the other connection let go meanwhile.
}

}  // namespace korvane
