// The list of a filter criterion at run time: the script puts the value to search for into the
// item "SelectValue" of the list's filter and refreshes; the list asks the infobase's filter
// service for what the criterion selects and tells its listeners. The filter is the list
// settings' Filter, aggregated inside FilterListFilter, whose one available field comes from
// FilterListSource.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/filter_list_control.h"
#include "interfaces/list_settings.h"
#include "interfaces/md_object.h"
#include "interfaces/table_source.h"
#include "platform/core/connection_point.h"
#include "platform/core/context_def_extern_base.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/object.h"
#include "platform/core/object_type_core.h"
#include "platform/core/serializable_object.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

inline constexpr core::GUID CLSID_FilterListFilterType = core::make_guid("{A615BE40-1CA6-11D6-A3C7-0050BAE0A776}");
inline constexpr core::GUID CLSID_FilterListFilter = core::make_guid("{A615BE41-1CA6-11D6-A3C7-0050BAE0A776}");
inline constexpr core::GUID CLSID_FilterListObject = core::make_guid("{D7E28FA1-1A55-11D6-A3C7-0050BAE0A776}");

// The "Filter" property of a list as a child context, and the field "SelectValue" with its item.
inline constexpr int32_t filter_list_filter_child = -60001;
inline constexpr int32_t filter_list_select_value = -60002;

// The one field of FilterListSource: "SelectValue", typed as the bound criterion.
class FilterListSourceField final : public core::Implements<IColumn> {
public:
    core::wstring name(int32_t language) override;
    void presentation(core::wstring& out, int32_t) override { out = name(0); }
    core::IUnknown* owner() override { return nullptr; }
    core::CompositeID id() override { return core::CompositeID(filter_list_select_value); }
    // The criterion's type when one is bound; otherwise the empty pattern.
    const core::TypeDomainPattern& types() override;
    void physicalName(core::wstring& out, IObjectNumbers*) override { out = name(0); }

    void setCriterion(IMDObject* criterion) { criterion_ = core::InterfacePtr<IMDObject>(criterion); }

private:
    core::InterfacePtr<IMDObject> criterion_;
    core::TypeDomainPattern types_;
};

// The table source "Filter" that offers a list's filter its one available field. It finds the
// field by its own names, exactly as written ("Filter", "Отбор"), and by the id -60002.
class FilterListSource final : public core::Implements<ITableSource> {
public:
    FilterListSource();
    core::wstring name(int32_t language) override;
    void presentation(core::wstring& out, int32_t) override { out = name(0); }
    // The bound criterion (no new reference), or null.
    core::IUnknown* owner() override { return criterion_.get(); }
    int32_t kind() override { return 0; }
    const ColumnList& columns() override { return columns_; }
    IColumn* columnByName(core::wstring_view name) override;
    IColumn* columnById(const core::CompositeID& id) override;
    const std::vector<core::InterfacePtr<core::IUnknown>>& extra() override { return extra_; }

    // Gives source and field the criterion (held).
    void setCriterion(IMDObject* criterion);

private:
    core::InterfacePtr<FilterListSourceField> field_;
    ColumnList columns_;
    std::vector<core::InterfacePtr<core::IUnknown>> extra_;
    core::InterfacePtr<IMDObject> criterion_;
};

// The value of a list's "Filter": answers core::IValue itself and passes every other request to
// the list settings' Filter it aggregates (none when that filter could not be made). It holds the
// source it attached, so the source lives as long as the filter that uses it.
class FilterListFilter final : public core::Implements<core::ValueImplBase> {
public:
    FilterListFilter();
    core::HRESULT finalConstruct() override;
    void finalRelease() override;
    core::InterfacePtr<core::IType> getIType() override;

    // The type object that made this value (held); null for filters made by lists and definitions.
    void setType(core::IType* type) { type_ = core::InterfacePtr<core::IType>(type); }
    // Makes a source for the criterion (which may be null) the provider of the filter's fields,
    // adds the item of the field "SelectValue" and switches it to single-value mode.
    void attachSource(IMDObject* criterion);
    // The aggregated filter's IFilter, or null.
    core::InterfacePtr<IFilter> settings();

protected:
    void* findInterface(const core::GUID& riid) override;

private:
    core::InterfacePtr<core::IType> type_;
    core::InterfacePtr<FilterListSource> source_;
    core::InterfacePtr<core::IUnknown> inner_;  // the aggregated filter's own unknown
};

// Makes a new FilterListFilter (null when it cannot be made).
core::InterfacePtr<FilterListFilter> make_filter_list_filter();

// The type object of FilterListFilter values.
class FilterListFilterType final : public core::Implements<core::ObjectTypeCore> {
public:
    FilterListFilterType() { setType(CLSID_FilterListFilterType, core::TermPair{nullptr, nullptr}); }
    core::InterfacePtr<core::IValue> createIValue() override;
};

class FilterListObject;

// Advised on a list's filter: every change the filter reports refreshes the list.
class FilterChangeSink final : public core::Implements<IFilterChangeSink> {
public:
    void changed() override;
    // Connects to the filter's change point; false when the filter has none.
    bool advise(FilterListObject* list, IFilter* filter);
    // Disconnects and forgets the list and the filter.
    void unadvise();

private:
    FilterListObject* list_ = nullptr;  // the list unadvises before it goes
    core::InterfacePtr<IFilter> filter_;
    uint32_t cookie_ = 0;
};

// The list object of a criterion: property "Filter", method "Refresh", the result (a value list)
// shown through its data-source faces, persistence {0}. Its definition is its type object's.
class FilterListObject final : public core::Implements<core::ValueImplBase, core::ContextDefExternBase, IPropertiesById,
                                                       IFilterListControl, core::IK5DataSource, core::IK5LineValues,
                                                       core::ConnectionPointContainerPart, core::ISerializableObject> {
public:
    FilterListObject();
    core::HRESULT finalConstruct() override;
    void finalRelease() override;

    // Binds the list once, right after creation: the infobase (held) asked for the filter service,
    // the criterion (held), the list type (its definition is the list's).
    void bindList(core::IUnknown* infoBase, IMDObject* criterion, core::IType* type);

    // IValue
    core::InterfacePtr<core::IType> getIType() override { return type_; }

    // IContext: property 0 is the filter; method 0 refreshes. Other indexes change nothing.
    bool getPropVal(int32_t prop, core::GenericValue& out) override;
    bool setPropVal(int32_t, const core::GenericValue&) override { return true; }
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override;

    // IPropertiesById: -60001 is the filter; anything else is undefined.
    void setById(const core::CompositeID&, const core::Value&) override {}
    bool getById(const core::CompositeID& id, core::Value& out) override;
    bool isEditable() override { return true; }
    bool isReadOnly() override { return true; }

    // IFilterListControl
    void setSelectValue(const core::Value& value) override;
    void refresh() override;

    // IK5DataSource and IK5LineValues: the result's answers (neutral ones without a result).
    int32_t getSourceType() override;
    bool getLineInfo(core::IK5Bookmark* line, core::LineInfo& out) override;
    bool getCellValue(core::IK5Bookmark* line, int32_t column, core::GenericValue& out) override;
    core::InterfacePtr<core::IK5Bookmark> getLinkedBookmark(core::IK5Bookmark* line, core::LinkType link) override;
    bool setPageSize(int32_t lines) override;
    core::InterfacePtr<core::IK5Bookmark>& lineOfValue(core::InterfacePtr<core::IK5Bookmark>& out,
                                                       const core::Value& value) override;
    core::Value& lineValue(core::Value& out, core::IK5Bookmark* line) override;
    core::wstring& linePresentation(core::wstring& out, core::IK5Bookmark* line) override;

    // ISerializableObject: {0}; the filter's settings are not kept here.
    const core::GUID* classId() override;
    void save(core::IOutPersistenceStorage* storage) override;
    void load(core::IInPersistenceStorage* storage) override;

private:
    core::GUID classId_{};  // what classId last answered
    core::InterfacePtr<core::IUnknown> infoBase_;
    core::InterfacePtr<IMDObject> criterion_;
    core::InterfacePtr<core::IType> type_;
    core::InterfacePtr<core::IK5DataSource> result_;  // null: refresh computes nothing
    core::InterfacePtr<FilterListFilter> filter_;
    core::InterfacePtr<IFilter> filterSettings_;
    core::InterfacePtr<FilterChangeSink> sink_;
};

// Makes a list bound to (infobase, criterion, type): plain (outer null) or aggregated, in the
// class-factory convention (only IUnknown may be asked for with an outer object).
core::HRESULT create_filter_list(core::IUnknown* infoBase, IMDObject* criterion, core::IType* type,
                                 core::IUnknown* outer, const core::GUID& riid, void** out);

}  // namespace korvane
