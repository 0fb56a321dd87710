// Unloading a result: into a value table for the linear iteration, into a value tree for the two
// grouped ones. The rows come from the records a selection visits, or, for a result without
// groupings, straight from the record tree or the record sets.
#include "platform/core/context_exception.h"
#include "platform/core/messages.h"
#include "platform/core/scom_process.h"
#include "platform/core/stack_room.h"
#include "platform/core/value_table_interfaces.h"
#include "platform/core/value_tree.h"
#include "query/compiler/select_exception.h"
#include "query/results/query_result_data.h"
#include "query/results/result_selection.h"
#include "query/results/result_values.h"

namespace korvane::query {

namespace {

constexpr int32_t modeLinear = 33;     // every record but placeholders, values records and hidden ones
constexpr int32_t modeHierarchy = 35;  // total records, descending into placeholders only
constexpr int32_t modeByGroups = 37;   // total records, descending into hierarchy totals and placeholders
constexpr unsigned message_not_supported = 428;

template <class T>
core::InterfacePtr<T> new_platform_object(const core::GUID& classId) {
    core::SCOM_Process* process = core::current_process();
    core::InterfacePtr<T> object = process ? process->createObject<T>(classId) : nullptr;
    if (!object) throw core::ContextException(core::load_message(message_not_supported));
    return object;
}

// Where the cells of the unloaded rows come from and go to. A selection's record goes straight into
// a tree row; rows of the record sets reach a tree row through one scratch value-table row, since
// their reader writes value-table rows.
class Unloader {
public:
    explicit Unloader(QueryResultData& result) : result_(result) {}

    core::InterfacePtr<core::IValueTableBase> newTable() {
        auto table = new_platform_object<core::IValueTableBase>(core::CLSID_ValueTable);
        result_.appendColumnsTo(*table);
        return table;
    }
    core::InterfacePtr<core::IValueTree> newTree() {
        auto tree = new_platform_object<core::IValueTree>(core::CLSID_ValueTree);
        for (const core::VTColumnInfo& info : result_.unloadColumns()) tree->addColumn(info, -1);
        scratchTable_ = newTable();
        scratch_ = scratchTable_->add();
        return tree;
    }

    // The current record of the selection, or (without one) the current rows of the record sets.
    void fill(core::IValueTableRow& row, ResultSelection* selection) {
        if (selection) copy_record(result_, row, *selection);
        else row_values(result_, row);
    }
    void fill(core::IValueTreeRow& row, ResultSelection* selection) {
        if (selection) {
            copy_record(result_, row, *selection);
            return;
        }
        fill(*scratch_, selection);
        for (int32_t i = 0; i < result_.visibleColumnCount; ++i) row.setCell(i, scratch_->getValueAt(i));
    }

    // Every record set at `row`.
    void position(int32_t row) {
        for (const auto& reader : result_.rowSets)
            if (reader) reader->seek(row);
    }
    bool hasReaders() const { return !result_.rowSets.empty() && result_.rowSets.front(); }
    void resetReaders() {
        for (const auto& reader : result_.rowSets)
            if (reader) reader->reset();
    }
    // Advances the record sets in order; false at the first that cannot advance.
    bool advanceReaders() {
        for (const auto& reader : result_.rowSets)
            if (!reader || !reader->next()) return false;
        return true;
    }

    // Rows from the record tree walked linearly, or from the record sets.
    template <class AddRow>
    void unloadWithoutSelection(AddRow addRow) {
        if (!hasReaders()) return;
        resetReaders();
        if (result_.totalsRows) {
            for (auto it = ResultTreeIterator::begin(result_.totalsRows.get(), modeLinear); !it.atEnd(); it.seek()) {
                position(it.currentNode().row);
                addRow();
            }
            return;
        }
        while (advanceReaders()) addRow();
    }

    // The records of one level of the tree and, depth first, their children.
    // A value tree nests as deep as the record tree (as deep as a TOTALS BY list is long): a level
    // the thread's stack cannot hold ends in the nesting limit's message.
    void unloadNested(const ResultTreeLevel& level, core::IValueTreeRows& rows, int depth = 0) {
        if (core::stack_short(depth)) throw_select_exception(select_too_complex, {});
        for (const ResultRowRef& record : level.nodes) {
            position(record.row);
            auto row = rows.add();
            fill(*row, nullptr);
            if (record.children) unloadNested(*record.children, *row->rows(), depth + 1);
        }
    }

    // Rows for the records the selection visits under `rows`; group totals (and, with the
    // hierarchy, every record) get their children from a selection one level deeper.
    void unloadSelection(ResultSelection& selection, core::IValueTreeRows& rows, int32_t iteration,
                         int32_t lastGrouping, int depth = 0) {
        if (core::stack_short(depth)) throw_select_exception(select_too_complex, {});
        const int32_t mode = iteration == 1 ? modeByGroups : modeHierarchy;
        while (selection.next()) {
            auto row = rows.add();
            fill(*row, &selection);
            const ResultRowRef* record = selection.currentRecord();
            if (!record || !record->children) continue;
            const bool groupTotal = (record->flags & row_group_total) != 0;
            if (iteration != 2 && !groupTotal) continue;
            core::InterfacePtr<ResultSelection> child = selection.cloneAtCurrent();
            if (!child) continue;
            child->setMode(groupTotal && record->grouping == lastGrouping ? modeLinear : mode);
            unloadSelection(*child, *row->rows(), iteration, lastGrouping, depth + 1);
        }
    }

private:
    QueryResultData& result_;
    core::InterfacePtr<core::IValueTableBase> scratchTable_;
    core::InterfacePtr<core::IValueTableRow> scratch_;
};

}  // namespace

std::vector<core::VTColumnInfo> QueryResultData::unloadColumns() const {
    std::vector<core::VTColumnInfo> out;
    for (int32_t i = 0; i < visibleColumnCount; ++i) {
        const ResultColumn& column = *columns.at(static_cast<size_t>(i));
        core::VTColumnInfo info;
        info.name0 = column.name;
        info.name1 = column.name;
        info.title = column.name;
        info.type = column.valueType;
        info.width = column.width;
        out.push_back(std::move(info));
    }
    return out;
}

void QueryResultData::appendColumnsTo(core::IValueTableBase& table) const {
    table.prepare(0);
    for (const core::VTColumnInfo& info : unloadColumns()) table.addColumn(info, -1, -1);
}

void QueryResultData::unload(core::InterfacePtr<core::IUnknown>& out, int32_t iteration) {
    out = nullptr;
    if (iteration < 0 || iteration > 2) return;
    Unloader unloader(*this);
    core::InterfacePtr<ResultSelection> selection;
    if (!groupings.empty()) {
        core::InterfacePtr<IResultSelection> chosen;
        chooseAll(chosen, 0);
        selection = core::InterfacePtr<ResultSelection>(static_cast<ResultSelection*>(chosen.get()));
    }
    if (iteration == 0) {
        core::InterfacePtr<core::IValueTableBase> table = unloader.newTable();
        if (selection) {
            while (selection->next()) unloader.fill(*table->add(), selection.get());
        } else {
            unloader.unloadWithoutSelection([&] { unloader.fill(*table->add(), nullptr); });
        }
        out = table;
        return;
    }
    core::InterfacePtr<core::IValueTree> tree = unloader.newTree();
    core::InterfacePtr<core::IValueTreeRows> top = tree->rows();
    if (selection && selection->recordTree()) {
        int32_t lastGrouping = -3;
        for (int32_t code : selection->groupingList())
            if (code != -3) lastGrouping = code;
        selection->setMode(iteration == 1 ? modeByGroups : modeHierarchy);
        unloader.unloadSelection(*selection, *top, iteration, lastGrouping);
    } else if (!selection && totalsRows && iteration == 2) {
        if (unloader.hasReaders()) {
            unloader.resetReaders();
            unloader.unloadNested(*totalsRows, *top);
        }
    } else if (!selection) {
        unloader.unloadWithoutSelection([&] { unloader.fill(*top->add(), nullptr); });
    }
    out = tree;
}

}  // namespace korvane::query
