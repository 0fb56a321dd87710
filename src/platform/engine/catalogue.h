// Catalogue: the engine's own record of tables, typed columns and indexes, kept in the data file
// (and, for "#" tables, in the connection's temporary schema), and the storage tables behind them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/definition.h"
#include "platform/engine/sqlite_connection.h"

namespace lodrix {

struct IndexInfo {
    int64_t id = 0;
    IndexDefinition definition;
    std::vector<int> columns;  // positions of the index columns in the table
};

struct TableInfo {
    int64_t id = 0;
    bool temporary = false;  // a "#" table of this connection
    TableDefinition definition;
    std::vector<IndexInfo> indexes;  // in creation order: number 0 is the first

    // The storage names: generated from ids, never from a caller's text.
    std::string storageName() const;                      // "main"."T5" or "temp"."X5"
    std::string indexStorageName(int64_t indexId) const;  // "main"."I5"
    static std::string columnName(int position) { return "C" + std::to_string(position); }
    bool hasRowVersion() const;
    const IndexInfo* index(int64_t indexId) const;
};

class Catalogue {
public:
    explicit Catalogue(SqliteConnection& sql) : sql_(sql) {}

    // Creates the catalogue tables of a new data file.
    static void createStorage(SqliteConnection& sql, const std::string& locale);
    // Reads every table and index (after open and after a rollback).
    void load();
    // How many times the catalogue was read whole: a lookup made before a reload may be stale.
    uint64_t loads() const { return loads_; }
    // Reloads the catalogue when another connection changed it since it was read. Call it inside a
    // read transaction, so that the version and the catalogue are read from one state.
    void refresh();

    std::shared_ptr<const TableInfo> find(core::wstring_view name) const;
    // The version of the data file's catalogue that the tables read show.
    int64_t version() const { return version_; }
    std::shared_ptr<const TableInfo> byId(int64_t id, bool temporary) const;
    // Whether the connection has a "#" table now.
    bool hasTemporaryTables() const;

    std::shared_ptr<const TableInfo> createTable(const TableDefinition& definition);
    void dropTable(int64_t id, bool temporary);
    void renameTable(int64_t id, bool temporary, const core::wstring& name);
    void renameColumn(int64_t id, bool temporary, const core::wstring& oldName, const core::wstring& newName);
    int64_t createIndex(int64_t tableId, bool temporary, const IndexDefinition& definition);
    void dropIndex(int64_t tableId, bool temporary, int64_t indexId);
    // Removes every record and every index of the table.
    void reset(int64_t tableId, bool temporary);

private:
    void loadSchema(const char* schema, bool temporary);
    // Makes the connection's temporary catalogue of "#" tables when it has none yet: a connection
    // makes it with its first "#" table, so one that never makes such a table never pays for it.
    void makeTemporaryStorage();
    // Whether the temporary catalogue is there now: a rollback of the transaction that made it
    // takes it away again.
    bool temporaryStorageExists();
    std::shared_ptr<TableInfo> mutableTable(int64_t id, bool temporary) const;
    void createStorageIndex(const TableInfo& table, const IndexInfo& index);
    // The version of the data file's catalogue, raised by every change of it (in the transaction
    // of the change), so that other connections know to read it again.
    int64_t readVersion();
    void changed(bool temporary);
    // The id of the row just inserted into the temporary `table` (lx_tables or lx_indexes), moved
    // past `highest` (the highest the connection has handed out there) when SQLite gave one again.
    int64_t unusedId(const char* table, int64_t& highest);

    SqliteConnection& sql_;
    int64_t version_ = 0;  // the version of the data file's catalogue that tables_ shows
    uint64_t loads_ = 0;
    bool temporaryMade_ = false;  // the temporary catalogue was made (a rollback may have undone it)
    std::map<core::wstring, std::shared_ptr<TableInfo>> tables_;  // by folded name
    // The highest ids of "#" tables and their indexes the connection has handed out: never twice.
    int64_t highestTableId_ = 0;
    int64_t highestIndexId_ = 0;
};

}  // namespace lodrix
