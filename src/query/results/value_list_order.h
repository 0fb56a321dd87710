// The values of a grouping row's key cells and their order, by which a grouping indexes its rows;
// the key-values object that carries them to the selections; the reading of one record-set cell
// into a stored value; the copy of one record-set row into a record writer; and the release of a
// chain of nodes whose tail several owners share.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "interfaces/result_selection.h"
#include "platform/core/object.h"
#include "query/compiler/result_tree.h"

namespace korvane {
class IRecordReader;
class IRecordWriter;
}  // namespace korvane

namespace korvane::query {

// The key values of one grouping row: 0, or 2 for a total by hierarchy, and one cell per key cell.
struct GroupValueCells {
    uint32_t listKind = 0;
    std::vector<CellValue> values;
};

// Strict order: listKind (unsigned), then the number of cells, then the cells pairwise.
bool value_list_less(const GroupValueCells& a, const GroupValueCells& b);

struct ValueListLess {
    bool operator()(const GroupValueCells& a, const GroupValueCells& b) const { return value_list_less(a, b); }
};

// The own face of a key-values object, by which its holders reach its values.
class IGroupValueListObject : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{62E58364-F750-40D6-9EA6-6D6B62DEF066}");
};

// A grouping row's key values as a counted object (`listKind` and `values`), filled once by the
// grouping that makes it and read afterwards.
class GroupValueList final : public core::Implements<IGroupValueListObject, IGroupValueList>, public GroupValueCells {
public:
    GroupValueList() = default;
};

// A new, empty key-values object (listKind 0, no values) with one reference.
core::InterfacePtr<GroupValueList> newGroupValueList();

// The key-values object behind a value; null when it answers no IGroupValueList or is not one of
// this module's objects.
GroupValueList* as_group_value_list(core::IUnknown* value);

// Reads the cell of the reader's current row into `out`: its kind as the reader reports it and,
// for kinds 2 to 8, its value; kind 7 is kept as a binary (kind 6). A getter that fails leaves a
// NULL (kind 0); kind 0 and kinds above 8 carry only their kind.
void readCell(IRecordReader& reader, int32_t cell, CellValue& out);

// Moves the reader to `row`, copies its every column into the writer's current row and ends that
// row (a reader without columns still ends one empty row; ending a row answers nothing).
void transfer_rows(IRecordReader& reader, IRecordWriter& writer, int32_t row);

// A node of a chain whose tail several owners may share: its count of owners and the next node,
// which it owns once.
struct SharedChainNode {
    std::atomic<int32_t> references{1};
    SharedChainNode* next = nullptr;
};

// Releases the owner's reference `node` and sets it to null: a node whose count drops to zero
// releases its next node the same way and is freed, from the head towards the tail, stopping at
// the first node another owner still holds; a null reference does nothing. A loop, so that a
// long chain needs no stack.
void release_chain(SharedChainNode*& node);

}  // namespace korvane::query
