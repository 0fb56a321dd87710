// RowChangeTracker: which rows of a value table were appended or reported since the last reset.
#include <set>
#include <vector>

#include "interfaces/list_settings.h"
#include "module/class_registrar.h"
#include "platform/core/connection_point.h"
#include "platform/core/object.h"
#include "platform/core/value_table_interfaces.h"

namespace korvane {

namespace {

// Follows the events of one table and sorts the affected rows into those appended at the end and
// those changed or moved. Each event first tells the owner and is then recorded. Events that row
// lists cannot express, such as a deletion, a column change or an insertion in the middle, raise a
// flag that empties both lists and stops further recording until reset(). Attaching and detaching
// change only the subscription, so whoever wants a fresh start calls reset() as well.
class RowChangeTracker final : public core::Implements<IRowChangeTracker, core::ValueTableEvents> {
public:
    RowChangeTracker() = default;
    ~RowChangeTracker() { detach(); }

    void attach(IRowChangeOwner* owner, core::IUnknown* table) override {
        // The old subscription has to end while source_ still names the old table; otherwise its
        // cookie would be handed to the new table's connection point.
        detach();
        owner_ = owner;
        source_ = core::InterfacePtr<core::IUnknown>(table);
        if (core::InterfacePtr<core::IConnectionPoint> point = eventPoint())
            point->advise(static_cast<core::ValueTableEvents*>(this), &cookie_);
    }
    void detach() override {
        // A zero cookie means that no subscription exists, so detach() can be called repeatedly
        // and from the destructor.
        if (cookie_ != 0)
            if (core::InterfacePtr<core::IConnectionPoint> point = eventPoint()) point->unadvise(cookie_);
        cookie_ = 0;
        owner_ = nullptr;
        // Released last, because eventPoint() above finds the connection point through it.
        source_ = nullptr;
    }
    void reset() override {
        allChanged_ = false;
        clear();
    }
    void markAllChanged() override {
        // While the flag is set the lists are already empty, since rowAdded() and report() enter
        // nothing then.
        if (allChanged_) return;
        allChanged_ = true;
        clear();
    }
    bool isAllChanged() override { return allChanged_; }
    const std::vector<core::InterfacePtr<core::IValueTableRow>>& addedRows() override { return added_; }
    const std::vector<core::InterfacePtr<core::IValueTableRow>>& reportedRows() override { return reported_; }
    // Every row in either list has its event item in known_, so this one set answers for both.
    bool hasChanges() override { return allChanged_ || !known_.empty(); }

    // The table's events.
    void rowAdded(core::IValueTableEventItem* item) override {
        tellOwner();
        if (allChanged_ || item == nullptr) return;
        core::InterfacePtr<core::IValueTableRow> row = item->eventRow();
        // The count already includes the new row. A row appended to three has index 3 and count 4,
        // and 4 equals 3 + 1; one inserted at index 1 gives 4 against 2 and falls through to
        // markAllChanged().
        if (row && rowCount() == row->index() + 1) {
            added_.push_back(row);
            // Later changes to this row are then ignored by report(), so it stays in added_ alone.
            known_.insert(item);
            return;
        }
        markAllChanged();
    }
    void rowChanged(core::IValueTableEventItem* item) override { report(item); }
    // The move counts as a change of the row; its offset is not kept.
    void rowMoved(core::IValueTableEventItem* item, int32_t) override { report(item); }
    void rowDeleted(int32_t) override { untracked(); }
    void listRefreshed() override { untracked(); }
    void columnAdded(int32_t) override { untracked(); }
    void columnDeleted(int32_t) override { untracked(); }
    void columnChanged(int32_t) override { untracked(); }
    void tableCleared() override { untracked(); }

private:
    core::InterfacePtr<core::IConnectionPoint> eventPoint() {
        core::InterfacePtr<core::IConnectionPointContainer> container =
            core::query_interface<core::IConnectionPointContainer>(source_.get());
        core::InterfacePtr<core::IConnectionPoint> point;
        if (container) container->findConnectionPoint(core::ValueTableEvents::iid, point.put());
        return point;
    }
    // The table's number of rows, asked under the id that every table it follows answers (the
    // tabular-part tables refuse the plain table's own id); -1 without a table.
    int32_t rowCount() {
        core::InterfacePtr<core::IValueTableBaseRO> table;
        if (source_) source_->queryInterface(core::IValueTableBaseRO::iid, table.putVoid());
        return table ? table->rowCount() : -1;
    }
    void tellOwner() {
        if (owner_ != nullptr) owner_->tableEvent();
    }
    void untracked() {
        tellOwner();
        markAllChanged();
    }
    void report(core::IValueTableEventItem* item) {
        tellOwner();
        // The first report of a row is enough: a second event for the same item adds nothing.
        if (allChanged_ || item == nullptr || known_.count(item) != 0) return;
        core::InterfacePtr<core::IValueTableRow> row = item->eventRow();
        if (!row) return;
        reported_.push_back(row);
        known_.insert(item);
    }
    void clear() {
        added_.clear();
        reported_.clear();
        known_.clear();
    }

    // Not counted, so the owner must call detach() before it goes away.
    IRowChangeOwner* owner_ = nullptr;
    core::InterfacePtr<core::IUnknown> source_;
    uint32_t cookie_ = 0;
    bool allChanged_ = false;
    std::vector<core::InterfacePtr<core::IValueTableRow>> added_;
    std::vector<core::InterfacePtr<core::IValueTableRow>> reported_;
    // The event items of the rows entered (compared by address, never called).
    std::set<const void*> known_;
};

// The class is local to this file, so this record of its id and creation function is what makes it
// reachable from outside.
const ClassRegistrar row_change_tracker_record{
    core::make_class_record(CLSID_RowChangeTracker, &core::create_instance<RowChangeTracker>)};

}  // namespace

}  // namespace korvane
