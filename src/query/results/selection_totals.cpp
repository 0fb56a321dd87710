// The totals in memory of grouped selections and the overall totals of a result. Relies on the
// aggregate nodes' accumulators (query/nodes) and on the locating of cells at a record of a
// selection (result_values.h): a totals record that already carries 0x0080 is read from the
// selection's record buffer through its cell maps.
#include "query/results/selection_totals.h"

#include <algorithm>
#include <cassert>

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
    case totalsUndefined:
        return writer.putUndefined();
    case totalsBoolean:
        return writer.putBoolean(value.boolean);
    case totalsNumeric:
        return writer.putNumeric(value.numeric);
    case totalsDate:
        return writer.putDateTime(value.date);
    case totalsString:
        return writer.putString(value.string);
    case totalsBytes:
        return writer.putBinary(value.bytes);
    case totalsReference:
        return writer.putReference(value.reference);
    default:
        return writer.putNull();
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
        if (cell.node && cell.accumulator && cell.rowSet >= 0 && static_cast<size_t>(cell.rowSet) < result.rowSets.size()) {
            rows = result.rowSets[static_cast<size_t>(cell.rowSet)].get();
            break;
        }
    constexpr int prefetch_distance = 8;
    auto ahead = list.nodes.begin();
    for (int i = 0; i < prefetch_distance && ahead != list.nodes.end(); ++i, ++ahead)
        if (rows && is_detail_record(*ahead)) rows->prefetchRow(ahead->row);
    for (const ResultRowRef& child : list.nodes) {
        if (ahead != list.nodes.end()) {
            if (rows && is_detail_record(*ahead)) rows->prefetchRow(ahead->row);
            ++ahead;
        }
        if (is_detail_record(child)) {
            accumulate_record(selection, child, cells);
            continue;
        }
        // The detail records no group claims still count in the totals above them.
        if ((child.flags & row_transparent) != 0) {
            if (child.children) feed_totals(selection, *child.children, cells, byHierarchy);
            continue;
        }
        if ((child.flags & totalsFlags) == 0) continue;
        if (byHierarchy && (child.flags & row_group_total) != 0 && (child.flags & row_hierarchy_total) != 0) continue;
        if (result.totalsCombinable && (child.flags & row_built) != 0) {
            accumulate_record(selection, child, cells);
        } else if (child.children) {
            feed_totals(selection, *child.children, cells, byHierarchy);
        }
    }
}

SelectionTotals::SelectionTotals(ResultSelection& selection) : selection_(selection), result_(*selection.result()) {}

void SelectionTotals::run() {
    if (selection_.recordTree_) walk(*selection_.recordTree_);
}

int32_t SelectionTotals::groupingRowOf(const ResultRowRef& record) const {
    if ((record.flags & row_built) == 0) return record.row;
    const auto& list = selection_.groupingList_;
    auto position = std::find(list.begin(), list.end(), static_cast<int32_t>(record.grouping));
    IRecordReader* buffer = selection_.recordBuffer_.get();
    int32_t row = -1;
    if (position == list.end() || buffer == nullptr || !buffer->seek(record.row) ||
        !buffer->getInt32(static_cast<int32_t>(position - list.begin()), row))
        return -1;
    return row;
}

void SelectionTotals::walk(ResultTreeLevel& list) {
    for (ResultRowRef& record : list.nodes) {
        const bool totals = (record.flags & totals_record_flags) != 0;
        std::optional<int32_t> previous;
        if (totals) {
            auto found = groupingRows_.find(record.grouping);
            if (found != groupingRows_.end()) previous = found->second;
            groupingRows_[record.grouping] = groupingRowOf(record);
        }
        // A group record of the selection's last grouping holds detail records only: nothing below
        // it has totals of its own.
        const bool lastGroup = (record.flags & totals_record_flags) == row_group_total &&
                               !selection_.groupingList_.empty() &&
                               record.grouping == selection_.groupingList_.back();
        if (record.children && !lastGroup) walk(*record.children);
        if (totals && (record.flags & (row_transparent | row_built)) == 0) computeRecord(record);
        if (!totals) continue;
        if (previous)
            groupingRows_[record.grouping] = *previous;
        else
            groupingRows_.erase(record.grouping);
    }
}

void SelectionTotals::computeRecord(ResultRowRef& record) {
    std::vector<TotalsCell> cells = make_totals_cells(result_, false);
    if (!totalsByPath(record, cells) && record.children)
        feed_totals(selection_, *record.children, cells, (record.flags & row_hierarchy_total) != 0);
    store_record_totals(selection_, record, cells, groupingRows_);
}

bool SelectionTotals::totalsByPath(const ResultRowRef& record, std::vector<TotalsCell>& cells) {
    const std::optional<std::vector<int32_t>>& base = selection_.basePath_;
    if (!base || !record_key_path(selection_, *base, record, path_)) return false;
    GroupTotalsIndex* index = group_totals_index(result_);
    return index != nullptr && index->fill(path_, cells);
}

void store_record_totals(ResultSelection& s, ResultRowRef& record, std::vector<TotalsCell>& cells,
                         const std::map<int32_t, int32_t>& groupingRows) {
    QueryResultData& result = *s.result();
    std::vector<int32_t> codes;
    if (side_codes(result, s, record, groupingRows, codes)) finish_difference_pairs(cells, codes);

    // The buffer is made with the first record that needs it: a selection of detail records only
    // (one below every group record of a walk) has none.
    if (!s.recordBufferWriter_) {
        RecordBufferFaces buffer =
            new_record_buffer(static_cast<int32_t>(s.groupingList_.size() + result.totalsColumns.size()));
        s.recordBufferWriter_ = buffer.writer;
        s.recordBuffer_ = buffer.reader;
    }
    IRecordWriter& writer = *s.recordBufferWriter_;
    for (int32_t code : s.groupingList_) {
        auto found = groupingRows.find(code);
        if (code >= 0 && found != groupingRows.end())
            writer.putInt32(found->second);
        else
            writer.putNull();
    }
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
