// korvane::TableSourceExtra: one of the four plain holders that a table source hands out on
// request (links, parts, items, ids): it keeps what the metadata class gave and answers only the
// face it was made for.
#pragma once

#include "interfaces/table_source.h"
#include "platform/core/object.h"

namespace korvane {

class TableSourceExtra final : public core::Implements<ITableLinks, ITableParts, ITableItems, ITableIds> {
public:
    // `face` is the iid of the one interface the holder answers.
    explicit TableSourceExtra(const core::GUID& face) : face_(face) {}

    void setObjects(core::IUnknown* first, core::IUnknown* second) {
        first_ = core::InterfacePtr<core::IUnknown>(first);
        second_ = core::InterfacePtr<core::IUnknown>(second);
    }
    void setItems(const UnknownList& items) { items_ = items; }
    void setValue(int32_t value) { value_ = value; }
    void setIds(const std::vector<core::GUID>& ids) { ids_ = ids; }

    // ITableLinks, ITableParts, ITableItems: the objects and items given; a record's data value
    // from the second object given (IRecordDataValue), left as it is without one.
    const UnknownList& items() override { return items_; }
    core::IUnknown* first() override { return first_.get(); }
    void dataValue(core::Value& out, const std::vector<core::Value>& values) override;
    core::IUnknown* object() override { return first_.get(); }
    // The 32-bit value the table-parts holder keeps beside its object and items (no operation of
    // the interface gives it).
    int32_t value() const { return value_; }
    // ITableIds
    const std::vector<core::GUID>& ids() override { return ids_; }

protected:
    void* findInterface(const core::GUID& riid) override;

private:
    core::GUID face_;
    core::InterfacePtr<core::IUnknown> first_;
    core::InterfacePtr<core::IUnknown> second_;
    UnknownList items_;
    int32_t value_ = 0;
    std::vector<core::GUID> ids_;
};

}  // namespace korvane
