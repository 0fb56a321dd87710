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
        {"setMode", slot_of(&S::setMode), 3},
        {"attach", slot_of(&S::attach), 4},
        {"setTransactionListener", slot_of(&S::setTransactionListener), 5},
        {"setLockTable", slot_of(&S::setLockTable), 6},
        {"setReserved", slot_of(&S::setReserved), 7},
        {"detach", slot_of(&S::detach), 8},
        {"setLocale", slot_of(&S::setLocale), 9},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(ComponentInterfaceSlots, DataBase) {
    using B = IDataBase;
    const SlotCase cases[] = {
        {"mode", slot_of(&B::mode), 3},
        {"schema", slot_of(&B::schema), 4},
        {"executeStatement", slot_of(&B::executeStatement), 5},
        {"executeText", slot_of(&B::executeText), 6},
        {"executeStream", slot_of(&B::executeStream), 7},
        {"executeString", slot_of(&B::executeString), 8},
        {"beginTransaction", slot_of(&B::beginTransaction), 9},
        {"commitTransaction", slot_of(&B::commitTransaction), 10},
        {"rollbackTransaction", slot_of(&B::rollbackTransaction), 11},
        {"transactionDepth", slot_of(&B::transactionDepth), 12},
        {"keyedTableAccess", slot_of(&B::keyedTableAccess), 13},
        {"enterExclusive", slot_of(&B::enterExclusive), 14},
        {"leaveExclusive", slot_of(&B::leaveExclusive), 15},
        {"keyedTableAccessInTransaction", slot_of(&B::keyedTableAccessInTransaction), 16},
        {"openKeysetCursorForStatement", slot_of(&B::openKeysetCursorForStatement), 17},
        {"openKeysetCursor", slot_of(&B::openKeysetCursor), 18},
        {"acquireEngineHold", slot_of(&B::acquireEngineHold), 19},
        {"releaseEngineHold", slot_of(&B::releaseEngineHold), 20},
        {"engineHoldCount", slot_of(&B::engineHoldCount), 21},
        {"executeStatementTakeChanges", slot_of(&B::executeStatementTakeChanges), 22},
        {"executeTextTakeChanges", slot_of(&B::executeTextTakeChanges), 23},
        {"executeStreamTakeChanges", slot_of(&B::executeStreamTakeChanges), 24},
        {"executeStringTakeChanges", slot_of(&B::executeStringTakeChanges), 25},
        {"takeCallerChanges", slot_of(&B::takeCallerChanges), 26},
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
