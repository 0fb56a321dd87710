// The filter-criterion index: records per criterion (content ids, then the fields of the data
// model's tables whose metadata objects are in the content), the UNION statement for a value, and
// the references it finds.
#include "globalctx/filter_criterion_index.h"

#include "globalctx/literal_formatter.h"
#include "interfaces/config_storage.h"
#include "interfaces/data_base.h"
#include "interfaces/object_manager.h"
#include "interfaces/record_set.h"
#include "module/class_registrar.h"
#include "platform/core/value_array.h"
#include "platform/core/value_list.h"

namespace korvane {

// Each call rebuilds from nothing in two passes. The first collects the content ids of each
// criterion, and the second walks the tables of the data model and adds every field to the records
// whose ids name the field's metadata object. An early return leaves the records empty, so lookups
// find nothing.
void FilterCriterionIndex::attach(core::IUnknown* infoBase) {
    infoBase_ = core::query_interface<IInfoBase>(infoBase).get();
    root_ = nullptr;
    records_.clear();
    if (infoBase_ == nullptr) return;
    if (auto storage = infoBase_->configStorage()) root_ = core::query_interface<IMDObject>(storage->metadata().get());
    if (!root_) return;
    const int32_t count = root_->childCount(CLSID_MDFilterCriterion);
    for (int32_t j = 0; j < count; ++j) {
        Record record;
        core::InterfacePtr<IMDObject> child(root_->child(CLSID_MDFilterCriterion, j));
        if (auto criterion = core::query_interface<IFilterObject>(child.get()))
            if (MDListOut content; criterion->content(content))
                for (int32_t i = 0, n = content->count(); i < n; ++i)
                    if (auto item = content->itemAt(i).getObject<IMDContentItem>())
                        record.contentIds.insert(item->attributeId());
        // Pushed even when the child gave no content: recordOf pairs record j with child j, so
        // leaving one out would shift every later criterion onto its neighbour's record.
        records_.push_back(std::move(record));
    }
    // Without a data model the records keep their content ids but get no entries, and
    // buildQueryText then writes no text.
    auto model = infoBase_->objectManager();
    if (!model) return;
    for (const auto& table : model->classes()) {
        // The table's plain columns are one unnamed part; each tabular section is a named one.
        std::vector<std::pair<core::InterfacePtr<IColumn>, ColumnList>> parts{{nullptr, {}}};
        // Example: columns A and B and a section S holding C give two parts, (null: A, B) and (S:
        // C). The section's own column is not a field and is not matched itself.
        for (const auto& column : table->columns()) {
            if (auto section = core::query_interface<ICompositeColumn>(column.get()))
                parts.emplace_back(column, section->subColumns());
            else parts.front().second.push_back(column);
        }
        for (const auto& [part, fields] : parts)
            for (const auto& field : fields) {
                // A field is tied to the configuration through its owner; one whose owner is no
                // metadata object cannot be in any content.
                auto metadata = core::query_interface<IMDObject>(field->owner());
                if (!metadata) continue;
                const core::GUID id = metadata->id();
                // The loop does not stop at the first hit, since one field may belong to the
                // content of several criteria.
                for (Record& record : records_)
                    if (record.contentIds.count(id) != 0)
                        record.entries.push_back({table, field, part, core::TypeDomain(field->types())});
            }
    }
}

// The records stay in place, but without a root recordOf answers null, so they are not used again;
// the next attach clears them.
void FilterCriterionIndex::detach(core::IUnknown*) {
    infoBase_ = nullptr;
    root_ = nullptr;
}

// Finds the criterion by id among the root's children and uses its position as the index of the
// record. The second bound of the loop keeps that index inside the records if the root now lists
// more criteria than it did at attach.
const FilterCriterionIndex::Record* FilterCriterionIndex::recordOf(IMDObject* criterion) {
    if (criterion == nullptr || !root_) return nullptr;
    const core::GUID id = criterion->id();
    const int32_t count = root_->childCount(CLSID_MDFilterCriterion);
    for (int32_t j = 0; j < count && j < static_cast<int32_t>(records_.size()); ++j) {
        core::InterfacePtr<IMDObject> child(root_->child(CLSID_MDFilterCriterion, j));
        if (child && child->id() == id) return &records_[static_cast<size_t>(j)];
    }
    return nullptr;
}

// Writes one SELECT for each field that can hold the value's type. An unknown criterion, or a
// value type that no field accepts, leaves the formatter as it was, which findByCriterion takes as
// nothing found.
void FilterCriterionIndex::buildQueryText(LiteralFormatter& formatter, IMDObject* criterion,
                                          const core::GenericValue& value) {
    const Record* record = recordOf(criterion);
    if (record == nullptr || infoBase_ == nullptr) return;
    const core::GUID valueType = value.typeId();
    ITableSource* previous = nullptr;
    for (const Entry& entry : record->entries) {
        // The type id must be equal to one in the field's domain; a field with an empty domain is
        // never queried.
        bool matches = false;
        for (const core::Type& type : entry.types.types()) matches = matches || type.getTypeID() == valueType;
        if (!matches) continue;
        auto objectClass = core::query_interface<IObjectClass>(entry.table.get());
        // Fields A and B of one table are joined by UNION, because a record holding the value in
        // both would otherwise be returned twice. Two different object tables take UNION ALL,
        // which skips the removal of duplicates. The comparison is with the last entry written,
        // not the last one looked at.
        if (previous != nullptr) {
            const bool bothObjects = objectClass && core::query_interface<IObjectClass>(previous);
            formatter.appendText(bothObjects && previous != entry.table.get() ? u" UNION ALL" : u" UNION ");
        }
        previous = entry.table.get();
        auto numbers = infoBase_->objectNumbers();
        core::wstring name;
        formatter.appendText(u" SELECT ");
        if (objectClass && objectClass->keyColumn() != nullptr) {
            objectClass->keyColumn()->physicalName(name, numbers.get());
            formatter.appendText(name);
        }
        core::wstring tableName;
        if (auto names = core::query_interface<ITableNames>(entry.table.get()))
            names->physicalName(tableName, numbers.get());
        formatter.appendText(u" FROM " + tableName + u" WHERE " + tableName + u".");
        // A field of a tabular section is addressed as table.section.field, a plain one as
        // table.field.
        if (entry.part) {
            entry.part->physicalName(name, numbers.get());
            formatter.appendText(name + u".");
        }
        entry.field->physicalName(name, numbers.get());
        formatter.appendText(name + u" = ");
        formatter.appendLiteral(value);
    }
}

// Fills the caller's value list or value array in place. A target of another type is left
// untouched, without an error.
void FilterCriterionIndex::findByCriterion(IMDObject* criterion, const core::GenericValue& value, core::Value& target) {
    auto list = target.getObject<core::IValueList>();
    auto array = list ? nullptr : target.getObject<core::IValueArray>();
    if (!list && !array) return;
    // Emptied before the query, so that a search without results does not leave earlier ones
    // behind.
    if (list) list->clear(0);
    else array->clear(0);
    LiteralFormatter formatter;
    buildQueryText(formatter, criterion, value);
    // This return also covers a detached index: buildQueryText writes nothing without an infobase,
    // so infoBase_ is not null below.
    if (!formatter.hasText() || formatter.text().empty()) return;
    auto db = infoBase_->database();
    auto model = infoBase_->objectManager();
    if (!db || !model) throw core::Exception(u"the infobase has no open database");
    core::InterfacePtr<IRecordReader> rows = run_select(*db, formatter);
    while (rows && rows->next()) {
        core::Value found;
        // Column 0 is the key column, the only one each SELECT asks for.
        model->columnToValue(found, rows.get(), 0);
        if (list) list->add(core::value_list_item(found));
        else array->append(array->makeElement(found));
    }
}

namespace {

const core::CategoryMapEntry index_categories[] = {{core::category_implemented, &IFilterCriterionIndex::iid},
                                                   {0, nullptr}};
const core::CategoryMapEntry* index_category_map() { return index_categories; }

const ClassRegistrar filter_criterion_index_record{core::make_class_record(CLSID_FilterCriterionIndex,
                                                                           &core::create_instance<FilterCriterionIndex>,
                                                                           0, nullptr, nullptr, &index_category_map)};

}  // namespace

}  // namespace korvane
