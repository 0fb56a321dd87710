// IDBStructureManager: the process-wide keeper of the physical schema in force and of the new
// generation of a restructuring, with the stored objects "DBSchema", "DBSchemaOG" and "DBChanges".
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "interfaces/db_schema.h"
#include "interfaces/engine_connection.h"
#include "interfaces/statement_position.h"
#include "platform/core/case_fold.h"
#include "platform/core/exception.h"
#include "platform/core/unknown.h"

namespace korvane {

// One table that the new generation changes, by the base physical name of the table.
struct DBChangeEntry {
    bool hasNew = false;  // the new generation keeps its own copy, name + "NG"
    bool hasOld = false;  // the current table is replaced or removed: kept as name + "OG" at commit
    core::wstring tableName;
    int32_t tableKind = 0;  // 0 ordinary, 1 nested

    friend bool operator==(const DBChangeEntry&, const DBChangeEntry&) = default;
};

// Ordered by name without regard to case, so that every walk over it is deterministic.
using DBChangeMap = std::map<core::wstring, DBChangeEntry, core::NoCaseLess>;

// Generation modes.
enum DBGenerationMode : int32_t {
    generation_normal = 0,       // also while a new generation is being built
    generation_interrupted = 1,  // the stored objects showed an unfinished commit or removal
    generation_committed = 2,    // the old generation's tables are still kept
};

class IDBStructureManager : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{BB20124A-7D79-4672-886B-2EAFF29B9009}");
    // The schemas, counted, read under the manager's lock; null when absent.
    virtual core::InterfacePtr<IDBSchema> storedSchema() = 0;     // slot 3
    virtual core::InterfacePtr<IDBSchema> currentSchema() = 0;    // slot 4
    virtual core::InterfacePtr<IDBSchema> storedNewSchema() = 0;  // slot 5
    virtual core::InterfacePtr<IDBSchema> newSchema() = 0;        // slot 6
    // The change list; read and change it only while holding lock().
    virtual DBChangeMap& changeList() = 0;  // slot 7
    // Loads the stored objects on first use (restore 1 finishes interrupted work) and makes the
    // working copies. Errors are raised with the position source.
    virtual void attach(IStatementPosition* position, IEngineConnection* engine,
                        int32_t restore) = 0;          // slot 8
    virtual void refreshCopies() = 0;                  // slot 9
    virtual void save(IEngineConnection* engine) = 0;  // slot 10
    virtual void markCurrentModified() = 0;            // slot 11
    virtual void markNewModified() = 0;                // slot 12
    virtual int32_t mode() = 0;                        // slot 13
    virtual void removeNewGeneration(IStatementPosition* position,
                                     IEngineConnection* engine) = 0;  // slot 14
    virtual void removeOldGeneration(IStatementPosition* position,
                                     IEngineConnection* engine) = 0;  // slot 15
    virtual void createNewGeneration() = 0;                           // slot 16
    virtual void setCommitted() = 0;                                  // slot 17
    virtual void commitNewGeneration(IStatementPosition* position,
                                     IEngineConnection* engine) = 0;  // slot 18
    virtual void reset(IDBSchema* schema) = 0;                        // slot 19
    virtual void addClient() = 0;                                     // slot 20
    virtual int32_t releaseClient() = 0;                              // slot 21, the last

    // Convenience outside the slots: the lock and the change count of the same object's
    // IDBStructureManagerState face.
    std::recursive_mutex& lock();
    uint64_t version();
};

// The manager's own lock and change count, a face of this module's own answered by the same object
// as IDBStructureManager.
class IDBStructureManagerState : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{5CFC0528-6D7B-46D8-B6E7-72620BCB7E7F}");
    // The manager's lock: held by the statement side while it changes a working schema.
    virtual std::recursive_mutex& lock() = 0;  // slot 3
    // A count that changes whenever a schema, the generation or the change list may have changed
    // (marked, copied, loaded, stored, committed, removed, reset): a plan made for one value is
    // stale under another.
    virtual uint64_t version() = 0;  // slot 4
};

// The state face of a manager object; core::Exception when the object has none.
inline IDBStructureManagerState& db_structure_manager_state(IDBStructureManager* manager) {
    auto* state = dynamic_cast<IDBStructureManagerState*>(manager);
    if (state == nullptr) throw core::Exception(u"The database structure manager has no lock");
    return *state;
}

inline std::recursive_mutex& IDBStructureManager::lock() { return db_structure_manager_state(this).lock(); }
inline uint64_t IDBStructureManager::version() { return db_structure_manager_state(this).version(); }

inline constexpr core::GUID CLSID_DBStructureManager = core::make_guid("{CC495F5E-15F0-47CF-8754-BC056D254919}");

}  // namespace korvane
