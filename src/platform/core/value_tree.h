// The value tree: rows with cells in named columns, each row with rows of its own.
#pragma once

#include <cstdint>

#include "platform/core/value_table_interfaces.h"

namespace core {

inline constexpr GUID CLSID_ValueTree = make_guid("{41CCA7E8-9581-485C-B954-134A6D740F7E}");
inline constexpr GUID type_id_value_tree = make_guid("{41CCA7E9-9581-485C-B954-134A6D740F7E}");

class IValueTreeRow;

// The rows of the tree (top level) or of one row. Positions outside raise the bad-index report.
class IValueTreeRows : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{0B6E2D71-4C93-4A8E-9F15-7D3A8C2E6B40}");
    virtual int32_t count() = 0;                                    // slot 3
    virtual InterfacePtr<IValueTreeRow> row(int32_t index) = 0;     // slot 4: null outside
    virtual InterfacePtr<IValueTreeRow> add() = 0;                  // slot 5
    virtual InterfacePtr<IValueTreeRow> insert(int32_t index) = 0;  // slot 6: 0..count
    virtual void deleteRow(int32_t index) = 0;                      // slot 7
    virtual void clear() = 0;                                       // slot 8
    virtual InterfacePtr<IValueTreeRow> parent() = 0;               // slot 9: null at the top
};

// A row: columns count from 0, as in the value table's rows. Detached (index -1, writes refused)
// once deleted.
class IValueTreeRow : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{93E2A4CE-5E45-4A25-9601-3DC3103AF140}");
    virtual int32_t index() = 0;                                      // slot 3
    virtual InterfacePtr<IValueTreeRow> parent() = 0;                 // slot 4
    virtual InterfacePtr<IValueTreeRows> rows() = 0;                  // slot 5
    virtual int32_t level() = 0;                                      // slot 6: 0 at the top
    virtual bool getCell(int32_t column, Value& out) = 0;             // slot 7
    virtual Value getValue(int32_t columnId) = 0;                     // slot 8
    virtual bool setValue(int32_t columnId, const Value& value) = 0;  // slot 9
    virtual bool setCell(int32_t column, const Value& value) = 0;     // slot 10
};

class IValueTree : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{0B6E2D72-4C93-4A8E-9F15-7D3A8C2E6B40}");
    virtual int32_t columnCount() = 0;  // slot 3
    // Appends a column (id -1: the next free id); -1 for a taken name or id or a bad name.
    virtual int32_t addColumn(const VTColumnInfo& info, int32_t id) = 0;  // slot 4
    virtual int32_t columnIndex(int32_t id) = 0;                          // slot 5
    virtual int32_t columnIDByName(wstring_view name) = 0;                // slot 6
    virtual InterfacePtr<IValueTreeRows> rows() = 0;                      // slot 7
    virtual bool columnInfo(int32_t id, VTColumnInfo& out) = 0;           // slot 8
};

HRESULT create_value_tree_instance(IUnknown* outer, const GUID& riid, void** out);
InterfacePtr<IValueTree> make_value_tree();

}  // namespace core
