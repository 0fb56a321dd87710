// The record writer: resolving the target by name, the write itself, generated ids, line numbers
// and the bound-table map of writes under a hold.
#include "database/run/record_writer.h"

#include <cassert>
#include <exception>

#include "database/run/batch_runner.h"
#include "database/run/record_writer_row.h"
#include "database/run/statement_component.h"
#include "database/structure/structure_manager.h"
#include "platform/core/scom_process.h"
#include "schema/db_error_raise.h"
#include "schema/db_table.h"
#include "schema/physical_structure.h"
#include "stmttext/storage_mapping.h"

namespace korvane {

namespace {
// Takes a record set to its table: the name is resolved, the columns are matched by name or else
// by position, storage columns are planned, and the rows go to the bulk insert. Record ids and
// line numbers are drawn on the way from state that outlives a single write. The map of bound
// tables also lasts across writes: binding drops a table's indexes, releasing builds them again,
// and a committed or removed new generation renames or forgets entries in between.
constexpr int32_t msg_unknown_table = 310;
constexpr int32_t msg_no_new_copy = 312;
// Must agree with the size of uuidBlock_ (64 * 16 bytes) and with the starting value of uuidNext_,
// both declared in the header.
constexpr int32_t ids_per_block = 64;

// The path of the table's owner, under which the physical-name builder names its indexes.
core::wstring index_prefix(const IDBTable* table) {
    const IDBTable* parent = table->parent();
    return parent != nullptr ? tableBaseName(parent) : core::wstring();
}
}  // namespace

SqlRecordWriter::SqlRecordWriter(StatementComponent& component, SqlBatchRunner& runner, IDBStructureManager* manager)
    : component_(component), runner_(runner), manager_(manager) {
    assert(manager_ != nullptr);
    // The service's writes are asked of the service itself (they are no category of the process).
    if (core::SCOM_Process* process = core::current_process()) {
        // Both queries name the same service and differ only in the interface asked for. Without a
        // current process both pointers stay null, and SQL Server numbering falls back to the
        // writer's own cache.
        process->queryService(ILineNumberService::iid, ILineNumberService::iid, lineService_.putVoid());
        if (lineService_)
            process->queryService(ILineNumberService::iid, ILineNumberWrites::iid, lineServiceWrites_.putVoid());
    }
}

void SqlRecordWriter::setLineNumberService(ILineNumberService* service) {
    lineService_ = core::InterfacePtr<ILineNumberService>(service);
    // Both pointers are replaced together, so that writes are not begun on one service and
    // numbered on another.
    lineServiceWrites_ = core::query_interface<ILineNumberWrites>(service);
}

SqlRecordWriter::~SqlRecordWriter() = default;

IStatementPosition* SqlRecordWriter::position() const { return runner_.positionSource(); }

bool SqlRecordWriter::restructuring() const { return manager_->storedNewSchema() != nullptr; }

core::InterfacePtr<IRecordReader> SqlRecordWriter::writeRecordsByName(const core::wstring& tableName,
                                                                      IRecordReader* rows, int32_t refFlag) {
    manager_->attach(position(), component_.engine(), 0);
    core::InterfacePtr<IDBSchema> schema = runner_.targetSchema();  // 290
    IDBTable* table = schema ? schema->tableByName(tableName) : nullptr;
    // During a restructuring a schema table can be written only through its new copy, so a table
    // without one is refused. Generated tables are looked up later and skip this check.
    if (table != nullptr && restructuring()) {
        std::lock_guard<std::recursive_mutex> lock(manager_->lock());
        const DBChangeMap& changes = manager_->changeList();
        auto found = changes.find(tableBaseName(table));
        if (found == changes.end() || !found->second.hasNew) raise_db_error1(position(), msg_no_new_copy, tableName);
    }
    // The schema comes first: a generated table is found only when no schema table has the name.
    if (table == nullptr) {
        auto& generated = runner_.generatedTables();
        auto found = generated.find(tableName);
        if (found != generated.end()) table = found->second.get();
    }
    if (table == nullptr) raise_db_error1(position(), msg_unknown_table, tableName);
    return writeRecords(table, rows, refFlag);
}

// The answer refers to schema_ and clears it when destroyed, so the caller must keep it in a local
// for the whole write; a discarded result would empty schema_ at once.
SqlRecordWriter::SchemaHold SqlRecordWriter::holdSchema() {
    schema_ = runner_.currentSchema();
    knownTable_ = 0;
    return SchemaHold{schema_};
}

core::InterfacePtr<IRecordReader> SqlRecordWriter::writeRecords(IDBTable* table, IRecordReader* rows, int32_t refFlag) {
    assert(table != nullptr);
    // No rows means no schema hold, no plan and a null answer.
    if (rows == nullptr || rows->rowCount() == 0) return nullptr;
    const SchemaHold hold = holdSchema();

    SqlWritePlan plan;
    plan.reserveIds(static_cast<size_t>(rows->rowCount()));
    plan.addTables(table);
    const bool byName = matchColumnsByName(*rows, plan);
    if (!byName) {
        // A failed match by name may have filled part of the mapping, so matching by position
        // starts from cleared columns.
        for (auto& planned : plan.tables()) {
            planned->fieldColumns.clear();
            if (!planned->included) planned->sourceColumn = no_source_column;
        }
        matchColumnsByPosition(*rows, plan);
    }
    planStorageColumns(plan, refFlag, byName);
    // Declared after the hold and therefore destroyed before it: the line-number write spans the
    // insert and ends while schema_ is still set.
    LineNumberWrite write(*this);
    return insertRecordBuffer(*rows, plan, false);
}

core::wstring SqlRecordWriter::physicalName(const IDBTable* table) {
    core::wstring name;
    name.reserve(57);
    if (DBTable::from(table)->isGenerated()) {
        appendPhysicalTableName(table, name, name_mode_generated, nullptr, position());
        return name;
    }
    if (!restructuring()) {
        // The check exists only on DBStructureManager; with another manager the cast gives null
        // and the name is built without it.
        if (auto* own = dynamic_cast<DBStructureManager*>(manager_))
            own->refuseWriteDuringRestructuring(position(), component_.engine(), table);
        appendPhysicalTableName(table, name, name_mode_schema, nullptr, position());
        return name;
    }
    // Held until the name is complete, because the change list is read while it is built.
    std::lock_guard<std::recursive_mutex> lock(manager_->lock());
    appendPhysicalTableName(table, name, name_mode_schema, &manager_->changeList(), position());
    return name;
}

RecordId SqlRecordWriter::newRecordId() {
    // The index is reset only after the block is filled, so if createUuids throws, the next call
    // asks again instead of using stale bytes.
    if (uuidNext_ >= ids_per_block) {
        if (!uuids_) uuids_ = core::current_service<IUuidService>();
        if (!uuids_) uuids_ = core::InterfacePtr<IUuidService>(new UuidService());
        uuids_->createUuids(ids_per_block, uuidBlock_);
        uuidNext_ = 0;
    }
    // With uuidNext_ at 2 this points at bytes 32 to 47 of the block and leaves 3 for the next
    // call.
    const uint8_t* uuid = uuidBlock_ + 16 * uuidNext_++;
    RecordId id;
    // A UUID with the bytes 00 to 0F in order becomes 08 to 0F followed by 07 down to 00.
    for (size_t i = 0; i < 8; ++i) {
        id[i] = uuid[8 + i];
        id[8 + i] = uuid[7 - i];
    }
    return id;
}

int32_t engine_highest_line_number(IEngineConnection* engine, const IDBTable* nested, const core::wstring& physicalName,
                                   const uint8_t (&owner)[16]) {
    if (engine == nullptr) return 0;
    return static_cast<int32_t>(engine->highestLineNumber(owner_reference_column_name(nested), u"_KeyField",
                                                          u"_IntKeyInd", physicalName, owner));
}

int32_t SqlRecordWriter::highestLineNumber(const IDBTable* nested, const core::wstring& physicalName,
                                           const uint8_t (&owner)[16]) {
    return engine_highest_line_number(component_.engine(), nested, physicalName, owner);
}

int32_t SqlRecordWriter::nextLineNumber(const IDBTable* nested, const core::wstring& physicalName,
                                        const uint8_t (&owner)[16], int32_t readExisting) {
    const core::wstring key = LineNumberCache::keyOf(physicalName, owner);
    // Only wrapped here; the engine is queried when the cache finds it has to ask.
    auto highest = [&] { return highestLineNumber(nested, physicalName, owner); };
    switch (component_.dbmsKind()) {
        case dbms_file_engine: return lineNumbers_.next(key, readExisting, lineWrite_, highest);
        case dbms_sql_server:
            if (lineServiceWrites_)
                return lineServiceWrites_->nextLineNumberInWrite(
                    DBTable::from(nested), physicalName, owner, component_.dataBaseImpl(), readExisting, serviceWrite_);
            // This interface takes no write id, so the service is not told which write the entry
            // belongs to.
            if (lineService_)
                return lineService_->nextLineNumber(DBTable::from(nested), physicalName, owner,
                                                    component_.dataBaseImpl(), readExisting);
            return lineNumbers_.next(key, readExisting, lineWrite_, highest);
        // Other database kinds keep no count and get 0 for every line.
        default: return 0;
    }
}

void SqlRecordWriter::bindTableStructure(IDBTable* table) {
    const core::wstring name = physicalName(table);
    // Only the first bind under a name drops indexes. A name entered by registerPhysicalName also
    // counts as bound and ends the call here.
    if (bound_.count(name) != 0) return;
    const bool generated = DBTable::from(table)->isGenerated();
    const int generation = !generated && restructuring() ? new_generation : 0;
    // Entered before the first drop, so that if a drop throws, the table is still in the map for
    // the release.
    bound_.emplace(name, BoundTable{core::InterfacePtr<IDBTable>(table), generation});
    IEngineConnection* engine = component_.engine();
    if (generated || engine == nullptr) return;
    std::vector<PhysicalIndex> indexes;
    build_physical_names(table, index_prefix(table), generation, indexes);
    for (const PhysicalIndex& index : indexes) {
        // The owner index of a nested table stays: line numbers of existing owners are read
        // through it.
        if (index.flags == index_nested_key) continue;
        engine->dropIndex(name, index.name);
    }
}

void SqlRecordWriter::registerPhysicalName(const core::wstring& name) {
    if (name.empty()) return;
    // An existing entry is left alone, so a bound table keeps its pointer and its indexes are
    // still rebuilt.
    bound_.emplace(name, BoundTable{});
}

bool SqlRecordWriter::unbindTable(const IDBTable* table, int generation) {
    const bool generated = DBTable::from(table)->isGenerated();
    core::wstring name = tableBaseName(table, generated ? name_mode_generated : name_mode_schema);
    // The name is formed from the generation passed in, not from the manager's present state:
    // table T in the new generation is looked up as TNG.
    if (!generated && generation == new_generation) name += u"NG";
    const bool bound = bound_.erase(name) != 0;
    // Nested tables are forgotten at any depth, but their results do not reach the answer.
    for (const auto& nested : table->tables()) unbindTable(nested.get(), generation);
    return bound;
}

void SqlRecordWriter::releaseTableMap() {
    IEngineConnection* engine = component_.engine();
    if (engine == nullptr) {
        bound_.clear();
        return;
    }
    // The first index the engine refuses ends the release with its error; the map stays as it
    // is, so that the caller's transaction decides what becomes of the tables.
    for (auto& [name, entry] : bound_) {
        // Registered names have no table and generated tables had no index dropped, so neither has
        // anything to rebuild.
        if (!entry.table || DBTable::from(entry.table.get())->isGenerated()) continue;
        std::vector<PhysicalIndex> indexes;
        build_physical_names(entry.table.get(), index_prefix(entry.table.get()), entry.generation, indexes);
        for (const PhysicalIndex& index : indexes) {
            // The same exception as in bindTableStructure: this index was not dropped, so it must
            // not be created a second time.
            if (index.flags == index_nested_key) continue;
            engine->createIndex(index.name, index.tableName, index.flags, index.columns);
        }
    }
    bound_.clear();
}

void SqlRecordWriter::generationCommitted(const DBChangeMap& changes) {
    for (const auto& [name, entry] : changes) {
        // The old table's entry goes first, which frees the plain name for the copy. A change with
        // an old table and no new one ends here.
        if (entry.hasOld) bound_.erase(name);
        if (!entry.hasNew) continue;
        auto found = bound_.find(name + u"NG");
        if (found == bound_.end()) continue;
        // Copied before the erase, which destroys the entry. An entry TNG comes back as T with
        // generation 0, so the release builds its indexes under the names of that generation.
        BoundTable moved = found->second;
        moved.generation = 0;
        bound_.erase(found);
        bound_[name] = moved;
    }
}

void SqlRecordWriter::generationRemoved(const DBChangeMap& changes) {
    // Erasing a name that is not bound does nothing, so changes without a bound copy need no
    // check; entries under the plain names stay.
    for (const auto& [name, entry] : changes) bound_.erase(name + u"NG");
}

}  // namespace korvane
