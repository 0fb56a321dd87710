// The stored part of the value table: columns, the cells they keep in each line, whole columns.
#include "platform/core/value_table_core.h"

#include <algorithm>

#include "platform/core/case_fold.h"
#include "platform/core/text.h"
#include "platform/core/typed_value.h"
#include "platform/core/value_array.h"

namespace core {

// Stores the columns and rows of a value table so that cell n of a row belongs to the column at
// position n. Callers name a column by an id, which stays the same while positions shift, and the
// methods turn it into a position first. Inserting or removing a column updates the column list,
// the name and id indexes and the cells together, and drops the cached script names. Code that
// writes cells directly has to call converted itself.
ValueTableCore::ValueTableCore() : page_(new ValueTablePage()) {}

int32_t ValueTableCore::columnPosition(int32_t id) const {
    // Columns added in turn have their ids in their order: the column at the id's own place is
    // tried first, so that reading every column of a wide table is no walk per column.
    if (!columns_.empty()) {
        // Taken in 64 bits so that the difference cannot overflow. With the ids 0, 1, 3, 4 left
        // after a deletion, id 3 is guessed at place 3, where id 4 stands, and the walk below then
        // finds it at 2.
        const int64_t guess = int64_t{id} - columns_.front().id;
        if (guess >= 0 && guess < static_cast<int64_t>(columns_.size()) &&
            columns_[static_cast<size_t>(guess)].id == id)
            return static_cast<int32_t>(guess);
    }
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].id == id) return static_cast<int32_t>(i);
    return -1;
}

int32_t ValueTableCore::columnIDByName(wstring_view name) const {
    if (name.empty()) return -1;  // an unnamed column is found by no name
    const auto found = idByName_.find(wstring(name));
    return found == idByName_.end() ? -1 : found->second;
}

wstring ValueTableCore::columnCode(int32_t id, int32_t lang) const {
    const int32_t at = columnPosition(id);
    if (at < 0 || (lang != 0 && lang != 1)) return {};
    const VTColumnInfo& info = columns_[static_cast<size_t>(at)].info;
    return lang == 1 && !info.name1.empty() ? info.name1 : info.name0;
}

int32_t ValueTableCore::insertTableColumn(int32_t position, const VTColumnInfo& info, int32_t id) {
    // A column without names (a query's unnamed result column) is allowed; a name must be a name.
    if (info.name0.empty() && !info.name1.empty()) return -1;
    if (!info.name0.empty() && (!is_valid_name(info.name0) || columnIDByName(info.name0) >= 0)) return -1;
    if (!info.name1.empty() && (!is_valid_name(info.name1) || columnIDByName(info.name1) >= 0)) return -1;
    if (id < 0) id = nextColumnId_;
    if (ids_.count(id)) return -1;
    // Keeps automatic ids above explicit ones: after a column with id 10 the next automatic id is
    // 11. Removing a column does not lower the counter, so its id is not chosen again until
    // resetColumnIds.
    nextColumnId_ = std::max(nextColumnId_, id + 1);
    const size_t at = position < 0 || position > columnCount() ? columns_.size() : static_cast<size_t>(position);
    columns_.insert(columns_.begin() + static_cast<ptrdiff_t>(at), Column{id, info});
    ids_.insert(id);
    if (!info.name0.empty()) idByName_.emplace(info.name0, id);
    if (!info.name1.empty()) idByName_.emplace(info.name1, id);
    const Value empty = TypedValue::emptyValue(info.type);
    // The cell goes to the same position as the column; otherwise later cells would be read under
    // the wrong column.
    for (auto& line : page_->lines()) line->cells.insert(line->cells.begin() + static_cast<ptrdiff_t>(at), empty);
    scriptNames_.clear();
    return id;
}

bool ValueTableCore::removeColumn(int32_t id) {
    const int32_t at = columnPosition(id);
    if (at < 0) return false;
    const VTColumnInfo& info = columns_[static_cast<size_t>(at)].info;
    // info refers into columns_, so the names have to leave the index before the column itself is
    // erased.
    if (!info.name0.empty()) idByName_.erase(info.name0);
    if (!info.name1.empty()) idByName_.erase(info.name1);
    ids_.erase(id);
    columns_.erase(columns_.begin() + at);
    for (auto& line : page_->lines()) line->cells.erase(line->cells.begin() + at);
    scriptNames_.clear();
    return true;
}

const std::vector<wstring>& ValueTableCore::columnNamesForScripts() {
    // Two entries per column count as up to date. The size alone would miss one column removed and
    // another inserted, hence the clear in both of those methods.
    if (scriptNames_.size() != columns_.size() * 2) {
        scriptNames_.clear();
        for (const Column& c : columns_) {
            scriptNames_.push_back(c.info.name0);
            scriptNames_.push_back(c.info.name1.empty() ? c.info.name0 : c.info.name1);
        }
    }
    return scriptNames_;
}

// The position is not checked; callers pass one that exists.
Value ValueTableCore::converted(size_t column, const Value& value) const {
    const TypeDomainPattern& type = columns_[column].info.type;
    return type.hasTypes() ? TypedValue::convert(value, type) : value;
}

InterfacePtr<ValueTableLine> ValueTableCore::newLine(ValueTableDS* owner) const {
    InterfacePtr<ValueTableLine> line(new ValueTableLine());
    line->owner = owner;
    line->cells.reserve(columns_.size());
    // The cells match the columns as they are now, so the line has to go onto the page before a
    // column is inserted or removed.
    for (const Column& c : columns_) line->cells.push_back(TypedValue::emptyValue(c.info.type));
    return line;
}

InterfacePtr<IValueArray> ValueTableCore::unloadColumn(int32_t id) const {
    const int32_t at = columnPosition(id);
    if (at < 0) return nullptr;
    InterfacePtr<IValueArray> values = make_value_array();
    if (!values) return nullptr;
    for (auto& line : page_->lines()) values->append(line->cells[static_cast<size_t>(at)]);
    return values;
}

bool ValueTableCore::loadColumn(IValueArray* values, int32_t id) {
    const int32_t at = columnPosition(id);
    if (values == nullptr || at < 0) return false;
    // The shorter side decides: 5 values for 3 rows fill those 3, and 2 values for 3 rows leave
    // the last row as it was.
    const int32_t n = std::min(values->count(), page_->count());
    for (int32_t r = 0; r < n; ++r) {
        Value v;
        values->get(r, v);
        page_->lineAt(r)->cells[static_cast<size_t>(at)] = converted(static_cast<size_t>(at), v);
    }
    return true;
}

}  // namespace core
