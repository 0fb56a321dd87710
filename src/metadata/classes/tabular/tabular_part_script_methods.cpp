// The script methods of the tabular-part value table: the platform table's fourteen, checked here
// against the read-only flag and the LineNumber column, and GroupBy, Load and Unload. Errors leave
// by exception (core::ContextException and the platform's parameter reports).
#include <algorithm>

#include "globalctx/service_accessors.h"
#include "listsettings/list_settings_functions.h"
#include "metadata/classes/tabular/tabular_part_value_table.h"
#include "metadata/classes/tabular/tabular_part_value_table_def.h"
#include "platform/core/case_fold.h"
#include "platform/core/context_exception.h"
#include "platform/core/format.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/scom_process.h"
#include "platform/core/script_args.h"
#include "platform/core/sort_direction.h"
#include "platform/core/structure.h"
#include "platform/core/text.h"
#include "platform/core/value_array.h"
#include "platform/core/vt_context_def_base.h"
#include "query/results/numeric_functions.h"

namespace korvane {

namespace {

// Carries out script calls on the table. The call method picks a branch by method number, and the
// branches that change rows or columns first run checkWritable, so a read-only table is reported
// before the arguments are looked at. Arguments then become row indexes, column ids, sort keys or
// filter conditions, and the work goes to the table's own methods. Row numbers stay Numeric until
// their range is checked and are made 32-bit only afterwards. Row and column objects are accepted
// only if they belong to this table.
constexpr unsigned msg_read_only = 95;
constexpr unsigned msg_row_of_other_table = 7022;
constexpr unsigned msg_move_row_of_other_table = 701;
constexpr unsigned msg_no_column = 16;
constexpr unsigned msg_line_number_grouped = 15;
constexpr unsigned msg_column_in_both_lists = 18;
constexpr unsigned msg_not_bound = 16;
constexpr int32_t default_unload_width = 10;

[[noreturn]] void script_error(unsigned message) { throw core::ContextException(load_message(message)); }

// A number parameter, or a type mismatch on it.
core::Numeric number_arg(const std::vector<core::GenericValue*>& params, size_t i) {
    // There is no default: an argument that yields no number ends the call here, so the
    // dereference below has a value.
    std::optional<core::Numeric> number = core::script_arg(params, i).getNumeric();
    if (!number) core::parameter_type_mismatch(static_cast<int32_t>(i), u"");
    return *number;
}

// An index below 0 or not below the count: the bad-index report.
void check_index(const core::Numeric& index, int32_t count) {
    if (query::numeric_less_int(index, 0) || !query::numeric_less_int(index, count)) core::raise_bad_index();
}

// Narrows to 32 bits, so the range must be checked first: 4294967296 does not fit and could come
// out as row 0.
int32_t whole(const core::Numeric& number) { return static_cast<int32_t>(number.toInt64()); }

// Ids sorted ascending without repeats.
void sort_unique(std::vector<int32_t>& ids) {
    // std::unique drops only neighbouring repeats, so sorting has to come first: 3,1,3 becomes
    // 1,3,3 and then 1,3.
    if (ids.size() < 2) return;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Undoes a notification lock however the locked steps end.
class NotificationLock {
public:
    // The table is held by reference and must outlive the lock. Copying is deleted because a
    // second destructor would release the lock twice.
    explicit NotificationLock(core::ValueTableDS& table) : table_(table) { table_.lockNotification(true); }
    ~NotificationLock() { table_.lockNotification(false); }
    NotificationLock(const NotificationLock&) = delete;
    NotificationLock& operator=(const NotificationLock&) = delete;

private:
    core::ValueTableDS& table_;
};

}  // namespace

// Leaves by exception, so a caller needs no result to test. It reads the table's flag only and
// does not ask the edit controller.
void TabularPartValueTable::checkWritable() {
    if (readOnly_) script_error(msg_read_only);
}

// Returns a number argument as given, without a range check. A row object gives its current index,
// which is -1 once its line is gone, so callers must pass the result to check_index before using
// it.
core::Numeric TabularPartValueTable::rowOrIndex(const std::vector<core::GenericValue*>& params, int32_t otherTableParam,
                                                unsigned otherTableMessage) {
    const core::Value& argument = core::script_arg(params, 0);
    if (std::optional<core::Numeric> index = argument.getNumeric()) return *index;
    auto row = argument.getObject<core::IValueTableRow>();
    if (!row) core::parameter_type_mismatch(0, u"");
    // The row was attached with this same interface pointer, so comparing pointers is enough to
    // tell whether it belongs here.
    if (row->table().get() != tableInterface())
        core::parameter_value_mismatch(otherTableParam, load_message(otherTableMessage));
    return core::Numeric(row->index());
}

// Accepts a column name or a column object. A name is trimmed and looked up, which can also give
// LineNumber's -2; a column object supplies the id it was bound with, and that id is not looked up
// again.
int32_t TabularPartValueTable::columnByValue(const std::vector<core::GenericValue*>& params, size_t i) {
    const core::Value& argument = core::script_arg(params, i);
    int32_t id = -1;
    if (std::optional<core::wstring> name = argument.getString()) {
        id = columnIDByName(trim_whitespace(*name));
    } else if (auto column = argument.getObject<core::IVTColumnRO>()) {
        if (column->table().get() != tableInterface())
            core::parameter_value_mismatch(static_cast<int32_t>(i), load_message(msg_row_of_other_table));
        id = column->id();
    } else {
        core::parameter_type_mismatch(static_cast<int32_t>(i), u"");
    }
    if (id == -1) script_error(msg_no_column);
    return id;
}

// Ids come back in the order of the names, with repeats kept. One unknown name rejects the whole
// list, so no caller works with part of it.
std::vector<int32_t> TabularPartValueTable::columnList(const core::wstring& text) {
    std::vector<int32_t> ids;
    for (const core::wstring& piece : core::string_tokenize(text, u",")) {
        const int32_t id = columnIDByName(trim_whitespace(piece));
        if (id == -1) script_error(msg_no_column);
        ids.push_back(id);
    }
    return ids;
}

// Reads text such as "Price Desc, Name" into two keys, Price descending and then Name ascending.
// The text is parsed to its end before sortTable runs, so an error leaves the rows in their old
// order.
void TabularPartValueTable::sortByText(const std::vector<core::GenericValue*>& params) {
    const core::wstring text = core::script_string_arg(params, 0);
    std::vector<core::VTSortParam> keys;
    // Empty pieces are kept: "A,,B" names no column in its middle piece.
    for (const core::wstring& piece : core::string_split(text, u",")) {
        const std::vector<core::wstring> words = core::string_tokenize(trim_whitespace(piece), u" ");
        if (words.empty() || words.size() > 2) core::parameter_value_mismatch(0, u"");
        const int32_t id = columnIDByName(words[0]);
        if (id == -1) script_error(msg_no_column);
        // LineNumber is computed from the row's position and has no stored cell to sort by. It is
        // skipped, so "LineNumber, Price" sorts by Price, while "LineNumber" alone leaves no key
        // and is reported below.
        if (id == line_number_column) continue;
        // The direction word is compared without regard to case. A missing word means ascending.
        const bool descending =
            words.size() == 2 && (core::equals_nocase(words[1], u"Desc") || core::equals_nocase(words[1], u"Убыв"));
        keys.push_back({id, descending ? core::sort_descending : core::sort_ascending});
    }
    if (keys.empty()) core::parameter_value_mismatch(0, u"");
    sortTable(keys);
}

// Reads the grouping columns and then the optional totals. LineNumber is refused in both lists,
// and a column may stand in one list only. These checks come before groupBy, which would return
// silently on a shared column instead of naming it.
void TabularPartValueTable::groupByText(const std::vector<core::GenericValue*>& params) {
    const auto readList = [&](size_t i) {
        std::vector<int32_t> ids = columnList(core::script_string_arg(params, i));
        if (std::find(ids.begin(), ids.end(), line_number_column) != ids.end()) script_error(msg_line_number_grouped);
        sort_unique(ids);
        return ids;
    };
    const std::vector<int32_t> groups = readList(0);
    std::vector<int32_t> totals;
    // An undefined second argument means no totals, so the rows are only collapsed by the grouping
    // columns.
    if (!core::script_arg(params, 1).isUndefined()) totals = readList(1);
    for (int32_t id : groups) {
        if (std::find(totals.begin(), totals.end(), id) == totals.end()) continue;
        // The name is an argument of the typed formatter: its own "%" signs are written as they are.
        const core::wstring name = columnCode(id, 1);
        throw core::ContextException(core::format(load_message(msg_column_in_both_lists), {core::FormatArg(name)}));
    }
    groupBy(groups, totals);
}

void TabularPartValueTable::loadTable(const std::vector<core::GenericValue*>& params) {
    // The table's own findInterface answers null for IValueTableBase, so this table cannot be its
    // own source and clear() below cannot empty the rows being read.
    auto source = core::script_arg(params, 0).getObject<core::IValueTableBase>();
    if (!source) core::parameter_type_mismatch(0, u"");
    if (!columnSource_) script_error(msg_not_bound);
    // Each source column pairs with every column of this table that has the source column's
    // language-1 name as one of its names. The table's own columns, with the ids they were bound
    // under: the column source may have changed since (an attribute removed or added).
    std::vector<std::pair<int32_t, int32_t>> pairs;  // source column id, own column id
    for (int32_t c = 0; c < source->columnCount(); ++c) {
        const int32_t sourceId = source->columnID(c);
        const core::wstring name = source->columnCode(sourceId, 1);
        // Walks stored positions with the base class methods, where j = 0 is the first real
        // column. The table's own columnID would answer LineNumber for 0.
        for (int32_t j = 0; j < storedColumns(); ++j) {
            const int32_t ownId = ValueTableDS::columnID(j);
            core::VTColumnInfo info;
            if (!ValueTableDS::columnInfo(ownId, info)) continue;
            // The inner loop does not stop at a match, so one source column may fill several own
            // columns. If two source columns pair with one own column, the later pair overwrites
            // the earlier value.
            if (core::equals_nocase(name, info.name0) || core::equals_nocase(name, info.name1))
                pairs.emplace_back(sourceId, ownId);
        }
    }
    {
        // The lock covers the clearing and filling, so listeners are not told of each row and
        // cell. The block closes before notifyListRefreshed, which therefore runs with the lock
        // released and reports the change once.
        NotificationLock lock(*this);
        clear();
        for (int32_t r = 0; r < source->rowCount(); ++r) {
            ValueTableDS::add();
            const int32_t row = rowCount() - 1;
            // Own columns without a pair are not written and keep what the new row starts with.
            for (const auto& [sourceId, ownId] : pairs) setValue(row, ownId, source->getValue(r, sourceId));
        }
    }
    notifyListRefreshed();
}

// Builds a separate plain value table, so later changes to either table do not reach the other's
// rows. The script language decides which of a column's two names the copy gets: 0 takes name0, 1
// takes name1.
core::InterfacePtr<core::IValueTableBase> TabularPartValueTable::unload() {
    const int32_t language = scriptLanguage();
    if (language != 0 && language != 1) script_error(msg_not_bound);
    core::SCOM_Process* process = core::current_process();
    auto copy = process != nullptr ? process->createObject<core::IValueTableBase>(core::CLSID_ValueTable) : nullptr;
    if (!copy) return nullptr;
    // Both names are set to the chosen one, so the copy's columns answer to a single name. Bound
    // columns are stored with width 0, which becomes 10 here.
    const auto described = [&](int32_t id) {
        core::VTColumnInfo info;
        columnInfo(id, info);
        const core::wstring name = language == 0 ? info.name0 : info.name1;
        info.name0 = name;
        info.name1 = name;
        if (info.width == 0) info.width = default_unload_width;
        return info;
    };
    // The bound columns keep their ids; LineNumber, whose id no stored column may have, goes in
    // front with the next free one.
    for (int32_t c = 1; c < columnCount(); ++c) {
        const int32_t id = columnID(c);
        copy->addColumn(described(id), -1, id);
    }
    // Index 0 puts the column in front and -1 leaves the choice of id to the copy. It is added
    // last so that the id given is not one the bound columns need.
    const int32_t lineNumber = copy->addColumn(described(line_number_column), 0, -1);
    for (int32_t r = 0; r < rowCount(); ++r) {
        copy->add();
        // The number is written as an ordinary value: row 0 gets 1, and later sorting of the copy
        // does not renumber it.
        if (lineNumber >= 0) copy->setValue(r, lineNumber, getValueAt(r, 0));
        for (int32_t c = 1; c < columnCount(); ++c) {
            const int32_t id = columnID(c);
            copy->setValue(r, id, getValue(r, id));
        }
    }
    return copy;
}

// Answers true when a branch has handled the method and false for a number it does not know.
// Errors do not use the return value.
bool TabularPartValueTable::call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) {
    using core::script_arg;
    using core::set_script_result;
    switch (method) {
        case core::vt_count: set_script_result(result, core::Value(rowCount())); return true;
        case core::vt_index_of: {
            auto row = script_arg(params, 0).getObject<core::IValueTableRow>();
            if (!row) core::parameter_type_mismatch(0, u"");
            const bool mine = row->table().get() == tableInterface();
            // A row of another table is not an error here, unlike in deletion: the answer is -1,
            // the same as for a row whose line is gone.
            set_script_result(result, core::Value(mine ? row->index() : -1));
            return true;
        }
        case core::vt_add:
            checkWritable();
            set_script_result(result, core::Value(add()));
            return true;
        case core::vt_insert: {
            checkWritable();
            // An index equal to the row count is allowed and means the end: with 3 rows, 0 to 3
            // pass and 4 is reported.
            const core::Numeric index = number_arg(params, 0);
            // Checked before it is made a 32-bit number: a huge index must not wrap into the rows.
            if (query::numeric_less_int(index, 0) || query::numeric_greater_int(index, rowCount()))
                core::raise_bad_index();
            set_script_result(result, core::Value(insert(whole(index))));
            return true;
        }
        case core::vt_delete: {
            checkWritable();
            const core::Numeric index = rowOrIndex(params, 0, msg_row_of_other_table);
            // Deletion needs an existing row, so the count itself is refused. This is also where a
            // row object whose line is gone, with index -1, is stopped.
            check_index(index, rowCount());
            deleteRow(whole(index));
            return true;
        }
        case core::vt_clear:
            checkWritable();
            clear();
            return true;
        case core::vt_move: {
            checkWritable();
            const core::Numeric index = rowOrIndex(params, 1, msg_move_row_of_other_table);
            check_index(index, rowCount());
            const core::Numeric offset = number_arg(params, 1);
            // The sum is made on Numeric values, so a very large offset cannot overflow an int
            // before the range test.
            const core::Numeric target = query::numeric_plus(index, offset);
            // A target equal to the count passes here; the platform's move refuses it.
            if (query::numeric_less_int(target, 0) || query::numeric_greater_int(target, rowCount()))
                core::raise_bad_offset();
            // moveRow takes a distance, not a target. With 5 rows, index 1 and offset 2 give
            // target 3 and a distance of 2.
            moveRow(whole(index), whole(target) - whole(index));
            return true;
        }
        case core::vt_find: {
            std::vector<int32_t> ids;
            // An omitted or empty column list leaves ids empty, which findValue reads as a search
            // in the stored columns.
            if (core::script_arg_given(params, 1)) {
                std::optional<core::wstring> names = script_arg(params, 1).getString();
                if (!names) core::parameter_type_mismatch(1, u"");
                if (!names->empty()) ids = columnList(*names);
            }
            const int32_t found = findValue(script_arg(params, 0), ids);
            // findValue gives -1 when nothing matches; script then receives an empty value instead
            // of a row.
            set_script_result(result, found < 0 ? core::Value() : core::Value(row(found)));
            return true;
        }
        case core::vt_find_rows: {
            auto filter = script_arg(params, 0).getObject<core::IStructure>();
            if (!filter) core::parameter_type_mismatch(0, u"");
            std::vector<core::VTFindParam> conditions;
            for (int32_t i = 0; i < filter->count(); ++i) {
                core::wstring key;
                core::Value value;
                filter->itemAt(i, key, value);
                // Structure keys are column names. They are looked up as they are, without the
                // trimming that column lists get.
                const int32_t id = columnIDByName(key);
                if (id == -1) script_error(msg_no_column);
                conditions.push_back({id, value});
            }
            set_script_result(result, core::Value(findRows(conditions)));
            return true;
        }
        // LineNumber is a valid argument here, but columnTotal answers an empty value for it.
        case core::vt_total: set_script_result(result, columnTotal(columnByValue(params, 0))); return true;
        case core::vt_sort:
            checkWritable();
            sortByText(params);
            return true;
        case core::vt_load_column: {
            checkWritable();
            auto values = script_arg(params, 0).getObject<core::IValueArray>();
            if (!values) core::parameter_type_mismatch(0, u"");
            loadColumn(values.get(), columnByValue(params, 1));
            return true;
        }
        case core::vt_unload_column:
            set_script_result(result, core::Value(unloadColumn(columnByValue(params, 0))));
            return true;
        case core::vt_get: {
            const core::Numeric index = number_arg(params, 0);
            check_index(index, rowCount());
            core::Value found;
            item(found, whole(index));
            set_script_result(result, found);
            return true;
        }
        case tp_group_by:
            checkWritable();
            groupByText(params);
            return true;
        case tp_load:
            checkWritable();
            loadTable(params);
            return true;
        case tp_unload: set_script_result(result, core::Value(unload())); return true;
        default: return false;
    }
}

}  // namespace korvane
