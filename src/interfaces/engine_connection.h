// IEngineConnection: the database connection through which the database component and the
// infobase reach storage (tables, indexes, statements, transactions, files tables, serialized
// objects, table transfer), with the records that its operations exchange.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "interfaces/db_schema.h"
#include "interfaces/dbms_kind.h"
#include "interfaces/physical_column.h"
#include "interfaces/record_set.h"
#include "platform/core/date.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

// One parameter of execute: kind 0 a value of two 32-bit words, kind 1 a stream; entries of
// other kinds are skipped.
struct EngineParameter {
    int32_t kind = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    core::InterfacePtr<core::IUnknown> stream;
};

// A file of a files table as readFile gives it (the creation date is not returned).
struct StoredFileContent {
    core::wstring name;
    core::Date modified;
    uint32_t size = 0;
    uint32_t attributes = 0;
    std::shared_ptr<const std::vector<uint8_t>> data;
};

// One file of a files table as listFiles lists it.
struct StoredFileEntry {
    core::wstring name;
    core::Date creation;
    core::Date modified;
    uint32_t size = 0;
    uint32_t attributes = 0;
};

// The file properties of setFileProperty.
enum StoredFileProperty : int32_t {
    file_property_creation = 0,
    file_property_modified = 1,
    file_property_attributes = 2,
    file_property_content = 3,
};

// Options of saveTableData and loadTableData: strings lose their trailing white space.
inline constexpr int32_t transfer_trim_strings = 2;

// The description of one column of the rows that insertRecords inserts: its storage column code,
// length and scale.
struct EngineColumnType {
    int32_t code = 0;
    int32_t length = 0;
    int32_t scale = 0;
    friend bool operator==(const EngineColumnType&, const EngineColumnType&) = default;
};

// One statement of a batch with the kinds of its result columns (none without a result set).
struct BatchStatement {
    core::wstring text;
    std::vector<int32_t> columnKinds;
};

// A lock on one record, taken by findByKey; the record stays locked while the object lives. It is
// the object that the object lock table keeps for a lock.
class IRecordLock : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{B4616236-DCB5-4C3F-BFBB-D876239D4BC6}");
    virtual bool recordExists() = 0;  // slot 3
};

// The set that travels with a statement: the record sets (the record locks that findByKey made)
// that the object lock table keeps for the statement's lock key; empty for most statements. The
// file engine runs the statement with the data files of the connections that hold them.
using RecordSetList = std::vector<core::InterfacePtr<IRecordLock>>;

class IEngineConnection : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{8CC1C719-DA00-464C-B943-B7CEF9F21E64}");

    virtual void createTable(const core::wstring& name,
                             const std::vector<PhysicalColumn>& columns) = 0;  // slot 3
    virtual void createIndex(const core::wstring& indexName, const core::wstring& tableName, int32_t flags,
                             const std::vector<core::wstring>& columns) = 0;                           // 4
    virtual void dropTable(const core::wstring& name) = 0;                                             // 5
    virtual void dropIndex(const core::wstring& tableName, const core::wstring& indexName) = 0;        // 6
    virtual void renameTable(const core::wstring& oldName, const core::wstring& newName) = 0;          // 7
    virtual void resetTable(const core::wstring& name) = 0;                                            // 8
    virtual bool tableExists(const core::wstring& name) = 0;                                           // 9
    virtual void writeStoredObject(const core::wstring& name, core::ISerializableObject* object) = 0;  // 10
    virtual bool readStoredObject(const core::wstring& name, core::ISerializableObject* object) = 0;   // 11
    virtual bool readFile(const core::wstring& tableName, const core::wstring& fileName,
                          StoredFileContent& out) = 0;  // slot 12
    virtual void createFile(const core::wstring& tableName,
                            const core::wstring& fileName) = 0;  // slot 13
    virtual void removeFiles(const core::wstring& tableName, const core::wstring& mask,
                             const std::vector<core::wstring>& openNames) = 0;  // slot 14
    virtual void listFiles(const core::wstring& tableName, const core::wstring& mask,
                           std::vector<StoredFileEntry>& out) = 0;  // slot 15
    virtual void setFileProperty(const core::wstring& tableName, const core::wstring& fileName, int32_t which,
                                 const void* data, uint32_t size) = 0;  // slot 16
    virtual bool hasLocale(const std::string& localeName) = 0;          // slot 17
    virtual void setLocale(const std::string& localeName) = 0;          // slot 18
    // Runs the statements in order as one batch, statement i with the result column kinds of
    // columnKinds[i] (none for a statement without a result set). The answer has one row per
    // statement; column 0 holds the statement's result record set (for a write: one row, column 0
    // the rows changed). The file engine runs no batches: it answers null.
    virtual void executeBatch(core::InterfacePtr<IRecordReader>& out, const std::vector<core::wstring>& statements,
                              const std::vector<std::vector<int32_t>>& columnKinds, const RecordSetList& recordSets,
                              const std::vector<EngineParameter>& parameters) = 0;  // slot 19
    // An empty `columnKinds` reads one numeric column.
    virtual void execute(core::InterfacePtr<IRecordReader>& out, const core::wstring& text,
                         const std::vector<int32_t>& columnKinds, const RecordSetList& recordSets,
                         const std::vector<EngineParameter>& parameters) = 0;  // slot 20
    virtual int32_t dbmsKind() = 0;                                            // slot 21
    // The highest line number of the owner's rows in a nested table: the parent-reference column,
    // the line-number column ("_KeyField"), the index over both ("_IntKeyInd"), the table and the
    // 16-byte owner reference; 0 when the owner has no rows.
    virtual uint32_t highestLineNumber(const core::wstring& parentColumn, const core::wstring& lineColumn,
                                       const core::wstring& indexName, const core::wstring& tableName,
                                       const uint8_t (&owner)[16]) = 0;  // slot 22
    virtual bool beginTransaction() = 0;                                 // slot 23
    virtual bool commitTransaction() = 0;                                // slot 24
    virtual void rollbackTransaction() = 0;                              // slot 25
    virtual bool canHold() = 0;                                          // slot 26
    // Inserts every row of the reader into the table (its name may carry a lock hint, unless
    // noLockHint is set); one column descriptor per column of the rows.
    virtual void insertRecords(const core::wstring& tableName, IRecordReader* rows, bool noLockHint,
                               const std::vector<EngineColumnType>& columns) = 0;  // slot 27
    // The record of the table whose key column (through the index `indexName`) holds the value
    // of that kind (8: a reference) written as 32 hexadecimal digits; null when there is none.
    virtual void findByKey(core::InterfacePtr<IRecordLock>& out, const core::wstring& tableName,
                           const core::wstring& indexName, const core::wstring& keyColumn, int32_t valueKind,
                           const core::wstring& keyText) = 0;  // slot 28
    virtual void setOption(int32_t value) = 0;                 // slot 29
    virtual int32_t serverValue() = 0;                         // slot 30
    virtual void saveTableData(const core::wstring& tableName, const std::vector<int32_t>& columnKinds, int32_t options,
                               core::IOutPersistenceStorage* target) = 0;  // slot 31
    virtual void loadTableData(core::IInPersistenceStorage* source, int32_t options,
                               const std::vector<int32_t>& columnKinds,
                               const core::wstring& tableName) = 0;            // slot 32
    virtual void noteChangedTables(const std::set<core::wstring>& names) = 0;  // slot 33
    virtual void enterScope() = 0;                                             // slot 34
    virtual void leaveScope() = 0;                                             // slot 35
    virtual void copyFile(const core::wstring& sourceTable, const core::wstring& sourceName,
                          const core::wstring& targetTable,
                          const core::wstring& targetName) = 0;  // slot 36
    virtual void moveFile(const core::wstring& sourceTable, const core::wstring& sourceName,
                          const core::wstring& targetTable,
                          const core::wstring& targetName) = 0;                     // slot 37
    virtual void setLocale(const std::string& localeName, core::wstring& out) = 0;  // slot 38
};

// The version of the data file's schema as a connection knows it. A connection that offers it
// (the file engine) lets the database component see schema changes made by other connections;
// without it the schema is never compared again.
class IEngineCatalogue : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{C41D7E95-2B6A-4F08-8E3D-9A5F1B7C2064}");
    // A number that every change of the data file's tables (made by any connection) moves, as the
    // connection last read it (no read of the file): the schema's stored objects are compared
    // again only when it moved. 0 where the engine has none.
    virtual int64_t catalogueVersion() = 0;  // slot 3
    // Marks the connection's work as a change of the schema while `on`: another connection whose
    // wait for the data file's lock runs out meanwhile is told that a schema change holds it.
    virtual void markSchemaChange(bool on) = 0;  // slot 4
    // As catalogueVersion, but as the data file holds it now: the connection looks at the file
    // (its data version, and the catalogue again when another connection committed since), so a
    // caller that has not read the file since another process changed it learns so.
    virtual int64_t currentCatalogueVersion() = 0;  // slot 5
    // Renames one column of a table; its values stay. A table without the column is left alone.
    virtual void renameColumn(const core::wstring& tableName, const core::wstring& oldName,
                              const core::wstring& newName) = 0;  // slot 6
    // One statement inside the open transaction that can be undone alone: false where the engine
    // cannot (then nothing was begun). endStatement(false) undoes the statement's changes and
    // nothing before them; the transaction goes on.
    virtual bool beginStatement() = 0;         // slot 7
    virtual void endStatement(bool keep) = 0;  // slot 8
    // Whether the engine ended the open transaction by itself at an error (a full disk, an I/O
    // error): everything done in it is undone, nothing more is written in it, and its commit
    // answers false. False outside a transaction.
    virtual bool transactionEndedByEngine() = 0;  // slot 9
};

// A query's rows a window at a time, where the connection can give them so (the file engine): the
// caller makes its own record set of them without the connection's record set of the whole
// answer beside it.
class IEngineRowWindows : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{C06A9040-7CC8-4CB7-8461-4E65F3CCF96C}");
    // Runs a query as execute (no record sets of further databases) does and hands its rows to
    // `take` in order, in record sets of at most `windowRows` rows each (their columns unnamed, as
    // execute gives them), at least one. A failure of the query raises before `take` is called.
    virtual void executeInWindows(const core::wstring& text, const std::vector<int32_t>& columnKinds,
                                  const std::vector<EngineParameter>& parameters, int32_t windowRows,
                                  const std::function<void(IRecordReader&)>& take) = 0;  // slot 3
};

// Runs the statements as one batch through the connection's executeBatch.
inline void execute_batch(IEngineConnection& engine, core::InterfacePtr<IRecordReader>& out,
                          const std::vector<BatchStatement>& statements,
                          const std::vector<EngineParameter>& parameters) {
    std::vector<core::wstring> texts;
    std::vector<std::vector<int32_t>> kinds;
    texts.reserve(statements.size());
    kinds.reserve(statements.size());
    for (const BatchStatement& statement : statements) {
        texts.push_back(statement.text);
        kinds.push_back(statement.columnKinds);
    }
    engine.executeBatch(out, texts, kinds, {}, parameters);
}

// The schema version of a connection that offers IEngineCatalogue (fresh: as the file holds it
// now); 0 for one that does not.
inline int64_t engine_catalogue_version(IEngineConnection* engine, bool fresh) {
    auto catalogue = core::query_interface<IEngineCatalogue>(engine);
    if (!catalogue) return 0;
    return fresh ? catalogue->currentCatalogueVersion() : catalogue->catalogueVersion();
}

// Renames a column of a table, where the connection offers it (a connection that does not keeps its
// columns as they are).
inline void engine_rename_column(IEngineConnection* engine, const core::wstring& tableName,
                                 const core::wstring& oldName, const core::wstring& newName) {
    if (auto catalogue = core::query_interface<IEngineCatalogue>(engine))
        catalogue->renameColumn(tableName, oldName, newName);
}

// Whether the engine ended the connection's open transaction by itself, where it can say so.
inline bool engine_transaction_ended(IEngineConnection* engine) {
    auto catalogue = core::query_interface<IEngineCatalogue>(engine);
    return catalogue && catalogue->transactionEndedByEngine();
}

// Marks the connection's work as a change of the schema, where the connection offers it.
inline void engine_mark_schema_change(IEngineConnection* engine, bool on) {
    if (auto catalogue = core::query_interface<IEngineCatalogue>(engine)) catalogue->markSchemaChange(on);
}

}  // namespace korvane
