// Filter: the ordered filter items of a list, as a script value (its items are its properties)
// and through IFilter; it persists (filter block) and writes the list query's condition.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/list_settings.h"
#include "listsettings/filter_item.h"
#include "listsettings/type_fields.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/connection_point.h"
#include "platform/core/context_core.h"
#include "platform/core/context_def_ext_core.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/object.h"
#include "platform/core/serializable_object.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

class Filter final
    : public core::Implements<IFilter, core::IIndexedValues, core::IValueEnumerable, core::ValueImplBase,
                              core::ContextCore, core::ContextDefExtCore, core::ConnectionPointContainerPart,
                              core::IK5DataSourceEdit, IPropertiesById, IPropertyDescriptions, IFilterItemById,
                              core::IK5ScrollInfo, core::ISerializableObject> {
public:
    Filter();
    ~Filter();
    core::HRESULT finalConstruct() override { return fillNameCaches(); }

    static core::InterfacePtr<Filter> create();
    static Filter* of(IFilter* filter) { return static_cast<Filter*>(filter); }

    // IFilter
    // A source the host attaches is kept alive by the host; one that the block's reader chose is
    // held until another is set.
    void setListSource(ITableSource* source) override {
        listSource_ = source;
        if (source != loadedSource_.get()) loadedSource_ = nullptr;
    }
    int32_t count() override { return static_cast<int32_t>(items_.size()); }
    core::InterfacePtr<IFilterItem> addItemByPath(const core::wstring& path, const core::wstring& name,
                                                  const core::wstring& presentation) override;
    core::InterfacePtr<IFilterItem> addItemForField(ICustomField* field, const core::wstring& subPath,
                                                    const core::wstring& name,
                                                    const core::wstring& presentation) override;
    core::InterfacePtr<IFilterItem> addItemForObject(IMDObject* object, const FilterEntryList& entries) override;
    core::InterfacePtr<IFilterItem> addItemById(const core::CompositeID& dataId) override;
    void setItemPath(IFilterItem* item, const core::wstring& path, const core::wstring& presentation) override;
    core::InterfacePtr<IFilterItem> findItem(const core::CompositeID& dataId) override;
    core::InterfacePtr<IFilterItem> item(int32_t index) override;
    void removeAt(int32_t index) override;
    void removeAll() override;
    LiteralFormatter conditionText(int32_t language, const core::wstring& prefix) override;
    void setAvailableFields(ICustomFields* fields) override {
        availableFields_ = core::InterfacePtr<ICustomFields>(fields);
    }
    core::InterfacePtr<ICustomFields> getAvailableFields() override { return availableFields_; }
    void assignFrom(IFilter* other) override;
    void moveItem(IFilterItem* item, int32_t offset) override;
    bool isComplete() override;

    // IIndexedValues and IValueEnumerable: the items as values.
    bool item(core::Value& out, int32_t index) override;
    core::InterfacePtr<core::IValueIterator> createEnumerator() override;

    // IContext: the items are the properties.
    int32_t getNProps() override { return count(); }
    const char16_t* getPropName(int32_t prop, int32_t lang) override;
    bool isPropWritable(int32_t) override { return false; }
    int32_t findProp(core::wstring_view name) override;
    bool getPropVal(int32_t prop, core::GenericValue& out) override;
    bool setPropVal(int32_t, const core::GenericValue&) override { return false; }
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override;

    // IContextDefExt: a collection of FilterItem values.
    bool isCollection() override { return true; }
    bool getPropType(int32_t prop, core::TypeDomainPattern& out) override;
    bool getMethodReturnType(int32_t method, core::TypeDomainPattern& out) override;

    // IK5DataSourceEdit: the items as lines of a table control; an item is its line's bookmark.
    int32_t getSourceType() override { return 0; }
    bool getLineInfo(core::IK5Bookmark* line, core::LineInfo& out) override;
    bool getCellValue(core::IK5Bookmark* line, int32_t column, core::GenericValue& out) override;
    core::InterfacePtr<core::IK5Bookmark> getLinkedBookmark(core::IK5Bookmark* line, core::LinkType link) override;
    bool setPageSize(int32_t) override { return false; }
    core::InterfacePtr<core::IK5Bookmark> addLine(core::IK5Bookmark* before) override;
    bool startEditLine(core::IK5Bookmark* line) override { return lineIndex(line) >= 0; }
    core::InterfacePtr<core::IK5Bookmark> finishEditLine(core::IK5Bookmark* line) override {
        return lineIndex(line) >= 0 ? core::InterfacePtr<core::IK5Bookmark>(line) : nullptr;
    }
    bool cancelEditLine(core::IK5Bookmark*) override { return true; }
    bool deleteLine(core::IK5Bookmark* line) override;
    bool setCellValue(core::IK5Bookmark* line, int32_t column, const core::GenericValue& value) override;

    // IPropertiesById and IPropertyDescriptions (count() above): the items by data id.
    void setById(const core::CompositeID&, const core::Value&) override {}
    bool getById(const core::CompositeID& id, core::Value& out) override;
    bool isEditable() override { return true; }
    bool isReadOnly() override { return true; }
    core::CompositeID childId(int32_t index) override;
    core::CompositeID noChildId() override { return core::CompositeID(filter_item_whole); }
    bool childInfo(const core::CompositeID& id, core::ContextValueInfo& out) override;
    // IFilterItemById: the item of a data id as its child context.
    void childContext(core::InterfacePtr<core::IUnknown>& out, const core::CompositeID& dataId) override;

    // IK5ScrollInfo: relative positions of items.
    int32_t getApproxLinesCnt(core::IK5Bookmark*) override { return count(); }
    core::InterfacePtr<core::IK5Bookmark> getLineByScrollPos(double position, core::IK5Bookmark* line) override;
    double getScrollPos(core::IK5Bookmark* line, core::IK5Bookmark* top) override;

    // ISerializableObject: the filter block (FilterItems::save / load).
    const core::GUID* classId() override { return &CLSID_Filter; }
    void save(core::IOutPersistenceStorage* storage) override;
    void load(core::IInPersistenceStorage* storage) override;

    // Adopts a new item (parent, exposed properties), appends it, signals a change and announces it.
    void addItem(FilterItem* item);
    // Tells the change observers that something changed.
    void signalChange();
    ITableSource* listSource() const { return listSource_; }
    const std::vector<core::InterfacePtr<FilterItem>>& items() const { return items_; }
    // The type fields used to resolve paths below a field (tests give their own).
    void setTypeFields(IQueryContext* context) { typeFields_ = TypeFields(context); }

protected:
    core::TypeDomainPattern elementType() override;

private:
    core::InterfacePtr<FilterItem> newItem();
    void announce(const core::CompositeID& dataId, int32_t removed);
    void detachItem(FilterItem* item);
    int32_t indexOf(FilterItem* item) const;
    void refuseWhenAttached() const;
    core::InterfacePtr<IFilterItem> itemForField(ICustomField* field, const core::wstring& subPath,
                                                 const core::wstring& name, const core::wstring& presentation,
                                                 bool append);
    void clearItemsQuietly();
    // The index of the item that is `line`, or -1.
    int32_t lineIndex(core::IK5Bookmark* line) const;
    core::InterfacePtr<core::IK5Bookmark> bookmarkAt(int32_t index) const;

    std::vector<core::InterfacePtr<FilterItem>> items_;
    ITableSource* listSource_ = nullptr;
    // The list source the block's reader took from the current infobase's data model: nobody
    // attached it, so nobody detaches it before the data model lets it go; the filter holds it.
    core::InterfacePtr<ITableSource> loadedSource_;
    core::InterfacePtr<ICustomFields> availableFields_;
    core::InterfacePtr<core::IContextDefBase> itemDefinition_;
    TypeFields typeFields_;
};

}  // namespace korvane
