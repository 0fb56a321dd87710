// The slots of the interfaces between the database component and the infobase, which outside
// connections and their converters are built to: the component's IDataBaseSetup and IDataBase, and
// the infobase's transaction listener, object lock table and date converter.
#include <gtest/gtest.h>

#include <iterator>

#include "interfaces/data_base.h"
#include "interfaces/date_converter.h"
#include "interfaces/object_lock_table.h"
#include "support/vtable_slot.h"

using namespace korvane;
using test_support::slot_of;

namespace {

struct SlotCase {
    const char* operation;
    size_t slot;
    size_t expected;
};

void check(const SlotCase* begin, const SlotCase* end) {
    for (const SlotCase* c = begin; c != end; ++c) EXPECT_EQ(c->slot, c->expected) << c->operation;
}

TEST(ComponentInterfaceSlots, DataBaseSetup) {
    using S = IDataBaseSetup;
    const SlotCase cases[] = {
        {"setOpenMode", slot_of(&S::setOpenMode), 3},
        {"attach", slot_of(&S::attach), 4},
        {"setChangeTracker", slot_of(&S::setChangeTracker), 5},
        {"setTransactionListener", slot_of(&S::setTransactionListener), 6},
        {"setAuxiliary", slot_of(&S::setAuxiliary), 7},
        {"detach", slot_of(&S::detach), 8},
        {"setLocale", slot_of(&S::setLocale), 9},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(ComponentInterfaceSlots, DataBase) {
    using B = IDataBase;
    const SlotCase cases[] = {
        {"openMode", slot_of(&B::openMode), 3},
        {"currentSchema", slot_of(&B::currentSchema), 4},
        {"executeStatement", slot_of(&B::executeStatement), 5},
        {"executeRope", slot_of(&B::executeRope), 6},
        {"executeStream", slot_of(&B::executeStream), 7},
        {"executeString", slot_of(&B::executeString), 8},
        {"beginTransaction", slot_of(&B::beginTransaction), 9},
        {"commitTransaction", slot_of(&B::commitTransaction), 10},
        {"rollbackTransaction", slot_of(&B::rollbackTransaction), 11},
        {"transactionDepth", slot_of(&B::transactionDepth), 12},
        {"applyRecordSet", slot_of(&B::applyRecordSet), 13},
        {"beginHold", slot_of(&B::beginHold), 14},
        {"endHold", slot_of(&B::endHold), 15},
        {"applyRecordSetSimple", slot_of(&B::applyRecordSetSimple), 16},
        {"openCursorOnStatement", slot_of(&B::openCursorOnStatement), 17},
        {"openCursor", slot_of(&B::openCursor), 18},
        {"enterScope", slot_of(&B::enterScope), 19},
        {"leaveScope", slot_of(&B::leaveScope), 20},
        {"scopeCount", slot_of(&B::scopeCount), 21},
        {"executeStatementCollect", slot_of(&B::executeStatementCollect), 22},
        {"executeRopeCollect", slot_of(&B::executeRopeCollect), 23},
        {"executeStreamCollect", slot_of(&B::executeStreamCollect), 24},
        {"executeStringCollect", slot_of(&B::executeStringCollect), 25},
        {"takeChangeSet", slot_of(&B::takeChangeSet), 26},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(ComponentInterfaceSlots, TransactionListenerLockTableAndDateConverter) {
    const SlotCase cases[] = {
        {"ITransactionListener::begin", slot_of(&ITransactionListener::begin), 3},
        {"ITransactionListener::commit", slot_of(&ITransactionListener::commit), 4},
        {"ITransactionListener::rollback", slot_of(&ITransactionListener::rollback), 5},
        {"ITransactionListener::applyChanges", slot_of(&ITransactionListener::applyChanges), 6},
        {"IObjectLockTable::acquire", slot_of(&IObjectLockTable::acquire), 3},
        {"IObjectLockTable::setObject", slot_of(&IObjectLockTable::setObject), 4},
        {"IObjectLockTable::release",
         slot_of(static_cast<int32_t (IObjectLockTable::*)(const ObjectKey&, const core::wstring&, LockOwner)>(
             &IObjectLockTable::release)),
         5},
        {"IObjectLockTable::releaseOwner", slot_of(&IObjectLockTable::releaseOwner), 6},
        {"IObjectLockTable::dropObject", slot_of(&IObjectLockTable::dropObject), 7},
        {"IObjectLockTable::collectObjects", slot_of(&IObjectLockTable::collectObjects), 8},
        {"IObjectLockTable::validateTable", slot_of(&IObjectLockTable::validateTable), 9},
        {"IObjectLockTable::commitOwner", slot_of(&IObjectLockTable::commitOwner), 10},
        {"IObjectLockTable::rollbackOwner", slot_of(&IObjectLockTable::rollbackOwner), 11},
        {"IDateConverter::dateFromEngine", slot_of(&IDateConverter::dateFromEngine), 3},
        {"IDateConverter::dateToEngine", slot_of(&IDateConverter::dateToEngine), 4},
        {"IDateConverter::writeDateLiteral", slot_of(&IDateConverter::writeDateLiteral), 5},
    };
    check(std::begin(cases), std::end(cases));
}

}  // namespace
