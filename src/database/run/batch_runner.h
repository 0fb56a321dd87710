// SqlBatchRunner: runs one batch of engine SQL for the database component: the input reader and
// lexer, the statement loop with its dispatch on the first token, the batch result, and the
// statements that steer the schema: SET, GET, COMMIT, REMOVE, RESTORE, CREATE, DROP and RENAME.
// The database component owns one and hands every batch to it; data statements are handed back
// to the component through dataStatementHandler.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "database/parser/error_position.h"
#include "database/parser/generated_tables.h"
#include "database/parser/input_reader.h"
#include "database/parser/lexer.h"
#include "interfaces/batch_report.h"
#include "interfaces/db_structure_manager.h"
#include "interfaces/engine_connection.h"
#include "interfaces/record_set.h"
#include "interfaces/value_literal_codec.h"
#include "platform/core/case_fold.h"
#include "schema/db_field.h"
#include "schema/db_index.h"
#include "schema/db_table.h"
#include "stmtmodel/const_tables.h"

namespace korvane {

class DBStructureManager;

// "The database schema was changed by another session while the statement ran": the statement
// ran on the schema loaded before; the current one is loaded for the next.
constexpr int32_t msg_schema_changed_meanwhile = 545;

class SqlBatchRunner {
public:
    // A handler of the statements that begin with SELECT, INSERT, UPDATE, DELETE, LOCK or UNLOCK:
    // called with the first token current; it leaves the token after the statement current.
    // Answers false for a token it does not handle (message 118).
    using DataStatementHandler = std::function<bool(int32_t token)>;

    // The manager is the process's structure manager (not owned; it outlives the runner).
    explicit SqlBatchRunner(IDBStructureManager* manager);
    SqlBatchRunner(const SqlBatchRunner&) = delete;
    SqlBatchRunner& operator=(const SqlBatchRunner&) = delete;

    void setEngine(IEngineConnection* engine) { engine_ = engine; }
    IEngineConnection* engine() const { return engine_; }
    void setDataStatementHandler(DataStatementHandler handler) { dataHandler_ = std::move(handler); }
    // Told after a new generation was committed (true) and before one is removed (false), while
    // the change list still describes it.
    using GenerationHandler = std::function<void(bool committed)>;
    void setGenerationHandler(GenerationHandler handler) { generationHandler_ = std::move(handler); }
    void generationSwapped(bool committed) {
        if (generationHandler_) generationHandler_(committed);
    }
    // Told when a table's physical tables go or change their names: unbind (generation 0 or 1)
    // answers whether the table was bound; bind binds it again.
    using TableBindingHandler = std::function<bool(IDBTable* table, bool bind, int generation)>;
    void setTableBindingHandler(TableBindingHandler handler) { bindingHandler_ = std::move(handler); }
    // Told before the first statement of a batch that changes a schema or the generations takes
    // the data file's write lock.
    void setSchemaWriteHandler(std::function<void()> handler) { schemaWriteHandler_ = std::move(handler); }
    // Whether a statement under the batch's schema-write hold can be undone alone (outside a
    // caller's transaction and exclusive mode); by default it can.
    void setStatementUndoHandler(std::function<bool()> handler) { statementUndoable_ = std::move(handler); }
    // Whether the batch runs outside a caller's transaction, so that each statement before the
    // first schema statement ended a transaction of its own; by default it runs inside one.
    void setOutsideTransactionHandler(std::function<bool()> handler) { outsideTransaction_ = std::move(handler); }
    // Errors are raised with this position source; by default the runner's own.
    void setPositionSource(IStatementPosition* position);
    IStatementPosition* positionSource() const { return position_; }
    // Raises message 487 when the generations' state is not the normal one, as the statement loop
    // refuses a statement other than GET, REMOVE and RESTORE.
    void refuseOutsideNormalMode();

    // Runs the batch read from the source and answers its result (one column, one row per
    // reporting statement). Errors pass to the caller; the schema is stored only when the batch
    // ends normally.
    // `text`, when given, is the whole text the source reads: the key under which a batch of one
    // SELECT keeps its plan.
    core::InterfacePtr<IRecordReader> run(core::WideInputStream& source, const LiteralTextBuffer* statement = nullptr,
                                          const core::wstring* text = nullptr);
    IDBStructureManager& structureManager() const { return *manager_; }
    // The whole text of the running batch when the caller gave it, else null.
    const core::wstring* batchText() const { return batchText_; }
    // Whether the statement being run is the batch's first.
    bool firstStatement() const { return statementNumber_ == 0; }
    // How many statements that steer the schema, the generations or the view (CREATE, DROP,
    // RENAME, SET, COMMIT, REMOVE, RESTORE) this runner began, whether or not they succeeded.
    uint64_t schemaStatementCount() const { return schemaStatements_; }
    // Leaves the batch's input as read to its end, at the given error position (a planned SELECT
    // that is the whole batch).
    void finishInputAt(int32_t errorPosition) { lexer_.finishAt(errorPosition); }
    // The named binary parameters of the running batch's statement; null when it came as text.
    const std::map<core::wstring, StatementParameter>* statementParameters() const { return parameters_; }
    // The physical name of a table as the statements of the batch see it (mode 0 schema tables,
    // mode 1 tables the statement layer made, named by their own name).
    core::wstring physicalTableName(const IDBTable* table, int32_t mode);
    // Drops one table that the component defined itself (named physically): the engine's drop on
    // the file engine, "DROP TABLE " + name on SQL Server.
    void dropGeneratedTable(const IDBTable* table);
    // Drops every table the component defined itself (when its last scope ends).
    void dropGeneratedTables();

    SqlLexer& lexer() { return lexer_; }
    SqlInputReader& reader() { return reader_; }
    IRecordWriter* result() { return result_.get(); }
    // The kind (BatchStatementKind) of each statement of the last batch that added a result row.
    const std::vector<int32_t>& reportingStatements() const { return reports_; }
    // The statements of the generations in the last batch that found nothing to act on.
    const std::vector<IdleGenerationStatement>& idleGenerationStatements() const { return idle_; }
    // Whether the last batch left a new generation built and not committed (mode 0), which the
    // component undoes when it detaches.
    bool newGenerationLeft() const { return newGenerationLeft_; }
    // The columns of the SELECT behind each of those rows (empty for the other statements').
    std::vector<std::vector<BatchResultColumn>> resultColumns() const;
    // Called by a SELECT before it adds its rows to the result: the description is shared (a kept
    // plan's, the same for each of its runs), not copied.
    void noteResultColumns(std::shared_ptr<const std::vector<BatchResultColumn>> columns) {
        pendingColumns_ = std::move(columns);
    }

    // The generation view of the component.
    bool newGenerationView() const { return newGenerationView_; }
    bool takeGenerationViewChanged() {
        const bool changed = generationViewChanged_;
        generationViewChanged_ = false;
        return changed;
    }
    bool generationViewChanged() const { return generationViewChanged_; }
    // A component that detaches removes an uncommitted new generation: its view moves to it.
    void removeNewGenerationOnDetach() {
        newGenerationView_ = true;
        generationViewChanged_ = true;
    }
    // Message 545 when the stored schema changed under the statement just run (the schema is
    // loaded again for the next).
    void refuseStale();
    // Loads the stored schema again when another connection changed it since this connection last
    // looked at the data file itself (message 546 when a new generation or unsaved changes of this
    // process would be lost); false when it was loaded again.
    bool reloadWhenStale();
    // Whether the batch holds the data file's write lock for a schema change (its engine
    // transaction is open).
    bool holdsSchemaWrite() const { return schemaWriteHeld_; }
    // Statement modes: 3 is neutral; two different other modes in one batch raise message 304.
    void setStatementMode(int32_t mode);

    // The schema in force (Part of every statement's name resolution).
    bool isRestructuring();
    core::InterfacePtr<IDBSchema> currentSchema();
    core::InterfacePtr<IDBSchema> targetSchema();   // message 290 while restructuring without access
    core::InterfacePtr<IDBSchema> workingSchema();  // no access check

    // The pseudo-tables of constant tables, built on first use and kept for the runner's life
    // (one runner per component).
    ConstTables& constTables() { return constTables_; }

    // Tables the component defined itself (SELECT ... INTO), by name: the one list that its
    // statements and its record writer read and SELECT ... INTO fills.
    GeneratedTables& generatedTables() { return generatedTables_; }

private:
    void runStatements();
    void runLoop();
    // A SELECT, INSERT, UPDATE, DELETE, LOCK or UNLOCK through the data statement handler.
    void runDataStatement(int32_t token);
    void executeSet();
    void executeGet();
    void executeCommit();
    // Notes that the running statement of the generations found nothing to act on.
    void noteIdle(int32_t kind) { idle_.push_back({kind, statementStart_}); }
    void executeRemove();
    void executeRestore();
    // The data file's write lock from the first statement that changes a schema or the
    // generations to the end of the batch, with the stored schema checked once it is held.
    void holdSchemaWrite(bool removingNew);
    void releaseSchemaWrite(bool ended);
    void executeCreate();
    // Runs one statement of the batch, the current token its first.
    void runStatement(int32_t token);
    // Message 487 for a statement other than GET, REMOVE and RESTORE in mode 1 or 2.
    void refuseInMode(int32_t token);
    // A CREATE, DROP or RENAME of the schema in force, undone alone (its tables and the schema)
    // when it fails.
    void runSchemaStatementAlone(int32_t token);
    // A failed batch stores the schema that its statements before the failing one made.
    void storeAfterFailure();
    // Whether the engine ended its open transaction by itself at an error (a full disk, an I/O
    // error); true also when the engine cannot say.
    bool engineEndedTransaction();
    // Rethrows the failure in flight with what took the batch back: the engine's error where it
    // is not the failure itself, and what was taken back (`takenBackText`).
    [[noreturn]] void raiseTakenBack();
    // What a transaction of the batch that was taken back held: the whole batch up to the failing
    // statement (message 577), or, where the statements before the first schema statement stored
    // their work in transactions of their own, the statements from that one on.
    core::wstring takenBackText() const;
    [[noreturn]] void raiseTakenBackAlone();
    // Drops a new generation that a failed CREATE or DROP NEW GENERATION had just begun, and puts
    // the generation view back.
    void abandonNewGeneration(bool viewBefore);
    void executeDrop();
    void executeRename();

    // Reads the token after a statement: ";" or the end, else message 121. Each statement reads
    // it once the statement is read and before it changes the engine, the schemas, the settings
    // or the generations (the loop would find it only after the statement ran).
    void readStatementEnd();
    // NEW GENERATION after CREATE, DROP or RENAME; answers whether it was given. The statement
    // starts the new generation (startNewGeneration) only after its end was read.
    bool readGenerationPrefix();
    void startNewGeneration();
    // Message 286 naming `table` when a new generation is being built and the statement did not
    // say NEW GENERATION.
    void checkGenerationAccess(bool withNewGeneration, const core::wstring& table);

    core::InterfacePtr<DBTable> parseTableDefinition(DBTable* parent);
    void parseFieldDefinition(DBTable* table);
    void parseIndexDefinition(DBTable* table);
    void parseFieldType(DBField* field, DBTable* table);
    // Reads one component of a list (inList) or a single type; leaves the token after it current.
    SqlTypeComponent parseTypeComponent(DBTable* table, bool inList);
    uint32_t readInteger(int32_t missingMessage);

    void createTables(std::vector<core::InterfacePtr<IDBTable>>& tables);
    void dropTableNormally(IDBTable* table);
    void dropInNewGeneration(IDBTable* table);
    void markInNewGeneration(IDBTable* table, IDBTable* current, bool created);
    // Message 541 when a table to be made under the given name (or a table nested in it) would
    // take a stored name, or a generation copy's name, that another table of the schemas takes.
    void refuseStorageNameClash(const std::vector<std::pair<IDBTable*, core::wstring>>& tables);

    bool unbind(IDBTable* table, int generation) {
        return bindingHandler_ && bindingHandler_(table, false, generation);
    }
    void rebind(IDBTable* table) {
        if (bindingHandler_) bindingHandler_(table, true, 0);
    }

    [[noreturn]] void raise(int32_t messageId);
    [[noreturn]] void raise1(int32_t messageId, const core::wstring& text);

    IDBStructureManager* manager_;
    DBStructureManager* ownManager_;  // the manager as the database component's own, once: null for another
    IEngineConnection* engine_ = nullptr;
    DataStatementHandler dataHandler_;
    GenerationHandler generationHandler_;
    std::function<void()> schemaWriteHandler_;
    std::function<bool()> statementUndoable_;
    std::function<bool()> outsideTransaction_;
    // The statement (counted from 1) whose schema-write hold began the batch's transaction after
    // statements that stored their work in transactions of their own; 0 when the transaction
    // holds every statement of the batch.
    int32_t heldFromStatement_ = 0;
    // A failed batch whose schema and work could not be made to agree: rolled back whole.
    bool takeBackBatch_ = false;
    // The failed batch's transaction was taken back whole (the engine ended it, or it was rolled
    // back or its commit failed after the failure), and the engine's error that did it when that
    // is not the failure the caller hears already.
    bool batchTakenBack_ = false;
    core::wstring takenBackBy_;
    TableBindingHandler bindingHandler_;
    SqlInputReader reader_;
    SqlLexer lexer_;
    core::InterfacePtr<SqlErrorPosition> ownPosition_;
    IStatementPosition* position_;
    const core::wstring* batchText_ = nullptr;
    int32_t statementNumber_ = 0;
    uint64_t schemaStatements_ = 0;
    bool schemaWriteHeld_ = false;
    // Whether a statement run under that hold changed what the data file keeps (its schema, its
    // generations or rows of its tables): a commit of the hold that the engine refuses loses it.
    bool heldWorkStored_ = false;
    // What the structure manager held when the hold began: put back when the engine rolls the
    // hold's transaction back (a refused commit), as it puts back the tables and stored objects.
    std::shared_ptr<const void> beforeHold_;
    // A CREATE without NEW GENERATION while one is being built: refused at its first table's name.
    bool createOutsideNewGeneration_ = false;
    // Whether the last DROP dropped only tables the component defined itself.
    bool droppedOnlyGenerated_ = false;
    core::InterfacePtr<IRecordWriter> result_;
    IRecordReader* resultRows_ = nullptr;  // the running batch's result, read for its row count
    std::vector<int32_t> reports_;
    std::vector<IdleGenerationStatement> idle_;
    bool newGenerationLeft_ = false;
    int32_t statementStart_ = 0;  // where the running statement begins in the batch
    std::vector<std::shared_ptr<const std::vector<BatchResultColumn>>> columns_;  // null: none
    std::shared_ptr<const std::vector<BatchResultColumn>> pendingColumns_;
    const std::map<core::wstring, StatementParameter>* parameters_ = nullptr;
    bool newGenerationView_ = false;
    bool generationViewChanged_ = false;
    int32_t statementMode_ = 3;
    GeneratedTables generatedTables_;
    ConstTables constTables_;
};

}  // namespace korvane
