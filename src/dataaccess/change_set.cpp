// The change set: reference sets with promotion of widely changed tables to whole-table entries.
#include "dataaccess/change_set.h"

#include <iterator>

namespace korvane {

core::InterfacePtr<ChangeSet> ChangeSet::create() {
    return core::InterfacePtr<ChangeSet>(new ChangeSet());
}

void ChangeSet::enter(std::set<TableRecordRef>& into, const TableRecordRef& ref) {
    if (tables_.count(ref.tableNumber) != 0) return;
    into.insert(ref);
    // Counted also when the reference was there already: the count bounds the work, not the set.
    if (++perTable_[ref.tableNumber] > max_references_per_table) addTable(ref.tableNumber);
}

void ChangeSet::forgetTableReferences(uint32_t tableNumber) {
    for (auto* set : {&added_, &changed_, &deleted_})
        std::erase_if(*set, [&](const TableRecordRef& r) { return r.tableNumber == tableNumber; });
    perTable_.erase(tableNumber);
}

void ChangeSet::addTable(uint32_t tableNumber) {
    if (tables_.count(tableNumber) != 0) return;
    if (perTable_.count(tableNumber) != 0) forgetTableReferences(tableNumber);
    tables_.insert(tableNumber);
}

void ChangeSet::clear() {
    added_.clear();
    changed_.clear();
    deleted_.clear();
    tables_.clear();
    perTable_.clear();
}

bool ChangeSet::isEmpty() const {
    return added_.empty() && changed_.empty() && deleted_.empty() && tables_.empty();
}

core::InterfacePtr<ChangeSet> ChangeSet::copy() const {
    auto other = create();
    other->added_ = added_;
    other->changed_ = changed_;
    other->deleted_ = deleted_;
    other->tables_ = tables_;
    other->perTable_ = perTable_;
    return other;
}

void ChangeSet::insertLoaded(std::set<TableRecordRef>& into, const TableRecordRef& ref) {
    into.insert(ref);
    ++perTable_[ref.tableNumber];
}

}  // namespace korvane
