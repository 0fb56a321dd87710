// core::ValueTableDS: the platform's value table (class CLSID_ValueTable), with its data-source
// interfaces and change events; a base for tables that add to it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/core/change_count_part.h"
#include "platform/core/cloneable.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/connection_point.h"
#include "platform/core/context_core.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/line_iterator.h"
#include "platform/core/object.h"
#include "platform/core/value_impl_base.h"
#include "platform/core/value_table_core.h"
#include "platform/core/value_table_interfaces.h"

namespace core {

class ValueTableLine;

// An in-memory table: columns (id, names, type, title, width) and rows of cells, stored in a
// ValueTableCore (columns and the page of rows); this class adds the interfaces, the checks of
// positions and the notifications. It answers the
// table interface under IValueTableBase::iid and the three other ids, IK5DataSourceEdit (lines are
// the rows; the bookmark of a row is the row object), IK5DSColumnInfo, IK5ScrollInfo,
// IK5RangeDataSource, IIndexedValues and IValueEnumerable over its rows (iteration refuses to go
// on after rows were added, removed or moved), ICloneable (a copy of columns and rows), IValue
// (type_id_value_table), IContext (the methods of VTContextDefBase) and the connection-point
// container with the points of ValueTableEvents and
// ValueTableEvents2. Row objects stay the same for a row's life and are detached (index -1) when
// their row is deleted or the table goes. Not thread-safe: callers serialise (as every script
// collection).
class ValueTableDS : public Implements<IValueTableBase, IK5DataSourceEdit, IK5DSColumnInfo, IK5ScrollInfo,
                                       IK5RangeDataSource, IIndexedValues, IValueEnumerable, ChangeCountPart,
                                       ICloneable, ConnectionPointContainerPart, ValueImplBase, ContextCore> {
public:
    ValueTableDS();
    ~ValueTableDS() override;
    HRESULT finalConstruct() override;

    // --- table interface ---
    int32_t columnCount() override;
    InterfacePtr<IVTColumnRO> columnByID(int32_t id) override;
    InterfacePtr<IVTColumnRO> columnAt(int32_t index) override;
    bool columnInfo(int32_t id, VTColumnInfo& out) override;
    bool isColumnWritable(int32_t id) override;
    int32_t columnIndex(int32_t id) override;
    int32_t columnIDByName(wstring_view name) override;
    int32_t columnID(int32_t index) override;
    wstring columnCode(int32_t id, int32_t lang) override;
    int32_t rowCount() override;
    InterfacePtr<IValueTableRow> row(int32_t index) override;
    Value getValue(int32_t row, int32_t id) override;
    Value getValueAt(int32_t row, int32_t column) override;
    InterfacePtr<IK5Bookmark> rowBookmarkAt(int32_t row) override;
    int32_t findValue(const Value& value, const std::vector<int32_t>& ids) override;
    InterfacePtr<IValueArray> findRows(const std::vector<VTFindParam>& conditions) override;
    Value columnTotal(int32_t id) override;
    void setRowCount(int32_t count) override;
    InterfacePtr<IValueTableRow> add() override;
    InterfacePtr<IValueTableRow> insert(int32_t index) override;
    void deleteRow(int32_t index) override;
    void clear() override;
    void moveRow(int32_t index, int32_t offset) override;
    bool setValue(int32_t row, int32_t id, const Value& value) override;
    bool setValueAt(int32_t row, int32_t column, const Value& value) override;
    void loadFrom(IValueTableBaseRO* source, int32_t kind) override;
    void sortTable(const std::vector<VTSortParam>& keys) override;
    void prepare(int32_t flags) override;
    int32_t addColumn(const VTColumnInfo& info, int32_t position, int32_t id) override;

    // --- more of the platform table ---
    // Removes a column and its cells; false for an unknown id.
    bool deleteColumn(int32_t id);
    // The column's values in row order, as an array.
    InterfacePtr<IValueArray> unloadColumn(int32_t id);
    // Puts the array's values into the column from row 0 (extra values are ignored).
    bool loadColumn(IValueArray* values, int32_t id);
    // Rows equal in the group columns become one; total columns are summed (numbers); the other
    // columns are removed. False (nothing changes) when an id is in both lists or unknown.
    bool groupBy(const std::vector<int32_t>& groupIds, const std::vector<int32_t>& totalIds);
    // Nested: notifications are dropped while the count is above 0.
    void lockNotification(bool lock);
    // The column a script names: by name (a string) or a column object of this table. error 1:
    // neither; 2: a column of another table (both answer -1).
    int32_t columnIDByValue(const Value& value, int32_t& error);
    // The root iterator of the rows' page, and an iterator on the row at `index` (an empty one
    // outside the rows).
    LineIterator rootLine() const;
    LineIterator lineIterator(int32_t index) const;

    // --- data sources ---
    int32_t getSourceType() override { return 0; }
    bool getLineInfo(IK5Bookmark* line, LineInfo& out) override;
    bool getCellValue(IK5Bookmark* line, int32_t column, GenericValue& out) override;
    InterfacePtr<IK5Bookmark> getLinkedBookmark(IK5Bookmark* line, LinkType link) override;
    bool setPageSize(int32_t) override { return false; }
    InterfacePtr<IK5Bookmark> addLine(IK5Bookmark* before) override;
    bool startEditLine(IK5Bookmark* line) override;
    InterfacePtr<IK5Bookmark> finishEditLine(IK5Bookmark* line) override;
    bool cancelEditLine(IK5Bookmark* line) override;
    bool deleteLine(IK5Bookmark* line) override;
    bool setCellValue(IK5Bookmark* line, int32_t column, const GenericValue& value) override;
    int32_t getColumnCount() override { return columnCount(); }
    int32_t getColumnId(int32_t index) override { return columnID(index); }
    bool getColumnInfo(int32_t id, ColumnInfo& out) override;
    int32_t getApproxLinesCnt(IK5Bookmark*) override { return rowCount(); }
    InterfacePtr<IK5Bookmark> getLineByScrollPos(double position, IK5Bookmark* line) override;
    double getScrollPos(IK5Bookmark* line, IK5Bookmark* top) override;
    bool getBookmarkRange(InterfacePtr<IK5Bookmark>& first, InterfacePtr<IK5Bookmark>& last) override;

    // --- collections, copy, script ---
    int32_t count() override { return rowCount(); }
    bool item(Value& out, int32_t index) override;
    InterfacePtr<IValueIterator> createEnumerator() override;
    HRESULT clone(IUnknown** out) override;
    bool call(int32_t method, GenericValue* result, std::vector<GenericValue*>& params) override;

    // Used by the row objects.
    int32_t indexOfLine(const ValueTableLine* line) const;
    const std::vector<wstring>& columnNamesForScripts();

protected:
    void* findInterface(const GUID& riid) override;

    // The value at a row and a position among the table's own columns, an empty value outside
    // them: checked against the stored rows and columns without a virtual call, for a derived
    // table that shows its columns at other positions and reads every cell through this.
    Value storedValueAt(int32_t row, int32_t column) const;

    // The eleven change notifications. Each fires its event to the connected sinks unless
    // notifications are locked or notifyNecessary() answers false.
    virtual void notifyRowAdded(ValueTableLine* line);
    virtual void notifyRowDeleted(int32_t index);
    virtual void notifyRowChanged(ValueTableLine* line);
    virtual void notifyRowMoved(ValueTableLine* line, int32_t fromIndex);
    virtual void notifyListRefreshed();
    virtual void notifyColumnAdded(int32_t id);
    virtual void notifyColumnDeleted(int32_t id);
    virtual void notifyColumnChanged(int32_t id);
    virtual void notifyTableCleared();
    virtual void notifyBeforeRowDelete(ValueTableLine* line);
    virtual void notifyCellChanged(ValueTableLine* line, int32_t columnId);
    // Whether anyone listens: a sink is connected and notifications are not locked.
    virtual bool notifyNecessary();

private:
    ValueTableLine* lineOf(IK5Bookmark* bookmark) const { return core_.page().find(bookmark); }
    int32_t columnPosition(int32_t id) const { return core_.columnPosition(id); }
    void insertLine(int32_t index);
    void removeLine(int32_t index);
    ConnectionPoint* events() const { return events_; }
    ConnectionPoint* events2() const { return events2_; }

    // The table's two points, kept by the table from its construction on: they are asked at every
    // change of a cell.
    ConnectionPoint* events_ = nullptr;
    ConnectionPoint* events2_ = nullptr;
    ValueTableCore core_;
    std::map<const ValueTableLine*, std::vector<Value>> editing_;
    int32_t notificationLocks_ = 0;
};

HRESULT create_value_table_instance(IUnknown* outer, const GUID& riid, void** out);
InterfacePtr<IValueTableBase> make_value_table();

}  // namespace core
