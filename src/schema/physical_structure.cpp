// Physical names and the physical structure of schema tables: how a nested table, a composite type
// and a logical index map onto flat engine tables, columns and indexes.
#include "schema/physical_structure.h"

#include <algorithm>
#include <cassert>

#include "schema/db_field.h"
#include "schema/db_index.h"
#include "schema/db_table.h"

namespace korvane {

namespace {
// All index variants of one table together stay at or below this number.
constexpr int64_t max_index_variants = 128;

// A range test, so it relies on the order of the kind constants. It must agree with the cases of
// append_component_columns: an index variant names the columns that function creates.
bool has_own_column(const SqlTypeComponent& c) { return c.kind >= sql_boolean && c.kind <= sql_ref; }

// The stem shared by the columns of one alternative. With a single alternative it is "_Price";
// with two or more the letter keeps the columns apart, as in "_Price_N" and "_Price_S". UNDEFINED
// counts as an alternative here, so a numeric beside it is named "_Price_N" too.
core::wstring column_base(const IDBField* field, const SqlTypeComponent& c) {
    core::wstring name = u"_" + field->name();
    if (field->type().size() >= 2) {
        char16_t letter = physical_kind_letter(c.kind);
        if (letter != 0) {
            name += u'_';
            name += letter;
        }
    }
    return name;
}

// Sets what all columns have in common; scale, varying and the key flags keep their defaults until
// the caller changes them.
PhysicalColumn make_column(int32_t kind, core::wstring name, bool nullable, int32_t length) {
    PhysicalColumn column;
    column.kind = kind;
    column.name = std::move(name);
    column.nullable = nullable ? 1 : 0;
    column.length = length;
    return column;
}

void append_component_columns(const IDBField* field, const SqlTypeComponent& c, std::vector<PhysicalColumn>& out) {
    const bool nullable = field->nullable();
    switch (c.kind) {
        case sql_boolean: out.push_back(make_column(c.kind, physical_column_name(field, c), nullable, 1)); break;
        case sql_numeric: {
            PhysicalColumn column = make_column(c.kind, physical_column_name(field, c), nullable, c.length);
            column.scale = c.scale;
            out.push_back(std::move(column));
            break;
        }
        case sql_datetime: out.push_back(make_column(c.kind, physical_column_name(field, c), nullable, 0)); break;
        case sql_string:
        case sql_binary: {
            PhysicalColumn column = make_column(c.kind, physical_column_name(field, c), nullable, c.length);
            column.varying = c.varying;
            out.push_back(std::move(column));
            break;
        }
        // A row version column is never nullable, whatever the field says.
        case sql_rowversion: out.push_back(make_column(c.kind, physical_column_name(field, c), false, 0)); break;
        case sql_ref: {
            // A reference to any table needs two columns: the 4-byte table number first, then the
            // 16-byte record reference. append_variant_columns lists them in the same order.
            if (c.isAnyRef())
                out.push_back(make_column(sql_ref, physical_table_number_column_name(field), nullable, 4));
            PhysicalColumn column = make_column(sql_ref, physical_column_name(field, c), nullable, 16);
            if (c.isSelfRef()) column.keyFlag = column.keyFlag2 = 1;
            out.push_back(std::move(column));
            break;
        }
        default: break;  // UNDEFINED lives in the type column; other kinds have no column
    }
}

// The choices of one field of an index: positions of its defined alternatives; a field with only a
// type column has the one choice of its UNDEFINED alternative.
std::vector<int> field_choices(const IDBField* field) {
    std::vector<int> choices;
    const SqlType& type = field->type();
    for (size_t i = 0; i < type.size(); ++i)
        if (type[i].isDefined()) choices.push_back(static_cast<int>(i));
    // UNDEFINED beside defined alternatives gives no choice of its own; position 0 is used only
    // when nothing else is left to index.
    if (choices.empty() && DBField::from(field)->hasTypeColumn()) choices.push_back(0);
    return choices;
}

// The fields of each index that survive the cap on the number of variants.
std::vector<std::vector<IDBField*>> pruned_index_fields(const IDBTable* table) {
    const auto& indexes = table->indexes();
    std::vector<std::vector<IDBField*>> kept(indexes.size());
    std::vector<int64_t> variants(indexes.size(), 1);
    std::vector<bool> active(indexes.size(), true);
    size_t longest = 0;
    for (const auto& index : indexes) longest = std::max(longest, index->fields().size());

    // The indexes take turns, one field each per round, so that an early index cannot use up the
    // whole allowance with its later fields. Example: two indexes whose fields have 5 choices each
    // reach 25 variants apiece after two rounds; a third field would make 125 + 25 = 150, so both
    // stop at two fields.
    for (size_t j = 0; j < longest; ++j) {
        for (size_t i = 0; i < indexes.size(); ++i) {
            const auto& fields = indexes[i]->fields();
            if (!active[i] || j >= fields.size()) continue;
            const int64_t choices = static_cast<int64_t>(field_choices(fields[j].get()).size());
            const int64_t previous = variants[i];
            variants[i] = previous * choices;
            int64_t sum = 0;
            for (int64_t m : variants) sum += m;
            // An index that overshoots is closed for good and gets its previous count back, so
            // what it keeps is an unbroken run of its leading fields and the other indexes can
            // still use the remaining allowance.
            if (sum > max_index_variants) {
                active[i] = false;
                variants[i] = previous;
                continue;
            }
            kept[i].push_back(fields[j].get());
        }
    }
    return kept;
}

void append_variant_columns(const IDBField* field, int choice, std::vector<core::wstring>& columns) {
    const DBField* f = DBField::from(field);
    // The type column comes before the value columns, as in the table itself. For an UNDEFINED
    // choice it is the only column added.
    if (f->hasTypeColumn()) columns.push_back(physical_type_column_name(field));
    const SqlTypeComponent& c = field->type()[static_cast<size_t>(choice)];
    if (!c.isDefined() || !has_own_column(c)) return;
    if (c.isAnyRef()) columns.push_back(physical_table_number_column_name(field));
    columns.push_back(physical_column_name(field, c));
}
}  // namespace

core::wstring owner_reference_column_name(const IDBTable* table) {
    // A table attached to its owner uses the owner's current name; otherwise the stored parent
    // name stands in and the key part stays empty. An owner Orders with the key field ID gives
    // "_Orders_IDRRef".
    const IDBTable* owner = table->parent();
    const IDBField* ownerKey = owner != nullptr ? selfRefField(owner) : nullptr;
    core::wstring ownerName = owner != nullptr ? owner->name() : DBTable::from(table)->parentName();
    return u"_" + ownerName + u"_" + (ownerKey != nullptr ? ownerKey->name() : core::wstring()) + u"RRef";
}

char16_t physical_kind_letter(int32_t kind) {
    switch (kind) {
        case sql_undefined: return u'E';
        case sql_boolean: return u'L';
        case sql_numeric: return u'N';
        case sql_datetime: return u'T';
        case sql_string: return u'S';
        case sql_binary: return u'B';
        case sql_rowversion: return u'V';
        case sql_ref: return u'R';
        default: return 0;
    }
}

// The suffix follows the stem, so a reference field Customer gives "_CustomerRRef" alone and
// "_Customer_RRRef" beside other alternatives.
core::wstring physical_column_name(const IDBField* field, const SqlTypeComponent& c) {
    core::wstring name = column_base(field, c);
    if (c.kind == sql_ref) name += u"RRef";
    return name;
}

core::wstring physical_table_number_column_name(const IDBField* field) {
    // A bare REF component is enough here, since the stem depends on nothing but the field and the
    // kind. The result differs from the record column only in its ending.
    SqlTypeComponent ref;
    ref.kind = sql_ref;
    return column_base(field, ref) + u"TRef";
}

core::wstring physical_type_column_name(const IDBField* field) { return u"_" + field->name() + u"_TYPE"; }

core::wstring physical_path(const core::wstring& prefix, const IDBTable* table) {
    return prefix + u"_" + table->name();
}

core::wstring physical_table_name(const core::wstring& path, int generation) {
    // The suffix goes behind the whole path, as in "_Orders_LinesNG". Paths of nested tables must
    // therefore be extended from the path without it, which is what the walks below pass on.
    return generation == new_generation ? path + u"NG" : path;
}

// Repeats the column order of buildPhysicalColumns for a single field; a change to one has to be
// made in the other, or names and column positions no longer match.
std::vector<core::wstring> field_column_names(const IDBField* field) {
    std::vector<PhysicalColumn> columns;
    if (DBField::from(field)->hasTypeColumn())
        columns.push_back(make_column(sql_binary, physical_type_column_name(field), field->nullable(), 1));
    for (const SqlTypeComponent& c : field->type()) append_component_columns(field, c, columns);
    std::vector<core::wstring> names;
    for (const PhysicalColumn& column : columns) names.push_back(column.name);
    return names;
}

std::vector<PhysicalColumn> buildPhysicalColumns(IDBTable* table) {
    std::vector<PhysicalColumn> columns;
    // A nested table begins with two columns that belong to no field: the reference to the owner's
    // record and the row key. Its first field therefore starts at position 2.
    if (table->nested()) {
        columns.push_back(make_column(sql_ref, owner_reference_column_name(table), false, 16));
        columns.push_back(make_column(sql_binary, u"_KeyField", false, 4));
    }
    for (const auto& field : table->fields()) {
        DBField* f = DBField::from(field.get());
        // Taken before the field adds anything, so it points at the type column when there is one.
        // A field at position 2 with a type column and two plain alternatives occupies 2 to 4, and
        // the next field starts at 5.
        f->setColumnPosition(static_cast<int32_t>(columns.size()));
        if (f->hasTypeColumn())
            columns.push_back(make_column(sql_binary, physical_type_column_name(f), f->nullable(), 1));
        for (const SqlTypeComponent& c : f->type()) append_component_columns(f, c, columns);
    }
    return columns;
}

// Each choice is a position within the field's type, not a kind. Index ByCode on "_Orders" with a
// numeric and a string alternative chosen gives "_Orders_ByCode_NS". The path carries no
// generation suffix, so the name is the same in both generations.
core::wstring makePhysicalIndexName(const core::wstring& path, const IDBIndex* index, const std::vector<int>& choices) {
    core::wstring name = path + u"_" + index->name() + u"_";
    const auto& fields = index->fields();
    assert(choices.size() <= fields.size());
    for (size_t i = 0; i < choices.size(); ++i) {
        const SqlTypeComponent& c = fields[i]->type()[static_cast<size_t>(choices[i])];
        if (char16_t letter = physical_kind_letter(c.kind)) name += letter;
    }
    return name;
}

void build_physical_names(IDBTable* table, const core::wstring& prefix, int generation,
                          std::vector<PhysicalIndex>& out) {
    const core::wstring path = physical_path(prefix, table);
    const core::wstring tableName = physical_table_name(path, generation);
    if (table->nested()) {
        PhysicalIndex key;
        key.name = u"_IntKeyInd";
        key.tableName = tableName;
        key.flags = index_nested_key;
        key.columns = {owner_reference_column_name(table), u"_KeyField"};
        out.push_back(std::move(key));
    }

    // The result runs parallel to the table's indexes, so the same position serves both.
    const auto kept = pruned_index_fields(table);
    for (size_t i = 0; i < kept.size(); ++i) {
        const IDBIndex* logical = table->indexes()[i].get();
        // The working copy: same name and uniqueness, only the fields that survived the cap.
        core::InterfacePtr<DBIndex> copy = DBIndex::create();
        copy->init(logical->name(), nullptr);
        if (logical->unique()) copy->setUnique();
        std::vector<std::vector<int>> choices;
        for (IDBField* field : kept[i]) {
            copy->addField(field);
            choices.push_back(field_choices(field));
        }
        // No fields, or a field without any alternative: there is nothing to index.
        if (choices.empty()) continue;
        // A single field without choices rules out the whole index: the loop below reads the first
        // choice of each field.
        if (std::any_of(choices.begin(), choices.end(), [](const auto& c) { return c.empty(); })) continue;

        std::vector<size_t> at(choices.size(), 0);
        for (;;) {
            std::vector<int> chosen(choices.size());
            // The counters select positions within the choice lists, which in turn hold positions
            // within the field types.
            for (size_t f = 0; f < choices.size(); ++f) chosen[f] = choices[f][at[f]];
            PhysicalIndex variant;
            variant.name = makePhysicalIndexName(path, copy.get(), chosen);
            variant.tableName = tableName;
            variant.flags = logical->unique() ? index_unique : index_plain;
            for (size_t f = 0; f < choices.size(); ++f) append_variant_columns(kept[i][f], chosen[f], variant.columns);
            out.push_back(std::move(variant));
            // Odometer: the first field changes fastest.
            size_t f = 0;
            while (f < at.size() && ++at[f] == choices[f].size()) at[f++] = 0;
            // Running past the last counter means that all have wrapped to 0. Lists of 2 and 3
            // choices thus give six variants: (0,0), (1,0), (0,1), (1,1), (0,2), (1,2).
            if (f == at.size()) break;
        }
    }
}

void collectPhysicalTables(IDBTable* table, const core::wstring& prefix, int generation,
                           std::vector<PhysicalTable>& out) {
    const core::wstring path = physical_path(prefix, table);
    // Not a pure query: building the columns also stores the column positions in the fields.
    out.push_back(PhysicalTable{physical_table_name(path, generation), buildPhysicalColumns(table)});
    for (const auto& nestedTable : table->tables()) collectPhysicalTables(nestedTable.get(), path, generation, out);
}

void collectPhysicalIndexes(IDBTable* table, const core::wstring& prefix, int generation,
                            std::vector<PhysicalIndex>& out) {
    build_physical_names(table, prefix, generation, out);
    const core::wstring path = physical_path(prefix, table);
    for (const auto& nestedTable : table->tables()) collectPhysicalIndexes(nestedTable.get(), path, generation, out);
}

void dropPhysicalTables(PhysicalStructureTarget* target, const IDBTable* table, const core::wstring& prefix,
                        int generation) {
    if (target == nullptr) return;
    const core::wstring path = physical_path(prefix, table);
    target->dropTable(physical_table_name(path, generation));
    for (const auto& nestedTable : table->tables()) dropPhysicalTables(target, nestedTable.get(), path, generation);
}

void renamePhysicalTables(PhysicalStructureTarget* target, const IDBTable* table, const core::wstring& oldName,
                          const core::wstring& newName) {
    if (target == nullptr) return;
    // Works from the two names passed in and not from the table's own, so it makes no difference
    // whether the table has taken its new name yet.
    target->renameTable(u"_" + oldName, u"_" + newName);
    for (const auto& nestedTable : table->tables()) {
        const core::wstring& inner = nestedTable->name();
        renamePhysicalTables(target, nestedTable.get(), oldName + u"_" + inner, newName + u"_" + inner);
    }
}

void renameOwnerReferenceColumns(PhysicalStructureTarget* target, const IDBTable* table,
                                 const core::wstring& previousName) {
    if (target == nullptr) return;
    const IDBField* key = selfRefField(table);
    // Must be put together exactly as owner_reference_column_name does it, since the target looks
    // the column up by this name.
    const core::wstring previous =
        u"_" + previousName + u"_" + (key != nullptr ? key->name() : core::wstring()) + u"RRef";
    // Only direct children are visited: a deeper table's column is named after its own owner,
    // whose name has not changed.
    for (const auto& nestedTable : table->tables()) {
        const core::wstring current = owner_reference_column_name(nestedTable.get());
        if (current == previous) continue;
        // The table is addressed by its new name, so the physical tables must have been renamed
        // before. When Orders became Sales with the key ID, "_Orders_IDRRef" in "_Sales_Lines"
        // becomes "_Sales_IDRRef".
        target->renameColumn(u"_" + table->name() + u"_" + nestedTable->name(), previous, current);
    }
}

}  // namespace korvane
