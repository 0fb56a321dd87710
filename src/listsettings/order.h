// OrderObject: the sort order of a list, fixed items first and then the user items, bound to a
// data source or made from paths in the available fields; a script value and a persistent object.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/list_settings.h"
#include "listsettings/ordering_item.h"
#include "listsettings/type_fields.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/connection_point.h"
#include "platform/core/context_def_extern_base.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/object.h"
#include "platform/core/serializable_object.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

class OrderObject final
    : public core::Implements<IOrder, core::IIndexedValues, core::IValueEnumerable, core::ValueImplBase,
                              core::IK5DataSourceEdit, core::ContextDefExternBase, core::ConnectionPointContainerPart,
                              core::ISerializableObject> {
public:
    OrderObject();
    ~OrderObject();
    static core::InterfacePtr<OrderObject> create(core::IContextDefBase* definition = nullptr);
    static OrderObject* of(IOrder* order) { return static_cast<OrderObject*>(order); }

    // IOrder
    // A source the host attaches is kept alive by the host; one that the block's reader chose is
    // held until another is set.
    void setDataSource(ITableSource* source) override {
        dataSource_ = source;
        if (source != loadedSource_.get()) loadedSource_ = nullptr;
    }
    void setFixedItems(const std::vector<core::CompositeID>& ids) override;
    bool fixedContains(const core::CompositeID& id) override;
    int32_t count() override { return static_cast<int32_t>(fixed_.size() + user_.size()); }
    void addByPath(core::InterfacePtr<IOrderingItem>& out, const core::wstring& path, int32_t direction,
                   const core::wstring& name, const core::wstring& presentation) override {
        out = addItemByPath(path, direction, name, presentation);
    }
    void createByPath(core::InterfacePtr<IOrderingItem>& out, ICustomField* field,
                      const std::vector<core::wstring>& segments, int32_t direction, const core::wstring& name,
                      const core::wstring& presentation) override {
        out = createItemByPath(field, segments, direction, name, presentation);
    }
    void append(core::InterfacePtr<IOrderingItem>& out, const core::CompositeID& dataId, int32_t direction) override {
        out = appendItem(dataId, direction);
    }
    void insertAt(core::InterfacePtr<IOrderingItem>& out, int32_t position, const core::CompositeID& dataId,
                  int32_t direction) override {
        out = insertItemAt(position, dataId, direction);
    }
    void get(core::InterfacePtr<IOrderingItem>& out, int32_t index) override { out = itemAt(index); }
    // The same operations answering the item (null as the out argument would be).
    core::InterfacePtr<IOrderingItem> addItemByPath(const core::wstring& path, int32_t direction,
                                                    const core::wstring& name, const core::wstring& presentation);
    core::InterfacePtr<IOrderingItem> createItemByPath(ICustomField* field, const std::vector<core::wstring>& segments,
                                                       int32_t direction, const core::wstring& name,
                                                       const core::wstring& presentation);
    core::InterfacePtr<IOrderingItem> appendItem(const core::CompositeID& dataId, int32_t direction);
    core::InterfacePtr<IOrderingItem> insertItemAt(int32_t position, const core::CompositeID& dataId,
                                                   int32_t direction);
    core::InterfacePtr<IOrderingItem> itemAt(int32_t index);
    void removeAt(int32_t index) override;
    void clearUserItems() override;
    bool setFromText(const core::wstring& text) override;
    bool contains(const core::CompositeID& dataId) override;
    void setAvailableFields(core::IUnknown* fields) override;
    core::InterfacePtr<ICustomFields> getAvailableFields() override { return availableFields_; }
    void mergeFrom(IOrder* other) override;
    void changePath(IOrderingItem* item, const core::wstring& path, const core::wstring& presentation) override;
    void move(IOrderingItem* item, int32_t offset) override;

    // IIndexedValues, IValueEnumerable
    bool item(core::Value& out, int32_t index) override;
    core::InterfacePtr<core::IValueIterator> createEnumerator() override;

    // IK5DataSourceEdit: the user items as lines of a table control; an item is its line's bookmark.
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

    // IContext: the methods of Order (no properties).
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override;

    // ISerializableObject: the order block (user items only).
    const core::GUID* classId() override { return &CLSID_Order; }
    void save(core::IOutPersistenceStorage* storage) override;
    void load(core::IInPersistenceStorage* storage) override;

    // Tells the sinks of a change.
    void notify();
    // The type fields used to resolve paths below a field (tests give their own).
    void setTypeFields(IQueryContext* context) { typeFields_ = TypeFields(context); }
    const std::vector<core::InterfacePtr<OrderingItemObject>>& fixedItems() const { return fixed_; }
    const std::vector<core::InterfacePtr<OrderingItemObject>>& userItems() const { return user_; }
    ITableSource* dataSource() const { return dataSource_; }

private:
    core::InterfacePtr<OrderingItemObject> newItem();
    void detach(std::vector<core::InterfacePtr<OrderingItemObject>>& items);
    int32_t userIndex(OrderingItemObject* item) const;
    // The user index of the item that is `line`, or -1; the bookmark of user item `index`.
    int32_t lineIndex(core::IK5Bookmark* line) const;
    core::InterfacePtr<core::IK5Bookmark> bookmarkAt(int32_t index) const;
    void refuseWhenBound() const;
    // Resolves `path` in the available fields: the field, its segments, the resolved presentation.
    core::InterfacePtr<ICustomField> resolve(const core::wstring& path, std::vector<core::wstring>& segments,
                                             core::wstring& presentation);

    std::vector<core::InterfacePtr<OrderingItemObject>> fixed_;
    std::vector<core::InterfacePtr<OrderingItemObject>> user_;
    ITableSource* dataSource_ = nullptr;
    // The data source the block's reader took from the current infobase's data model: nobody
    // attached it, so nobody detaches it before the data model lets it go; the order holds it.
    core::InterfacePtr<ITableSource> loadedSource_;
    core::InterfacePtr<ICustomFields> availableFields_;
    core::InterfacePtr<core::IContextDefBase> itemDefinition_;
    TypeFields typeFields_;
};

}  // namespace korvane
