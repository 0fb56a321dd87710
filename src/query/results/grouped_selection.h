// The build of a selection over a result with groupings: the record tree it walks (group totals,
// totals by hierarchy, the overall total, placeholders and detail records), its record buffer and
// cell maps, the hiding of NULL-key groups and the ordering of the tree.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "query/compiler/result_tree.h"
#include "query/results/row_key.h"

namespace korvane::query {

class GroupTotalsIndex;

class QueryResultData;
class ResultGrouping;
class ResultSelection;

// The keys of one grouping numbered once for the whole result: rows whose key cells compare equal
// (RowKeyCells::compare) get one class, and the class of each row of the detail rows and of the
// grouping's own rows is kept once read, so that the selections built below every group record
// place their records without reading the key cells again. The run numbers the detail rows as it
// makes the grouping's own rows, so no selection reads a detail row's key. Keys read from
// elsewhere (values sources) are numbered too but not kept by row.
class GroupKeyClasses {
public:
    GroupKeyClasses() = default;
    // The lookup sets name keys by their number in keys_: a copy would look into the other's keys.
    GroupKeyClasses(const GroupKeyClasses&) = delete;
    GroupKeyClasses& operator=(const GroupKeyClasses&) = delete;

    // The class of row `row` of `reader` (the detail rows, or the grouping's own rows when `own`).
    int32_t rowClass(bool own, IRecordReader* reader, int32_t row, int32_t firstCell, int32_t count);
    // The class of the key cells of a row of any other reader.
    int32_t readClass(IRecordReader* reader, int32_t row, int32_t firstCell, int32_t count);
    // A slot per class for one build to note where it keeps the class's group (-1: none); the
    // build gives every slot it set back to -1 before it ends.
    int32_t& slot(int32_t keyClass) {
        if (static_cast<size_t>(keyClass) >= slots_.size()) slots_.resize(static_cast<size_t>(keys_.size()), -1);
        return slots_[static_cast<size_t>(keyClass)];
    }
    // The classes numbered so far: a row whose class is not below the count taken before it was
    // read holds a key not met before.
    int32_t classCount() const { return keys_.size(); }
    // The order of two classes: their keys' order.
    int compare(int32_t a, int32_t b) const { return keys_.compare(a, b); }

    // The group totals of a grouping's own tree (`tree`, its rows in `reader` with the key from
    // `firstCell`) in the order a walk of the tree meets them, children first, each the first of
    // its key class: made once per tree, so that a build that places a few groups finds their
    // records without walking the whole tree again.
    class OwnTreeOrder {
    public:
        // The record of the class's first group total in the walk, and its place there; -1 and
        // null when no group total of the tree has that class.
        int32_t placeOf(int32_t keyClass) const {
            return static_cast<size_t>(keyClass) < byClass_.size() ? byClass_[static_cast<size_t>(keyClass)] : -1;
        }
        const ResultRowRef& record(int32_t place) const { return *records_[static_cast<size_t>(place)]; }

    private:
        friend class GroupKeyClasses;
        std::shared_ptr<ResultTreeLevel> tree_;  // held: the records stay where they are
        IRecordReader* reader_ = nullptr;
        int32_t firstCell_ = -1;
        std::vector<const ResultRowRef*> records_;
        std::vector<int32_t> byClass_;
    };
    const OwnTreeOrder& ownTreeOrder(const std::shared_ptr<ResultTreeLevel>& tree, IRecordReader* reader,
                                     int32_t firstCell, int32_t count);

private:
    struct ByRow {
        core::InterfacePtr<IRecordReader> reader;  // held: another reader never takes its address
        std::vector<int32_t> classes;              // by row, -1 not read yet
    };
    int32_t classOf(const RowKeyCells& key);
    int32_t lookUp(const RowKeyCells& key);
    // The class of a key of one reference cell at the reader's row, by the reference itself; -1
    // when the cell holds no reference to read.
    int32_t referenceClass(IRecordReader* reader, int32_t row, int32_t firstCell, int32_t count);

    // Orders classes among themselves and with a key being looked up, by the keys of keys_.
    struct ClassLess {
        using is_transparent = void;
        const RowKeyStore* keys;
        bool operator()(int32_t a, int32_t b) const { return keys->compare(a, b) < 0; }
        bool operator()(int32_t a, const RowKeyCells& b) const { return keys->compare(a, b) < 0; }
        bool operator()(const RowKeyCells& a, int32_t b) const { return keys->compare(b, a) > 0; }
    };

    ByRow detail_;
    ByRow own_;
    RowKeyCells key_;
    // Each key once, by class, side by side; the lookups below hold class numbers, never copies of
    // keys: a result keeps a class per group of every grouping.
    RowKeyStore keys_;
    int32_t last_ = -1;                                        // the class met last
    std::vector<int32_t> slots_;                               // by class
    std::unordered_multimap<size_t, int32_t> hashed_;          // hash -> the classes of keys of that hash
    std::set<int32_t, ClassLess> ordered_{ClassLess{&keys_}};  // the classes of keys that do not hash
    OwnTreeOrder ownOrder_;
    // Keys of one reference cell (a grouping by a reference field, the common case) by the
    // reference: each class the generic key gave it, the reference met last, and a small table of
    // recent references by their hash (made with the first), looked at before the map.
    struct ReferenceSlot {
        TableRecordRef reference;
        int32_t keyClass = -1;
    };
    static constexpr size_t reference_slots = 1024;
    std::unordered_map<TableRecordRef, int32_t, TableRecordRefHash> byReference_;
    std::vector<ReferenceSlot> recentReferences_;
    TableRecordRef lastReference_;
    int32_t lastReferenceClass_ = -1;
};

// The key path (GroupTotalsIndex) of the rows of `record`, a record of `selection`, whose rows all
// share path `base`: `base` for its overall record, `base` and the record's key class for a group
// record of the grouping after `base`; false for any other record.
bool record_key_path(ResultSelection& selection, const std::vector<int32_t>& base, const ResultRowRef& record,
                     std::vector<int32_t>& out);
// The same with the result's index (group_totals_index) already found: finding it checks it against
// every grouping of the result, which a walk over a tree does not repeat for each record.
bool record_key_path(ResultSelection& selection, const std::vector<int32_t>& base, const ResultRowRef& record,
                     std::vector<int32_t>& out, GroupTotalsIndex* index);
// What `record` adds to the key path of `depth` classes its rows share (record_key_path, without
// the path itself): the key class it appends, `key_step_same` for an overall record (the path as
// it is), `key_step_none` when its rows are not those of one path.
constexpr int32_t key_step_same = -1;
constexpr int32_t key_step_none = -2;
int32_t record_key_step(ResultSelection& selection, size_t depth, const ResultRowRef& record, GroupTotalsIndex* index);
// The key path that the records below `record` are keyed from, `record`'s own level being keyed
// from `base`: a group record's own path (none when it has none: a group whose grouping is not
// the next in the result's order, as in a choice that lists its groupings in another order), the
// same base below the overall record and totals by hierarchy, none below anything else.
std::optional<std::vector<int32_t>> key_base_below(ResultSelection& selection, const ResultRowRef& record,
                                                   const std::optional<std::vector<int32_t>>& base,
                                                   GroupTotalsIndex* index);

class GroupedSelectionBuild {
public:
    // The selection has its result, lists, parent, row handle and keep-handles flag set.
    explicit GroupedSelectionBuild(ResultSelection& selection);
    // Builds the tree, computes its totals, hides NULL-key groups and orders the tree.
    void run();

private:
    // (grouping number, copy of the enclosing group record), one per enclosing level.
    using ValuesStack = std::vector<std::pair<int32_t, ResultRowRef>>;
    // The records that give a grouping's values and the selection whose tree holds them.
    struct ValuesRecords {
        std::shared_ptr<ResultTreeLevel> records;
        ResultSelection* owner = nullptr;
    };

    // The whole tree: the level of position 0 and, below its group records, the levels of the
    // positions after it.
    std::shared_ptr<ResultTreeLevel> buildTree();
    // The level of one position of the grouping list, without the levels below it.
    std::shared_ptr<ResultTreeLevel> treeForPosition(size_t position, ValuesStack& stack);
    std::shared_ptr<ResultTreeLevel> baseList(bool valuesGiven, const ValuesStack& stack) const;
    ValuesRecords valuesRecords(int32_t grouping, const ValuesStack& stack) const;
    // Replaces `list` (a level this build made, not shared) by the records of the grouping at
    // `position`, the records of `list` moved below them. With `from`, `list` is ignored (and
    // may be null): the detail records of `from` (records without children of their own taken
    // from it, as QueryResultData::detailRecords does) are copied below them instead, and
    // `copied` counts them.
    void groupRecords(std::shared_ptr<ResultTreeLevel>& list, size_t position, bool allValues,
                      const ValuesRecords& values, const ValuesStack& stack, const ResultTreeLevel* from = nullptr,
                      size_t* copied = nullptr);
    // The detail records of `unclaimed` (those no group total claimed) go, by the parent reference
    // of their rows, below the total by hierarchy of that parent in `level`, after the children
    // there; the others stay in `unclaimed`, in their order.
    void claimByParents(ResultTreeLevel& level, const ResultGrouping& grouping, IRecordReader* ownReader,
                        int32_t ownKeyCell, ResultTreeLevel& unclaimed) const;
    // The own rows of grouping `grouping` that the values records hold, as keys {1, row}.
    void collectValueRows(int32_t groupingNumber, const ValuesRecords& values, RowKeySet& keys) const;
    void orderTree();
    // The key path the rows of `base` share when they are exactly the result's rows of that path
    // (`copied`, the count of the detail records taken from it, lost none of it); see
    // ResultSelection::basePath_.
    std::optional<std::vector<int32_t>> basePath(const ResultTreeLevel& base, size_t copied) const;

    ResultSelection& selection_;
    QueryResultData& result_;
    bool sharedTree_ = false;  // the tree is a level of the parent's tree or of the result's
};

}  // namespace korvane::query
