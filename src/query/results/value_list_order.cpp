// The order of grouping-row key values, the key-values object, the reading of a cell into a stored
// value and the copy of one row between record sets.
#include "query/results/value_list_order.h"

#include "interfaces/record_set.h"

namespace korvane::query {

// Orders lists of key values, carries them in a counted object, and fills stored values from
// record-set cells. Lists of equal kind and length are decided by their first differing pair: [1,
// 9] precedes [2, 0], yet [5] precedes [1, 2] by length. Equal lists are less in neither
// direction, as a strict order requires. The row copy and the chain release share no state with
// the rest.
bool value_list_less(const GroupValueCells& a, const GroupValueCells& b) {
    if (a.listKind != b.listKind) return a.listKind < b.listKind;
    if (a.values.size() != b.values.size()) return a.values.size() < b.values.size();
    for (size_t i = 0; i < a.values.size(); ++i) {
        const int order = a.values[i].compare(b.values[i]);
        if (order != 0) return order < 0;
    }
    return false;
}

core::InterfacePtr<GroupValueList> newGroupValueList() {
    core::InterfacePtr<IGroupValueListObject> face;
    if (core::create_instance<GroupValueList>(nullptr, IGroupValueListObject::iid, face.putVoid()) < 0 || !face)
        return nullptr;
    return core::InterfacePtr<GroupValueList>(static_cast<GroupValueList*>(face.get()));
}

GroupValueList* as_group_value_list(core::IUnknown* value) {
    if (value == nullptr) return nullptr;
    core::InterfacePtr<IGroupValueList> list;
    if (value->queryInterface(IGroupValueList::iid, list.putVoid()) < 0 || !list) return nullptr;
    // Only this module's key-values objects answer their own face; the cast goes through it.
    core::InterfacePtr<IGroupValueListObject> object;
    if (value->queryInterface(IGroupValueListObject::iid, object.putVoid()) < 0 || !object) return nullptr;
    // Both interface pointers release on return, so the caller gets no reference and must keep
    // `value` alive while using the result.
    return static_cast<GroupValueList*>(object.get());
}

void readCell(IRecordReader& reader, int32_t cell, CellValue& out) {
    const int32_t kind = reader.typeKind(cell);
    if (kind == cell_null || kind > cell_reference) {
        out = CellValue{};
        out.kind = kind;
        return;
    }
    out = CellValue::read(reader, cell);
    // Renamed only after the read; key lists then see one kind for both.
    if (out.kind == cell_rowversion) out.kind = cell_binary;
}

void release_chain(SharedChainNode*& node) {
    SharedChainNode* at = node;
    node = nullptr;
    // fetch_sub answers the count before the drop, so 1 means the last owner. With counts 1 and 2,
    // the head is freed, the second node falls to 1 and the loop stops.
    while (at != nullptr && at->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Read before the delete, which ends the node's life.
        SharedChainNode* next = at->next;
        delete at;
        at = next;
    }
}

void transfer_rows(IRecordReader& reader, IRecordWriter& writer, int32_t row) {
    reader.seek(row);
    const int32_t columns = reader.columnCount();
    for (int32_t column = 0; column < columns; ++column) writer.copyValue(&reader, column, 0);
    writer.endRow();
}

}  // namespace korvane::query
