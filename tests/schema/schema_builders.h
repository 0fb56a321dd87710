// Small builders of schema objects for the schema tests.
#pragma once

#include <initializer_list>

#include "schema/db_schema.h"

namespace korvane::testing {

// Builds type components, fields, tables and indexes in one call each, so that a test can write a
// schema as a short list. The component functions fill the slots a kind uses and leave the others
// at zero, false or empty. The add_ functions create an object, tie it to its table and return a
// plain pointer, so fields should be added before the indexes that name them.
inline SqlTypeComponent undefined_t() { return {sql_undefined, 0, 0, false, 0, {}, 0}; }
inline SqlTypeComponent boolean_t() { return {sql_boolean, 0, 0, false, 0, {}, 0}; }
// The digits go into the same slot that holds the length of strings and binaries.
inline SqlTypeComponent numeric_t(int32_t digits, int32_t scale) {
    return {sql_numeric, digits, scale, false, 0, {}, 0};
}
inline SqlTypeComponent datetime_t() { return {sql_datetime, 0, 0, false, 0, {}, 0}; }
inline SqlTypeComponent string_t(int32_t length, bool varying = false) {
    return {sql_string, length, 0, varying, 0, {}, 0};
}
inline SqlTypeComponent binary_t(int32_t length, bool varying = false) {
    return {sql_binary, length, 0, varying, 0, {}, 0};
}
inline SqlTypeComponent rowversion_t() { return {sql_rowversion, 0, 0, false, 0, {}, 0}; }
inline SqlTypeComponent ref_t(const core::wstring& table, int32_t kind = ref_table) {
    return {sql_ref, 0, 0, false, 0, table, kind};
}
// The table name may be left empty; the reference kind alone marks the component as a self
// reference.
inline SqlTypeComponent self_t(const core::wstring& table = {}) { return ref_t(table, ref_self); }
inline SqlTypeComponent any_t() { return ref_t({}, ref_any); }

inline core::InterfacePtr<DBField> make_field(const core::wstring& name, std::initializer_list<SqlTypeComponent> type,
                                              bool nullable = false) {
    auto field = DBField::create();
    field->init(name, nullptr);
    for (const auto& c : type) field->insertTypeComponent(c);
    if (nullable) field->setNullableFlag(true);
    return field;
}

inline core::InterfacePtr<DBTable> make_table(const core::wstring& name) {
    auto table = DBTable::create();
    table->setName(name);
    return table;
}

inline DBField* add_field(DBTable* table, const core::wstring& name, std::initializer_list<SqlTypeComponent> type,
                          bool nullable = false) {
    auto field = make_field(name, type, nullable);
    field->setOwner(table);
    table->addField(field.get());
    // The local counted pointer ends here, so the result is usable only as long as the table holds
    // the field.
    return field.get();
}

inline DBIndex* add_index(DBTable* table, const core::wstring& name, std::initializer_list<const char16_t*> fields,
                          bool unique = false) {
    auto index = DBIndex::create();
    // The index is given its table first, because the fields that follow are passed by name only.
    index->init(name, table);
    if (unique) index->setUnique();
    for (const char16_t* f : fields) index->addFieldByName(f);
    table->addIndex(index.get());
    return index.get();
}

inline DBTable* add_nested(DBTable* owner, const core::wstring& name) {
    auto table = make_table(name);
    // The link is made in both directions: the parent on the nested table, then the table in the
    // owner's list.
    table->setParent(owner);
    owner->addTable(table.get());
    return table.get();
}

}  // namespace korvane::testing
