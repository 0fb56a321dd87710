// korvane::FileEngineStorage: the connection to the file database engine (IEngineConnection, with
// IEngineCatalogue, over one lodrix::IDatabase). Engine failures leave it as korvane::DataBaseException.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "interfaces/engine_connection.h"
#include "platform/core/lock_rank.h"
#include "platform/core/object.h"
#include "platform/core/thread_token.h"
#include "platform/engine/interfaces.h"

namespace korvane {

class FileEngineStorage final : public core::Implements<IEngineConnection, IEngineCatalogue, IEngineRowWindows> {
public:
    // A new, unbound storage (one reference, owned by the result).
    static core::InterfacePtr<FileEngineStorage> create();

    // Binds the engine (counted; a previous one is released) and configures it for the module.
    void setEngineConnection(lodrix::IDatabase* database);
    lodrix::IDatabase* engine() const { return engine_.get(); }
    // The lock every operation of the connection holds (a record lock asks its record under it).
    core::RankedMutex& connectionLock() { return connectionMutex_; }

    // The gate of a write of the files tables that a file storage makes under its own locks (a
    // shared copy written back at a flush or its last close): the writer passes it first, holding
    // no lock of the storages, so that it never waits for another thread's transaction under a
    // lock that thread may need (to read the same file). Passing waits for another thread's open
    // transaction to end (at most the lock wait, then DataBaseException 1 with message 622 naming
    // table\file; with `wait` false it refuses at once), and until the pass is left another
    // thread's outermost begin waits for it (at most the lock wait). The transaction's own thread
    // passes at once; passes nest.
    void passFilesGate(const core::wstring& table, const core::wstring& file, bool wait = true);
    void leaveFilesGate();

    void createTable(const core::wstring& name, const std::vector<PhysicalColumn>& columns) override;
    void createIndex(const core::wstring& indexName, const core::wstring& tableName, int32_t flags,
                     const std::vector<core::wstring>& columns) override;
    void dropTable(const core::wstring& name) override;
    void dropIndex(const core::wstring& tableName, const core::wstring& indexName) override;
    void renameTable(const core::wstring& oldName, const core::wstring& newName) override;
    void renameColumn(const core::wstring& tableName, const core::wstring& oldName,
                      const core::wstring& newName) override;
    int64_t catalogueVersion() override;
    int64_t currentCatalogueVersion() override;
    void markSchemaChange(bool on) override;
    void resetTable(const core::wstring& name) override;
    bool tableExists(const core::wstring& name) override;
    void writeStoredObject(const core::wstring& name, core::ISerializableObject* object) override;
    bool readStoredObject(const core::wstring& name, core::ISerializableObject* object) override;
    bool readFile(const core::wstring& tableName, const core::wstring& fileName, StoredFileContent& out) override;
    void createFile(const core::wstring& tableName, const core::wstring& fileName) override;
    void removeFiles(const core::wstring& tableName, const core::wstring& mask,
                     const std::vector<core::wstring>& openNames) override;
    void listFiles(const core::wstring& tableName, const core::wstring& mask,
                   std::vector<StoredFileEntry>& out) override;
    void setFileProperty(const core::wstring& tableName, const core::wstring& fileName, int32_t which, const void* data,
                         uint32_t size) override;
    bool hasLocale(const std::string& localeName) override;
    void setLocale(const std::string& localeName) override;
    void executeBatch(core::InterfacePtr<IRecordReader>& out, const std::vector<core::wstring>& statements,
                      const std::vector<std::vector<int32_t>>& columnKinds, const RecordSetList& recordSets,
                      const std::vector<EngineParameter>& parameters) override;
    void execute(core::InterfacePtr<IRecordReader>& out, const core::wstring& text,
                 const std::vector<int32_t>& columnKinds, const RecordSetList& recordSets,
                 const std::vector<EngineParameter>& parameters) override;
    // IEngineRowWindows: the engine's answer (its rows kept compactly) read into record sets of a
    // window each, outside the connection's lock.
    void executeInWindows(const core::wstring& text, const std::vector<int32_t>& columnKinds,
                          const std::vector<EngineParameter>& parameters, int32_t windowRows,
                          const std::function<void(IRecordReader&)>& take) override;
    int32_t dbmsKind() override { return dbms_file_engine; }
    uint32_t highestLineNumber(const core::wstring& parentColumn, const core::wstring& lineColumn,
                               const core::wstring& indexName, const core::wstring& tableName,
                               const uint8_t (&owner)[16]) override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    void rollbackTransaction() override;
    bool beginStatement() override;
    void endStatement(bool keep) override;
    bool transactionEndedByEngine() override;
    bool canHold() override;
    void insertRecords(const core::wstring& tableName, IRecordReader* rows, bool noLockHint,
                       const std::vector<EngineColumnType>& columns) override;
    void findByKey(core::InterfacePtr<IRecordLock>& out, const core::wstring& tableName, const core::wstring& indexName,
                   const core::wstring& keyColumn, int32_t valueKind, const core::wstring& keyText) override;
    void setOption(int32_t) override {}
    int32_t serverValue() override { return 0; }
    void saveTableData(const core::wstring& tableName, const std::vector<int32_t>& columnKinds, int32_t options,
                       core::IOutPersistenceStorage* target) override;
    void loadTableData(core::IInPersistenceStorage* source, int32_t options, const std::vector<int32_t>& columnKinds,
                       const core::wstring& tableName) override;
    void noteChangedTables(const std::set<core::wstring>& names) override;
    void enterScope() override {}
    void leaveScope() override {}
    void copyFile(const core::wstring& sourceTable, const core::wstring& sourceName, const core::wstring& targetTable,
                  const core::wstring& targetName) override;
    void moveFile(const core::wstring& sourceTable, const core::wstring& sourceName, const core::wstring& targetTable,
                  const core::wstring& targetName) override;
    void setLocale(const std::string&, core::wstring& out) override { out.clear(); }

private:
    // Runs one statement on the bound engine (the connection's lock held by the caller).
    core::InterfacePtr<lodrix::ITable> runStatement(const core::wstring& text,
                                                    const std::vector<lodrix::IDatabase*>& others,
                                                    const std::vector<EngineParameter>& parameters);
    // Every operation of the connection runs under this lock, whole, one at a time: the database
    // component's statements, the storages of the data file (the users file, "Params", the
    // configuration) and the record locks reach one SQLite connection, opened for one thread at
    // a time, from any thread. A leaf lock: nothing called under it calls back.
    core::RankedMutex connectionMutex_{core::LockRank::engine_connection};
    // The engine's transaction belongs to the thread that began it (kept by its token, never by
    // its thread id). A write of the files tables or serialized objects by another thread never
    // joins it: it waits for its end (at most the lock wait, then DataBaseException 1 with message
    // 622 naming the file and the owner's thread), so another thread's rollback never undoes it.
    uint64_t transactionOwner_ = 0;
    int64_t transactionOwnerSystemId_ = 0;
    std::weak_ptr<const core::ThreadToken> transactionOwnerLife_;
    std::condition_variable_any transactionEnded_;
    // Writers waiting for a transaction's end; an outermost begin lets them in first.
    int32_t filesWritersWaiting_ = 0;
    // The thread numbers of the writers that passed the files gate (once per pass).
    std::vector<uint64_t> gatePasses_;
    // Whether a thread other than the caller holds a pass of the files gate.
    bool otherGatePasses() const;
    // Records the owner after a begin, commit or rollback, whichever way it ends: the caller's
    // token when the engine's transaction is open and had no owner, none once it ended.
    class TransactionOwnerNote {
    public:
        explicit TransactionOwnerNote(FileEngineStorage& storage) : storage_(storage) {}
        ~TransactionOwnerNote();
        TransactionOwnerNote(const TransactionOwnerNote&) = delete;
        TransactionOwnerNote& operator=(const TransactionOwnerNote&) = delete;

    private:
        FileEngineStorage& storage_;
    };
    // The connection lock for a write of a files table's file (or, with no file, of a serialized
    // object), which the message names as table\file: waits while another thread's transaction
    // is open; rolls back the transaction of a thread that ended inside it.
    std::unique_lock<core::RankedMutex> enterFilesWrite(const core::wstring& table, const core::wstring& file,
                                                        bool wait = true);
    // The bound engine; an unbound storage raises DataBaseException 4.
    lodrix::IDatabase& bound();
    // The table of that name, or null.
    core::InterfacePtr<lodrix::ITable> findTable(const core::wstring& name);
    // The table of that name; message 310 when there is none.
    core::InterfacePtr<lodrix::ITable> requireTable(const core::wstring& name);
    // The named index of a table; message 164 when there is none.
    core::InterfacePtr<lodrix::IIndex> requireIndex(lodrix::ITable& table, const core::wstring& indexName);
    void createIndexOn(lodrix::ITable& table, const core::wstring& indexName,
                       const std::vector<core::wstring>& columns);

    core::InterfacePtr<lodrix::IDatabase> engine_;
};

// The engine timestamp literal of a 14-character date text YYYYMMDDhhmmss:
// {ts 'YYYY-MM-DD hh:mm:ss'}. Anything but 14 digits raises DataBaseException 4.
void appendTimestampLiteral(core::wstring_view text, core::wstring& out);

// The connection whose findByKey made the record lock; null for a lock made elsewhere.
const FileEngineStorage* record_lock_connection(IRecordLock* lock);

}  // namespace korvane
