// The build of a grouped selection. Relies on each grouping's own record set, cell map and record
// tree as the totals computation of the run leaves them (result_grouping.h), on the record methods
// of the result (query_result_data.h) and on the totals in memory (selection_totals.h). The
// selection walks copies of records only: the result's trees are never changed here.
#include "query/results/grouped_selection.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <vector>

#include "interfaces/result_selection.h"
#include "query/compiler/select_exception.h"
#include "query/results/group_totals_index.h"
#include "query/results/paired_totals.h"
#include "query/results/query_result_data.h"
#include "query/results/result_grouping.h"
#include "query/results/result_selection.h"
#include "query/results/result_values.h"
#include "query/results/results_support.h"
#include "query/results/selection_totals.h"

namespace korvane::query {

namespace {

// Code 49: no values for a values grouping.
constexpr SelectErrorCode error_no_values_grouping = 49;

// Error 49, quoting the values grouping's name.
[[noreturn]] void refuse_values_grouping(const QueryResultData& result, int32_t grouping) {
    const bool known = grouping >= 0 && static_cast<size_t>(grouping) < result.groupings.size();
    throw_select_exception(error_no_values_grouping,
                           known ? result.groupings[static_cast<size_t>(grouping)]->name : core::wstring());
}

std::shared_ptr<ResultTreeLevel> children_or_empty(const ResultRowRef& record) {
    return record.children ? record.children : std::make_shared<ResultTreeLevel>();
}

// The cell of a grouping's own record set that stands for a cell of the result's row sets.
bool own_cell(const ResultGrouping& grouping, int32_t rowSet, int32_t cell, int32_t& out) {
    if (rowSet < 0 || static_cast<size_t>(rowSet) >= grouping.cellMap.size()) return false;
    const auto& map = grouping.cellMap[static_cast<size_t>(rowSet)];
    auto found = map.find(cell);
    if (found == map.end()) return false;
    out = found->second;
    return true;
}

// Every child carries values only: all zero (0x0100) and a filler or placeholder.
bool only_carried_values(const ResultTreeLevel& children) {
    if (children.empty()) return false;
    return std::all_of(children.nodes.begin(), children.nodes.end(), [](const ResultRowRef& child) {
        return (child.flags & row_carried_zero) != 0 && (child.flags & (row_unshown | row_transparent)) != 0;
    });
}

// Visits every record of a tree, the records of a record's child list before the record itself,
// in a loop with a stack of levels: a tree by hierarchy nests as deep as the data's chain of
// parents. A record's child list is taken as it stands when it is reached; what the visit adds
// to the list of the record it is given is not visited.
template <typename Level, typename Visit>
void visit_children_first(Level& top, Visit&& visit) {
    using Position = decltype(top.nodes.begin());
    struct Frame {
        Level* level;
        Position at;
        bool childrenDone;
    };
    std::vector<Frame> stack{{&top, top.nodes.begin(), false}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.at == frame.level->nodes.end()) {
            stack.pop_back();
            if (!stack.empty()) stack.back().childrenDone = true;
            continue;
        }
        auto& record = *frame.at;
        if (!frame.childrenDone && record.children) {
            Level* children = record.children.get();
            stack.push_back(Frame{children, children->nodes.begin(), false});
            continue;
        }
        frame.childrenDone = false;
        visit(record);
        ++frame.at;
    }
}
}  // namespace

int32_t GroupKeyClasses::rowClass(bool own, IRecordReader* reader, int32_t row, int32_t firstCell, int32_t count) {
    ByRow& byRow = own ? own_ : detail_;
    if (reader == nullptr || row < 0) return readClass(reader, row, firstCell, count);
    if (byRow.reader.get() != reader) {
        byRow.reader = core::InterfacePtr<IRecordReader>(reader);
        byRow.classes.clear();
    }
    if (static_cast<size_t>(row) >= byRow.classes.size())
        byRow.classes.resize(std::max(static_cast<size_t>(row) + 1, static_cast<size_t>(reader->rowCount())), -1);
    int32_t& known = byRow.classes[static_cast<size_t>(row)];
    if (known < 0) known = readClass(reader, row, firstCell, count);
    return known;
}

int32_t GroupKeyClasses::readClass(IRecordReader* reader, int32_t row, int32_t firstCell, int32_t count) {
    const int32_t byReference = referenceClass(reader, row, firstCell, count);
    if (byReference >= 0) return byReference;
    key_.read(reader, row, firstCell, count);
    return classOf(key_);
}

int32_t GroupKeyClasses::referenceClass(IRecordReader* reader, int32_t row, int32_t firstCell, int32_t count) {
    if (count != 1) return -1;
    const auto byRow = core::query_interface<IRecordRowAccess>(reader);
    TableRecordRef reference;
    if (!byRow || !byRow->referenceAt(row, firstCell, reference)) return -1;
    // Two references are one key exactly when their bytes are equal (the order of keys compares
    // references by table number and id): the class the generic key gave a reference stands for
    // every row that holds it.
    if (lastReferenceClass_ >= 0 && reference == lastReference_) return lastReferenceClass_;
    if (recentReferences_.empty()) recentReferences_.resize(reference_slots);
    ReferenceSlot& recent = recentReferences_[TableRecordRefHash()(reference) % reference_slots];
    int32_t keyClass = -1;
    if (recent.keyClass >= 0 && recent.reference == reference) {
        keyClass = recent.keyClass;
    } else if (auto found = byReference_.find(reference); found != byReference_.end()) {
        keyClass = found->second;
    } else {
        key_.read(reader, row, firstCell, count);
        keyClass = classOf(key_);
        byReference_.emplace(reference, keyClass);
    }
    recent = {reference, keyClass};
    lastReference_ = reference;
    lastReferenceClass_ = keyClass;
    return keyClass;
}

int32_t GroupKeyClasses::classOf(const RowKeyCells& key) {
    // Rows of one key come in runs: the class met last is tried first.
    if (last_ >= 0 && keys_.compare(last_, key) == 0) return last_;
    last_ = lookUp(key);
    return last_;
}

int32_t GroupKeyClasses::lookUp(const RowKeyCells& key) {
    size_t hash = 0;
    const auto next = static_cast<int32_t>(keys_.size());
    if (key.hash(hash)) {
        auto [first, end] = hashed_.equal_range(hash);
        for (; first != end; ++first)
            if (keys_.compare(first->second, key) == 0) return first->second;
        keys_.add(key);
        hashed_.emplace(hash, next);
        return next;
    }
    auto at = ordered_.lower_bound(key);
    if (at != ordered_.end() && keys_.compare(*at, key) == 0) return *at;
    // The set orders the new class by its key, so the key is in place before the class is.
    keys_.add(key);
    ordered_.emplace_hint(at, next);
    return next;
}

const GroupKeyClasses::OwnTreeOrder& GroupKeyClasses::ownTreeOrder(const std::shared_ptr<ResultTreeLevel>& tree,
                                                                   IRecordReader* reader, int32_t firstCell,
                                                                   int32_t count) {
    OwnTreeOrder& order = ownOrder_;
    if (order.tree_ == tree && order.reader_ == reader && order.firstCell_ == firstCell) return order;
    order = OwnTreeOrder();
    order.tree_ = tree;
    order.reader_ = reader;
    order.firstCell_ = firstCell;
    if (!tree) return order;
    visit_children_first(static_cast<const ResultTreeLevel&>(*tree), [&](const ResultRowRef& record) {
        if ((record.flags & row_group_total) == 0) return;
        const auto keyClass = static_cast<size_t>(rowClass(true, reader, record.row, firstCell, count));
        if (keyClass >= order.byClass_.size()) order.byClass_.resize(keyClass + 1, -1);
        if (order.byClass_[keyClass] >= 0) return;
        order.byClass_[keyClass] = static_cast<int32_t>(order.records_.size());
        order.records_.push_back(&record);
    });
    return order;
}

GroupedSelectionBuild::GroupedSelectionBuild(ResultSelection& selection)
    : selection_(selection), result_(*selection.result_) {}

void GroupedSelectionBuild::run() {
    ResultSelection& s = selection_;
    s.treeMode_ = true;
    if (s.groupingList_.empty()) return;
    s.cellMaps_.assign(result_.rowSets.size(), {});
    for (size_t j = 0; j < result_.totalsColumns.size(); ++j) {
        const TotalsColumn& column = result_.totalsColumns[j];
        if (column.rowSetIndex < 0 || static_cast<size_t>(column.rowSetIndex) >= s.cellMaps_.size()) continue;
        s.cellMaps_[static_cast<size_t>(column.rowSetIndex)][column.firstCell] =
            ResultSelection::first_totals_cell + static_cast<int32_t>(j);
    }
    s.recordTree_ = buildTree();
    if (!s.recordTree_) return;
    SelectionTotals(s).run();
    if (s.recordBuffer_)
        result_.markNullKeyTotals(s.recordTree_.get(), s.groupingPositions_,
                                  [&s](int32_t bufferRow, int32_t position, int32_t& row) {
                                      return s.groupingRowAt(bufferRow, position, row);
                                  });
    orderTree();
}

std::shared_ptr<ResultTreeLevel> GroupedSelectionBuild::treeForPosition(size_t position, ValuesStack& stack) {
    const std::vector<int32_t>& list = selection_.groupingList_;
    const int32_t grouping = list[position];
    const int32_t values = selection_.valuesList_[position];
    const bool valuesGiven = values != grouping_no_value;
    std::shared_ptr<ResultTreeLevel> base = baseList(valuesGiven, stack);
    if (!base) return nullptr;
    ValuesRecords source;
    if (values >= 0) {
        source = valuesRecords(values, stack);
        if (source.records) selection_.valuesSources_[values].records = source.records;
    }
    // A selection of the detail records of a level that holds nothing else walks that level itself
    // (one below every group record of a walk): nothing here changes a level of such records but
    // the ordering, which copies it first (`orderTree`).
    auto isTotal = [](const ResultRowRef& record) { return (record.flags & totals_record_flags) != 0; };
    const bool shareBase = position == 0 && grouping == grouping_detail_records && !valuesGiven &&
                           std::none_of(base->nodes.begin(), base->nodes.end(), isTotal);
    if (shareBase) {
        sharedTree_ = true;
        return base;
    }
    // The overall record of a choice on the result itself holds the result's detail records as
    // they are, not a copy, when the sums by key path were made over them (so that every one is a
    // plain detail record): nothing below changes a level of detail records without pairs, and
    // the ordering copies the tree first.
    if (position == 0 && list.size() == 1 && selection_.parent_ == nullptr && !valuesGiven &&
        !selection_.keepHandles_ && !result_.pairsAFound && base == result_.totalsRows && grouping >= 0 &&
        static_cast<size_t>(grouping) < result_.groupings.size() &&
        result_.groupings[static_cast<size_t>(grouping)]->overall && group_totals_index(result_) != nullptr) {
        sharedTree_ = true;
        selection_.basePath_ = std::vector<int32_t>{};
        auto level = std::make_shared<ResultTreeLevel>();
        if (!base->empty())
            level->nodes.push_back(ResultRowRef{0, base, row_overall_total, static_cast<uint16_t>(grouping)});
        return level;
    }
    std::shared_ptr<ResultTreeLevel> level;
    size_t copied = 0;
    if (grouping != grouping_detail_records && !valuesGiven &&
        !result_.groupings.at(static_cast<size_t>(grouping))->overall) {
        // The detail records go straight from the base into their groups: no copy of the base
        // whose records then move.
        groupRecords(level, position, values == grouping_all_values, source, stack, base.get(), &copied);
    } else {
        level = QueryResultData::detailRecords(*base, valuesGiven);
        copied = level->nodes.size();
        if (grouping != grouping_detail_records)
            groupRecords(level, position, values == grouping_all_values, source, stack);
    }
    if (position == 0) selection_.basePath_ = basePath(*base, copied);
    return level;
}

std::shared_ptr<ResultTreeLevel> GroupedSelectionBuild::buildTree() {
    const std::vector<int32_t>& list = selection_.groupingList_;
    auto nests = [&list](size_t position) {
        return position + 1 < list.size() && list[position + 1] != grouping_detail_records;
    };
    ValuesStack stack;
    std::shared_ptr<ResultTreeLevel> top = treeForPosition(0, stack);
    if (!top || !nests(0)) return top;
    // The levels whose group records of the grouping at `position` take the records of the next
    // position, walked in a loop (a TOTALS BY list nests as deep as it is long): a level made for
    // a group record is walked before the record's next sibling, with the record on the values
    // stack until its level is done. Totals by hierarchy are passed through: the groups below them
    // take the next grouping.
    struct Walk {
        ResultTreeLevel* level;
        std::list<ResultRowRef>::iterator at;
        size_t position;
        bool popsValues;  // the level was made for the record last pushed on the values stack
    };
    std::vector<Walk> walks{{top.get(), top->nodes.begin(), 0, false}};
    while (!walks.empty()) {
        Walk& walk = walks.back();
        if (walk.at == walk.level->nodes.end()) {
            if (walk.popsValues) stack.pop_back();
            walks.pop_back();
            continue;
        }
        ResultRowRef& record = *walk.at++;
        const size_t position = walk.position;
        const int32_t grouping = list[position];
        if ((record.flags & row_hierarchy_total) != 0) {
            if (record.children && !record.children->empty())
                walks.push_back({record.children.get(), record.children->nodes.begin(), position, false});
            continue;
        }
        if ((record.flags & totals_record_flags) == 0 || record.grouping != grouping) continue;
        stack.emplace_back(grouping, record);
        std::shared_ptr<ResultTreeLevel> inner = treeForPosition(position + 1, stack);
        if (!inner || inner->empty() || !nests(position + 1)) {
            stack.pop_back();
            if (inner && !inner->empty()) record.children = std::move(inner);
            continue;
        }
        record.children = inner;
        walks.push_back({inner.get(), inner->nodes.begin(), position + 1, true});
    }
    return top;
}

namespace {

// The key class of a group record of `selection` (its grouping's own row, read from the
// selection's record buffer once its totals are stored); -1 when it has none.
int32_t group_record_class(ResultSelection& selection, const ResultRowRef& record) {
    QueryResultData& result = *selection.result();
    if (record.grouping >= result.groupings.size()) return -1;
    ResultGrouping& grouping = *result.groupings[record.grouping];
    int32_t ownRow = record.row;
    if ((record.flags & row_built) != 0 &&
        !selection.groupingRowAt(record.row, selection.listPosition(record.grouping), ownRow))
        return -1;
    int32_t ownKeyCell = 0;
    if (ownRow < 0 || !grouping.keyClasses || !grouping.recordReader ||
        !own_cell(grouping, grouping.rowSetIndex, grouping.firstCell, ownKeyCell))
        return -1;
    return grouping.keyClasses->rowClass(true, grouping.recordReader.get(), ownRow, ownKeyCell, grouping.cellCount);
}

}  // namespace

std::optional<std::vector<int32_t>> GroupedSelectionBuild::basePath(const ResultTreeLevel& base, size_t copied) const {
    const ResultSelection& s = selection_;
    if (s.keepHandles_ || base.nodes.size() != copied) return std::nullopt;
    if (std::any_of(s.valuesList_.begin(), s.valuesList_.end(), [](int32_t v) { return v != grouping_no_value; }))
        return std::nullopt;
    ResultSelection* parent = s.parent_.get();
    // The result's rows, all of them.
    if (parent == nullptr) return std::vector<int32_t>{};
    const ResultRowRef* current = parent->currentRecord();
    if (!parent->basePath_ || current == nullptr) return std::nullopt;
    // The records above the current one in the parent's tree key its level from their paths.
    std::optional<std::vector<int32_t>> keyedFrom = parent->basePath_;
    if (parent->treeMode_ && parent->cursor_ && !parent->cursor_->atEnd())
        parent->cursor_->eachEntered([&](const ResultRowRef& above) {
            keyedFrom = key_base_below(*parent, above, keyedFrom, group_totals_index(result_));
        });
    std::vector<int32_t> path;
    if (!keyedFrom || !record_key_path(*parent, *keyedFrom, *current, path)) return std::nullopt;
    return path;
}

std::optional<std::vector<int32_t>> key_base_below(ResultSelection& selection, const ResultRowRef& record,
                                                   const std::optional<std::vector<int32_t>>& base,
                                                   GroupTotalsIndex* index) {
    if (!base || (record.flags & (row_transparent | row_unshown)) != 0) return std::nullopt;
    const uint16_t kind = record.flags & totals_record_flags;
    if (kind == row_group_total) {
        std::vector<int32_t> path;
        if (index != nullptr && record_key_path(selection, *base, record, path, index)) return path;
        return std::nullopt;
    }
    if (kind != 0) return base;
    return std::nullopt;
}

bool record_key_path(ResultSelection& selection, const std::vector<int32_t>& base, const ResultRowRef& record,
                     std::vector<int32_t>& out) {
    return record_key_path(selection, base, record, out, group_totals_index(*selection.result()));
}

bool record_key_path(ResultSelection& selection, const std::vector<int32_t>& base, const ResultRowRef& record,
                     std::vector<int32_t>& out, GroupTotalsIndex* index) {
    const int32_t step = record_key_step(selection, base.size(), record, index);
    if (step == key_step_none) return false;
    out = base;
    if (step != key_step_same) out.push_back(step);
    return true;
}

int32_t record_key_step(ResultSelection& selection, size_t depth, const ResultRowRef& record, GroupTotalsIndex* index) {
    if ((record.flags & (row_transparent | row_unshown)) != 0) return key_step_none;
    const uint16_t kind = record.flags & totals_record_flags;
    // An overall record holds every row its selection was built from.
    if (kind == row_overall_total) return key_step_same;
    // A group record of the grouping that follows the path holds every row of the path with its
    // key.
    if (kind != row_group_total) return key_step_none;
    if (index == nullptr || depth >= index->order().size() || index->order()[depth] != record.grouping)
        return key_step_none;
    const int32_t keyClass = group_record_class(selection, record);
    return keyClass < 0 ? key_step_none : keyClass;
}

std::shared_ptr<ResultTreeLevel> GroupedSelectionBuild::baseList(bool valuesGiven, const ValuesStack& stack) const {
    if (!stack.empty()) return children_or_empty(stack.back().second);
    ResultSelection* parent = selection_.parent_.get();
    if (parent == nullptr) return result_.totalsRows;
    auto none = [valuesGiven]() { return valuesGiven ? std::make_shared<ResultTreeLevel>() : nullptr; };
    if (selection_.keepHandles_) {
        std::optional<int32_t> row = row_of_handle(selection_.rowHandle_.get());
        if (!row) return none();
        auto found = parent->handleRecords_.find(*row);
        if (found == parent->handleRecords_.end()) return none();
        return children_or_empty(found->second);
    }
    const ResultRowRef* current = parent->currentRecord();
    if (current == nullptr) return none();
    if (is_detail_record(*current)) {
        auto single = std::make_shared<ResultTreeLevel>();
        single->nodes.push_back(*current);
        return single;
    }
    return children_or_empty(*current);
}

GroupedSelectionBuild::ValuesRecords GroupedSelectionBuild::valuesRecords(int32_t grouping,
                                                                          const ValuesStack& stack) const {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->first == grouping) return {children_or_empty(it->second), &selection_};
    ResultSelection* parent = selection_.parent_.get();
    if (selection_.keepHandles_) {
        if (parent == nullptr || !selection_.rowHandle_) refuse_values_grouping(result_, grouping);
        // The parent's own values come from the records it walks: nothing to add here.
        if (!parent->groupingList_.empty() && parent->groupingList_.back() == grouping) return {};
        core::IUnknown* handle = selection_.rowHandle_.get();
        for (ResultSelection* s = parent; s != nullptr; s = s->parent_.get()) {
            if (!s->groupingList_.empty() && s->groupingList_.front() == grouping) {
                std::optional<int32_t> row = row_of_handle(handle);
                auto found = row ? s->handleRecords_.find(*row) : s->handleRecords_.end();
                if (found != s->handleRecords_.end()) return {children_or_empty(found->second), s};
                break;
            }
            handle = s->rowHandle_.get();
        }
        refuse_values_grouping(result_, grouping);
    }
    for (ResultSelection* s = parent; s != nullptr; s = s->parent_.get()) {
        if (!list_contains(s->groupingList_, grouping)) continue;
        const ResultRowRef* current = s->currentRecord();
        std::vector<const ResultRowRef*> path;
        if (current == nullptr || !record_path(s->recordTree_.get(), current, path)) break;
        for (const ResultRowRef* record : path) {
            if (record->grouping == grouping && (record->flags & (row_group_total | row_hierarchy_total)) != 0)
                return {children_or_empty(*record), s};
        }
        break;
    }
    refuse_values_grouping(result_, grouping);
}

void GroupedSelectionBuild::collectValueRows(int32_t groupingNumber, const ValuesRecords& values,
                                             RowKeySet& keys) const {
    if (!values.records || values.owner == nullptr) return;
    ResultSelection& owner = *values.owner;
    const int32_t position = owner.listPosition(groupingNumber);
    // Level by level in a loop (the values records may nest as deep as the parent's tree); the
    // keys form a set, so the order does not matter.
    std::vector<const ResultTreeLevel*> levels{values.records.get()};
    while (!levels.empty()) {
        const ResultTreeLevel* level = levels.back();
        levels.pop_back();
        for (const ResultRowRef& record : level->nodes) {
            if (record.children) levels.push_back(record.children.get());
            if (record.grouping != groupingNumber || (record.flags & (row_group_total | row_hierarchy_total)) == 0)
                continue;
            int32_t row = record.row;
            // A record whose totals were computed holds its grouping row in its owner's buffer.
            if ((record.flags & row_built) != 0 && !owner.groupingRowAt(record.row, position, row)) continue;
            keys.insert(RowKey{1, row});
        }
    }
}

void GroupedSelectionBuild::groupRecords(std::shared_ptr<ResultTreeLevel>& list, size_t position, bool allValues,
                                         const ValuesRecords& values, const ValuesStack& stack,
                                         const ResultTreeLevel* from, size_t* copied) {
    const int32_t number = selection_.groupingList_[position];
    ResultGrouping& grouping = *result_.groupings.at(static_cast<size_t>(number));
    // The records to group, each handed to `place` with the way it goes into a level: moved out
    // of `list`, or copied from `from` (its detail records only).
    auto eachRecord = [&](auto&& place) {
        if (from != nullptr) {
            for (const ResultRowRef& record : from->nodes) {
                if ((record.flags & totals_record_flags) != 0) continue;
                if (copied != nullptr) ++*copied;
                place(record, [&record](ResultTreeLevel& into) { into.nodes.push_back(record); });
            }
            return;
        }
        for (auto next = list->nodes.begin(); next != list->nodes.end();) {
            const auto at = next++;
            place(*at, [&](ResultTreeLevel& into) { into.nodes.splice(into.nodes.end(), list->nodes, at); });
        }
    };
    if (grouping.overall) {
        assert(from == nullptr);
        auto level = std::make_shared<ResultTreeLevel>();
        if (!list->empty()) {
            ResultRowRef overall;
            overall.row = 0;
            overall.flags = row_overall_total;
            overall.grouping = static_cast<uint16_t>(number);
            overall.children = list;
            level->nodes.push_back(overall);
        }
        list = level;
        PairedTotals(selection_, position, stack).computeSelectionPass(*list);
        return;
    }

    // Detail rows and the grouping's own rows compared on the grouping's key cells.
    int32_t ownKeyCell = 0;
    const bool ownRows =
        grouping.recordReader && own_cell(grouping, grouping.rowSetIndex, grouping.firstCell, ownKeyCell);
    std::vector<RowSource> sources{
        {result_.rowSets.at(static_cast<size_t>(grouping.rowSetIndex)).get(), grouping.firstCell},
        {ownRows ? grouping.recordReader.get() : nullptr, ownKeyCell}};
    // Values records (fillers) hold their key in the values source of their grouping.
    std::map<int32_t, int32_t> sourceOf;
    const ResultTreeLevel& records = from != nullptr ? *from : *list;
    for (const ResultRowRef& record : records.nodes) {
        if ((record.flags & row_unshown) == 0 || sourceOf.count(record.grouping) != 0) continue;
        if (from != nullptr && (record.flags & totals_record_flags) != 0) continue;
        const ValuesSource* source = selection_.valuesSourceOf(record.grouping);
        int32_t keyCell = -1;
        auto mapped = [&]() {
            if (source == nullptr || !source->reader || grouping.rowSetIndex < 0 ||
                static_cast<size_t>(grouping.rowSetIndex) >= source->cellMaps.size())
                return false;
            const auto& cells = source->cellMaps[static_cast<size_t>(grouping.rowSetIndex)];
            auto found = cells.find(grouping.firstCell);
            if (found == cells.end()) return false;
            keyCell = found->second;
            return true;
        };
        if (!mapped()) {
            sourceOf[record.grouping] = -1;
            continue;
        }
        sourceOf[record.grouping] = static_cast<int32_t>(sources.size());
        sources.push_back({source->reader.get(), keyCell});
    }
    const RowKeyLess less(sources, grouping.cellCount);
    // The groups by the class of their key (GroupKeyClasses), in the order they were first met;
    // a group taken by its own row is emptied out of the list.
    if (!grouping.keyClasses) grouping.keyClasses = std::make_shared<GroupKeyClasses>();
    GroupKeyClasses& classes = *grouping.keyClasses;
    auto classOf = [&](int32_t source, int32_t row) {
        const RowSource& from = sources.at(static_cast<size_t>(source));
        if (source < 2) return classes.rowClass(source == 1, from.reader, row, from.firstKeyCell, grouping.cellCount);
        return classes.readClass(from.reader, row, from.firstKeyCell, grouping.cellCount);
    };
    std::vector<std::pair<int32_t, std::shared_ptr<ResultTreeLevel>>> groups;
    // Each group's place in `groups` is noted in its class's slot until the groups are placed.
    struct SlotsBack {
        GroupKeyClasses& classes;
        const decltype(groups)& placed;
        ~SlotsBack() {
            for (const auto& group : placed) classes.slot(group.first) = -1;
        }
    } slotsBack{classes, groups};
    auto leftOver = std::make_shared<ResultTreeLevel>();
    int32_t lastClass = -1;  // the group of the record before: runs of one key are common
    size_t last = 0;
    constexpr size_t rows_asked_for = 16384;
    core::InterfacePtr<IRecordRowAccess> askRows;
    if (records.nodes.size() <= rows_asked_for) askRows = core::query_interface<IRecordRowAccess>(sources[0].reader);
    // The records go into their groups.
    eachRecord([&](const ResultRowRef& record, auto&& putInto) {
        int32_t source = 0;
        if ((record.flags & row_unshown) != 0) source = sourceOf[record.grouping];
        // A values record whose source does not hold this grouping's key matches no group.
        if (source < 0) {
            putInto(*leftOver);
            return;
        }
        // The rows of a small level (one group's records: its groups' totals and a walk of them
        // follow soon) are asked for as they are placed, since they lie anywhere in the record set;
        // those of a large level would leave the caches before they are read.
        if (askRows && source == 0) askRows->prefetchRow(record.row);
        const int32_t keyClass = classOf(source, record.row);
        if (keyClass != lastClass) {
            int32_t& slot = classes.slot(keyClass);
            if (slot < 0) {
                slot = static_cast<int32_t>(groups.size());
                groups.emplace_back(keyClass, std::make_shared<ResultTreeLevel>());
            }
            last = static_cast<size_t>(slot);
            lastClass = keyClass;
        }
        putInto(*groups[last].second);
    });
    // The group of an own row, taken out of the list; null when there is none.
    auto takeOwnGroup = [&](int32_t row) -> std::shared_ptr<ResultTreeLevel> {
        if (!ownRows) return nullptr;
        const int32_t slot = classes.slot(classOf(1, row));
        if (slot < 0) return nullptr;
        return std::move(groups[static_cast<size_t>(slot)].second);
    };

    RowKeySet valueRows(less);
    const bool byValues = values.records != nullptr;
    if (byValues) collectValueRows(number, values, valueRows);

    auto level = std::make_shared<ResultTreeLevel>();
    if (!allValues && !grouping.hierarchy) {
        // The groups of the grouping in its own order, flattened, each with its detail records.
        auto visit = [&](const ResultRowRef& record) {
            if ((record.flags & row_group_total) == 0) return;
            if (auto found = takeOwnGroup(record.row)) {
                ResultRowRef copy = record;
                copy.children = std::move(found);
                if (only_carried_values(*copy.children)) copy.flags |= row_unshown;
                level->nodes.push_back(copy);
            } else if (byValues && valueRows.count(RowKey{1, record.row}) != 0) {
                ResultRowRef copy = record;
                copy.children = nullptr;
                level->nodes.push_back(copy);
            }
        };
        if (grouping.ownTree && !byValues && ownRows) {
            // The groups found, in the order the walk of the own tree meets their records: a
            // level below one group record places a few groups among the grouping's many.
            const GroupKeyClasses::OwnTreeOrder& order =
                classes.ownTreeOrder(grouping.ownTree, grouping.recordReader.get(), ownKeyCell, grouping.cellCount);
            std::vector<std::pair<int32_t, size_t>> found;  // (place in the walk, group)
            for (size_t g = 0; g < groups.size(); ++g)
                if (const int32_t place = order.placeOf(groups[g].first); place >= 0) found.emplace_back(place, g);
            std::sort(found.begin(), found.end());
            for (const auto& [place, g] : found) {
                ResultRowRef copy = order.record(place);
                copy.children = std::move(groups[g].second);
                if (only_carried_values(*copy.children)) copy.flags |= row_unshown;
                level->nodes.push_back(copy);
            }
        } else if (grouping.ownTree) {
            visit_children_first(static_cast<const ResultTreeLevel&>(*grouping.ownTree), visit);
        }
    } else {
        if (grouping.ownTree) level = grouping.ownTree->deepCopy();
        visit_children_first(*level, [&](ResultRowRef& record) {
            if ((record.flags & row_group_total) == 0) return;
            auto found = takeOwnGroup(record.row);
            if (!found) return;
            if (!record.children) record.children = std::make_shared<ResultTreeLevel>();
            record.children->nodes.splice(record.children->nodes.end(), found->nodes);
        });
    }
    // The groups no own row took, in the order of their keys.
    for (const auto& group : groups) classes.slot(group.first) = -1;
    std::erase_if(groups, [](const auto& group) { return !group.second; });
    std::sort(groups.begin(), groups.end(),
              [&classes](const auto& a, const auto& b) { return classes.compare(a.first, b.first) < 0; });
    for (auto& [keyClass, children] : groups) leftOver->nodes.splice(leftOver->nodes.end(), children->nodes);
    if (grouping.hierarchy)
        claimByParents(*level, grouping, ownRows ? grouping.recordReader.get() : nullptr, ownKeyCell, *leftOver);
    if (!leftOver->empty()) {
        ResultRowRef placeholder;
        placeholder.row = -1;
        placeholder.flags = row_transparent;
        placeholder.grouping = static_cast<uint16_t>(number);
        placeholder.children = leftOver;
        level->nodes.push_back(placeholder);
    }
    if (grouping.hierarchy && !allValues) QueryResultData::pruneTotals(*level, byValues ? &valueRows : nullptr);
    list = level;
    PairedTotals paired(selection_, position, stack);
    if (grouping.pairedInMemory) paired.computeLevel(*list);
    else paired.computeSelectionPass(*list);
}

void GroupedSelectionBuild::claimByParents(ResultTreeLevel& level, const ResultGrouping& grouping,
                                           IRecordReader* ownReader, int32_t ownKeyCell,
                                           ResultTreeLevel& unclaimed) const {
    if (unclaimed.empty() || ownReader == nullptr || grouping.parentRowSet < 0 ||
        static_cast<size_t>(grouping.parentRowSet) >= result_.rowSets.size())
        return;
    // The detail records by the parent reference their rows hold (read into memory), against the
    // values of the records of their parents.
    IRecordReader* parents = result_.rowSets[static_cast<size_t>(grouping.parentRowSet)].get();
    // With the elements' own totals (HIERARCHY) a parent's rows go to its total by hierarchy;
    // without them (ONLY HIERARCHY) to the group total of the parent's value, met before the
    // parent's total by hierarchy since children are visited first: the parent's own group total
    // (its last child), or the parent's record itself when it holds only elements.
    const uint16_t parentRecords =
        grouping.keepsDetailRecords ? static_cast<uint16_t>(row_hierarchy_total) : totals_record_flags;
    using Position = decltype(unclaimed.nodes)::iterator;
    RowKeyCells key;
    std::map<RowKeyCells, std::vector<Position>, RowKeyCellsLess> byParent;
    for (auto it = unclaimed.nodes.begin(); it != unclaimed.nodes.end(); ++it) {
        // A filler's row lies in its values source, not in the detail rows.
        if (!is_detail_record(*it) || (it->flags & row_unshown) != 0) continue;
        key.read(parents, it->row, grouping.parentCell, grouping.cellCount);
        byParent[key].push_back(it);
    }
    visit_children_first(level, [&](ResultRowRef& record) {
        if ((record.flags & parentRecords) == 0) return;
        key.read(ownReader, record.row, ownKeyCell, grouping.cellCount);
        auto found = byParent.find(key);
        if (found == byParent.end()) return;
        if (!record.children) record.children = std::make_shared<ResultTreeLevel>();
        for (Position position : found->second)
            record.children->nodes.splice(record.children->nodes.end(), unclaimed.nodes, position);
        byParent.erase(found);
    });
}

void GroupedSelectionBuild::orderTree() {
    ResultSelection& s = selection_;
    QueryResultData::SelectionTreeView view;
    view.tree = s.recordTree_.get();
    view.groupingList = &s.groupingList_;
    ResultSelection* parent = s.parent_.get();
    core::IUnknown* handle = s.rowHandle_.get();
    view.fixedByParent = [parent, handle](int32_t grouping) {
        return parent != nullptr && parent->fixesGrouping(grouping, true, handle);
    };
    view.locator = &s;
    const std::vector<SortColumn> columns = result_.selectionOrder(view);
    if (columns.empty()) return;
    // A level shared with the parent or the result is never sorted in place.
    if (sharedTree_) {
        s.recordTree_ = s.recordTree_->deepCopy();
        sharedTree_ = false;
    }
    // Totals records hold their cells in the buffer or a grouping's rows: each cell is placed as
    // the selection reads it.
    auto compare = [&s, &columns](const ResultRowRef& x, const ResultRowRef& y) {
        for (const SortColumn& column : columns) {
            CellPlace a;
            CellPlace b;
            const bool hasA = column.rowSetIndex >= 0 && x.row >= 0 &&
                              locate_record_cell(s, x, column.rowSetIndex, column.cell, a) && a.reader;
            const bool hasB = column.rowSetIndex >= 0 && y.row >= 0 &&
                              locate_record_cell(s, y, column.rowSetIndex, column.cell, b) && b.reader;
            const bool ascending = !column.descending();
            if (hasA && !hasB) return ascending ? 1 : -1;
            if (!hasA && hasB) return ascending ? -1 : 1;
            if (!hasA) continue;
            int order = compare_values_by_type(a.reader, a.row, a.cell, b.reader, b.row, b.cell);
            if (column.reversed) order = -order;
            if (!ascending) order = -order;
            if (order != 0) return order;
        }
        return 0;
    };
    // Level by level in a loop: the tree nests as deep as its TOTALS BY list is long.
    std::vector<ResultTreeLevel*> levels{s.recordTree_.get()};
    while (!levels.empty()) {
        ResultTreeLevel* level = levels.back();
        levels.pop_back();
        level->nodes.sort([&](const ResultRowRef& x, const ResultRowRef& y) { return compare(x, y) < 0; });
        for (ResultRowRef& record : level->nodes)
            if (record.children && !record.children->empty()) levels.push_back(record.children.get());
    }
}

}  // namespace korvane::query
