// The slots of the interfaces between the database component and the infobase, which outside
// connections and their converters are built to: the component's IDataBaseSetup and IDataBase, and
// the infobase's transaction listener, object lock table and date converter; and, each as its
// interface id, slots and argument and result types, the interfaces of the event log, the dump
// transfer, the alias registry, orders, the rights catalogue, query-source delegates and the
// line-number service.
#include <gtest/gtest.h>

#include <iterator>
#include <type_traits>

#include "database/run/line_number_service.h"
#include "interfaces/alias_file_storage.h"
#include "interfaces/config_storage.h"
#include "interfaces/data_base.h"
#include "interfaces/date_converter.h"
#include "interfaces/dump_transfer.h"
#include "interfaces/event_log.h"
#include "interfaces/infobase.h"
#include "interfaces/list_settings.h"
#include "interfaces/object_lock_table.h"
#include "interfaces/rights.h"
#include "interfaces/table_source.h"
#include "support/vtable_slot.h"

using namespace korvane;
using test_support::slot_of;

namespace {

// One row of a table that pins an interface's layout. A caller built against the interface calls
// by position, so moving an operation makes that caller reach a different function with no compile
// error; the row turns such a move into a test failure.
struct SlotCase {
    const char* operation;
    // Position read from the compiled interface through slot_of, to be held against the literal in
    // expected.
    size_t slot;
    // Zero-based index written out by hand. The first operation of an interface listed from its
    // start is at 3, so 0 to 2 belong to what comes before its own operations. Change this number
    // only when the agreed table itself changes.
    size_t expected;
};

// Walks the half-open range from begin to end, so an empty range passes. EXPECT_EQ lets the loop
// continue after a mismatch: one inserted operation shows up as a run of failing rows from that
// point on. The rows share one source line, so the operation name is what tells the failures
// apart.
void check(const SlotCase* begin, const SlotCase* end) {
    for (const SlotCase* c = begin; c != end; ++c) EXPECT_EQ(c->slot, c->expected) << c->operation;
}

// One operation of an interface: its slot, and whether its C++ type is the one its table gives
// (arguments in order, out arguments first where the table says so, the result).
struct ShapeCase {
    const char* operation;
    size_t slot;
    size_t expected;
    // Worked out while the table is being filled, either by shaped or by a type comparison. Rows
    // that hold a literal true pin the slot alone and say nothing about arguments or result.
    bool shapeAsGiven;
};

// The operation's member pointer type is `Expected`.
template <class Expected, class Member>
constexpr bool shaped(Member) {
    // The argument is there just so that Member can be deduced; its value is not used. The match
    // is exact: a dropped const, a reference turned into a value or int32_t turned into bool gives
    // false. An operation moved up into a base interface also gives false, because the pointer
    // type then names the base class. Aliases are transparent, so LockOwner matches uint32_t when
    // it is that type.
    return std::is_same_v<Member, Expected>;
}

// A class that adds one operation to I: it takes the slot right after I's last, so it shows where
// I's table ends.
template <class I>
struct OneMore : I {
    virtual void oneMore() {}
};

// Chosen over the other check by its four arguments. It ties the interface id to the table, since
// a client that asks for an interface by id relies on the slots and types that go with it.
void check(const core::GUID& iid, const core::GUID& expectedIid, const ShapeCase* begin, const ShapeCase* end) {
    // The first row's name labels an id mismatch, so the range needs at least one row. A mismatch
    // here does not stop the rows below from being checked.
    EXPECT_EQ(iid, expectedIid) << begin->operation;
    for (const ShapeCase* c = begin; c != end; ++c) {
        EXPECT_EQ(c->slot, c->expected) << c->operation;
        EXPECT_TRUE(c->shapeAsGiven) << c->operation << ": arguments or result differ";
    }
}

// The rows run without a gap from 3 to 9, so swapping two operations or inserting one before
// setLocale changes at least one slot.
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
    // Covers 3 to 26 without a gap. The four Collect operations repeat the order of the plain
    // execute ones 17 slots later: statement 5 and 22, rope 6 and 23, stream 7 and 24, string 8
    // and 25. Keep the two groups in the same order when editing either.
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
    // Three interfaces share this array, and the expected slots start again at 3 for each, hence
    // the qualified names. The static_cast on release picks one signature by its exact arguments
    // and result; the build fails if no release has them.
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

// The event log's initialisation takes the infobase itself; refresh reads it again.
TEST(ComponentInterfaceShapes, EventLogInit) {
    using I = IEventLogInit;
    // Both operations have their full type checked. The three pointers of attach are of different
    // interface types, so a change in their order makes shaped false.
    const ShapeCase cases[] = {
        {"attach", slot_of(&I::attach), 3,
         shaped<void (I::*)(IEventLogFile*, IEventLogDictionary*, IInfoBase*)>(&I::attach)},
        {"refresh", slot_of(&I::refresh), 4, shaped<void (I::*)()>(&I::refresh)},
    };
    check(I::iid, core::make_guid("{DE51F4A3-16CE-44B4-88CE-2A5EC711986B}"), std::begin(cases), std::end(cases));
}

// What the log reads of the infobase: operations 19, 5, 6, 7 and 10.
TEST(ComponentInterfaceShapes, InfoBaseAsTheEventLogReadsIt) {
    using I = IInfoBase;
    // Only chosen operations are listed, yet the ones between them still count. An operation
    // inserted at slot 8, for example, would leave connectionId, applicationId and hostName as
    // they are and push currentUser from 10 to 11, with logInfo, openDatabase, closeDatabase and
    // database failing after it.
    const ShapeCase cases[] = {
        {"connectionId", slot_of(&I::connectionId), 5, true},
        {"applicationId", slot_of(&I::applicationId), 6, true},
        {"hostName", slot_of(&I::hostName), 7, true},
        {"currentUser", slot_of(&I::currentUser), 10, true},
        {"logInfo", slot_of(&I::logInfo), 19, true},
        {"openDatabase", slot_of(&I::openDatabase), 31, shaped<void (I::*)(int32_t)>(&I::openDatabase)},
        {"closeDatabase", slot_of(&I::closeDatabase), 32, shaped<void (I::*)()>(&I::closeDatabase)},
        {"database", slot_of(&I::database), 40, true},
    };
    check(I::iid, core::make_guid("{D1344594-BE0C-4135-BF15-753C1C75D554}"), std::begin(cases), std::end(cases));
}

// The lock holder is an opaque 32-bit identity.
TEST(ComponentInterfaceShapes, ObjectLockTableOwners) {
    using I = IObjectLockTable;
    // The expected types spell uint32_t rather than LockOwner, so making LockOwner a pointer or a
    // 64-bit type fails these rows instead of passing unnoticed. The row for release compares the
    // alias directly, because its static_cast has already fixed the rest of the signature at
    // compile time.
    const ShapeCase cases[] = {
        {"acquire", slot_of(&I::acquire), 3,
         shaped<int32_t (I::*)(const ObjectKey&, const core::wstring&, uint32_t, bool)>(&I::acquire)},
        {"release",
         slot_of(static_cast<int32_t (I::*)(const ObjectKey&, const core::wstring&, LockOwner)>(&I::release)), 5,
         std::is_same_v<LockOwner, uint32_t>},
        {"releaseOwner", slot_of(&I::releaseOwner), 6, shaped<void (I::*)(uint32_t)>(&I::releaseOwner)},
        {"commitOwner", slot_of(&I::commitOwner), 10, shaped<void (I::*)(uint32_t)>(&I::commitOwner)},
        {"rollbackOwner", slot_of(&I::rollbackOwner), 11, shaped<void (I::*)(uint32_t)>(&I::rollbackOwner)},
    };
    check(I::iid, core::make_guid("{C9EB5DAE-E904-4AF1-8AB8-30FF461477D4}"), std::begin(cases), std::end(cases));
}

// Scopes answer an int; applying a record set answers nothing. The change tracker's operations
// answer nothing as the object manager, which defines the interface, gives them.
TEST(ComponentInterfaceShapes, DataBaseScopesRecordSetsAndTheTracker) {
    using B = IDataBase;
    using T = ITransactionListener;
    // Picks the operations whose result or arguments matter here, not the whole table. The
    // listener's begin expects 3 although the other rows belong to IDataBase: a slot counts within
    // its own interface.
    const ShapeCase cases[] = {
        {"beginTransaction", slot_of(&B::beginTransaction), 9, shaped<int32_t (B::*)()>(&B::beginTransaction)},
        {"applyRecordSet", slot_of(&B::applyRecordSet), 13,
         shaped<void (B::*)(const core::wstring&, IRecordReader*, core::IUnknown*)>(&B::applyRecordSet)},
        {"enterScope", slot_of(&B::enterScope), 19, shaped<int32_t (B::*)()>(&B::enterScope)},
        {"leaveScope", slot_of(&B::leaveScope), 20, shaped<int32_t (B::*)()>(&B::leaveScope)},
        {"ITransactionListener::begin", slot_of(&T::begin), 3, shaped<void (T::*)()>(&T::begin)},
    };
    check(B::iid, core::make_guid("{705A97AB-0D31-4ACD-B46A-3A18DC4B814C}"), std::begin(cases), std::end(cases));
    // The check above compares a single id, that of IDataBase, so the listener's id needs its own
    // comparison although its row sits in the same array.
    EXPECT_EQ(T::iid, core::make_guid("{DDFB25B6-6CBE-405A-AF9A-191FDC4B0C0A}"));
}

// The dump entries reach the database through the infobase itself.
TEST(ComponentInterfaceShapes, DumpTransfer) {
    using I = IDumpTransfer;
    // Both operations that take the infobase have it first and the storage last: an out storage
    // for writeDataBase, an in storage for readEntries, which also takes the engine connection
    // between the two.
    const ShapeCase cases[] = {
        {"writeInsertValues", slot_of(&I::writeInsertValues), 3, true},
        {"writeInsertTemplate", slot_of(&I::writeInsertTemplate), 4, true},
        {"writeFolder", slot_of(&I::writeFolder), 5, true},
        {"writeDataBase", slot_of(&I::writeDataBase), 6,
         shaped<void (I::*)(IInfoBase*, core::IOutPersistenceStorage*)>(&I::writeDataBase)},
        {"readEntries", slot_of(&I::readEntries), 7,
         shaped<void (I::*)(IInfoBase*, IEngineConnection*, core::IInPersistenceStorage*)>(&I::readEntries)},
    };
    check(I::iid, core::make_guid("{03D637C0-2939-4493-B8C5-A58141486467}"), std::begin(cases), std::end(cases));
}

// A storage registers with the text of its base URL.
TEST(ComponentInterfaceShapes, UrlFileStorageAliases) {
    using I = IUrlFileStorageAliases;
    // In addStorage the two strings have the same type, so the shape check cannot tell one from
    // the other; their order has to be kept by hand at both the interface and its callers.
    const ShapeCase cases[] = {
        {"open", slot_of(&I::open), 3, true},
        {"close", slot_of(&I::close), 4, true},
        {"findOpen", slot_of(&I::findOpen), 5, true},
        {"remove", slot_of(&I::remove), 6, true},
        {"copy", slot_of(&I::copy), 7, true},
        {"move", slot_of(&I::move), 8, true},
        {"addStorage", slot_of(&I::addStorage), 9,
         shaped<void (I::*)(const core::wstring&, const core::wstring&, IMountedStorage*)>(&I::addStorage)},
        {"storageByName", slot_of(&I::storageByName), 10, true},
        {"removeStorage", slot_of(&I::removeStorage), 11, true},
    };
    check(I::iid, core::make_guid("{7CA9D0A1-3792-46C5-8933-B263082E6353}"), std::begin(cases), std::end(cases));
}

// Slots 7-11 put the item in an out argument given first.
TEST(ComponentInterfaceShapes, Order) {
    using I = IOrder;
    using Item = core::InterfacePtr<IOrderingItem>&;
    // Item includes the reference, so an operation that returned the pointer or took it by value
    // would not match. The expected result is void in all five shaped rows. insertAt differs from
    // append by an int32_t placed before the id, not after it.
    const ShapeCase cases[] = {
        {"setDataSource", slot_of(&I::setDataSource), 3, true},
        {"setFixedItems", slot_of(&I::setFixedItems), 4, true},
        {"fixedContains", slot_of(&I::fixedContains), 5, true},
        {"count", slot_of(&I::count), 6, true},
        {"addByPath", slot_of(&I::addByPath), 7,
         shaped<void (I::*)(Item, const core::wstring&, int32_t, const core::wstring&, const core::wstring&)>(
             &I::addByPath)},
        {"createByPath", slot_of(&I::createByPath), 8,
         shaped<void (I::*)(Item, ICustomField*, const std::vector<core::wstring>&, int32_t, const core::wstring&,
                            const core::wstring&)>(&I::createByPath)},
        {"append", slot_of(&I::append), 9, shaped<void (I::*)(Item, const core::CompositeID&, int32_t)>(&I::append)},
        {"insertAt", slot_of(&I::insertAt), 10,
         shaped<void (I::*)(Item, int32_t, const core::CompositeID&, int32_t)>(&I::insertAt)},
        {"get", slot_of(&I::get), 11, shaped<void (I::*)(Item, int32_t)>(&I::get)},
        {"removeAt", slot_of(&I::removeAt), 12, true},
        {"clearUserItems", slot_of(&I::clearUserItems), 13, true},
        {"setFromText", slot_of(&I::setFromText), 14, true},
        {"contains", slot_of(&I::contains), 15, true},
        {"setAvailableFields", slot_of(&I::setAvailableFields), 16, true},
        {"getAvailableFields", slot_of(&I::getAvailableFields), 17, true},
        {"mergeFrom", slot_of(&I::mergeFrom), 18, true},
        {"changePath", slot_of(&I::changePath), 19, true},
        {"move", slot_of(&I::move), 20, true},
    };
    check(I::iid, core::make_guid("{C01A9414-C5BA-4E3F-A1E5-E7ED1670A4FF}"), std::begin(cases), std::end(cases));
}

// Slot 3 of a query source's delegate takes five arguments; the all-rows flag goes through an
// interface beside it.
TEST(ComponentInterfaceShapes, QuerySourceDelegate) {
    using I = IQuerySourceDelegate;
    // The first and last arguments are non-const references, while the values and columns between
    // them are const. Adding a flag as a sixth argument would make shaped false even though the
    // slot stayed at 3.
    const ShapeCase cases[] = {
        {"sqlText", slot_of(&I::sqlText), 3,
         shaped<void (I::*)(core::wstring&, const std::vector<core::GenericValue>&, const ColumnList&, core::IUnknown*,
                            std::vector<core::CompositeID>&)>(&I::sqlText)},
        {"columnIds", slot_of(&I::columnIds), 4, true},
        {"columnIdsFor", slot_of(&I::columnIdsFor), 5, true},
    };
    check(I::iid, core::make_guid("{766F84A0-1175-4265-B5D2-07FCAB5E55F7}"), std::begin(cases), std::end(cases));
}

// The line-number service takes the nested table, its physical name, the owner's 16 bytes, the
// component and readExisting; the write id goes through the interface beside it.
TEST(ComponentInterfaceShapes, LineNumberService) {
    using I = ILineNumberService;
    // The reference to an array keeps the length 16 as part of the type. Written as a plain array
    // parameter it would decay to a pointer, and a buffer of another length would match as well.
    // The last argument is int32_t, so changing it to bool fails the row.
    const ShapeCase cases[] = {
        {"nextLineNumber", slot_of(&I::nextLineNumber), 3,
         shaped<int32_t (I::*)(const DBTable*, const core::wstring&, const uint8_t(&)[16], DataBaseImpl*, int32_t)>(
             &I::nextLineNumber)},
    };
    check(I::iid, core::make_guid("{CF9A8CA4-B36D-4831-BB15-E2755650461C}"), std::begin(cases), std::end(cases));
    using W = ILineNumberWrites;
    // A separate interface with its own id and its own count from 3, so these operations take no
    // slot in ILineNumberService.
    const ShapeCase writes[] = {
        {"beginWrite", slot_of(&W::beginWrite), 3, true},
        {"endWrite", slot_of(&W::endWrite), 4, true},
        {"nextLineNumberInWrite", slot_of(&W::nextLineNumberInWrite), 5, true},
    };
    check(W::iid, core::make_guid("{3B53EC01-013F-4746-8409-1FED4019EE7D}"), std::begin(writes), std::end(writes));
}

// The rights catalogue in the order its own table gives (3-20) and no further; the operations the
// metadata reaches it by, findGroup (out group, class id) and enterEntry (out result, id, parent
// id, class id), on the module's own interface beside it, and a graph's groupClass () likewise.
TEST(ComponentInterfaceShapes, RightsCatalogueGraphNodeAndCheck) {
    using C = IRightsCatalogue;
    using G = IRightsGraph;
    using N = IRightsNode;
    using K = IRightsCheck;
    // The last row pins the end of the table: newId is at 20, so an operation added by OneMore
    // must land at 21. Moving findGroup or enterEntry into the catalogue would fail that row even
    // if they were appended after newId and left the other slots alone.
    const ShapeCase catalogue[] = {
        {"attach", slot_of(&C::attach), 3, true},
        {"detach", slot_of(&C::detach), 4, true},
        {"addRight", slot_of(&C::addRight), 5, true},
        {"addRights", slot_of(&C::addRights), 6, true},
        {"getRight", slot_of(&C::getRight), 7, true},
        {"rightIds", slot_of(&C::rightIds), 8, true},
        {"createGraph", slot_of(&C::createGraph), 9, true},
        {"attachRoleTable", slot_of(&C::attachRoleTable), 10, true},
        {"roleTable", slot_of(&C::roleTable), 11, true},
        {"addNode", slot_of(&C::addNode), 12, true},
        {"removeNode", slot_of(&C::removeNode), 13, true},
        {"node", slot_of(&C::node), 14, true},
        {"rootNodes", slot_of(&C::rootNodes), 15, true},
        {"childNodes", slot_of(&C::childNodes), 16, true},
        {"parentNode", slot_of(&C::parentNode), 17, true},
        {"nodeIds", slot_of(&C::nodeIds), 18, true},
        {"id", slot_of(&C::id), 19, true},
        {"newId", slot_of(&C::newId), 20, true},
        {"(after the last)", slot_of(&OneMore<C>::oneMore), 21, true},
    };
    check(C::iid, core::make_guid("{F84D5F92-D514-42EE-91FB-B2AD652BE39D}"), std::begin(catalogue),
          std::end(catalogue));
    using R = IRightsGroups;
    // Both operations return void and hand their result back through the first argument, a graph
    // for findGroup and a node for enterEntry. The three ids of enterEntry share one type, so
    // their order is not visible to the shape check.
    const ShapeCase groups[] = {
        {"findGroup", slot_of(&R::findGroup), 3,
         shaped<void (R::*)(core::InterfacePtr<G>&, const core::GUID&)>(&R::findGroup)},
        {"enterEntry", slot_of(&R::enterEntry), 4,
         shaped<void (R::*)(core::InterfacePtr<N>&, const core::GUID&, const core::GUID&, const core::GUID&)>(
             &R::enterEntry)},
    };
    check(R::iid, core::make_guid("{79C21E42-F871-45E1-91B6-CA17F4C76F1A}"), std::begin(groups), std::end(groups));
    // Pinned at both ends like the catalogue: assign is the last operation at 12, and OneMore must
    // come out at 13. That is why groupClass has to stay on an interface of its own.
    const ShapeCase graph[] = {
        {"key", slot_of(&G::key), 3, true},
        {"count", slot_of(&G::count), 4, true},
        {"item", slot_of(&G::item), 5, true},
        {"indexOf", slot_of(&G::indexOf), 6, true},
        {"items", slot_of(&G::items), 7, true},
        {"add", slot_of(&G::add), 8, true},
        {"roots", slot_of(&G::roots), 9, true},
        {"children", slot_of(&G::children), 10, true},
        {"parents", slot_of(&G::parents), 11, true},
        {"assign", slot_of(&G::assign), 12, true},
        {"(after the last)", slot_of(&OneMore<G>::oneMore), 13, true},
    };
    check(G::iid, core::make_guid("{DA90A18E-4FF2-4C0F-A532-0DE1E3962088}"), std::begin(graph), std::end(graph));
    using GC = IRightsGroupClass;
    // The result is a plain IMDClass pointer and there is no out argument, unlike findGroup;
    // returning a smart pointer instead would change the type and fail the row.
    const ShapeCase groupClass[] = {
        {"groupClass", slot_of(&GC::groupClass), 3, shaped<IMDClass* (GC::*)()>(&GC::groupClass)},
    };
    check(GC::iid, core::make_guid("{4EB39CC0-9C0B-471A-BEDE-A4E7B5C3C6D3}"), std::begin(groupClass),
          std::end(groupClass));
    // The node and the check interface below have their slots and ids pinned, with no shape
    // comparison and no row for the table's end.
    const ShapeCase node[] = {
        {"id", slot_of(&N::id), 3, true},
        {"graph", slot_of(&N::graph), 4, true},
        {"rightsIn", slot_of(&N::rightsIn), 5, true},
    };
    check(N::iid, core::make_guid("{6C5708DF-7ACC-4188-8B27-2AA57A5E1AF4}"), std::begin(node), std::end(node));
    const ShapeCase rightsCheck[] = {
        {"clearRoleTables", slot_of(&K::clearRoleTables), 3, true},
        {"isAllowed", slot_of(&K::isAllowed), 4, true},
    };
    check(K::iid, core::make_guid("{6947099F-9B21-4854-A846-C19CB7D9272C}"), std::begin(rightsCheck),
          std::end(rightsCheck));
}

// A profile object takes the URL text of its file.
TEST(ComponentInterfaceShapes, Profile) {
    using I = IProfile;
    // setURL takes the text as a const wstring reference; a parameter of some URL object type
    // would keep slot 3 but fail the shape.
    const ShapeCase cases[] = {
        {"setURL", slot_of(&I::setURL), 3, shaped<void (I::*)(const core::wstring&)>(&I::setURL)},
    };
    check(I::iid, core::make_guid("{9CD0CA00-5BC0-11D4-9418-008048DA11F9}"), std::begin(cases), std::end(cases));
    // The class id is a different value from the interface id checked above: the two differ in the
    // last digit of the first group, 9CD0CA00 against 9CD0CA02, so they are easy to mix up when
    // copying.
    EXPECT_EQ(CLSID_Profile, core::make_guid("{9CD0CA02-5BC0-11D4-9418-008048DA11F9}"));
}

}  // namespace
