// The totals in memory of grouped selections and the overall totals of a result. Relies on the
// aggregate nodes' accumulators (query/nodes) and on the locating of cells at a record of a
// selection (result_values.h): a totals record that already carries 0x0080 is read from the
// selection's record buffer through its cell maps.
#include "query/results/selection_totals.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <vector>

#include "query/nodes/expr_node.h"
#include "query/nodes/totals_value.h"
#include "query/results/group_totals_index.h"
#include "query/results/grouped_selection.h"
#include "query/results/query_result_data.h"
#include "query/results/result_selection.h"
#include "query/results/result_values.h"

namespace korvane::query {

namespace {

void write_totals_value(IRecordWriter& writer, const TotalsValue& value) {
    switch (value.kind) {
        case totalsUndefined: return writer.putUndefined();
        case totalsBoolean: return writer.putBoolean(value.boolean);
        case totalsNumeric: return writer.putNumeric(value.numeric);
        case totalsDate: return writer.putDateTime(value.date);
        case totalsString: return writer.putString(value.string);
        case totalsBytes: return writer.putBinary(value.bytes);
        case totalsReference: return writer.putReference(value.reference);
        default: return writer.putNull();
    }
}

}  // namespace

void feed_totals(ResultSelection& selection, const ResultTreeLevel& list, std::vector<TotalsCell>& cells,
                 bool byHierarchy) {
    const QueryResultData& result = *selection.result();
    const uint16_t totalsFlags = byHierarchy ? (row_group_total | row_hierarchy_total) : totals_record_flags;
    // The detail rows lie anywhere in the record set: each is asked for a few records ahead of its
    // reading, so that the reads do not wait for memory one by one.
    IRecordReader* rows = nullptr;
    for (const TotalsCell& cell : cells)
        if (cell.node && cell.accumulator && cell.rowSet >= 0 &&
            static_cast<size_t>(cell.rowSet) < result.rowSets.size()) {
            rows = result.rowSets[static_cast<size_t>(cell.rowSet)].get();
            break;
        }
    const auto hint = core::query_interface<IRecordRowAccess>(rows);
    constexpr int prefetch_distance = 8;
    // The lists being fed, in a loop (the records below a record nest as deep as the tree): a
    // child's list is fed before the child's next sibling.
    struct Feeding {
        std::list<ResultRowRef>::const_iterator at, end, ahead;
    };
    std::vector<Feeding> feeding;
    auto start = [&](const ResultTreeLevel& level) {
        Feeding f{level.nodes.begin(), level.nodes.end(), level.nodes.begin()};
        for (int i = 0; i < prefetch_distance && f.ahead != f.end; ++i, ++f.ahead)
            if (hint && is_detail_record(*f.ahead)) hint->prefetchRow(f.ahead->row);
        feeding.push_back(f);
    };
    start(list);
    while (!feeding.empty()) {
        Feeding& f = feeding.back();
        if (f.at == f.end) {
            feeding.pop_back();
            continue;
        }
        const ResultRowRef& child = *f.at++;
        if (f.ahead != f.end) {
            if (hint && is_detail_record(*f.ahead)) hint->prefetchRow(f.ahead->row);
            ++f.ahead;
        }
        if (is_detail_record(child)) {
            accumulate_record(selection, child, cells);
            continue;
        }
        // The detail records no group claims still count in the totals above them.
        if ((child.flags & row_transparent) != 0) {
            if (child.children) start(*child.children);
            continue;
        }
        if ((child.flags & totalsFlags) == 0) continue;
        if (byHierarchy && (child.flags & row_group_total) != 0 && (child.flags & row_hierarchy_total) != 0) continue;
        if (result.totalsCombinable && (child.flags & row_built) != 0) {
            accumulate_record(selection, child, cells);
        } else if (child.children) {
            start(*child.children);
        }
    }
}

SelectionTotals::SelectionTotals(ResultSelection& selection) : selection_(selection), result_(*selection.result()) {}

void SelectionTotals::run() {
    if (selection_.recordTree_) walk(*selection_.recordTree_);
}

int32_t SelectionTotals::groupingRowOf(const ResultRowRef& record) const {
    if ((record.flags & row_built) == 0) return record.row;
    int32_t row = -1;
    if (!selection_.groupingRowAt(record.row, selection_.listPosition(record.grouping), row)) return -1;
    return row;
}

void SelectionTotals::walk(ResultTreeLevel& top) {
    // The levels entered, walked in a loop (a tree nests as deep as its TOTALS BY list is long):
    // each with the record it belongs to, whose totals follow its children's.
    struct Entered {
        ResultTreeLevel* level;
        std::list<ResultRowRef>::iterator at;
        ResultRowRef* owner;              // null for the top level
        std::optional<int32_t> previous;  // the owner's grouping's row on the path before it
        int32_t stepBefore;               // the grouping step of the path above the owner
        KeyPath base;                     // the key path the level's records are keyed from
        KeyPath ownerBase;                // the one the owner is keyed from
    };
    // Entering a totals record puts its grouping's row on the path (in the map, and as a grouping
    // step of the selection); leaving it computes its totals and restores the path.
    auto enter = [this](ResultRowRef& record) {
        std::optional<int32_t> previous;
        auto found = groupingRows_.find(record.grouping);
        if (found != groupingRows_.end()) previous = found->second;
        const int32_t row = groupingRowOf(record);
        groupingRows_[record.grouping] = row;
        const int32_t position = selection_.listPosition(record.grouping);
        if (position >= 0) step_ = selection_.addGroupingStep(position, row, step_);
        return previous;
    };
    auto leave = [this](ResultRowRef& record, const std::optional<int32_t>& previous, int32_t stepBefore,
                        const KeyPath& base) {
        if ((record.flags & (row_transparent | row_built)) == 0) computeRecord(record, base);
        if (previous) groupingRows_[record.grouping] = *previous;
        else groupingRows_.erase(record.grouping);
        step_ = stepBefore;
    };
    KeyPath own;
    if (selection_.basePath_) own = KeyNode{selection_.basePath_->size()};
    std::vector<Entered> levels{{&top, top.nodes.begin(), nullptr, std::nullopt, -1, own, std::nullopt}};
    while (!levels.empty()) {
        Entered& entered = levels.back();
        if (entered.at == entered.level->nodes.end()) {
            ResultRowRef* owner = entered.owner;
            const std::optional<int32_t> previous = entered.previous;
            const int32_t stepBefore = entered.stepBefore;
            const KeyPath ownerBase = entered.ownerBase;
            levels.pop_back();
            if (owner != nullptr && (owner->flags & totals_record_flags) != 0)
                leave(*owner, previous, stepBefore, ownerBase);
            continue;
        }
        ResultRowRef& record = *entered.at++;
        const bool totals = (record.flags & totals_record_flags) != 0;
        std::optional<int32_t> previous;
        const int32_t stepBefore = step_;
        if (totals) previous = enter(record);
        // A group record of the selection's last grouping holds detail records only: nothing below
        // it has totals of its own.
        const bool lastGroup = (record.flags & totals_record_flags) == row_group_total &&
                               !selection_.groupingList_.empty() && record.grouping == selection_.groupingList_.back();
        if (record.children && !lastGroup) {
            const KeyPath below = keyBelow(record, entered.base);
            levels.push_back({record.children.get(), record.children->nodes.begin(), &record, previous, stepBefore,
                              below, entered.base});
            continue;
        }
        if (totals) leave(record, previous, stepBefore, entered.base);
    }
}

GroupTotalsIndex* SelectionTotals::index() {
    // Found once for the walk: finding it checks it against every grouping of the result.
    if (!indexAsked_) {
        indexAsked_ = true;
        index_ = group_totals_index(result_);
    }
    return index_;
}

void SelectionTotals::computeRecord(ResultRowRef& record, const KeyPath& base) {
    std::vector<TotalsCell> cells = make_totals_cells(result_, false);
    if (!totalsByPath(record, cells, base) && record.children)
        feed_totals(selection_, *record.children, cells, (record.flags & row_hierarchy_total) != 0);
    store_record_totals(selection_, record, cells, groupingRows_, step_);
}

bool SelectionTotals::totalsByPath(const ResultRowRef& record, std::vector<TotalsCell>& cells, const KeyPath& base) {
    if (!base || index() == nullptr || base->depth > index_->order().size()) return false;
    const int32_t step = record_key_step(selection_, base->depth, record, index_);
    if (step == key_step_none) return false;
    const int32_t node = nodeOf(*base);
    index_->fillNode(step == key_step_same ? node : index_->child(node, base->depth, step), cells);
    return true;
}

SelectionTotals::KeyPath SelectionTotals::keyBelow(const ResultRowRef& record, const KeyPath& base) {
    GroupTotalsIndex* sums = index();
    if (!base || (record.flags & (row_transparent | row_unshown)) != 0) return std::nullopt;
    const uint16_t kind = record.flags & totals_record_flags;
    if (kind == row_group_total) {
        const int32_t step = record_key_step(selection_, base->depth, record, sums);
        if (step < 0) return std::nullopt;
        return KeyNode{base->depth + 1, sums->child(nodeOf(*base), base->depth, step)};
    }
    if (kind != 0) return base;
    return std::nullopt;
}

int32_t SelectionTotals::nodeOf(const KeyNode& path) {
    if (path.node != KeyNode::unresolved) return path.node;
    assert(index_ != nullptr && selection_.basePath_);
    if (!ownNode_) ownNode_ = index_->node(*selection_.basePath_);
    return *ownNode_;
}

void store_record_totals(ResultSelection& s, ResultRowRef& record, std::vector<TotalsCell>& cells,
                         const std::map<int32_t, int32_t>& groupingRows, int32_t step) {
    QueryResultData& result = *s.result();
    std::vector<int32_t> codes;
    if (side_codes(result, s, record, groupingRows, codes)) finish_difference_pairs(cells, codes);

    // The buffer is made with the first record that needs it: a selection of detail records only
    // (one below every group record of a walk) has none.
    if (!s.recordBufferWriter_) {
        RecordBufferFaces buffer =
            new_record_buffer(ResultSelection::first_totals_cell + static_cast<int32_t>(result.totalsColumns.size()));
        s.recordBufferWriter_ = buffer.writer;
        s.recordBuffer_ = buffer.reader;
    }
    if (step == -2) {
        // The path from the map, in the order of the grouping list.
        std::vector<std::pair<int32_t, int32_t>> onPath;
        for (const auto& [grouping, row] : groupingRows) {
            const int32_t position = s.listPosition(grouping);
            if (position >= 0) onPath.emplace_back(position, row);
        }
        std::sort(onPath.begin(), onPath.end());
        step = -1;
        for (const auto& [position, row] : onPath) step = s.addGroupingStep(position, row, step);
    }
    IRecordWriter& writer = *s.recordBufferWriter_;
    if (step >= 0) writer.putInt32(step);
    else writer.putNull();
    for (const TotalsCell& cell : cells) {
        TotalsValue value;
        if (cell.node && cell.accumulator) cell.node->accumulatorResult(cell.accumulator.get(), value);
        write_totals_value(writer, value);
    }
    writer.endRow();
    const int32_t bufferRow = s.recordBuffer_->rowCount() - 1;
    record.row = bufferRow;
    record.flags |= row_built;

    if (!s.keepHandles_ || s.groupingList_.empty()) return;
    auto first = groupingRows.find(s.groupingList_.front());
    if (first == groupingRows.end() || first->second == -1) return;
    s.bufferGroupRows_[bufferRow] = first->second;
    s.handleRecords_[first->second] = record;
}

void prepare_result_overall_totals(QueryResultData& result) {
    if (result.overallTotalsReady) return;
    result.overallTotals = make_totals_cells(result, false);
    if (result.totalsRows && !result.totalsColumns.empty()) {
        if (result.levelRecords.empty()) {
            for (const ResultRowRef& record : result.totalsRows->nodes) {
                if (!is_detail_record(record)) continue;
                for (TotalsCell& cell : result.overallTotals) {
                    if (!cell.node || !cell.accumulator) continue;
                    IRecordReader* reader = result.rowSets.at(static_cast<size_t>(cell.rowSet)).get();
                    if (reader == nullptr || !reader->seek(record.row)) continue;
                    cell.node->accumulateRow(reader, cell.firstCell, cell.accumulator.get());
                }
            }
            std::vector<int32_t> codes;
            if (result.pairValueCodes(codes)) finish_difference_pairs(result.overallTotals, codes);
        } else if (!result.groupings.empty()) {
            auto selection = ResultSelection::build(&result, nullptr, {0}, {grouping_no_value}, false, nullptr);
            result.overallTotals = selection->overallAccumulators();
        }
    }
    result.overallTotalsReady = true;
}

}  // namespace korvane::query
