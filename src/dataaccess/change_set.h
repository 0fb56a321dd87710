// korvane::ChangeSet: which records a unit of work added, changed or deleted, and which tables
// changed so widely that they count as changed as a whole.
#pragma once

#include <map>

#include "interfaces/change_set.h"
#include "platform/core/cloneable.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/object.h"
#include "platform/core/serializable_object.h"

namespace korvane {

class ChangeSet : public core::Implements<IChangeSet, core::ISerializableObject, core::ICloneable> {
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

    // ISerializableObject
    const core::GUID* classId() override { return &CLSID_ChangeSet; }
    void save(core::IOutPersistenceStorage* storage) override;
    void load(core::IInPersistenceStorage* storage) override;
    // ICloneable
    core::HRESULT clone(core::IUnknown** out) override;

    // The brace-list form: four lists (added, changed, deleted, tables), each a count and items.
    void saveTo(core::ListOutStream& out) const;
    // Adds what it reads to the content; ListStreamException for malformed text.
    void loadFrom(core::ListInStream& in);

    // A new change set with copies of the four sets and the per-table counts.
    core::InterfacePtr<ChangeSet> copy() const;

private:
    void enter(std::set<TableRecordRef>& into, const TableRecordRef& ref);
    void forgetTableReferences(uint32_t tableNumber);
    void loadReferences(core::ListInStream& in, std::set<TableRecordRef>& into);

    std::set<TableRecordRef> added_;
    std::set<TableRecordRef> changed_;
    std::set<TableRecordRef> deleted_;
    std::set<uint32_t> tables_;
    std::map<uint32_t, uint32_t> perTable_;
};

}  // namespace korvane
