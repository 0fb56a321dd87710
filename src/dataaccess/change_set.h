// korvane::ChangeSet: which records a unit of work added, changed or deleted, and which tables
// changed so widely that they count as changed as a whole.
#pragma once

#include <map>

#include "interfaces/change_set.h"
#include "platform/core/object.h"

namespace korvane {

class ChangeSet : public core::Implements<IChangeSet> {
public:
    // Beyond this many references of one table, the table counts as changed as a whole.
    static constexpr uint32_t max_references_per_table = 1024;

    static core::InterfacePtr<ChangeSet> create();

    // IChangeSet
    void addAdded(const TableRecordRef& ref) override { enter(added_, ref); }
    void addChanged(const TableRecordRef& ref) override { enter(changed_, ref); }
    void addDeleted(const TableRecordRef& ref) override { enter(deleted_, ref); }
    void addTable(uint32_t tableNumber) override;
    const std::set<TableRecordRef>& added() const override { return added_; }
    const std::set<TableRecordRef>& changed() const override { return changed_; }
    const std::set<TableRecordRef>& deleted() const override { return deleted_; }
    const std::set<uint32_t>& tables() const override { return tables_; }
    void clear() override;
    bool isEmpty() const override;

    // A new change set with copies of the four sets and the per-table counts.
    core::InterfacePtr<ChangeSet> copy() const;

    // For the loader: a reference counted without the promotion to a whole table.
    void insertLoaded(std::set<TableRecordRef>& into, const TableRecordRef& ref);
    std::set<TableRecordRef>& addedSet() { return added_; }
    std::set<TableRecordRef>& changedSet() { return changed_; }
    std::set<TableRecordRef>& deletedSet() { return deleted_; }
    void insertLoadedTable(uint32_t tableNumber) { tables_.insert(tableNumber); }

private:
    void enter(std::set<TableRecordRef>& into, const TableRecordRef& ref);
    void forgetTableReferences(uint32_t tableNumber);

    std::set<TableRecordRef> added_;
    std::set<TableRecordRef> changed_;
    std::set<TableRecordRef> deleted_;
    std::set<uint32_t> tables_;
    std::map<uint32_t, uint32_t> perTable_;
};

}  // namespace korvane
