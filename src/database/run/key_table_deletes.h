// KeyTableDeletes: the DELETE statements that remove the rows of a table and of its nested tables
// whose keys an earlier statement stored in the key table "#K5TmpTable": as one batch with the
// drop of the key table on SQL Server, statement by statement on the file engine.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "interfaces/db_schema.h"
#include "interfaces/engine_connection.h"
#include "platform/core/wstring.h"

namespace korvane {

class KeyTableDeletes {
public:
    // The physical name of a table, and the lock hint written after it in a FROM list.
    using TableText = std::function<core::wstring(const IDBTable* table)>;

    KeyTableDeletes(IEngineConnection* engine, TableText physicalName, TableText lockHint);

    // One DELETE of table's rows joined to the key table on the key field of owner (the table
    // itself, or the owner of a nested table), ending with a line feed.
    void writeDeleteJoinedToKeyTable(core::wstring& out, const core::wstring& keyTable, const IDBTable* table,
                                     const IDBTable* owner, const IDBField* keyField) const;
    // The DELETE of every nested table of the table, then of the table itself, one entry each.
    void writeDeletesJoinedToKeyTable(std::vector<core::wstring>& statements, const core::wstring& keyTable,
                                      const IDBTable* table, const IDBTable* owner, const IDBField* keyField) const;
    // Runs one DELETE; answers the rows the engine reports.
    int32_t executeDeleteJoinedToKeyTable(const core::wstring& keyTable, const IDBTable* table, const IDBTable* owner,
                                          const IDBField* keyField);
    // Runs the DELETEs of the nested tables and of the table; answers the table's own count.
    int32_t executeDeletesJoinedToKeyTable(const core::wstring& keyTable, const IDBTable* table, const IDBTable* owner,
                                           const IDBField* keyField);

    // SQL Server: the DELETEs and the drop of the key table as one batch.
    void deleteThroughKeyTableBatch(const IDBTable* table, const IDBTable* owner, const IDBField* keyField);
    // File engine: the DELETEs one by one, then the key table is dropped.
    void deleteThroughKeyTableStepwise(const IDBTable* table, const IDBTable* owner, const IDBField* keyField);

private:
    IEngineConnection* engine_;  // not counted: the component's connection
    TableText physicalName_;
    TableText lockHint_;
};

}  // namespace korvane
