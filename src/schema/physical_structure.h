// The physical structure of schema tables: the descriptors of physical tables, columns and indexes,
// their names, and the target through which they are created, dropped and renamed.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/db_schema.h"
#include "interfaces/physical_column.h"

namespace korvane {

struct PhysicalTable {
    core::wstring name;
    std::vector<PhysicalColumn> columns;
};

// Index flags: the key index of a nested table, a unique index, any other.
enum PhysicalIndexFlags : int32_t { index_plain = 0, index_unique = 1, index_nested_key = 3 };

struct PhysicalIndex {
    core::wstring name;
    core::wstring tableName;  // the physical table name, with "NG" in generation 1
    int32_t flags = index_plain;
    std::vector<core::wstring> columns;
};

// Where physical tables change: the database component hands its engine connection in through an
// adapter. Each operation may raise the engine's error, which passes to the caller unchanged.
class PhysicalStructureTarget {
public:
    virtual ~PhysicalStructureTarget() = default;
    virtual void createTable(const PhysicalTable& table) = 0;
    virtual void createIndex(const PhysicalIndex& index) = 0;
    virtual void dropTable(const core::wstring& physicalName) = 0;
    virtual void renameTable(const core::wstring& oldName, const core::wstring& newName) = 0;
    virtual void renameColumn(const core::wstring& tableName, const core::wstring& oldName,
                              const core::wstring& newName) = 0;
};

// Generations: 0 the current one, 1 the new generation of a restructuring (names end in "NG").
inline constexpr int new_generation = 1;

// The letter of a kind in column and index names ("L" BOOLEAN .. "R" REF, "E" UNDEFINED), or 0.
char16_t physical_kind_letter(int32_t kind);

// The name of the column of one type alternative of a field; the type column's name.
core::wstring physical_column_name(const IDBField* field, const SqlTypeComponent& component);
core::wstring physical_table_number_column_name(const IDBField* field);
core::wstring physical_type_column_name(const IDBField* field);
// The column of a nested table that refers to its owner's record ("_" owner "_" key field "RRef").
core::wstring owner_reference_column_name(const IDBTable* table);

// The path of a table under a prefix ("_" and the name) and its physical name in a generation.
core::wstring physical_path(const core::wstring& prefix, const IDBTable* table);
core::wstring physical_table_name(const core::wstring& path, int generation);

// The names of the physical columns of one field, as a table's columns hold them.
std::vector<core::wstring> field_column_names(const IDBField* field);
// The physical columns of a table; sets each field's first column position.
std::vector<PhysicalColumn> buildPhysicalColumns(IDBTable* table);

// The physical indexes of one table (the key index of a nested table and the index variants);
// prefix is the path of the owning table, empty for a top-level table.
void build_physical_names(IDBTable* table, const core::wstring& prefix, int generation,
                          std::vector<PhysicalIndex>& out);

// P + "_" + index name + "_" + the letter of each field's chosen alternative.
core::wstring makePhysicalIndexName(const core::wstring& path, const IDBIndex* index, const std::vector<int>& choices);

// Pre-order walks over a table and its nested tables.
void collectPhysicalTables(IDBTable* table, const core::wstring& prefix, int generation,
                           std::vector<PhysicalTable>& out);
void collectPhysicalIndexes(IDBTable* table, const core::wstring& prefix, int generation,
                            std::vector<PhysicalIndex>& out);

// Drops or renames the physical tables of a table and of its nested tables (no-op without target).
// Renaming takes the names without the leading "_" and never applies "NG".
void dropPhysicalTables(PhysicalStructureTarget* target, const IDBTable* table, const core::wstring& prefix,
                        int generation);
// After `table` (a table of the schema, not nested) took its new name: the owner-reference column of
// each of its nested tables, named after the owner, is renamed from what `previousName` gave.
void renameOwnerReferenceColumns(PhysicalStructureTarget* target, const IDBTable* table,
                                 const core::wstring& previousName);
void renamePhysicalTables(PhysicalStructureTarget* target, const IDBTable* table, const core::wstring& oldName,
                          const core::wstring& newName);

}  // namespace korvane
