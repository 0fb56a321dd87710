// korvane::DBStructureManager: the process-wide schema structure manager: the schema in force and
// the new generation of a restructuring, their working copies, the change list, and the table
// swaps that commit or remove a generation.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "database/structure/change_list.h"
#include "interfaces/db_structure_manager.h"
#include "platform/core/object.h"

namespace korvane {

class DBStructureManager : public core::Implements<IDBStructureManager, IDBStructureManagerState> {
public:
    DBStructureManager();

    // What the manager holds, taken before a transaction changes the schema and put back when it
    // is rolled back (the engine then undoes the stored objects and tables too).
    struct Snapshot;

    core::InterfacePtr<IDBSchema> storedSchema() override;
    core::InterfacePtr<IDBSchema> currentSchema() override;
    core::InterfacePtr<IDBSchema> storedNewSchema() override;
    core::InterfacePtr<IDBSchema> newSchema() override;
    DBChangeMap& changeList() override { return changes_->entries(); }
    void attach(IStatementPosition* position, IEngineConnection* engine, int32_t restore) override;
    void refreshCopies() override;
    void save(IEngineConnection* engine) override;
    void markCurrentModified() override;
    void markNewModified() override;
    int32_t mode() override;
    void removeNewGeneration(IStatementPosition* position, IEngineConnection* engine) override;
    void removeOldGeneration(IStatementPosition* position, IEngineConnection* engine) override;
    void createNewGeneration() override;
    void setCommitted() override;
    void commitNewGeneration(IStatementPosition* position, IEngineConnection* engine) override;
    void reset(IDBSchema* schema) override;
    void addClient() override;
    int32_t releaseClient() override;
    std::recursive_mutex& lock() override { return mutex_; }
    uint64_t version() override;

    // The manager serves the schema of one data file at a time, known by its engine connection
    // (by address only). True when it serves `engine`'s: it served none, or that one, or the
    // asking client is its only one (then what it held of the other file is dropped). False while
    // other clients work on another data file: the asker needs a manager of its own.
    bool claimDataFile(IEngineConnection* engine);

    // The message that refuses a REMOVE in the mode found (0 in mode 0): it says what state the
    // generations are in and which statement leaves it.
    int32_t refusalMessage();
    // REMOVE OLD GENERATION and REMOVE NEW GENERATION in mode 1: they do what RESTORE does where
    // that is what they ask for, and are refused with refusalMessage() where it is not.
    void removeInterrupted(IStatementPosition* position, IEngineConnection* engine, bool oldGeneration);
    // Called by a connection that holds the data file's write lock, before it changes a schema or
    // the generations: when the stored objects changed since this manager loaded or stored them
    // (another connection changed the schema), they are loaded again, so that the change is made
    // to the current stored schema and never overwrites the other's. A new generation being built
    // here, or unsaved changes, cannot be carried over: message 546, unless `undoing` (REMOVE NEW
    // GENERATION, which stores no schema).
    void checkStored(IStatementPosition* position, IEngineConnection* engine, bool undoing);

    // A batch that builds a new generation failed: its copies stay as its statements left them,
    // so the new schema keeps what those statements did (the schema in force is not stored).
    void keepNewGeneration();
    // Forgets what was loaded, so that every client loads the stored objects again (after the
    // data file was replaced under them).
    void forgetLoaded();

    // The right to change the schema or the generations of the data file, held by one process at
    // a time: for one batch by a plain schema change, from the first statement of a restructuring
    // to its end (the old or the new generation removed) by a restructuring. It is a record lock
    // in the data file's own "DBRestructure" table, so every process sees it and a process that
    // dies gives it up. Called by a connection that holds the data file's write lock; message 543
    // when another process holds the right.
    void takeRestructuringRight(IStatementPosition* position, IEngineConnection* engine);
    // Gives the right up when no restructuring is under way here (after a batch: none built here,
    // no commit begun here; a committed one this process only found is not its own), unless a
    // caller's transaction changed a schema or the generations: then the right stays until that
    // transaction ends, since a rollback may put a restructuring back.
    void releaseIdleRight();
    // The end of a hold of the data file's write lock (a batch's, or a caller's transaction's when
    // `transactionEnd`) is near: where no restructuring stays under way here after it, the right
    // goes now, while the lock still keeps every other writer out, so that the writer that takes
    // the lock next never finds the right of a change that has ended. What stays is what the
    // manager holds now (a commit), or `putBack` where the end is a rollback. Inside a caller's
    // transaction a batch's end gives nothing up.
    void releaseRightBeforeEnd(const Snapshot* putBack, bool transactionEnd);
    // A caller's transaction changes a schema or the generations: the right, once taken, is kept
    // until transactionEnded().
    void keepRightForTransaction();
    bool keepsRightForTransaction() {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        return transactionKeepsRight_;
    }
    // The outermost transaction ended (committed or rolled back, after restore()): the right goes
    // when no restructuring is under way here.
    void transactionEnded();
    // A batch holds the data file's write lock for a schema change: the right stays at least
    // until it lets go (a transaction of the component that ends inside the batch gives none up).
    void keepRightForBatch(bool keep);
    // Whether what this process holds of a restructuring is what the data file says: a new
    // generation being built here needs every copy its change list records (t + "NG" in the
    // catalogue) and the right (its record lock), which no other process may hold. Where the file disagrees (the engine
    // took the copies back, or the right went) what was loaded is forgotten and the next batch loads what the file
    // holds; the answer is then false and the caller is owed message 597
    // (`raiseLostRestructuring`). Called where the right and the copies can have changed: at
    // every schema statement and at every end of a transaction.
    bool confirmRestructuring(IEngineConnection* engine);
    // Message 597 when a restructuring of this process was forgotten since the last call.
    void raiseLostRestructuring(IStatementPosition* position);
    // The caller asked to drop that restructuring (REMOVE NEW GENERATION): nothing is owed.
    void dismissLostRestructuring();
    // Message 544 naming `table` when another process restructures it: its new generation's copy
    // exists and the right is held elsewhere (a copy that a dead process left is no obstacle).
    // Called inside the writer's transaction, which the restructuring's batches exclude.
    void refuseWriteDuringRestructuring(IStatementPosition* position, IEngineConnection* engine, const IDBTable* table);
    // Whether the stored schema is still the one loaded, looked at only when the data file's
    // catalogue moved since the last look (`IEngineConnection::catalogueVersion`, read by the
    // engine for its own use). When another connection changed it, what was loaded is loaded
    // again (message 546 when a new generation or unsaved changes of this process would be lost)
    // and the answer is false: a statement that ran on the old schema is refused by its caller.
    // `fresh` looks at the data file itself (`IEngineConnection::currentCatalogueVersion`), for a
    // connection that may not have read the file since another process changed it: before a
    // batch is read and its names resolved, and before a keyed write.
    bool checkCurrent(IStatementPosition* position, IEngineConnection* engine, bool fresh = false);

    std::shared_ptr<const Snapshot> snapshot();
    // A restructuring put back holds the right again: it is kept through the transaction, and
    // where it was lost all the same (another process holds it now), what was loaded is
    // forgotten, so that no restructuring state of this process stands without the right.
    // `unheard`: the caller is not told of the rollback (a refused commit at the end of a failed
    // batch, which reports its own failure): a restructuring that the manager holds and the
    // snapshot does not (a new generation being built, a mode other than 0) is taken back
    // without a word, and message 597 is owed (`raiseLostRestructuring`).
    void restore(const Snapshot& snapshot, IEngineConnection* engine, bool unheard);

    // The table (its path, "Goods.Lines") of the schemas loaded here, in force or being built,
    // whose stored name is `physical`; empty when none is. A name that a table holds is never a
    // generation copy, whatever its ending: the copies are those the change list records.
    core::wstring tableStoredAs(const core::wstring& physical);

private:
    // Message 570 when `copy`, the name of a generation copy of the table stored as `base`, is the
    // stored name of a table of the schemas: the copy would replace or be that table.
    void refuseTableAsCopy(IStatementPosition* position, const core::wstring& copy, const core::wstring& base);
    void load(IStatementPosition* position, IEngineConnection* engine, bool restore);
    void recover(IStatementPosition* position, IEngineConnection* engine, int32_t recovery);
    void clearAll();

    std::recursive_mutex mutex_;
    core::InterfacePtr<IDBSchema> storedSchema_;
    core::InterfacePtr<IDBSchema> currentSchema_;
    core::InterfacePtr<IDBSchema> storedNewSchema_;
    core::InterfacePtr<IDBSchema> newSchema_;
    bool currentModified_ = false;
    bool newModified_ = false;
    int32_t mode_ = generation_normal;
    core::InterfacePtr<DBChangeList> changes_;
    int32_t clientCount_ = 0;
    uint64_t version_ = 0;
    IEngineConnection* dataFile_ = nullptr;          // never used to reach the connection
    const struct GenerationState* found_ = nullptr;  // the row of the last load while mode is not 0
    // What the stored objects were when this manager last loaded or wrote them (empty: unknown).
    std::string stamp_;
    bool stale_ = false;      // another connection changed the stored objects since they were loaded
    bool swapBegun_ = false;  // a commit began swapping tables in this process (and may have failed)
    // The data file's catalogue version when the stored objects were last compared (-1: never).
    int64_t seenCatalogue_ = -1;
    core::InterfacePtr<IRecordLock> right_;  // the right to restructure, while held
    bool transactionKeepsRight_ = false;     // a caller's transaction changed a schema here
    bool batchKeepsRight_ = false;           // a batch holds the write lock for a schema change
    bool restructuringLost_ = false;         // forgotten as the file disagreed; message 597 owed
    // Reads what the stored objects are now into stamp_, and the catalogue version it was read at
    // into seenCatalogue_.
    void takeStamp(IEngineConnection* engine);
    // What the stored objects are now (the stamp's text).
    static std::string readStamp(IEngineConnection* engine);
    // Runs `read` (reads of the data file outside or inside a transaction) until no other
    // connection committed a change of the data file's tables while it ran; answers the
    // catalogue version that its reads saw.
    static int64_t readSteadily(IEngineConnection* engine, const std::function<void()>& read);
    // Whether another process holds the right (false where the data file has no right table).
    bool rightHeldElsewhere(IEngineConnection* engine);
    void lockRight(core::InterfacePtr<IRecordLock>& out, IEngineConnection* engine, bool make);
    // Gives the right up (the lock goes with its last holder): where the manager lets go of what
    // it loaded for good (the last client, another data file, a replaced one) and where no
    // restructuring is under way here any more. A reload keeps it.
    void letRightGo();
};

// A deep copy of a schema (its own tables), taken as IDBSchema.
core::InterfacePtr<IDBSchema> copy_schema(IDBSchema* schema);

}  // namespace korvane
