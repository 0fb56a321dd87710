// The algebra of field and expression types (ordered lists of SqlTypeComponent): precedence,
// comparison, assignability, component search, storage columns, the NUMERIC result rule and the
// merging of one type into another.
#pragma once

#include <cstdint>

#include "interfaces/db_schema.h"

namespace korvane {

// Storage column codes: the record buffer's value types of the columns of a value.
enum StorageColumnCode : int32_t {
    column_none = 0,
    column_type = 15,
    column_record_id = 10,
    column_table_number = 12,
    column_joined_reference = 13,  // a reference to any table walked as one column
    column_key = 14,
    column_integral = 17,
};

// The precedence of a kind is its code.
int32_t compareTypeKinds(int32_t a, int32_t b);
int32_t compareTypeKinds(const SqlTypeComponent& a, const SqlTypeComponent& b);
int32_t compareTypeComponents(const SqlTypeComponent& a, const SqlTypeComponent& b);
// a may stand where b is expected.
bool isAssignableComponent(const SqlTypeComponent& a, const SqlTypeComponent& b);

bool needsTypeColumn(const SqlType& t);
bool isMultiComponent(const SqlType& t);
bool hasUnlimitedComponent(const SqlType& t);
// A total order of types: count, then per position kind, length (NUMERIC: precision only),
// varying, and the referenced table.
int32_t compareFieldTypes(const SqlType& t, const SqlType& u);
// Every component of t has a counterpart in u (not symmetric: REF(x) is in REF ANY).
bool sameTypeComponents(const SqlType& t, const SqlType& u);

// Searches answer a component index, t.size() when nothing matches.
size_t findTypeComponentByKind(const SqlType& t, const SqlTypeComponent& a);
size_t findTypeComponent(const SqlType& t, const SqlTypeComponent& a);
// The first component of a's kind (any REF matches any REF) and the position of its value column.
size_t findComponentColumn(const SqlType& t, const SqlTypeComponent& a, int32_t& column);
// As findComponentColumn; a REF matches when either is REF ANY or the tables are equal.
size_t findComponentColumnExact(const SqlType& t, const SqlTypeComponent& a, int32_t& column);

// Kinds 1 to 9 map to the same storage code, every other to 0.
int32_t storageKindOf(int32_t kind);
// The storage columns of a value of the type: the type column, one per defined component, one more
// per REF ANY.
int32_t storageColumnCount(const SqlType& t);

// The first field whose first type component is ROWVERSION; null without one or without a table.
IDBField* rowVersionFieldOf(const IDBTable* table);

// The name by which a statement's types refer to the rows of a table: a top-level table's name; a
// nested table's owners' names and its own joined by "." ("Doc.Lines"), which no top-level table
// has (a name holds no "."), so that a top-level table of the nested table's name is not taken for it.
core::wstring referencedTableName(const IDBTable* table);
// Whether a reference's table name is such a path: the rows of a nested table, which has no table
// number.
bool namesNestedTable(const core::wstring& refTable);
// Whether two references to named tables compare as references to one table: their tables' own
// names (a nested table's last) are one, so that a nested table's key compares with a reference to
// a table of the nested table's name by id alone (nested tables have no table number: the
// constants of their keys are written with that table's).
bool comparedAsOneTable(const SqlTypeComponent& a, const SqlTypeComponent& b);
// The type of a value read from `field` through a source of `table` (the field being the table's or
// one of its owners'): the field's type, a nested table's own key naming its table as
// referencedTableName does.
SqlType readFieldType(const IDBTable* table, const IDBField* field);

// The NUMERIC type of +, -, *, / on two NUMERIC operands; never above precision 38 (the scale
// gives way).
SqlTypeComponent numericResultType(const SqlTypeComponent& a, const SqlTypeComponent& b);

// Result codes of mergeTypeComponent besides the storage codes of kinds.
inline constexpr int32_t merge_named_reference = 10;
inline constexpr int32_t merge_widened_reference = 12;
// Merges one component into a type kept in precedence order; refTable (when given) receives the
// table of a reference that was added or widened.
int32_t mergeTypeComponent(SqlType& t, const SqlTypeComponent& c, core::wstring* refTable);

}  // namespace korvane
