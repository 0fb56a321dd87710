// SqlRecordWriter: the database component's record writer. It writes the rows of a record set into
// a table named by the caller and into that table's nested tables, through the engine connection's
// bulk insert, and answers the keys of the new records. It owns what such writes need across
// calls: the block of generated record ids, the line-number cache of nested tables and the map of
// tables whose indexes were dropped for bulk writes under a hold.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "database/plan/write_plan.h"
#include "database/run/line_number_cache.h"
#include "database/run/line_number_service.h"
#include "database/run/uuid_service.h"
#include "interfaces/db_structure_manager.h"
#include "interfaces/record_set.h"
#include "platform/core/case_fold.h"
#include "platform/core/date.h"

namespace korvane {

// The highest line number the engine holds for the owner in the nested table (0 without an engine).
int32_t engine_highest_line_number(IEngineConnection* engine, const IDBTable* nested, const core::wstring& physicalName,
                                   const uint8_t (&owner)[16]);

class StatementComponent;
class SqlBatchRunner;

class SqlRecordWriter {
public:
    // The manager is the process's structure manager (not owned; it outlives the writer).
    SqlRecordWriter(StatementComponent& component, SqlBatchRunner& runner, IDBStructureManager* manager);
    ~SqlRecordWriter();
    SqlRecordWriter(const SqlRecordWriter&) = delete;
    SqlRecordWriter& operator=(const SqlRecordWriter&) = delete;

    // Writes `rows` into the table of that name (the schema in force, then the tables the
    // component made itself): messages 290, 310 and 312 before anything is written. refFlag 1
    // takes the records' own ids from the rows, 0 makes new ones. Answers the keys of the new
    // records (one reference per row, in row order), or null when nothing was written or the
    // table has no key.
    core::InterfacePtr<IRecordReader> writeRecordsByName(const core::wstring& tableName, IRecordReader* rows,
                                                         int32_t refFlag);
    // The same for a table already resolved.
    core::InterfacePtr<IRecordReader> writeRecords(IDBTable* table, IRecordReader* rows, int32_t refFlag);

    // --- the steps of a write, for the statements that build plans of their own ---
    // True, with the mapping recorded, when every reader column names a field or nested table.
    bool matchColumnsByName(IRecordReader& rows, SqlWritePlan& plan);
    // Messages 316 to 321 (and 318, 319) when the columns do not fit the fields in order.
    void matchColumnsByPosition(IRecordReader& rows, SqlWritePlan& plan);
    // The storage columns of every planned table: byName after matchColumnsByName (a field the
    // reader does not name gets its empty value or NULL), else after matchColumnsByPosition.
    void planStorageColumns(SqlWritePlan& plan, int32_t refFlag, bool byName);
    static std::vector<EngineColumnType> engineColumnTypes(const SqlWritePlanTable& table);
    // The bulk insert of every written table of the plan; answers the plan's keys or null.
    core::InterfacePtr<IRecordReader> insertRecordBuffer(IRecordReader& rows, SqlWritePlan& plan, bool noLockHint);
    // Where the keyed insert hands each table's rows instead of the engine's bulk insert (a
    // statement batch being built): the physical name and the rows; answers the statements written.
    using KeyedRowsSink = std::function<int32_t(const core::wstring& name, IRecordReader* rows)>;
    // The rows collected for a nested table (named after its fields) written once for every key:
    // column 0 of each key row is the owner's id (a 16-byte id or a reference). Every copy is
    // numbered after the lines its owner already has. The rows of the table's own nested tables
    // (nested record sets of the collected rows, at any depth) go with each copy, owned by the
    // id that copy was given. Every written table goes to the engine (or the sink) in plan order,
    // owners before their nested tables. Answers what the sink answered in all (0 for the bulk
    // insert).
    int32_t buildKeyedStatement(IDBTable* nested, IRecordReader& keys, IRecordReader& rows, bool noLockHint,
                                const KeyedRowsSink* sink = nullptr);

    // The physical name of a table in the schema in force (generated tables by their own name).
    core::wstring physicalName(const IDBTable* table);

    // The next generated record id: bytes 0-7 are the UUID's bytes 8-15, bytes 8-15 its bytes 7
    // down to 0; every 64 ids the UUID service is asked for a new block.
    RecordId newRecordId();
    // Tests: the UUID service to ask (default: the process's, else one of the writer's own).
    void setUuidService(IUuidService* service) { uuids_ = core::InterfacePtr<IUuidService>(service); }

    // The next line number of an owner in a nested table (file engine: the writer's own cache;
    // SQL Server: the process's line-number service). readExisting 1 continues after the highest
    // number stored.
    int32_t nextLineNumber(const IDBTable* nested, const core::wstring& physicalName, const uint8_t (&owner)[16],
                           int32_t readExisting);
    void setLineNumberService(ILineNumberService* service);
    LineNumberCache& lineNumberCache() { return lineNumbers_; }

    // Tables written under a hold: the first bulk write of a table drops its indexes; releasing
    // the map builds them again.
    void bindTableStructure(IDBTable* table);
    // Enters a physical table name in the map when it is not there yet, without a table of its
    // own: nothing is dropped for it and releasing the map builds nothing for it.
    void registerPhysicalName(const core::wstring& name);
    // Forgets the table and its nested tables in a generation (their indexes are not built again
    // by the map); answers whether the table itself was bound.
    bool unbindTable(const IDBTable* table, int generation = 0);
    // Builds the indexes of every bound table and empties the map. The first index that fails
    // ends it with its error and leaves the map as it is.
    void releaseTableMap();
    // Empties the map without building any index (after the work it served was rolled back).
    void discardTableMap() { bound_.clear(); }
    bool isBound(const core::wstring& physicalName) const { return bound_.count(physicalName) != 0; }
    // A committed new generation: the copies bound as name + "NG" are bound under their names.
    void generationCommitted(const DBChangeMap& changes);
    // A removed new generation: its copies are forgotten.
    void generationRemoved(const DBChangeMap& changes);

private:
    struct BoundTable {
        core::InterfacePtr<IDBTable> table;
        int generation = 0;
    };
    struct RowSource;
    class LineNumberWrite;
    struct KeyedTables;

    // The keyed insert's steps: the storage columns of a planned table from the names of a reader
    // of its rows (once), and the rows of a reader with those of their nested tables.
    void planKeyedTable(KeyedTables& tables, size_t index, IRecordReader& reader);
    void writeKeyedRows(KeyedTables& tables, size_t index, IRecordReader& reader, const uint8_t (&owner)[16],
                        int32_t readExisting);

    IStatementPosition* position() const;
    bool restructuring() const;
    // The lock hint that follows a table's name where its rows are inserted (empty on the file
    // engine).
    core::wstring insertLockHint(const IDBTable* table);
    void planTable(SqlWritePlan& plan, SqlWritePlanTable& planned, int32_t refFlag, bool byName);
    void writeColumnValue(const SqlWriteColumn& entry, RowSource& source, IRecordWriter& out);
    void writeEmptyValue(IRecordWriter& out, int32_t storageCode);
    // A date as the connection's date converter writes it into records.
    core::Date toEngineDate(const core::Date& date);
    void writeKeyedColumnValue(const SqlWriteColumn& entry, RowSource& source, IRecordWriter& out);
    // Writes the empty value or NULL of an entry whose component does not take the value, once the
    // field's type accepts the value at all (message 494 otherwise).
    void writeOtherKind(const SqlWriteColumn& entry, RowSource& source, IRecordWriter& out);
    bool acceptsValue(const SqlWriteColumn& entry, RowSource& source);
    bool knownTable(uint32_t tableNumber);
    // Message 426 when a key of `ids` is in the table already (file engine). `storedRows` is the
    // table's row count before the write (-1: not counted yet; counted at the first call).
    void checkNewKeys(const SqlWritePlanTable& planned, const core::wstring& name, const std::vector<RecordId>& ids,
                      int32_t& storedRows);
    int32_t highestLineNumber(const IDBTable* nested, const core::wstring& physicalName, const uint8_t (&owner)[16]);

    // The schema in force for one write: taken into schema_ (a new write knows no table of it
    // yet) and let go when the hold ends, on every way out.
    struct SchemaHold {
        core::InterfacePtr<IDBSchema>& schema;
        ~SchemaHold() { schema = nullptr; }
    };
    SchemaHold holdSchema();

    StatementComponent& component_;
    SqlBatchRunner& runner_;
    IDBStructureManager* manager_;
    core::InterfacePtr<IDBSchema> schema_;  // the schema in force during a write
    uint32_t knownTable_ = 0;               // a table number of schema_ (0: none yet)

    core::InterfacePtr<IUuidService> uuids_;
    uint8_t uuidBlock_[64 * 16] = {};
    uint32_t uuidNext_ = 64;  // used up: the first id asks for a block

    LineNumberCache lineNumbers_;
    core::InterfacePtr<ILineNumberService> lineService_;
    // The same service's writes, when it answers them.
    core::InterfacePtr<ILineNumberWrites> lineServiceWrites_;
    uint64_t lineWrite_ = 0;     // the write in progress of the writer's own cache
    uint64_t serviceWrite_ = 0;  // and of the process's service

    std::map<core::wstring, BoundTable, core::NoCaseLess> bound_;
};

}  // namespace korvane
