// korvane::DataBaseImpl: the database component of one open infobase. This file holds its entry
// operations: attaching an engine connection, statement batches, nested transactions, the broken
// state, engine holds, exclusive mode and change sets; the statements themselves are its
// statement side's.
#pragma once

#include <memory>

#include "database/run/statement_component.h"
#include "interfaces/batch_report.h"
#include "interfaces/data_base.h"
#include "interfaces/statement_position.h"
#include "platform/core/object.h"
#include "platform/core/serializable_object.h"
#include "platform/core/transaction_gate.h"

namespace korvane {

class DBTable;

class StatementSide;

class DataBaseImpl final
    : public core::Implements<IDataBase, IDataBaseSetup, IStatementPosition, core::ISerializableObject, IBatchReport>,
      public StatementComponent {
public:
    static constexpr core::GUID clsid = CLSID_DataBase;

    DataBaseImpl();
    ~DataBaseImpl() override;

    // The statement translator; until one is given, every batch raises DataBaseException 4.
    void setStatementSide(std::unique_ptr<StatementSide> side);
    // Creation gives the component the engine SQL translator when the process has the schema
    // structure manager.
    core::HRESULT finalConstruct() override;

    // IDataBaseSetup
    void setOpenMode(int32_t mode) override { mode_ = mode; }
    int32_t attach(IEngineConnection* engine, IDateConverter* dates) override;
    void setChangeTracker(ITransactionListener* listener) override;
    void setTransactionListener(IObjectLockTable* table) override { lockTable_ = table; }
    void setAuxiliary(uint32_t value) override { reserved_ = value; }
    void detach() override;
    void setLocale(const char* localeName) override;

    // IDataBase
    int32_t openMode() override { return mode_; }
    void currentSchema(core::InterfacePtr<IDBSchema>& out) override;
    void executeStatement(core::InterfacePtr<IRecordReader>& out, const LiteralTextBuffer& statement) override;
    void executeRope(core::InterfacePtr<IRecordReader>& out, const core::WideRope& text) override;
    void executeStream(core::InterfacePtr<IRecordReader>& out, core::WideInputStream& input) override;
    void executeString(core::InterfacePtr<IRecordReader>& out, const core::wstring& text) override;
    int32_t beginTransaction() override;
    bool commitTransaction() override;
    void rollbackTransaction() override;
    // The depth of the calling thread's transaction: 0 while the open transaction is another
    // thread's.
    int32_t transactionDepth() override;
    void applyRecordSet(const core::wstring& tableName, IRecordReader* source, core::IUnknown* further) override;
    int32_t beginHold() override;
    int32_t endHold() override;
    void applyRecordSetSimple(const core::wstring& tableName, IRecordReader* source) override;
    void openCursorOnStatement(core::InterfacePtr<IKeysetCursor>& out, const LiteralTextBuffer& statement,
                               const std::vector<KeySpec>& keySpecs) override;
    void openCursor(core::InterfacePtr<IKeysetCursor>& out, const core::wstring& text,
                    const std::vector<KeySpec>& keySpecs) override;
    int32_t enterScope() override;
    int32_t leaveScope() override;
    int32_t scopeCount() override { return explicitHolds_; }
    void executeStatementCollect(core::InterfacePtr<IRecordReader>& out, const LiteralTextBuffer& statement,
                                 core::InterfacePtr<IChangeSet>& changes, uint8_t& schemaChanged) override;
    void executeRopeCollect(core::InterfacePtr<IRecordReader>& out, const core::WideRope& text,
                            core::InterfacePtr<IChangeSet>& changes, uint8_t& schemaChanged) override;
    void executeStreamCollect(core::InterfacePtr<IRecordReader>& out, core::WideInputStream& input,
                              core::InterfacePtr<IChangeSet>& changes, uint8_t& schemaChanged) override;
    void executeStringCollect(core::InterfacePtr<IRecordReader>& out, const core::wstring& text,
                              core::InterfacePtr<IChangeSet>& changes, uint8_t& schemaChanged) override;
    void takeChangeSet(core::InterfacePtr<IChangeSet>& out) override;

    // IStatementPosition
    void positionText(core::wstring& out) override;
    // IBatchReport
    std::vector<int32_t> reportingStatements() override;
    std::vector<std::vector<BatchResultColumn>> resultColumns() override;
    std::vector<IdleGenerationStatement> idleGenerationStatements() override;
    bool newGenerationLeft() override;

    // ISerializableObject: the dump of the whole database (schema and rows) and its restore
    // (dump/data_base_dump.h).
    const core::GUID* classId() override { return &clsid; }
    void save(core::IOutPersistenceStorage* storage) override;
    void load(core::IInPersistenceStorage* storage) override;

    // --- for the statement side (StatementComponent, run/statement_component.h) ---
    IEngineConnection* engine() const override { return engine_; }
    DataBaseImpl* dataBaseImpl() override { return this; }
    // The highest line number the engine holds for the owner in the nested table.
    int32_t highestLineNumber(const DBTable* nested, const core::wstring& physicalName, const uint8_t (&owner)[16]);
    // The date converter of the attached connection (null before attach): the one given, else the
    // file engine's own or, on SQL Server, one that refuses every date.
    IDateConverter* dateConverter() const override { return dateConverter_; }
    bool datesUnchanged() const override { return datesUnchanged_; }
    int32_t dbmsKind() const override { return dbmsKind_; }
    core::wstring localeText() const override { return localeData_; }
    IObjectLockTable* lockTable() const override { return lockTable_; }
    // The component's identity as a lock holder, drawn when it was made.
    LockOwner lockOwner() const override { return lockOwner_; }
    bool isBroken() const { return broken_; }
    bool brokenByScriptError() const { return brokenByScriptError_; }
    int32_t exclusiveDepth() const override { return exclusiveDepth_; }
    void checkNotBroken() const override;
    bool collectsChanges() const override { return transactionDepth_ > 0 && listenerChanges_; }
    void recordTableChange(uint32_t tableNumber) override;
    void recordAdded(const TableRecordRef& ref) override;
    void recordChanged(const TableRecordRef& ref) override;
    void recordDeleted(const TableRecordRef& ref) override;
    void setSchemaChanged() override { schemaChanged_ = 1; }
    // Hands listenerChanges to the transaction listener (when there is one and it is not empty).
    void applyListenerChanges() override;
    IStatementPosition* statementPosition() override { return this; }

protected:
    void* findInterface(const core::GUID& riid) override;

private:
    // The position that the component's own errors carry: none after a close, when no statement
    // runs and the last one's position would name the wrong place.
    IStatementPosition* errorPosition() { return detached_ ? nullptr : this; }
    // Raises a message of an operation outside any batch (transaction control, holds).
    [[noreturn]] void raiseOutsideBatch(int32_t messageId);
    enum class HoldKind { explicitHold, transactionHold };

    // Runs a batch under the break guard.
    // `text`, when given, is the whole text that `input` reads.
    void execute(core::InterfacePtr<IRecordReader>& out, core::WideInputStream& input,
                 const LiteralTextBuffer* statement, const core::wstring* text = nullptr);
    // Runs work in a transaction of its own (outside exclusive mode), rolled back on any error.
    template <class Work>
    void inOwnTransaction(Work&& work);
    void takeHold(HoldKind kind);
    void dropHold(HoldKind kind);
    // The end of an outermost transaction that does not commit: engine, listener, lock table,
    // change sets and the transaction hold, each even when one before it fails.
    void rollBack();
    // One level of rollbackTransaction, under the gate.
    void rollbackLevel();
    void renewChangeSets();
    // Runs a batch (`work`) under the gate, then hands out the caller's change set and whether
    // the schema changed.
    template <class Work>
    void runTakingChanges(core::InterfacePtr<IChangeSet>& changes, uint8_t& schemaChanged, Work&& work);
    IEngineConnection& attachedEngine() const;
    // Enters the gate: waits for another thread's transaction at most the lock wait (then
    // DataBaseException 1, message 620 naming the holder's thread), rolls back the transaction of
    // a thread that ended inside it, and, when `needsEngine`, refuses a component that was
    // detached (message 621) rather than run into it without an engine.
    core::TransactionGate::Lock enterGate(bool needsEngine = true);

    // Serialises the entry operations: any number of threads may run statements on one
    // component, each operation running whole before the next starts (the statement side, its
    // caches and temporary tables are shared). A transaction belongs to the thread that began
    // it: the operations of other threads wait at the gate until it ends.
    core::TransactionGate gate_;
    std::unique_ptr<StatementSide> side_;
    int32_t mode_ = 1;
    IEngineConnection* engine_ = nullptr;                  // not counted: the infobase owns the connection
    IDateConverter* dateConverter_ = nullptr;              // not counted: the giver keeps it until detach
    core::InterfacePtr<IDateConverter> ownDateConverter_;  // when attach was given none
    bool datesUnchanged_ = false;
    bool attachedBefore_ = false;  // a later attach loads the schemas again
    bool detached_ = false;        // detached since the last attach: entry operations are refused
    int32_t dbmsKind_ = dbms_file_engine;
    int32_t serverValue_ = 0;
    IObjectLockTable* lockTable_ = nullptr;  // not counted: the infobase owns the table
    const LockOwner lockOwner_;              // this component's identity in the lock table
    uint32_t reserved_ = 0;
    core::InterfacePtr<ITransactionListener> transactionListener_;
    core::InterfacePtr<IChangeSet> listenerChanges_;
    core::InterfacePtr<IChangeSet> callerChanges_;
    core::wstring localeData_;
    uint8_t schemaChanged_ = 0;
    int32_t transactionDepth_ = 0;
    int32_t explicitHolds_ = 0;
    int32_t transactionHolds_ = 0;
    bool broken_ = false;
    bool brokenByScriptError_ = false;
    int32_t exclusiveDepth_ = 0;
};

}  // namespace korvane
