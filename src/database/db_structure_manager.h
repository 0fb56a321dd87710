// korvane::DBStructureManager: the process-wide schema structure manager: the schema in force and
// the new generation of a restructuring, their working copies, the change list, and the table
// swaps that commit or remove a generation.
#pragma once

#include <mutex>
#include <string>

#include "database/db_change_list.h"
#include "interfaces/db_structure_manager.h"
#include "platform/core/object.h"

namespace korvane {

class DBStructureManager : public core::Implements<IDBStructureManager> {
  public:
    DBStructureManager();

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

    // The message that refuses a statement other than GET, REMOVE and RESTORE in the mode found
    // (0 in mode 0): it says what state the generations are in and which statement leaves it.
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

    // Forgets what was loaded, so that every client loads the stored objects again (after the
    // data file was replaced under them).
    void forgetLoaded();

  private:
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
    IEngineConnection* dataFile_ = nullptr;  // never used to reach the connection
    const struct GenerationState* found_ = nullptr;
    // What the stored objects were when this manager last loaded or wrote them (empty: unknown).
    std::string stamp_;
    bool stale_ = false;
    bool swapBegun_ = false;  // a commit began swapping tables in this process (and may have failed)  // another connection changed the stored objects since they were loaded
    void takeStamp(IEngineConnection* engine);  // the row of the last load while mode is not 0
};

// A deep copy of a schema (its own tables), taken as IDBSchema.
core::InterfacePtr<IDBSchema> copy_schema(IDBSchema* schema);

}  // namespace korvane
