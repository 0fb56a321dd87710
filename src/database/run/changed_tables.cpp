// The changed-table notes of a statement.
#include "database/run/changed_tables.h"

#include "stmtmodel/sql_statement_context.h"
#include "schema/db_table.h"

namespace korvane {

std::set<core::wstring> changedTableNames(const SqlQueryBlock& block, const SchemaTableName& name) {
    std::set<core::wstring> names;
    for (const auto* list : {&block.fromTables, &block.forUpdateTables})
        for (const IDBTable* table : *list)
            if (table != nullptr && !DBTable::from(table)->isGenerated()) names.insert(name(table));
    return names;
}

void noteChangedTables(IEngineConnection& engine, int32_t transactionDepth, const SqlQueryBlock& block,
                       const SchemaTableName& name) {
    if (transactionDepth <= 0 || block.fromTables.empty()) return;
    std::set<core::wstring> names = changedTableNames(block, name);
    if (!names.empty()) engine.lockTables(names);
}

}  // namespace korvane
