// The storage model of a configuration: built from the providers, numbered from the schema in
// force; the layout of a type and its type text.
#include "schema/storage_model.h"

#include <cstring>

#include "platform/core/char_class.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_ids.h"

namespace korvane {

namespace {
// The three hash containers are made for this many entries.
constexpr size_t expected_entries = 100;
// Composite types may name one another; a deeper chain is a loop and adds nothing more.
constexpr int32_t max_composite_depth = 16;

// An empty text counts as blank too, since the loop then finds nothing to object to.
bool is_blank_table_name(const core::wstring& text) {
    for (char16_t c : text)
        if (!core::is_space(c)) return false;
    return true;
}

// The result of createObject is not looked at: a component that could not be made shows as a null
// pointer, so callers test the pointer before using it.
template <class I>
core::InterfacePtr<I> create_component(core::SCOM_Process* process, const core::GUID& classId) {
    core::InterfacePtr<I> result;
    process->createObject(classId, nullptr, I::iid, result.putVoid());
    return result;
}

core::wstring decimal_text(int64_t value) {
    std::string s = std::to_string(value);
    return core::wstring(s.begin(), s.end());
}
}  // namespace

// Hashes only the first four bytes of the id. Equal ids still hash alike, and different ids that
// share those bytes merely land in one bucket, where the container compares whole keys.
size_t GuidHash::operator()(const core::GUID& id) const {
    uint32_t first = 0;
    std::memcpy(&first, &id, sizeof first);
    return first;
}

StorageModel::StorageModel() { clear(); }

// Empties every container, so pointers handed out earlier by compositeType() end here. The hash
// containers are replaced by new ones, which is why their space is reserved again each time.
void StorageModel::clear() {
    tables.clear();
    compositeTypes.clear();
    typeByNumber.clear();
    numberByType = {};
    tableNames = {};
    indexedAttributes = {};
    numberByType.reserve(expected_entries);
    tableNames.reserve(expected_entries);
    indexedAttributes.reserve(expected_entries);
}

// build() and resolveNumbers() both get the name here, and resolveNumbers() looks the table up in
// the schema by it, so the two must keep deriving it in the same way.
core::wstring table_storage_name(ITableSource* table, IObjectNumbers* numbers) {
    core::wstring name;
    core::InterfacePtr<ITableNames> naming;
    table->queryInterface(ITableNames::iid, naming.putVoid());
    if (naming) naming->physicalName(name, numbers);
    return name;
}

core::GUID table_object_id(ITableSource* table) {
    core::InterfacePtr<IObjectClass> objectClass;
    table->queryInterface(IObjectClass::iid, objectClass.putVoid());
    return objectClass ? objectClass->metadataId() : core::GUID{};
}

// The list is emptied first, so a false result leaves no ids of an earlier table behind. True with
// an empty list means that the table does list its values but has none.
bool table_value_ids(ITableSource* table, std::vector<core::GUID>& out) {
    out.clear();
    core::InterfacePtr<ITableIds> ids;
    table->queryInterface(ITableIds::iid, ids.putVoid());
    if (!ids) return false;
    out = ids->ids();
    return true;
}

// A missing infobase or database is noticed before clear() and keeps the old model, while a
// missing process is noticed after it and leaves the model empty. Numbers are cleared as well and
// not read again here, so resolveNumbers() has to follow a build.
void StorageModel::build(IMDObject* configuration, IInfoBase* infobase) {
    if (infobase == nullptr || !infobase->database()) return;
    clear();
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return;
    for (const core::GUID& classId : process->classesOfCategory(ITableSourceProvider::iid)) {
        auto provider = create_component<ITableSourceProvider>(process, classId);
        if (!provider) continue;
        TableSourceList sources;
        provider->tableSources(configuration, sources);
        for (const auto& source : sources) {
            // Sources without an object class are dropped because table_object_id() would give
            // them the all-zero id, and they would then share one key in the name and number maps.
            core::InterfacePtr<IObjectClass> objectClass;
            if (source) source->queryInterface(IObjectClass::iid, objectClass.putVoid());
            if (objectClass) tables.push_back(source);
        }
        provider->compositeTypes(configuration, compositeTypes);
    }
    for (const core::GUID& classId : process->classesOfCategory(IIndexedAttributeCollector::iid)) {
        auto collector = create_component<IIndexedAttributeCollector>(process, classId);
        if (collector) collector->collect(configuration, indexedAttributes);
    }
    // Names are taken once all providers have answered. If two table objects have the same id, the
    // name of the one that came first in `tables` stays.
    auto numbers = infobase->objectNumbers();
    for (const auto& table : tables)
        addTableName(table_object_id(table.get()), table_storage_name(table.get(), numbers.get()));
}

// Each map keeps its first entry independently, so they need not mirror each other. After (5, A)
// and (5, B), number 5 leads to A, while both A and B lead to 5.
void StorageModel::addNumber(uint32_t number, const core::GUID& id) {
    typeByNumber.emplace(number, id);
    numberByType.emplace(id, number);
}

// Works through the tables that build() gathered, so it finds nothing before a build. Numbers are
// added to those already held, and a second call without a build does not replace an entry.
void StorageModel::resolveNumbers(IInfoBase* infobase) {
    if (infobase == nullptr) return;
    auto database = infobase->database();
    if (!database) return;
    core::InterfacePtr<IDBSchema> schema;
    database->currentSchema(schema);
    if (!schema) return;
    auto numbers = infobase->objectNumbers();
    for (const auto& table : tables) {
        // A table object whose table the schema in force does not hold keeps no number.
        IDBTable* found = schema->tableByName(table_storage_name(table.get(), numbers.get()));
        if (found == nullptr) continue;
        addNumber(static_cast<uint32_t>(found->tableNumber()), table_object_id(table.get()));
    }
}

core::GUID StorageModel::typeIdForNumber(uint32_t number) const {
    auto it = typeByNumber.find(number);
    return it == typeByNumber.end() ? core::GUID{} : it->second;
}

// 0 stands for an unknown id, so an entry whose stored number is 0 reads the same as no entry.
uint32_t StorageModel::numberForTypeId(const core::GUID& id) const {
    auto it = numberByType.find(id);
    return it == numberByType.end() ? 0 : it->second;
}

core::wstring StorageModel::tableNameForTypeId(const core::GUID& id) const {
    auto it = tableNames.find(id);
    return it == tableNames.end() ? core::wstring() : it->second;
}

// The pointer leads into compositeTypes and holds only until that vector changes. With repeated
// ids the first entry is found.
const CompositeTypeEntry* StorageModel::compositeType(const core::GUID& id) const {
    for (const auto& entry : compositeTypes)
        if (entry.typeId == id) return &entry;
    return nullptr;
}

// Flattens a type into `out`, following composite types down to their members. `count` is shared
// by all levels and grows with each simple kind first met and each reference added; layout() uses
// it to tell a single type from a composite one.
void StorageModel::layoutInto(const core::TypeDomainPattern& type, FieldTypeLayout& out, int32_t& count,
                              int32_t depth) const {
    for (const core::GUID& id : type.types()) {
        if (id == core::type_id_boolean) {
            if (out.boolean) continue;
            out.boolean = 1;
            ++count;
        } else if (id == core::type_id_number) {
            if (out.numeric) continue;
            out.numeric = 1;
            out.digits = static_cast<int32_t>(type.numericQualifiers().digits);
            out.scale = static_cast<int32_t>(type.numericQualifiers().fractionDigits);
            ++count;
        } else if (id == core::type_id_string) {
            // Only the first string met sets length and variability. Its qualifiers come from the
            // pattern that holds it, so a later string inside a composite type does not change
            // them; the number and date branches work likewise.
            if (out.string) continue;
            out.string = 1;
            out.length = static_cast<int32_t>(type.stringQualifiers().length);
            out.variable = type.stringQualifiers().variable ? 1 : 0;
            ++count;
        } else if (id == core::type_id_date) {
            if (out.date) continue;
            out.date = 1;
            out.dateParts = type.dateQualifiers().parts;
            ++count;
        } else if (id == core::type_id_binary_data) {
            if (out.binary) continue;
            out.binary = 1;
            ++count;
        } else {
            auto name = tableNames.find(id);
            // A table object with a blank storage name cannot be referred to in type text, so its
            // id goes on to the composite lookup. An id found in neither place adds nothing.
            if (name != tableNames.end() && !is_blank_table_name(name->second)) {
                out.referenceTypes.push_back(id);
                ++count;
                continue;
            }
            const CompositeTypeEntry* composite = compositeType(id);
            // layout() starts at depth 0, so the deepest nested call runs at depth 16 and follows
            // no further composite types. This is what ends the walk when a composite type names
            // itself.
            if (composite != nullptr && depth < max_composite_depth)
                layoutInto(composite->types, out, count, depth + 1);
        }
    }
}

FieldTypeLayout StorageModel::layout(const core::TypeDomainPattern& type) const {
    FieldTypeLayout out;
    int32_t count = 0;
    layoutInto(type, out, count, 0);
    // One reference type keeps its table, and two or more become a reference to any table. A type
    // from which nothing was recognised is treated like the latter, so it still gets a usable
    // layout.
    if (out.referenceTypes.size() == 1) {
        out.singleReference = 1;
    } else if (out.referenceTypes.size() >= 2 || count == 0) {
        out.anyReference = 1;
        out.composite = 1;
    }
    // Catches mixtures the reference test leaves out: a boolean with a string gives count 2 and is
    // composite, and so is a single reference beside a date, which keeps singleReference as well.
    if (count > 1) out.composite = 1;
    return out;
}

// The parts follow the fixed order of this method, not the order of the ids in the type, so equal
// layouts give equal text. A boolean with a date, for example, becomes
// "(BOOLEAN,DATETIME,UNDEFINED)".
core::wstring StorageModel::typeText(const FieldTypeLayout& l) const {
    std::vector<core::wstring> parts;
    if (l.boolean) parts.push_back(u"BOOLEAN");
    if (l.numeric) {
        core::wstring part = u"NUMERIC(" + decimal_text(l.digits);
        // A scale of 0 is left out: 10 digits with scale 2 give "NUMERIC(10,2)", with scale 0
        // "NUMERIC(10)".
        if (l.scale > 0) part += u"," + decimal_text(l.scale);
        parts.push_back(part + u")");
    }
    if (l.string) {
        core::wstring part = u"STRING";
        // Without a length the text is plain "STRING", and the variable flag is not written.
        if (l.length > 0) {
            part += u"(" + decimal_text(l.length) + u")";
            if (l.variable) part += u" VARYING";
        }
        parts.push_back(part);
    }
    if (l.date) parts.push_back(u"DATETIME");
    if (l.binary) parts.push_back(u"BINARY");
    if (l.singleReference) {
        core::wstring name = l.referenceTypes.empty() ? core::wstring() : tableNameForTypeId(l.referenceTypes[0]);
        parts.push_back(u"REF(" + name + u")");
    }
    if (l.anyReference) parts.push_back(u"REF ANY");
    if (l.composite) parts.push_back(u"UNDEFINED");
    // A result of layout() has at least one part, so this serves layouts filled in elsewhere with
    // no flag set.
    if (parts.empty()) return u"UNDEFINED";
    if (parts.size() == 1) return parts[0];
    core::wstring text = u"(";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) text += u",";
        text += parts[i];
    }
    return text + u")";
}

}  // namespace korvane
