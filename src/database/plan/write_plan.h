// The write plan of the record writer: the planned tables (the target and its nested tables), the
// storage columns of each with the place their values come from, the keys of the new records and
// the ids seen so far in one write.
#pragma once

#include <array>
#include <cstring>
#include <cstdint>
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
    write_type_code = 6,     // the kind of the reader's value in a composite field
    write_plain_value = 7,   // the reader's value of the component's kind
    write_table_number = 8,  // the table number of a REF ANY value
    write_reference_id = 9,  // the id of a reference value
    write_own_id = 10,       // the record's own id, taken from the reader
    write_fixed_type = 11,   // fixedValue as a type code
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

    // Written by the bulk inserts: the target, or a nested table that a reader column feeds.
    bool isWritten() const { return included || sourceColumn < no_source_column; }
};

class SqlWritePlan {
  public:
    SqlWritePlan();

    // The target (included) and then each of its nested tables.
    void addTables(IDBTable* target);
    SqlWritePlanTable& addTable(IDBTable* table);
    SqlWritePlanTable& addNestedTable(IDBTable* table);

    std::vector<std::unique_ptr<SqlWritePlanTable>>& tables() { return tables_; }
    SqlWritePlanTable& target() { return *tables_.front(); }
    // The planned table of a nested table of the target, or null.
    SqlWritePlanTable* nestedTable(const core::wstring& name);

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
