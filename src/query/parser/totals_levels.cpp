// The grouping levels of a query result with TOTALS: for every grouping but OVERALL, its own rows
// (one per distinct grouping value) in its group map, the parents of a hierarchy fetched from the
// database one statement per pass, the periods a PERIODS grouping has no rows for, and its record
// tree with the number of its levels. Relies on the run having filled the result's main rows, its
// detail records and the groupings' descriptions (cells, cell maps, flags).
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "interfaces/data_base.h"
#include "platform/core/messages.h"
#include "query/compiler/period_step.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/result_tree.h"
#include "query/compiler/select_exception.h"
#include "query/compiler/value_order.h"
#include "query/parser/semantic_helpers.h"
#include "query/results/grouped_selection.h"
#include "query/results/query_result_data.h"
#include "query/results/result_grouping.h"
#include "query/results/row_key.h"
#include "schema/database_exception.h"

namespace korvane::query {

namespace {

// The sources of a group map's keys.
// The most periods PERIODS fills for one grouping: an interval with more is refused before any
// row is added (a year at SECOND would be some 31 million rows).
constexpr int64_t max_filled_periods = 100000;
constexpr SelectErrorCode query_error_code = 46;
constexpr unsigned message_too_many_periods = 5126;

constexpr int32_t main_rows = 0;      // a row of the result's row set
constexpr int32_t own_rows = 1;       // a row of the grouping's own record set
constexpr int32_t parent_of_row = 2;  // the parent reference of an own row

using EntryPtr = std::shared_ptr<GroupRowEntry>;

struct RefLess {
    bool operator()(const TableRecordRef& a, const TableRecordRef& b) const { return ref_less(a, b); }
};

// The entries that wait for a parent, by the parent's reference.
using MissingParents = std::map<TableRecordRef, std::vector<EntryPtr>, RefLess>;

// The cell of a grouping's own record set that a cell of the result maps to; -1 when unmapped.
int32_t own_cell(ResultGrouping& grouping, int32_t rowSet, int32_t cell) {
    IRecordReader* reader = nullptr;
    int32_t mapped = -1;
    return grouping.mapCell(rowSet, cell, reader, mapped) ? mapped : -1;
}

// The value of a cell of an own row.
CellValue read_own(IRecordReader& reader, int32_t row, int32_t cell) {
    if (cell < 0 || !reader.seek(row)) return CellValue();
    return CellValue::read(reader, cell);
}

bool is_set_reference(const CellValue& value) { return value.kind == cell_reference && !value.ref.isEmpty(); }

// The rows of a statement without parameters run on the database component.
core::InterfacePtr<IRecordReader> statement_rows(IDataBase& database, const core::wstring& text) {
    core::InterfacePtr<IRecordReader> batch;
    database.executeString(batch, text);
    return selected_rows(batch.get());
}

// Removes the line feeds a statement text ends with.
void trim_line_end(core::wstring& text) {
    while (!text.empty() && text.back() == u'\n') text.pop_back();
}

// The build of one grouping's levels.
class GroupingLevels {
public:
    GroupingLevels(QueryTranslator& query, QueryResultData& result, ResultGrouping& grouping)
        : query_(query), result_(result), grouping_(grouping) {}

    // Step 1: a new own record set and a new, empty group map.
    void makeGroupMap();
    // Step 2: one own row per distinct grouping value of the detail records.
    void addGroupRows();
    // Step 3: the hierarchy: entries under their parents, the missing parents fetched pass by
    // pass, parent cycles cut.
    void linkHierarchy();
    // Step 4: rows for the periods without rows.
    void fillPeriods();
    // Step 5: the record tree, its levels, and the regrouping of ONLY HIERARCHY.
    void writeTree();

private:
    RowKeyMap& map() { return grouping_.groupMap->map; }
    IRecordReader& ownReader() { return *grouping_.recordReader; }
    IRecordWriter& ownWriter() { return *grouping_.recordWriter; }
    int32_t ownRowCount() { return ownReader().rowCount(); }
    EntryPtr insertOwnRow(int32_t row, int32_t kind);
    std::vector<EntryPtr> entriesInMapOrder();

    CellValue parentReference(int32_t row) { return read_own(ownReader(), row, parentCell_); }
    // Under its parent when the map holds it, else waiting in `missing` when the parent
    // reference is set; otherwise left at the top.
    void link(const EntryPtr& entry, MissingParents& missing);
    void attach(const EntryPtr& entry, const EntryPtr& parent);
    core::wstring parentsStatement(const MissingParents& missing);
    // Appends the fetched rows as group rows, each with the entries waiting for its reference as
    // its children; answers the entries made.
    std::vector<EntryPtr> appendFetchedRows(IRecordReader& rows, MissingParents& missing);
    void cutParentCycles();
    void appendPeriodRow(const core::Date& start);
    void appendNullRow(const TableRecordRef* reference);
    void regroupOnlyHierarchy(ResultRowCopier& copier);

    QueryTranslator& query_;
    QueryResultData& result_;
    ResultGrouping& grouping_;
    int32_t keyCell_ = 0;                               // the first key cell of an own row
    int32_t parentCell_ = -1;                           // the parent cell of an own row (hierarchy only)
    std::map<const GroupRowEntry*, EntryPtr> parents_;  // each linked entry's parent
};

void GroupingLevels::makeGroupMap() {
    grouping_.createLevelRows();
    keyCell_ = std::max(own_cell(grouping_, grouping_.rowSetIndex, grouping_.firstCell), 0);
    if (grouping_.hierarchy) parentCell_ = own_cell(grouping_, grouping_.parentRowSet, grouping_.parentCell);
    IRecordReader* own = grouping_.recordReader.get();
    std::vector<RowSource> sources = {
        {checked_at(result_.rowSets, grouping_.rowSetIndex).get(), grouping_.firstCell},
        {own, keyCell_},
    };
    if (grouping_.hierarchy) {
        sources.push_back({own, std::max(parentCell_, 0)});
        sources.push_back({own, keyCell_});
    }
    grouping_.groupMap = std::make_shared<RowKeyMapHolder>(RowKeyLess(std::move(sources), grouping_.cellCount));
    grouping_.keyClasses = std::make_shared<GroupKeyClasses>();
}

EntryPtr GroupingLevels::insertOwnRow(int32_t row, int32_t kind) {
    auto entry = std::make_shared<GroupRowEntry>();
    entry->row = row;
    entry->kind = kind;
    auto [position, inserted] = map().insertUnique(RowKey{own_rows, row}, entry);
    return inserted ? entry : nullptr;
}

std::vector<EntryPtr> GroupingLevels::entriesInMapOrder() {
    std::vector<EntryPtr> entries;
    for (auto it = map().begin(); it != map().end(); ++it) entries.push_back(it->second);
    return entries;
}

void GroupingLevels::addGroupRows() {
    if (!result_.totalsRows) return;
    // Each detail row's key is read once and numbered among the keys met so far in memory (the
    // grouping's key classes, which the selections built later place their records by); only a
    // key not met before is looked up in the group map, whose order reads the stored rows.
    IRecordReader* rows = checked_at(result_.rowSets, grouping_.rowSetIndex).get();
    GroupKeyClasses& classes = *grouping_.keyClasses;
    for (const ResultRowRef& detail : result_.totalsRows->nodes) {
        const int32_t known = classes.classCount();
        if (classes.rowClass(false, rows, detail.row, grouping_.firstCell, grouping_.cellCount) < known) continue;
        if (map().find(RowKey{main_rows, detail.row}) != map().end()) continue;
        insertOwnRow(grouping_.addRow(result_, detail.row), GroupRowEntry::in_rows);
    }
}

void GroupingLevels::attach(const EntryPtr& entry, const EntryPtr& parent) {
    parent->children.push_back(entry);
    parent->kind |= GroupRowEntry::with_children;
    entry->linked = true;
    parents_[entry.get()] = parent;
}

void GroupingLevels::link(const EntryPtr& entry, MissingParents& missing) {
    const CellValue parent = parentReference(entry->row);
    // With the detail records kept, a value without a parent stays at the top before its parent
    // is looked for.
    if (grouping_.keepsDetailRecords && !is_set_reference(parent)) return;
    auto found = map().find(RowKey{parent_of_row, entry->row});
    if (found != map().end()) {
        attach(entry, found->second);
        return;
    }
    if (!is_set_reference(parent)) return;
    missing[parent.ref].push_back(entry);
    entry->linked = true;
}

core::wstring GroupingLevels::parentsStatement(const MissingParents& missing) {
    std::set<TableRecordRef> refs;
    for (const auto& [reference, waiting] : missing) refs.insert(reference);
    std::vector<QueryTranslator*> queries = {&query_};
    for (const auto& part : query_.unionParts()) queries.push_back(part.translator());
    core::wstring text;
    for (QueryTranslator* query : queries) {
        auto groupings = query->totalsGroupings().find(0);
        if (groupings == query->totalsGroupings().end()) continue;
        const ParsedItem& by = checked_at(groupings->second, grouping_.key);
        if (by.noHierarchy) continue;
        auto& items = query->selectItems();
        std::vector<QueryTranslator::ReferenceRowsColumn> columns = {
            {checked_at(items, by.selectIndex), true},
            {checked_at(items, by.parentIndex), true},
        };
        for (int32_t extra : grouping_.extraColumns) {
            const auto& item = checked_at(items, extra);
            const bool dependent = std::any_of(by.dependentColumns.begin(), by.dependentColumns.end(),
                                               [&](const ParsedItem::Column& c) { return c.selectIndex == extra; });
            columns.push_back({item, dependent && is_field_ref(item->node.get())});
        }
        core::wstring part;
        query->writeReferenceRowsSql(columns, refs, part, {});
        trim_line_end(part);
        if (part.empty()) continue;
        if (!text.empty()) text += u"\nUNION\n";
        text += part;
    }
    if (!text.empty()) text += u"\n";
    return text;
}

std::vector<EntryPtr> GroupingLevels::appendFetchedRows(IRecordReader& rows, MissingParents& missing) {
    std::vector<EntryPtr> made;
    const int32_t columns = std::min(rows.columnCount(), ownReader().columnCount());
    rows.reset();
    while (rows.next()) {
        // Every fetched row is a row of the grouping; the entries waiting for its reference
        // become its children.
        const int32_t row = ownRowCount();
        for (int32_t c = 0; c < columns; ++c) ownWriter().copyValue(&rows, c, 0);
        for (int32_t c = columns; c < ownReader().columnCount(); ++c) ownWriter().putNull();
        ownWriter().endRow();
        EntryPtr entry = insertOwnRow(row, GroupRowEntry::with_children);
        if (!entry) continue;
        made.push_back(entry);
        const CellValue reference = CellValue::read(rows, 0);
        if (reference.kind != cell_reference) continue;
        auto waiting = missing.find(reference.ref);
        if (waiting == missing.end()) continue;
        for (const EntryPtr& child : waiting->second) attach(child, entry);
        // Answered: what is left in `missing` after the pass the database did not give.
        missing.erase(waiting);
    }
    return made;
}

void GroupingLevels::linkHierarchy() {
    if (!grouping_.hierarchy) return;
    MissingParents missing;
    for (const EntryPtr& entry : entriesInMapOrder()) {
        if (!is_set_reference(read_own(ownReader(), entry->row, keyCell_))) continue;
        link(entry, missing);
    }
    while (!missing.empty()) {
        const core::wstring text = parentsStatement(missing);
        std::vector<EntryPtr> made;
        if (!text.empty()) {
            IInfoBase* infobase = query_.infobase();
            core::InterfacePtr<IDataBase> database = infobase ? infobase->database() : nullptr;
            if (!database) throw DataBaseException(db_error_internal, u"no database to read the parents from");
            auto rows = statement_rows(*database, text);
            made = appendFetchedRows(*rows, missing);
        }
        // Entries whose parent the database did not give stand at the top: no row is lost.
        for (const auto& [reference, waiting] : missing)
            for (const EntryPtr& entry : waiting) entry->linked = false;
        missing.clear();
        for (const EntryPtr& entry : made) link(entry, missing);
    }
    cutParentCycles();
}

void GroupingLevels::cutParentCycles() {
    std::vector<EntryPtr> entries = entriesInMapOrder();
    std::map<const GroupRowEntry*, size_t> order;
    for (size_t i = 0; i < entries.size(); ++i) order[entries[i].get()] = i;
    std::set<const GroupRowEntry*> reached;
    auto reach = [&](const EntryPtr& top) {
        std::vector<const GroupRowEntry*> stack = {top.get()};
        while (!stack.empty()) {
            const GroupRowEntry* entry = stack.back();
            stack.pop_back();
            if (!reached.insert(entry).second) continue;
            for (const EntryPtr& child : entry->children) stack.push_back(child.get());
        }
    };
    for (const EntryPtr& entry : entries)
        if (!entry->linked) reach(entry);
    for (const EntryPtr& entry : entries) {
        if (reached.count(entry.get())) continue;
        // Up the parents until one repeats: that one lies on the cycle above this entry.
        std::set<const GroupRowEntry*> seen;
        const GroupRowEntry* walk = entry.get();
        while (seen.insert(walk).second) walk = parents_.at(walk).get();
        EntryPtr first = entries[order.at(walk)];
        for (const GroupRowEntry* on = parents_.at(walk).get(); on != walk; on = parents_.at(on).get())
            if (order.at(on) < order.at(first.get())) first = entries[order.at(on)];
        const EntryPtr parent = parents_.at(first.get());
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), first), siblings.end());
        // A value of the rows left without children is a plain group again.
        if (siblings.empty() && (parent->kind & GroupRowEntry::in_rows) != 0) parent->kind = GroupRowEntry::in_rows;
        parents_.erase(first.get());
        first->linked = false;
        reach(first);
    }
}

void GroupingLevels::appendPeriodRow(const core::Date& start) {
    const int32_t row = ownRowCount();
    ownWriter().putDateTime(start);
    for (int32_t c = 1; c < ownReader().columnCount(); ++c) ownWriter().putNull();
    ownWriter().endRow();
    insertOwnRow(row, GroupRowEntry::in_rows);
}

void GroupingLevels::fillPeriods() {
    if (grouping_.hierarchy || grouping_.period.unit == 0) return;
    const int32_t unit = grouping_.period.unit;
    const PeriodStepper stepper{unit, grouping_.period.end};
    const bool hasEnd = !grouping_.period.end.isEmpty();
    std::vector<core::Date> dates;
    for (const EntryPtr& entry : entriesInMapOrder()) {
        const CellValue value = read_own(ownReader(), entry->row, keyCell_);
        if (value.kind == cell_datetime && !value.date.isEmpty()) dates.push_back(value.date);
    }
    core::Date next;
    if (!grouping_.period.start.isEmpty()) {
        next = period_begin(grouping_.period.start, unit);
    } else {
        if (dates.empty()) return;
        next = *std::min_element(dates.begin(), dates.end(), date_less);
        if (!stepper.next(next)) return;
        next = period_begin(next, unit);
    }
    // Counts the periods up to the last date or the interval's end, stopping past the limit.
    core::Date last = next;
    for (const core::Date& date : dates)
        if (date_less(last, date)) last = date;
    if (hasEnd && date_less(last, grouping_.period.end)) last = grouping_.period.end;
    core::Date probe = next;
    for (int64_t count = 1; date_less(probe, last) && stepper.next(probe);)
        if (++count > max_filled_periods)
            throw_select_exception(query_error_code, core::load_message(message_too_many_periods));
    for (const core::Date& date : dates) {
        while (date_less(next, date)) {
            appendPeriodRow(next);
            if (!stepper.next(next)) return;
        }
        if (next == date && !stepper.next(next)) return;
    }
    if (!hasEnd || date_less(grouping_.period.end, next)) return;
    do appendPeriodRow(next);
    while (stepper.next(next));
}

void GroupingLevels::appendNullRow(const TableRecordRef* reference) {
    const int32_t columns = ownReader().columnCount();
    for (int32_t c = 0; c < columns; ++c) {
        if (reference && c < 2) ownWriter().putReference(*reference);
        else ownWriter().putNull();
    }
    ownWriter().endRow();
}

// The records of entries and of their children, as the tree conversion takes them. A loop with a
// stack of levels: the entries nest as deep as the data's chain of parents. Each level is sized
// before it is filled, so the places the stack points at never move.
std::vector<TotalsTreeNode> tree_nodes(const std::vector<EntryPtr>& entries) {
    std::vector<TotalsTreeNode> nodes;
    std::vector<std::pair<const std::vector<EntryPtr>*, std::vector<TotalsTreeNode>*>> stack{{&entries, &nodes}};
    while (!stack.empty()) {
        const auto [from, into] = stack.back();
        stack.pop_back();
        into->reserve(from->size());
        for (const EntryPtr& entry : *from) {
            into->push_back(TotalsTreeNode{entry->row, static_cast<uint16_t>(entry->kind), {}});
            if (!entry->children.empty()) stack.emplace_back(&entry->children, &into->back().children);
        }
    }
    return nodes;
}

// Takes a tree of such records apart level by level, so that its end makes no call per level.
void dismantle(std::vector<TotalsTreeNode>& nodes) {
    std::vector<std::vector<TotalsTreeNode>> pending;
    pending.push_back(std::move(nodes));
    while (!pending.empty()) {
        std::vector<TotalsTreeNode> level = std::move(pending.back());
        pending.pop_back();
        for (TotalsTreeNode& node : level)
            if (!node.children.empty()) pending.push_back(std::move(node.children));
    }
}

void GroupingLevels::regroupOnlyHierarchy(ResultRowCopier& copier) {
    if (grouping_.levelCount > 1) --grouping_.levelCount;
    const auto key = static_cast<uint16_t>(grouping_.key);
    ResultTreeLevel& tree = *grouping_.ownTree;
    auto parentless = std::make_shared<ResultTreeLevel>();
    std::map<TableRecordRef, std::shared_ptr<ResultTreeLevel>, RefLess> byParent;
    for (auto it = tree.nodes.begin(); it != tree.nodes.end();) {
        if ((it->flags & row_group_total) == 0) {
            ++it;
            continue;
        }
        const CellValue parent = parentReference(it->row);
        if (parent.kind == cell_reference) {
            auto& under = byParent[parent.ref];
            if (!under) under = std::make_shared<ResultTreeLevel>();
            under->nodes.push_back(std::move(*it));
        } else {
            parentless->nodes.push_back(std::move(*it));
        }
        it = tree.nodes.erase(it);
    }
    if (!parentless->empty()) {
        const int32_t row = ownRowCount();
        appendNullRow(nullptr);
        tree.nodes.push_back(ResultRowRef{row, parentless, row_hierarchy_total, key});
    }
    for (auto& [reference, children] : byParent) {
        const int32_t row = ownRowCount();
        appendNullRow(&reference);
        tree.nodes.push_back(ResultRowRef{row, children, row_hierarchy_total, key});
    }
    // Each record's own group total stands first among its children, before its lower groups.
    for (ResultRowRef& record : tree.nodes) QueryTranslator::foldGroupTotals(record, key, copier, true);
}

void GroupingLevels::writeTree() {
    grouping_.ownTree = std::make_shared<ResultTreeLevel>();
    std::vector<EntryPtr> tops;
    for (const EntryPtr& entry : entriesInMapOrder())
        if (!entry->linked) tops.push_back(entry);
    RecordSetRowCopier copier(grouping_.recordReader.get(), grouping_.recordWriter.get());
    const auto key = static_cast<uint16_t>(grouping_.key);
    std::vector<TotalsTreeNode> nodes = tree_nodes(tops);
    const int32_t depth = QueryTranslator::copyTotalsTree(nodes, *grouping_.ownTree, key, copier);
    dismantle(nodes);
    grouping_.levelCount = std::max(depth, 1);
    if (grouping_.hierarchy && !grouping_.keepsDetailRecords) regroupOnlyHierarchy(copier);
}

}  // namespace

void QueryTranslator::buildTotalsLevels(QueryResultData& result) {
    std::vector<GroupingLevels> levels;
    for (const auto& grouping : result.groupings)
        if (grouping && !grouping->overall) levels.emplace_back(*this, result, *grouping);
    if (levels.empty()) return;
    for (GroupingLevels& level : levels) level.makeGroupMap();
    for (GroupingLevels& level : levels) {
        level.addGroupRows();
        level.linkHierarchy();
        level.fillPeriods();
    }
    for (GroupingLevels& level : levels) level.writeTree();
}

}  // namespace korvane::query
