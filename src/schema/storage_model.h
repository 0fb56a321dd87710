// korvane::StorageModel: what one configuration looks like to the storage (its table objects,
// composite types, table numbers and names, indexed attributes), and the layout and type text of
// a field's type against such a model.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "interfaces/restructure.h"

namespace korvane {

class StorageModel {
public:
    StorageModel();

    // Fills the model from the providers of the process for `configuration`; without a database
    // component of the infobase the model stays as it was.
    void build(IMDObject* configuration, IInfoBase* infobase);
    // Reads the table numbers from the schema in force.
    void resolveNumbers(IInfoBase* infobase);

    // The entries, or the all-zero id, 0 and "" for keys the model lacks.
    core::GUID typeIdForNumber(uint32_t number) const;
    uint32_t numberForTypeId(const core::GUID& id) const;
    core::wstring tableNameForTypeId(const core::GUID& id) const;
    bool isIndexedAttribute(const core::GUID& id) const { return indexedAttributes.count(id) != 0; }
    const CompositeTypeEntry* compositeType(const core::GUID& id) const;

    // Lays a type out against this model.
    FieldTypeLayout layout(const core::TypeDomainPattern& type) const;
    // The type text of a layout (its reference names from this model).
    core::wstring typeText(const FieldTypeLayout& layout) const;

    // Inserting a key that is present keeps the first value.
    void addTableName(const core::GUID& id, const core::wstring& name) { tableNames.emplace(id, name); }
    void addNumber(uint32_t number, const core::GUID& id);

    std::vector<core::InterfacePtr<ITableSource>> tables;  // those that answer IObjectClass
    std::vector<CompositeTypeEntry> compositeTypes;
    std::map<uint32_t, core::GUID> typeByNumber;
    std::unordered_map<core::GUID, uint32_t, GuidHash> numberByType;
    std::unordered_map<core::GUID, core::wstring, GuidHash> tableNames;
    GuidSet indexedAttributes;

private:
    void layoutInto(const core::TypeDomainPattern& type, FieldTypeLayout& out, int32_t& count, int32_t depth) const;
    void clear();
};

// The storage name of a table object (its table source's physical name), or "" without one.
core::wstring table_storage_name(ITableSource* table, IObjectNumbers* numbers);
// The 16-byte id of a table object (its object class's metadata id), all-zero without one.
core::GUID table_object_id(ITableSource* table);
// The ids of a table object's values; false when it does not list them.
bool table_value_ids(ITableSource* table, std::vector<core::GUID>& out);

}  // namespace korvane
