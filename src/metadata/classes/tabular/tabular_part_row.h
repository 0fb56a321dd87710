// korvane::TabularPartRow and korvane::TabularPartRowFactory: the row object of a tabular-part
// value table, attached by the table to one of its lines (its script properties are the table's
// columns, LineNumber first), and the class factory that makes rows sharing one type object.
#pragma once

#include "interfaces/tabular_part_table.h"
#include "platform/core/class_factory.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/context_core.h"
#include "platform/core/object.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

class TabularPartRow final : public core::Implements<core::IValueTableRow, ITabularPartRowAttach, ITypeObjectSetter,
                                                     core::IValueEnumerable, core::ValueImplBase, core::ContextCore> {
public:
    // --- attachment, type object ---
    void attach(core::IValueTableBaseRO* table, const core::LineIterator& line) override;
    const core::LineIterator* lineIterator() override { return &line_; }
    void setTypeObject(core::IUnknown* typeObject) override {
        typeObject_ = core::InterfacePtr<core::IUnknown>(typeObject);
    }

    // --- the row (nothing without a table); -1 for a row never attached or whose line is gone ---
    int32_t index() override { return line_.position(); }
    core::Value getValue(int32_t columnId) override;
    core::Value getValueAt(int32_t column) override;
    core::InterfacePtr<core::IValueTableBaseRO> table() override { return table_; }
    bool setValue(int32_t columnId, const core::Value& value) override;
    core::InterfacePtr<core::IK5Bookmark> bookmark() override;
    bool setValueAt(int32_t column, const core::Value& value) override { return setCell(column, value); }
    // The table's column count (with LineNumber); 0 without a table.
    int32_t columnCount() override;
    // Copies the other row's values by column index over the indexes both rows have; LineNumber
    // (index 0) is refused by the table.
    void copyValues(core::IVTRowRO* other) override;
    // A cell by column index: false without a table, out of range or for a row whose line is gone.
    bool getCell(int32_t column, core::Value& out);
    bool setCell(int32_t column, const core::Value& value);

    // --- the rows collection of the row's line, the value, the script context ---
    core::InterfacePtr<core::IValueIterator> createEnumerator() override;
    core::InterfacePtr<core::IType> getIType() override;
    bool isEqual(core::IValue* other) override;
    int32_t getNProps() override { return columnCount(); }
    const char16_t* getPropName(int32_t prop, int32_t lang) override;
    bool isPropReadable(int32_t) override { return true; }
    bool isPropWritable(int32_t prop) override;
    int32_t findProp(core::wstring_view name) override;
    bool getPropVal(int32_t prop, core::GenericValue& out) override;
    bool setPropVal(int32_t prop, const core::GenericValue& value) override;

protected:
    void* findInterface(const core::GUID& riid) override;

private:
    bool tableReadOnly();
    // Property access needs the line: message 5054 once it is gone.
    void checkLine();

    core::InterfacePtr<core::IUnknown> typeObject_;
    core::InterfacePtr<core::IValueTableBaseRO> table_;
    core::LineIterator line_;
    core::wstring propName_;  // the text getPropName answers, valid until the next call
};

class TabularPartRowFactory final : public core::Implements<core::IClassFactory, IRowFactoryInit> {
public:
    // With an outer object only IUnknown may be asked for (CLASS_E_NOAGGREGATION, nothing made).
    core::HRESULT createInstance(core::IUnknown* outer, const core::GUID& riid, void** out) override;
    core::HRESULT lockServer(bool lock) override;
    void init(const core::GUID& typeClassId, const core::GUID& second) override {
        typeClassId_ = typeClassId;
        second_ = second;
    }
    // The type object every row shares, made on first use.
    core::InterfacePtr<core::IUnknown> typeObject();

private:
    core::GUID typeClassId_{};
    core::GUID second_{};
    core::InterfacePtr<core::IUnknown> typeObject_;
};

}  // namespace korvane
