// core::ValueTableLine: one row of a ValueTableDS (its cells) and the row object handed out for it.
#pragma once

#include <vector>

#include "platform/core/context_core.h"
#include "platform/core/object.h"
#include "platform/core/value_impl_base.h"
#include "platform/core/value_table_interfaces.h"

namespace core {

class ValueTableDS;

inline constexpr GUID type_id_value_table_row = make_guid("{5B0C8E14-3A2F-4F61-9D7B-0E4A6C2F8D53}");

// The row object is the line itself: the same object for the row's whole life, its bookmark and
// its event item. Its script properties are the table's columns. Once the row is deleted or the
// table goes, it is detached: index -1, no table, writes refused.
class ValueTableLine final
    : public Implements<IValueTableRow, IK5Bookmark, IValueTableEventItem, ValueImplBase, ContextCore> {
public:
    ValueTableLine();
    // Lets go of the cells through release_contained_values: a table nested in a cell, holding
    // tables in its own cells, is freed by one loop rather than one stack level per table.
    ~ValueTableLine() override;

    int32_t index() override;
    Value getValue(int32_t columnId) override;
    Value getValueAt(int32_t column) override;
    InterfacePtr<IValueTableBaseRO> table() override;
    bool setValue(int32_t columnId, const Value& value) override;
    int32_t columnCount() override;
    InterfacePtr<IK5Bookmark> bookmark() override;
    bool setValueAt(int32_t column, const Value& value) override { return setCell(column, value); }
    void copyValues(IVTRowRO* other) override;
    bool getCell(int32_t column, Value& out);
    bool setCell(int32_t column, const Value& value);
    InterfacePtr<IValueTableRow> eventRow() override;

    int32_t getNProps() override;
    const char16_t* getPropName(int32_t prop, int32_t lang) override;
    bool isPropWritable(int32_t prop) override;
    int32_t findProp(wstring_view name) override;
    bool getPropVal(int32_t prop, GenericValue& out) override;
    bool setPropVal(int32_t prop, const GenericValue& value) override;

    // Kept by the table.
    std::vector<Value> cells;
    ValueTableDS* owner = nullptr;  // not counted; cleared by the table
    int32_t position = -1;

protected:
    void* findInterface(const GUID& riid) override;
};

}  // namespace core
