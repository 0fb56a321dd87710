// korvane::TabularPartValueTable: the value table that scripts see for a tabular part. The rows and
// stored columns are the platform's (core::ValueTableDS); the table binds its stored columns to a
// column source, shows the virtual LineNumber column (id -2) at index 0 in front of them (every
// stored column's index is its platform index + 1), makes row and column objects of its own, keeps
// a read-only flag and an edit controller that data-source edits ask, and adds the script methods
// GroupBy, Load and Unload. It answers its table interface under the platform's table ids but
// core::IValueTableBase::iid, so that it is no plain value table to scripts.
#pragma once

#include <cassert>

#include "interfaces/content_object.h"
#include "interfaces/md_column_source.h"
#include "interfaces/tabular_part_table.h"
#include "platform/core/value_table_ds.h"

namespace korvane {

class TabularPartValueTable final : public core::ValueTableDS, public ITabularPartValueTable, public IContentOwner {
public:
    TabularPartValueTable();

    core::HRESULT queryInterface(const core::GUID& riid, void** out) override {
        return ValueTableDS::queryInterface(riid, out);
    }
    uint32_t addRef() override { return ValueTableDS::addRef(); }
    uint32_t release() override { return ValueTableDS::release(); }

    // --- the table interface (LineNumber in front) ---
    int32_t columnCount() override;
    core::InterfacePtr<core::IVTColumnRO> columnByID(int32_t id) override;
    core::InterfacePtr<core::IVTColumnRO> columnAt(int32_t index) override;
    bool columnInfo(int32_t id, core::VTColumnInfo& out) override;
    bool isColumnWritable(int32_t id) override;
    int32_t columnIndex(int32_t id) override;
    int32_t columnIDByName(core::wstring_view name) override;
    int32_t columnID(int32_t index) override;
    core::wstring columnCode(int32_t id, int32_t lang) override;
    int32_t rowCount() override { return ValueTableDS::rowCount(); }
    core::InterfacePtr<core::IValueTableRow> row(int32_t index) override;
    core::Value getValue(int32_t row, int32_t id) override;
    core::Value getValueAt(int32_t row, int32_t column) override;
    core::InterfacePtr<core::IK5Bookmark> rowBookmarkAt(int32_t row) override {
        return ValueTableDS::rowBookmarkAt(row);
    }
    int32_t findValue(const core::Value& value, const std::vector<int32_t>& ids) override;
    core::InterfacePtr<core::IValueArray> findRows(const std::vector<core::VTFindParam>& conditions) override;
    core::Value columnTotal(int32_t id) override;
    void setRowCount(int32_t count) override { ValueTableDS::setRowCount(count); }
    core::InterfacePtr<core::IValueTableRow> add() override { return ValueTableDS::add(); }
    core::InterfacePtr<core::IValueTableRow> insert(int32_t index) override { return ValueTableDS::insert(index); }
    void deleteRow(int32_t index) override { ValueTableDS::deleteRow(index); }
    void clear() override { ValueTableDS::clear(); }
    void moveRow(int32_t index, int32_t offset) override { ValueTableDS::moveRow(index, offset); }
    bool setValue(int32_t row, int32_t id, const core::Value& value) override;
    bool setValueAt(int32_t row, int32_t column, const core::Value& value) override;
    void loadFrom(core::IValueTableBaseRO* source, int32_t kind) override;
    void sortTable(const std::vector<core::VTSortParam>& keys) override;

    // --- the module's four ---
    void bindColumns(core::IUnknown* context, core::IUnknown* columnSource, const core::GUID& bindingId,
                     const core::GUID& rowClassId, core::IUnknown* typeObject) override;
    void setReadOnly(bool readOnly) override { readOnly_ = readOnly; }
    bool isReadOnly() override { return readOnly_; }
    void groupBy(const std::vector<int32_t>& groupIds, const std::vector<int32_t>& totalIds) override;

    // --- the edit-controller holder ---
    void setOwner(core::IUnknown* controller) override {
        editController_ = core::InterfacePtr<core::IUnknown>(controller);
    }
    core::IUnknown* owner() override { return editController_.get(); }

    // --- data sources ---
    bool getCellValue(core::IK5Bookmark* line, int32_t column, core::GenericValue& out) override;
    core::InterfacePtr<core::IK5Bookmark> addLine(core::IK5Bookmark* before) override;
    bool startEditLine(core::IK5Bookmark* line) override;
    bool deleteLine(core::IK5Bookmark* line) override;
    bool setCellValue(core::IK5Bookmark* line, int32_t column, const core::GenericValue& value) override;
    bool getColumnInfo(int32_t id, core::ColumnInfo& out) override;

    // --- collections, value, script ---
    core::InterfacePtr<core::IValueIterator> createEnumerator() override;
    core::InterfacePtr<core::IType> getIType() override;
    core::IContextDefBase* getContextDef() override { return definition_.get(); }
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override;

    // The table interface of this object (no reference added).
    ITabularPartValueTable* tableInterface() { return this; }
    // Whether data-source edits may go on: not read-only, and the edit controller (when it answers
    // core::IEditController) agrees.
    bool mayEdit();
    // A row object of the row class attached to the line; null when the class makes no object or
    // its object cannot be attached.
    core::InterfacePtr<core::IValueTableRow> createRowObject(const core::LineIterator& line);

protected:
    void* findInterface(const core::GUID& riid) override;
    void notifyColumnAdded(int32_t id) override;
    void notifyColumnDeleted(int32_t id) override;
    void notifyBeforeRowDelete(core::ValueTableLine* line) override;
    void notifyCellChanged(core::ValueTableLine* line, int32_t columnId) override;

private:
    // The platform's column count, kept by the column notifications, which every addition and
    // removal of a column raises (the cells are read for every cell a view shows).
    int32_t storedColumns() {
        assert(storedColumns_ == ValueTableDS::columnCount());
        return storedColumns_;
    }
    bool isRow(int32_t row) { return row >= 0 && row < rowCount(); }
    // The description of bound column j from the column source, in the context's language.
    bool boundColumnInfo(int32_t j, MDColumnInfo& out);
    core::wstring contextLanguageCode();
    int32_t scriptLanguage();
    // The script methods' parts (tabular_part_script_methods.cpp).
    void checkWritable();
    core::Numeric rowOrIndex(const std::vector<core::GenericValue*>& params, int32_t otherTableParam,
                             unsigned otherTableMessage);
    int32_t columnByValue(const std::vector<core::GenericValue*>& params, size_t i);
    std::vector<int32_t> columnList(const core::wstring& text);
    void sortByText(const std::vector<core::GenericValue*>& params);
    void groupByText(const std::vector<core::GenericValue*>& params);
    void loadTable(const std::vector<core::GenericValue*>& params);
    core::InterfacePtr<core::IValueTableBase> unload();

    core::InterfacePtr<core::IUnknown> editController_;
    core::InterfacePtr<core::IUnknown> typeObject_;
    core::InterfacePtr<core::IContextDefBase> definition_;
    // The binder's context, counted: Load and Unload ask it after the binder may have let it go.
    core::InterfacePtr<core::IUnknown> context_;
    core::InterfacePtr<IMDColumnSource> columnSource_;
    core::GUID bindingId_{};
    core::GUID rowClassId_{};
    bool readOnly_ = false;
    int32_t storedColumns_ = 0;
};

}  // namespace korvane
