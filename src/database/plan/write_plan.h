// The write plan of the record writer: the planned tables (the target and its nested tables), the
// storage columns of each with the place their values come from, the keys of the new records and
// the ids seen so far in one write.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "database/plan/record_id_set.h"
#include "interfaces/db_schema.h"
#include "platform/core/case_fold.h"
#include "platform/core/wstring.h"
#include "schema/record_buffer.h"

namespace korvane {

// How the value of one storage column is obtained.
enum SqlWriteEntryKind : int32_t {
    write_line_number = 0,      // the owner's next line number ("_KeyField")
    write_owner_reference = 1,  // the owner row's id
    write_row_version = 2,      // filled by the database
    write_generated_id = 3,     // a new record id
    write_empty_value = 4,      // the empty value of the storage code
    write_null = 5,
    write_type_code = 6,        // the kind of the reader's value in a composite field
    write_plain_value = 7,      // the reader's value of the component's kind
    write_table_number = 8,     // the table number of a REF ANY value
    write_reference_id = 9,     // the id of a reference value
    write_own_id = 10,          // the record's own id, taken from the reader
    write_fixed_type = 11,      // fixedValue as a type code
    write_filled_numeric = 12,  // a NUMERIC that the database fills
};

// The reader column of an entry without one.
inline constexpr int32_t no_source_column = 12345678;
// The nullCode of a column that the writer fills itself.
inline constexpr int32_t null_code_writer_fills = 13;

// One storage column of a planned table.
struct SqlWriteColumn {
    int32_t entryKind = write_null;
    int32_t sourceColumn = no_source_column;
    const SqlTypeComponent* component = nullptr;  // held by the planned table's schema table
    const SqlType* fieldType = nullptr;
    int32_t nullCode = write_empty_value;
    int32_t fixedValue = 0;
    core::wstring columnName;
    int32_t storageCode = 0;
    // The number of the table that a REF(T) component names (0: any table, or T is unknown).
    uint32_t refTableNumber = 0;
};

// One table of a plan.
struct SqlWritePlanTable {
    core::InterfacePtr<IDBTable> table;
    bool included = false;  // the plan's first table
    // The reader column whose nested record sets feed a nested table.
    int32_t sourceColumn = no_source_column;
    std::vector<SqlWriteColumn> entries;
    // Field name -> reader column (of the nested reader for a nested table).
    std::map<core::wstring, int32_t, core::NoCaseLess> fieldColumns;
    // The planned table whose rows own this one's (its index in the plan; the target's is 0).
    size_t owner = 0;
    // The ids of the rows written, in order, kept while a planned table owned by this one is
    // written from the nested record sets of these rows (a nested table of a nested table).
    std::vector<RecordId> rowIds;

    // Written by the bulk inserts: the target, or a nested table that a reader column feeds.
    bool isWritten() const { return included || sourceColumn < no_source_column; }
};

class SqlWritePlan {
public:
    SqlWritePlan();

    // The target (included) and then its nested tables at every depth, each after its owner.
    void addTables(IDBTable* target);
    SqlWritePlanTable& addTable(IDBTable* table);
    // A nested table whose rows the planned table `owner` owns (0: the target).
    SqlWritePlanTable& addNestedTable(IDBTable* table, size_t owner = 0);

    std::vector<std::unique_ptr<SqlWritePlanTable>>& tables() { return tables_; }
    SqlWritePlanTable& target() { return *tables_.front(); }
    // The planned table of a nested table of the target, or null.
    SqlWritePlanTable* nestedTable(const core::wstring& name);
    // The index of the planned table of a nested table of the planned table `owner`, or 0.
    size_t nestedTableOf(size_t owner, const IDBTable* table) const;

    // Calls `each` with every record set of rows of the planned nested table `index` (its source
    // column set down to it) that a row of its owner holds, in the order the owner's rows are
    // written, with the id of that owner row: the target's from the keys, a nested table's from
    // its rowIds (zeros where none is known yet). `rows` are the target's rows. Stops when `each`
    // answers false, and then answers false.
    using NestedRowsVisit = std::function<bool(const uint8_t* owner, IRecordReader& nested)>;
    bool forEachNestedRows(IRecordReader& rows, size_t index, const NestedRowsVisit& each);

    // The keys of the new records, one reference per row.
    RecordBuffer& keys() { return *keys_; }
    core::InterfacePtr<RecordBuffer> keyBuffer() const { return keys_; }
    // False when the id was made or read before in this write.
    bool addId(const RecordId& id) { return ids_.insert(id); }
    // The id is to be added soon: its place in the set is fetched meanwhile.
    void prefetchId(const RecordId& id) const { ids_.prefetch(id); }
    void reserveIds(size_t count) { ids_.reserve(count); }
    const RecordIdSet& ids() const { return ids_; }

private:
    std::vector<std::unique_ptr<SqlWritePlanTable>> tables_;
    std::map<core::wstring, size_t, core::NoCaseLess> nestedIndex_;
    core::InterfacePtr<RecordBuffer> keys_;
    RecordIdSet ids_;
};

}  // namespace korvane
