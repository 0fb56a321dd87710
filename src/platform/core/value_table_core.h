// core::ValueTableCore: the stored part of a value table, its columns and its page of rows.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/case_fold.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/value_table_interfaces.h"
#include "platform/core/value_table_page.h"

namespace core {

class ValueTableDS;

// Columns (id, description) and the root page of lines, kept in step: every line holds one cell
// per column, in column order. Changes here notify nobody; the table around it does.
class ValueTableCore {
public:
    struct Column {
        int32_t id;
        VTColumnInfo info;
    };

    ValueTableCore();
    ValueTableCore(const ValueTableCore&) = delete;
    ValueTableCore& operator=(const ValueTableCore&) = delete;

    // --- columns ---
    const std::vector<Column>& columns() const { return columns_; }
    int32_t columnCount() const { return static_cast<int32_t>(columns_.size()); }
    // The position of the column with that id, -1 when none.
    int32_t columnPosition(int32_t id) const;
    // By either name, without regard to case; -1 when none.
    int32_t columnIDByName(wstring_view name) const;
    // The name in the language (0 English; 1 Russian, else the first name); empty when none.
    wstring columnCode(int32_t id, int32_t lang) const;
    // Inserts a stored column at `position` (outside 0..count: at the end) with every line's
    // empty value of its type. -1 (nothing changes) when a name is not valid or is taken, or the
    // id is in use; an id below 0 chooses the next free one. Returns the id.
    int32_t insertTableColumn(int32_t position, const VTColumnInfo& info, int32_t id);
    // Removes the column and its cells; false for an unknown id.
    bool removeColumn(int32_t id);
    // Ids start from 0 again (for a table whose columns all went).
    void resetColumnIds() { nextColumnId_ = 0; }
    // The English and Russian name of each column in turn (the Russian one repeats the English
    // where there is none); rebuilt after column changes.
    const std::vector<wstring>& columnNamesForScripts();
    // The value as the column at that position keeps it (converted to its type when it has one).
    Value converted(size_t column, const Value& value) const;

    // --- rows ---
    ValueTablePage& page() { return *page_; }
    const ValueTablePage& page() const { return *page_; }
    InterfacePtr<ValueTablePage> rootPage() const { return page_; }
    // A new line, not yet on the page, with the empty value of every column.
    InterfacePtr<ValueTableLine> newLine(ValueTableDS* owner) const;

    // --- whole columns ---
    // The column's values in row order, as an array; null for an unknown id.
    InterfacePtr<IValueArray> unloadColumn(int32_t id) const;
    // Puts the array's values into the column from row 0 (extra values are ignored).
    bool loadColumn(IValueArray* values, int32_t id);

private:
    std::vector<Column> columns_;
    // Every name of a column (either name, compared without regard to case) to its id, and the
    // ids in use: a new column is checked against them without walking the columns.
    std::unordered_map<wstring, int32_t, NoCaseHash, NoCaseEqual> idByName_;
    std::unordered_set<int32_t> ids_;
    InterfacePtr<ValueTablePage> page_;
    std::vector<wstring> scriptNames_;
    int32_t nextColumnId_ = 0;
};

}  // namespace core
