// Paired totals in memory. Relies on the result's key maps (`groupKeyMap`, `levelRecords`) and
// pairs (`pairedTotalsA`) as the run fills them, on the locating of cells at a record of the
// selection (result_values.h), and on the storing of record totals (selection_totals.h). Filler
// records read their cells from the grouping's values source, a record buffer of the selection.
#include "query/results/paired_totals.h"

#include <algorithm>
#include <cassert>
#include <list>
#include <vector>

#include "query/nodes/expr_node.h"
#include "query/nodes/totals_value.h"
#include "query/results/query_result_data.h"
#include "query/results/result_grouping.h"
#include "query/results/result_selection.h"
#include "query/results/result_values.h"
#include "query/results/row_key.h"
#include "query/results/selection_totals.h"

namespace korvane::query {

namespace {

// Copies the cell's fields over whatever its kind, since the kind tells the accumulator which one
// to read. A rowversion cell goes in as bytes; other kinds keep their number.
TotalsValue totals_value(const CellValue& cell) {
    TotalsValue value;
    value.kind = cell.kind == cell_rowversion ? totalsBytes : cell.kind;
    value.numeric = cell.number;
    value.date = cell.date;
    value.string = cell.text;
    value.bytes = cell.bytes;
    value.reference = cell.ref;
    value.boolean = cell.flag;
    return value;
}

// A cell of another kind is not a zero here, so one such value keeps a filler from being flagged
// as carried zero.
bool numeric_zero(const CellValue& cell) { return cell.kind == cell_numeric && cell.number == core::Numeric(); }

}  // namespace

// Only the first `compared` cells decide; the hierarchy parents that readKey appends after them
// travel with the key without telling keys apart. With two compared cells, (A, 1, X) and (A, 1, Y)
// are one key, and with none compared every key is the same. A key shorter than `compared` throws
// from at().
bool PairedTotals::KeyLess::operator()(const std::vector<CellValue>& a, const std::vector<CellValue>& b) const {
    for (size_t i = 0; i < compared; ++i) {
        const int order = a.at(i).compare(b.at(i));
        if (order != 0) return order < 0;
    }
    return false;
}

PairedTotals::PairedTotals(ResultSelection& selection, size_t position, const EnclosingRecords& enclosing)
    : selection_(selection),
      result_(*selection.result()),
      position_(position),
      grouping_(selection.groupingList_.at(position)),
      enclosing_(enclosing) {}

// Gathers the key cells that tell records apart inside one group of this position: the keys of
// groupings neither walked up to here nor fixed by the parent selection, and the level records. It
// appends to innerKeys_ without clearing it, so a second call on the same object would double the
// columns.
void PairedTotals::collectInnerKeys() {
    const std::vector<int32_t>& list = selection_.groupingList_;
    ResultSelection* parent = selection_.parent_.get();
    std::set<int32_t> hierarchy;
    auto consider = [&](int32_t rowSet, int32_t cell, int32_t grouping, bool fromKeyMap) {
        bool takes = true;
        if (grouping >= 0 && static_cast<size_t>(grouping) < result_.groupings.size()) {
            const ResultGrouping& g = *result_.groupings[static_cast<size_t>(grouping)];
            // Such a grouping gives its parent cell to the key instead of its own key cell. The
            // set keeps a grouping with several key cells to one entry and puts the groupings in
            // number order.
            if (fromKeyMap && g.hierarchy && !g.keepsDetailRecords) {
                hierarchy.insert(grouping);
            } else {
                auto at = std::find(list.begin(), list.end(), grouping);
                // Only positions up to this one are constant within a group. With the list {4, 7,
                // 9} at position 1, groupings 4 and 7 drop out, while 9 lies further in and still
                // separates records.
                const bool walkedHere = at != list.end() && static_cast<size_t>(at - list.begin()) <= position_;
                const bool fixed =
                    parent != nullptr && parent->fixesGrouping(grouping, true, selection_.rowHandle_.get());
                takes = !walkedHere && !fixed;
            }
        }
        if (!takes) return;
        SortColumn column;
        column.rowSetIndex = rowSet;
        column.cell = cell;
        innerKeys_.push_back(column);
    };
    for (const auto& [place, grouping] : result_.groupKeyMap) consider(place.first, place.second, grouping, true);
    for (const LevelRecord& record : result_.levelRecords) consider(record.rowSet, record.cell, record.grouping, false);
    hierarchyGroupings_.assign(hierarchy.begin(), hierarchy.end());
}

// Lays out the filler rows as inner keys, then hierarchy parents, then a first and a second value
// per pair, the order in which filler() writes them. With 2 inner keys, 1 hierarchy and 2 pairs
// there are 7 columns, and the second pair takes columns 5 and 6.
void PairedTotals::createValuesBuffer() {
    ValuesSource& source = selection_.valuesSources_[grouping_];
    // The selection keeps the buffer per grouping, so a later level of the same grouping adds its
    // rows to it and the rows of earlier fillers stay valid.
    if (source.reader) return;
    const size_t keyCells = innerKeys_.size() + hierarchyGroupings_.size();
    source.reader = new_record_buffer(static_cast<int32_t>(keyCells + 2 * result_.pairedTotalsA.size())).reader;
    source.cellMaps.assign(result_.rowSets.size(), {});
    auto map = [&source](int32_t rowSet, int32_t cell, size_t target) {
        if (rowSet < 0 || static_cast<size_t>(rowSet) >= source.cellMaps.size()) return;
        // emplace keeps the first column given to a cell: when a cell is both a key and a pair
        // value, reading it at a filler finds the key column.
        source.cellMaps[static_cast<size_t>(rowSet)].emplace(cell, static_cast<int32_t>(target));
    };
    for (size_t i = 0; i < innerKeys_.size(); ++i) map(innerKeys_[i].rowSetIndex, innerKeys_[i].cell, i);
    for (size_t h = 0; h < hierarchyGroupings_.size(); ++h) {
        const ResultGrouping& g = *result_.groupings[static_cast<size_t>(hierarchyGroupings_[h])];
        map(g.parentRowSet, g.parentCell, innerKeys_.size() + h);
    }
    for (size_t p = 0; p < result_.pairedTotalsA.size(); ++p) {
        const PairRecord& pair = result_.pairedTotalsA[p];
        map(pair.firstRowSet, pair.firstCell, keyCells + 2 * p);
        map(pair.secondRowSet, pair.secondCell, keyCells + 2 * p + 1);
    }
}

// Gives a default CellValue when the cell has no place at this record or its row cannot be
// reached, so keys and value lists keep their full length.
CellValue PairedTotals::readCell(const ResultRowRef& record, int32_t rowSet, int32_t cell) const {
    CellPlace place;
    if (rowSet < 0 || !locate_record_cell(selection_, record, rowSet, cell, place) || place.reader == nullptr ||
        !place.reader->seek(place.row))
        return CellValue();
    return CellValue::read(*place.reader, place.cell);
}

std::vector<CellValue> PairedTotals::readKey(const ResultRowRef& record) const {
    std::vector<CellValue> key;
    key.reserve(innerKeys_.size() + hierarchyGroupings_.size());
    for (const SortColumn& column : innerKeys_) key.push_back(readCell(record, column.rowSetIndex, column.cell));
    // The parents follow the inner keys, as in the buffer's columns; KeyLess relies on them coming
    // last.
    for (int32_t number : hierarchyGroupings_) {
        const ResultGrouping& g = *result_.groupings[static_cast<size_t>(number)];
        key.push_back(readCell(record, g.parentRowSet, g.parentCell));
    }
    return key;
}

// Starts a key's entry with two values per pair. In the first group these are the record's first
// and second cell. A key first met in a later group takes its first value twice, so that the
// groups before it show the value it will open with, unchanged.
void PairedTotals::enter(Entry& entry, const ResultRowRef& child, bool firstGroup) const {
    entry.setHere = firstGroup;
    entry.values.clear();
    for (const PairRecord& pair : result_.pairedTotalsA) {
        CellValue first = readCell(child, pair.firstRowSet, pair.firstCell);
        CellValue last = firstGroup ? readCell(child, pair.secondRowSet, pair.secondCell) : first;
        entry.values.push_back(std::move(first));
        entry.values.push_back(std::move(last));
    }
}

// Takes one more record of the current group into the entry. The first value is set only by the
// group's first record of the key, the second by each one, so the children must already be in
// order: records (10, 15) and (15, 12) leave 10 and 12.
void PairedTotals::update(Entry& entry, const ResultRowRef& child) const {
    for (size_t p = 0; p < result_.pairedTotalsA.size(); ++p) {
        const PairRecord& pair = result_.pairedTotalsA[p];
        if (!entry.setHere) entry.values[2 * p] = readCell(child, pair.firstRowSet, pair.firstCell);
        entry.values[2 * p + 1] = readCell(child, pair.secondRowSet, pair.secondCell);
    }
    entry.setHere = true;
}

// Writes a row for a key that has no record in a group and returns a record pointing at it. Cells
// must go out in the column order of createValuesBuffer, as the writer is given no column numbers.
ResultRowRef PairedTotals::filler(const std::vector<CellValue>& key, const Entry& entry) {
    ValuesSource& source = selection_.valuesSources_[grouping_];
    auto writer = source.reader.query<IRecordWriter>();
    assert(writer);
    for (const CellValue& cell : key) cell.write(*writer);
    for (const CellValue& cell : entry.values) cell.write(*writer);
    writer->endRow();
    ResultRowRef record;
    // The row just ended is the buffer's last one.
    record.row = source.reader->rowCount() - 1;
    const bool allZero = std::all_of(entry.values.begin(), entry.values.end(), numeric_zero);
    record.flags = allZero ? (row_unshown | row_carried_zero) : row_unshown;
    record.grouping = static_cast<uint16_t>(grouping_);
    return record;
}

// Places the filler before the first child with a greater key, or at the end. This needs the
// children sorted by the inner keys, and fillers inserted earlier take part in the search.
void PairedTotals::insertInKeyOrder(ResultTreeLevel& children, const ResultRowRef& filler,
                                    const std::vector<CellValue>& key, const KeyLess& less) const {
    auto at = std::find_if(children.nodes.begin(), children.nodes.end(),
                           [&](const ResultRowRef& child) { return less(key, readKey(child)); });
    children.nodes.insert(at, filler);
}

// Maps grouping numbers to the rows that stand for `group` and the groups around it, for storing
// its totals. The row of a built record is first translated by groupingRowAt, and the enclosing
// grouping is left out when that finds none.
std::map<int32_t, int32_t> PairedTotals::groupingRows(const ResultRowRef& group) const {
    std::map<int32_t, int32_t> rows;
    for (const auto& [number, record] : enclosing_) {
        int32_t row = record.row;
        if ((record.flags & row_built) != 0 &&
            !selection_.groupingRowAt(record.row, selection_.listPosition(number), row))
            continue;
        rows[number] = row;
    }
    rows[grouping_] = group.row;
    return rows;
}

// Adds one record's cell to the accumulator. A cell that cannot be located at the record adds
// nothing, rather than an empty value.
void PairedTotals::accumulateCell(const ResultRowRef& record, TotalsCell& cell) const {
    CellPlace place;
    if (!cell.node || !cell.accumulator ||
        !locate_record_cell(selection_, record, cell.rowSet, cell.firstCell, place) || !place.reader ||
        !place.reader->seek(place.row))
        return;
    cell.node->accumulateRow(place.reader, place.cell, cell.accumulator.get());
}

// Computes the totals from the existing records alone, without fillers. The set at the bottom of
// `sets` receives whatever passLevel feeds; it becomes the selection's overall totals at position
// 0 and is dropped at deeper positions. Without inner keys there are no runs to find, and nothing
// is computed.
void PairedTotals::computeSelectionPass(ResultTreeLevel& level) {
    if (!result_.pairsAFound || result_.pairedTotalsA.empty()) return;
    collectInnerKeys();
    if (innerKeys_.empty()) return;
    std::vector<std::vector<TotalsCell>> sets;
    sets.push_back(make_totals_cells(result_, true));
    passLevel(level, sets);
    if (position_ != 0) return;
    std::vector<int32_t> codes;
    if (result_.pairValueCodes(codes)) finish_difference_pairs(sets.front(), codes);
    selection_.overallAccumulators_ = std::move(sets.front());
    selection_.overallReady_ = true;
}

void PairedTotals::passLevel(ResultTreeLevel& level, std::vector<std::vector<TotalsCell>>& sets) {
    // A loop with a stack of levels: a total by hierarchy hands its child list to the same pass,
    // and a hierarchy nests as deep as the data's chain of parents. A record's totals are stored
    // once its child list has been passed.
    struct Frame {
        ResultTreeLevel* level;
        std::list<ResultRowRef>::iterator at;
        bool childrenPassed;
    };
    std::vector<Frame> stack{{&level, level.nodes.begin(), false}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.at == frame.level->nodes.end()) {
            stack.pop_back();
            if (!stack.empty()) stack.back().childrenPassed = true;
            continue;
        }
        ResultRowRef& record = *frame.at;
        const bool groupOrOverall = (record.flags & (row_group_total | row_overall_total)) != 0;
        // Totals by hierarchy get a set of their own only when totals cannot be combined;
        // otherwise their child lists are passed but nothing is stored for them here.
        const bool opens = groupOrOverall || !result_.totalsCombinable;
        if (!frame.childrenPassed) {
            if ((record.flags & totals_record_flags) == 0 || (record.flags & (row_transparent | row_built)) != 0) {
                ++frame.at;
                continue;
            }
            if (opens) sets.push_back(make_totals_cells(result_, true));
            if (!groupOrOverall && record.children) {
                ResultTreeLevel* children = record.children.get();
                // push_back may move the frames, so `frame` must not be used after it; the loop
                // takes it afresh.
                stack.push_back(Frame{children, children->nodes.begin(), false});
                continue;
            }
            if (groupOrOverall && record.children) {
                // feedRuns compares neighbours only, so equal keys have to be brought together
                // first.
                sort_record_list(*record.children, selection_, innerKeys_, false);
                feedRuns(*record.children, sets);
            }
        }
        frame.childrenPassed = false;
        ++frame.at;
        if (!opens) continue;
        // Sets opened below this record are already popped, so the last one is its own.
        std::vector<TotalsCell> cells = std::move(sets.back());
        sets.pop_back();
        store_record_totals(selection_, record, cells, groupingRows(record));
    }
}

// Feeds the detail records to every open set, so enclosing totals grow along with the group's own.
// Unpaired cells take each record; a first value comes only from the start of a run of equal keys
// and a last value only from its end. For keys A, A, B the firsts come from records 0 and 2, the
// lasts from 1 and 2.
void PairedTotals::feedRuns(const ResultTreeLevel& children, std::vector<std::vector<TotalsCell>>& sets) const {
    std::vector<const ResultRowRef*> records;
    std::vector<std::vector<CellValue>> keys;
    for (const ResultRowRef& child : children.nodes) {
        if (!is_detail_record(child)) continue;
        records.push_back(&child);
        keys.push_back(readKey(child));
    }
    const KeyLess less{innerKeys_.size()};
    auto differ = [&less](const std::vector<CellValue>& a, const std::vector<CellValue>& b) {
        return less(a, b) || less(b, a);
    };
    for (size_t i = 0; i < records.size(); ++i) {
        const bool startsRun = i == 0 || differ(keys[i - 1], keys[i]);
        const bool endsRun = i + 1 == records.size() || differ(keys[i], keys[i + 1]);
        for (std::vector<TotalsCell>& set : sets) {
            for (TotalsCell& cell : set) {
                if (cell.isPaired && !(cell.isFirstOfPair ? startsRun : endsRun)) continue;
                accumulateCell(*records[i], cell);
            }
        }
    }
}

// Computes the totals of a level whose groups follow one another, such as periods: a key's last
// value in one group is carried as its first value into the next, and groups lacking the key get a
// filler record. The groups must therefore be worked through in list order.
void PairedTotals::computeLevel(ResultTreeLevel& level) {
    if (!result_.pairsAFound || result_.pairedTotalsA.empty()) return;
    collectInnerKeys();
    createValuesBuffer();
    std::vector<ResultRowRef*> groups;
    for (ResultRowRef& record : level.nodes) {
        if ((record.flags & totals_record_flags) == 0 || (record.flags & row_transparent) != 0) continue;
        // A group without children still needs a list to take fillers.
        if (!record.children) record.children = std::make_shared<ResultTreeLevel>();
        if (!innerKeys_.empty()) sort_record_list(*record.children, selection_, innerKeys_, false);
        groups.push_back(&record);
    }
    const KeyLess less{innerKeys_.size()};
    std::map<std::vector<CellValue>, Entry, KeyLess> keys(less);
    // Every key of the level, with the values it starts from.
    for (size_t k = 0; k < groups.size(); ++k) {
        // This pass runs over all groups before any totals, since the first group already needs
        // fillers for keys that turn up only later. Later groups add missing keys here but leave
        // known ones alone; their values are taken in the second pass.
        for (const ResultRowRef& child : groups[k]->children->nodes) {
            if (!is_detail_record(child)) continue;
            std::vector<CellValue> key = readKey(child);
            auto found = keys.find(key);
            if (found == keys.end()) {
                enter(keys[std::move(key)], child, k == 0);
            } else if (k == 0) {
                update(found->second, child);
            }
        }
    }
    for (size_t k = 0; k < groups.size(); ++k) {
        ResultRowRef& group = *groups[k];
        ResultTreeLevel& children = *group.children;
        if (k > 0) {
            for (auto& [key, entry] : keys) {
                entry.setHere = false;
                // The last value becomes the first one. A key that went from 5 to 8 in the group
                // before stands at (8, 8) here, and stays so if this group has no record of it.
                for (size_t p = 0; p + 1 < entry.values.size(); p += 2) entry.values[p] = entry.values[p + 1];
            }
            for (const ResultRowRef& child : children.nodes) {
                if (!is_detail_record(child)) continue;
                auto found = keys.find(readKey(child));
                if (found != keys.end()) update(found->second, child);
            }
        }
        // Comes after the update, when setHere is still false just for the keys without a record
        // in this group.
        for (const auto& [key, entry] : keys)
            if (!entry.setHere) insertInKeyOrder(children, filler(key, entry), key, less);

        std::vector<TotalsCell> cells = make_totals_cells(result_, true);
        for (TotalsCell& cell : cells) {
            if (!cell.node || !cell.accumulator) continue;
            if (cell.isPaired) {
                // Rounds pairSlot down to its pair, then picks the side: slot 5 belongs to the
                // pair at 4, giving 4 for a first value and 5 for a last. One value per key is
                // added, whether from a record or carried.
                const size_t slot = static_cast<size_t>(cell.pairSlot / 2) * 2 + (cell.isFirstOfPair ? 0 : 1);
                for (const auto& [key, entry] : keys)
                    if (slot < entry.values.size())
                        cell.node->accumulateValue(totals_value(entry.values[slot]), cell.accumulator.get());
                continue;
            }
            for (const ResultRowRef& child : children.nodes) accumulateCell(child, cell);
        }
        // The overall first values come from the first group, the last values from the last one.
        if (position_ == 0) {
            for (size_t i = 0; i < cells.size(); ++i) {
                const TotalsCell& cell = cells[i];
                if (!cell.isPaired) continue;
                // With a single group both sides come from it. The key is the cell's index in the
                // list of make_totals_cells.
                if ((cell.isFirstOfPair && k == 0) || (!cell.isFirstOfPair && k + 1 == groups.size()))
                    selection_.pairedOverall_[static_cast<int32_t>(i)] = cell.accumulator;
            }
        }
        store_record_totals(selection_, group, cells, groupingRows(group));
    }
}

}  // namespace korvane::query
