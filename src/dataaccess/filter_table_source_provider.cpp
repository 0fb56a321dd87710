// The filter criteria as table sources and as the collectors of indexed attributes.
#include "dataaccess/filter_table_source_provider.h"

#include "dataaccess/data_column.h"
#include "dataaccess/filter_condition_builder.h"
#include "dataaccess/query_source.h"
#include "globalctx/service_accessors.h"
#include "platform/core/scom_process.h"

namespace korvane {

namespace {

// Turns the filter criteria of a configuration into query sources and gathers the attributes their
// content names. Both tableSources and collect walk the criteria with filter_criteria and read
// each one's content with content_attributes. For a source, makeTableSource maps those attributes
// to the reference types of their owners and hands the finished table, column and parameter to a
// QuerySource along with a FilterConditionBuilder. Apart from this, compositeTypes asks the
// registered table source providers for their reference types. The class keeps no state between
// calls, so its methods can be called in any order.
constexpr unsigned msg_filter_source_presentation = 5083;
constexpr unsigned msg_reference_column = 430;
constexpr int32_t filter_table_kind = 1;
constexpr int32_t second_column_id = -1;

// The filter criteria of a configuration, in their order.
std::vector<core::InterfacePtr<IMDObject>> filter_criteria(IMDObject* configuration) {
    std::vector<core::InterfacePtr<IMDObject>> out;
    if (configuration == nullptr) return out;
    const int32_t count = configuration->childCount(CLSID_MDFilterCriterion);
    for (int32_t i = 0; i < count; ++i)
        if (core::InterfacePtr<IMDObject> child{configuration->child(CLSID_MDFilterCriterion, i)}) out.push_back(child);
    return out;
}

// The attribute ids of a criterion's content, in order; entries without an attribute are left out.
std::vector<core::GUID> content_attributes(IMDObject* criterion) {
    std::vector<core::GUID> out;
    auto filter = core::query_interface<IFilterObject>(criterion);
    if (!filter) return out;
    core::InterfacePtr<IMDRefList> content;
    filter->content(content);
    // A missing content list counts as zero entries. The criterion still becomes a source, but its
    // column then has no reference types.
    const int32_t count = content ? content->count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        auto item = content->itemAt(i).getObject<IMDContentItem>();
        if (!item) continue;
        const core::GUID id = item->attributeId();
        if (!core::is_null(id)) out.push_back(id);
    }
    return out;
}

// The reference type of the nearest owner of the attribute that has one; the null id when the
// attribute is not found or no owner up the chain has a reference type.
core::GUID owning_reference_type(IMDObject* configuration, const core::GUID& attributeId) {
    IMDObject* attribute = find_metadata_object(configuration, &attributeId);
    if (attribute == nullptr) return {};
    core::InterfacePtr<IMDObject> owner = attribute->ownerObject();
    while (owner) {
        // The walk starts at the attribute's owner, so the attribute itself is not tested. An
        // owner without this interface is stepped over: if a section inside a document lacks it,
        // the document's type is returned.
        if (auto reference = core::query_interface<IMDReferenceOwner>(owner.get())) return reference->referenceTypeId();
        owner = owner->ownerObject();
    }
    return {};
}

// The criterion's names in both languages: the Filter class's name, "." and the criterion's name.
void criterion_names(IMDObject* criterion, core::wstring (&names)[3]) {
    const core::wstring name = criterion->name();
    auto owner = core::query_interface<IMDOwnerNames>(criterion);
    for (int32_t lang = 0; lang < 2; ++lang) {
        const core::wstring className = owner ? owner->className(lang) : core::wstring();
        names[lang] = className + u"." + name;
    }
}

}  // namespace

// The column and the parameter take their types from different places. For a criterion by customer
// whose content is the Customer attribute of orders and of invoices, Ref can hold an order or an
// invoice, while Value is a customer.
core::InterfacePtr<ITableSource> FilterTableSourceProvider::makeTableSource(IMDObject* configuration,
                                                                            IMDObject* criterion) {
    core::TypeDomainPattern refTypes;
    for (const core::GUID& attribute : content_attributes(criterion)) {
        const core::GUID type = owning_reference_type(configuration, attribute);
        if (!core::is_null(type)) refTypes.add(type);
    }

    ColumnSetup column;
    column.names[0] = u"Ref";
    column.names[1] = u"Ссылка";
    column.presentation = load_message(msg_reference_column);
    column.id = core::CompositeID(filter_ref_column_id);
    column.types = refTypes;
    column.physicalName = u"ID";
    auto ref = core::make_object<DataColumn, IDataColumnSetup>();
    ref->setup(column, 0, DataColumnIds{}, core::CompositeID(second_column_id));

    TableSetup table;
    criterion_names(criterion, table.names);
    table.presentation = load_message(msg_filter_source_presentation);
    table.owner = core::InterfacePtr<core::IUnknown>(criterion);
    table.kind = filter_table_kind;
    table.columns.push_back(core::query_interface<IColumn>(ref.get()));

    QueryParameter value;
    value.names[0] = u"Value";
    value.names[1] = u"Значение";
    value.types = md_type_of(criterion);

    core::InterfacePtr<IQuerySourceDelegate> builder(new FilterConditionBuilder(criterion));
    auto source = core::make_object<QuerySource, IQuerySourceSetup>();
    source->setup(table, {}, builder.get(), {value});
    return core::query_interface<ITableSource>(source.get());
}

void FilterTableSourceProvider::tableSources(core::IUnknown* configuration, TableSourceList& out) {
    auto root = core::query_interface<IMDObject>(configuration);
    // If the configuration has no IMDObject interface, root is null and filter_criteria returns an
    // empty list, so out stays as it was. Otherwise the sources are appended in the order of the
    // criteria.
    for (const auto& criterion : filter_criteria(root.get()))
        out.push_back(makeTableSource(root.get(), criterion.get()));
}

void FilterTableSourceProvider::compositeTypes(core::IUnknown* configuration, std::vector<CompositeType>& out) {
    CompositeType anyReference{any_reference_type_id, {}};
    if (core::SCOM_Process* process = core::current_process()) {
        for (const core::GUID& classId : process->classesOfCategory(ITableSourceProvider::iid)) {
            auto provider = process->createObject<ITableSourceProvider>(classId);
            // A class that cannot be created is passed over. This class's own addReferenceTypes
            // adds nothing, so meeting itself in the category does not change the list.
            if (provider) provider->addReferenceTypes(configuration, anyReference.types);
        }
    }
    // The entry is appended even when there is no current process; its type list is then empty.
    out.push_back(std::move(anyReference));
}

// Attributes count here whether or not an owner has a reference type, unlike in makeTableSource.
void FilterTableSourceProvider::collect(IMDObject* configuration, GuidSet& ids) {
    for (const auto& criterion : filter_criteria(configuration))
        for (const core::GUID& attribute : content_attributes(criterion.get())) ids.insert(attribute);
}

}  // namespace korvane
