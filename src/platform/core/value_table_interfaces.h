// The value-table interfaces: the table operations every value table shares (one operation table
// under several ids), the plain table's own interface, its rows and columns, the records they
// exchange, and the change events.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/data_source_interfaces.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"

namespace core {

class IValueArray;
class IValueTableBaseRO;

inline constexpr GUID CLSID_ValueTable = make_guid("{F24E186B-AB33-447F-B813-08AB49F126F2}");

// A column as it is added: names in both languages, value type (empty: any), title, width.
struct VTColumnInfo {
    wstring name0;
    wstring name1;
    TypeDomainPattern type;
    wstring title;
    int32_t width = 0;
};
struct VTFindParam {
    int32_t id;
    Value value;
};
struct VTSortParam {
    int32_t id;
    int32_t direction;  // 0 ascending, 1 descending
};

// A row: its cells read and written by column id or by column index (from 0); index -1 once the
// row left its table, and then every other operation answers its neutral result.
class IVTRowRO : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{F72AB106-96DB-4CE0-80B0-50D6DE1BEEA3}");
    virtual int32_t index() = 0;                                      // slot 3
    virtual int32_t columnCount() = 0;                                // slot 4
    virtual Value getValue(int32_t columnId) = 0;                     // slot 5
    virtual Value getValueAt(int32_t column) = 0;                     // slot 6
    virtual InterfacePtr<IK5Bookmark> bookmark() = 0;                 // slot 7
    virtual InterfacePtr<IValueTableBaseRO> table() = 0;              // slot 8: null once detached
    virtual bool setValue(int32_t columnId, const Value& value) = 0;  // slot 9
    virtual bool setValueAt(int32_t column, const Value& value) = 0;  // slot 10
    // slot 11: the other row's cells by column index, as far as both rows have columns.
    virtual void copyValues(IVTRowRO* other) = 0;
};

// The row interface: the same table under a second id.
class IValueTableRow : public IVTRowRO {
public:
    static constexpr GUID iid = make_guid("{68F3330B-9CDB-4DFD-8702-FF38F90C10EE}");
    static bool also_answers(const GUID& riid) { return riid == IVTRowRO::iid; }
};

class IVTColumnRO : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{90D6BA06-6962-4EFC-ABAF-7F010DF91864}");
    virtual int32_t id() = 0;                             // slot 3
    virtual int32_t index() = 0;                          // slot 4: -1 once removed
    virtual wstring name(int32_t lang) = 0;               // slot 5
    virtual TypeDomainPattern valueType() = 0;            // slot 6: empty without a description
    virtual wstring title() = 0;                          // slot 7
    virtual int32_t width() = 0;                          // slot 8
    virtual bool info(VTColumnInfo& out) = 0;             // slot 9: the table's description
    virtual InterfacePtr<IValueTableBaseRO> table() = 0;  // slot 10
};

// The table operations, shared by every value table (the plain one and the tables that add
// operations of their own after them), and answered by each under this id and the read-write id
// IID_ValueTableBaseRW. Rows count from 0; columns have ids (fixed for the column's life) and
// indexes (their position). Cells are converted to the column's type when it has one.
// Positions outside the table raise ContextException of the bad-index kind (row positions of
// insert 0..rowCount, of deleteRow and moveRow 0..rowCount-1; a move beyond the ends raises
// the bad-offset text) and change nothing.
class IValueTableBaseRO : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{7920ABFF-B178-4575-9263-4B9BA79ABADF}");

    virtual int32_t columnCount() = 0;                                 // slot 3
    virtual InterfacePtr<IVTColumnRO> columnByID(int32_t id) = 0;      // slot 4
    virtual InterfacePtr<IVTColumnRO> columnAt(int32_t index) = 0;     // slot 5
    virtual bool columnInfo(int32_t id, VTColumnInfo& out) = 0;        // slot 6
    virtual bool isColumnWritable(int32_t id) = 0;                     // slot 7
    virtual int32_t columnIndex(int32_t id) = 0;                       // slot 8: -1
    virtual int32_t columnIDByName(wstring_view name) = 0;             // slot 9: -1
    virtual int32_t columnID(int32_t index) = 0;                       // slot 10: -1
    virtual wstring columnCode(int32_t id, int32_t lang) = 0;          // slot 11
    virtual int32_t rowCount() = 0;                                    // slot 12
    virtual InterfacePtr<IValueTableRow> row(int32_t index) = 0;       // slot 13
    virtual Value getValue(int32_t row, int32_t id) = 0;               // slot 14
    virtual Value getValueAt(int32_t row, int32_t column) = 0;         // slot 15
    virtual InterfacePtr<IK5Bookmark> rowBookmarkAt(int32_t row) = 0;  // slot 16
    // The first row where one of the columns (all when `ids` is empty) holds `value`; -1.
    virtual int32_t findValue(const Value& value, const std::vector<int32_t>& ids) = 0;  // slot 17
    // The rows meeting every condition, as an array of row objects.
    virtual InterfacePtr<IValueArray> findRows(const std::vector<VTFindParam>& conditions) = 0;  // slot 18
    virtual Value columnTotal(int32_t id) = 0;                                                   // slot 19
    virtual void setRowCount(int32_t count) = 0;                                                 // slot 20
    virtual InterfacePtr<IValueTableRow> add() = 0;                                              // slot 21
    virtual InterfacePtr<IValueTableRow> insert(int32_t index) = 0;                              // slot 22
    virtual void deleteRow(int32_t index) = 0;                                                   // slot 23
    virtual void clear() = 0;                                                                    // slot 24
    virtual void moveRow(int32_t index, int32_t offset) = 0;                                     // slot 25
    virtual bool setValue(int32_t row, int32_t id, const Value& value) = 0;                      // slot 26
    virtual bool setValueAt(int32_t row, int32_t column, const Value& value) = 0;                // slot 27
    // kind 0: the columns and rows of `source` replace this table's.
    virtual void loadFrom(IValueTableBaseRO* source, int32_t kind) = 0;  // slot 28
    // Stable; keys on unknown ids are ignored.
    virtual void sortTable(const std::vector<VTSortParam>& keys) = 0;  // slot 29
};

// The plain value table (class CLSID_ValueTable): the table operations, then its own two. It answers
// this interface also under IValueTableBaseRO::iid, IID_ValueTableBaseRW and IID_ValueTableWriter.
class IValueTableBase : public IValueTableBaseRO {
public:
    static constexpr GUID iid = make_guid("{B7C66F56-E802-4B6C-BE2E-733E40AC6A3C}");

    // Resets the table: no rows, no columns (flags 0).
    virtual void prepare(int32_t flags) = 0;  // slot 30
    // Adds a column at `position` (-1 appends) with the given id (-1: the next free id); answers
    // the id, or -1 when the id is taken or the name is not a name.
    virtual int32_t addColumn(const VTColumnInfo& info, int32_t position, int32_t id) = 0;  // slot 31
};

// The other ids of a value table's operation table: the read-write id (the table operations, as
// under IValueTableBaseRO::iid) and the writing id (a table's whole operation table: the plain
// table's IValueTableBase, a tabular-part table's own interface).
inline constexpr GUID IID_ValueTableBaseRO = IValueTableBaseRO::iid;
inline constexpr GUID IID_ValueTableBaseRW = make_guid("{A1DBEEE1-03E5-40D7-9BD6-C8763F7D8CB0}");
inline constexpr GUID IID_ValueTableWriter = make_guid("{C88757EB-5CE0-4DEB-87D7-5EBF00E18EB3}");

// The host's edit controller of a table shown in a form: asked before the table's data-source
// edits; false refuses them (the message is for the user, the table does not show it).
class IEditController : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{48CE1DC7-8592-46D6-9242-6981C16BF910}");
    virtual bool mayEdit(wstring& message) = 0;  // slot 3
};

// The item of a row event: gives the row.
class IValueTableEventItem : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A4088393-D07F-44F5-9B10-A9CEABE0ADDE}");
    virtual InterfacePtr<IValueTableRow> eventRow() = 0;  // slot 3
};

// Change events of a value table, fired synchronously to the sinks of the table's connection
// point (unless notifications are locked; nothing is queued).
class ValueTableEvents : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{DCBE4F34-AB08-4F40-B9F4-D4C4192A36EC}");
    virtual void rowAdded(IValueTableEventItem* item) = 0;                     // slot 3
    virtual void rowDeleted(int32_t index) = 0;                                // slot 4
    virtual void rowChanged(IValueTableEventItem* item) = 0;                   // slot 5
    virtual void rowMoved(IValueTableEventItem* item, int32_t fromIndex) = 0;  // slot 6
    virtual void listRefreshed() = 0;                                          // slot 7
    virtual void columnAdded(int32_t id) = 0;                                  // slot 8
    virtual void columnDeleted(int32_t id) = 0;                                // slot 9
    virtual void columnChanged(int32_t id) = 0;                                // slot 10
    virtual void tableCleared() = 0;                                           // slot 11
};

class ValueTableEvents2 : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{C5AC0BC3-06B2-4060-A6CF-B5803B8721DC}");
    virtual void beforeRowDelete(IValueTableEventItem* item) = 0;                // slot 3
    virtual void cellChanged(IValueTableEventItem* item, int32_t columnId) = 0;  // slot 4
};

}  // namespace core
