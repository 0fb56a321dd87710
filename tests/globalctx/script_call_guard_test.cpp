// The script call guard: transaction levels noted on entry and rolled back on leave, the depth it
// tells, the delegate and the observer.
#include "globalctx/script_call_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "globalctx/script_infobase.h"
#include "module/module_object.h"
#include "platform/core/scom_process.h"

namespace {

using namespace core;
using namespace korvane;
using namespace korvane::testing;

// Drives the guard as a host would: enter and leave calls go in through host::IScriptCallEvents,
// while the depth and the delegate are reached through a second interface of the same object. The
// guard works against the database double inside ScriptInfoBase, whose level and recorded
// statements show what a leave rolled back. RecordingEvents and Observer both append to this one
// vector, so a single comparison checks what each received and in which order. SetUp clears it
// because it outlives the fixture.
std::vector<std::string> observed;

class RecordingEvents final : public Implements<host::IScriptCallEvents> {
public:
    void event3(uint32_t v) override { observed.push_back("3:" + std::to_string(v)); }
    void enter(uint32_t v) override { observed.push_back("4:" + std::to_string(v)); }
    void event5(uint32_t v) override { observed.push_back("5:" + std::to_string(v)); }
    void event6(uint32_t v) override { observed.push_back("6:" + std::to_string(v)); }
    void event7(uint32_t v) override { observed.push_back("7:" + std::to_string(v)); }
    void leave(uint32_t v) override { observed.push_back("8:" + std::to_string(v)); }
};

class Observer final : public Implements<IScriptCallObserver> {
public:
    // The numbered text identifies the call: leaveCall should get back the text its own enterCall
    // answered, so mixed-up nested calls would show in the log.
    wstring enterCall() override {
        ++entered;
        return u"call " + ascii_to_wide(std::to_string(entered));
    }
    void leaveCall(const wstring& text) override { observed.push_back("left " + to_utf8(text)); }
    // Static because the process creates the observer from its class record and the test holds no
    // pointer to it; SetUp sets it back to 0.
    static inline int entered = 0;
};

const GUID observer_class = make_guid("{3B1E9C20-7D44-4F0A-9A61-2C5D8E7F1A03}");
// The test never hands the observer to the guard: this map, registered with the class, is what
// ties the class to IScriptCallObserver. The zero entry ends the list.
const CategoryMapEntry observer_categories[] = {{category_implemented, &IScriptCallObserver::iid}, {0, nullptr}};
const CategoryMapEntry* observer_category_map() { return observer_categories; }

class ScriptCallGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        observed.clear();
        Observer::entered = 0;
        process_ = SCOM_Process::create();
        set_current_process(process_.get());
        module_object().registerAll(process_.get());
    }
    void TearDown() override {
        guard_ = nullptr;
        // Undoes SetUp in reverse: the classes are revoked while the process is still the current
        // one.
        module_object().revokeAll(process_.get());
        set_current_process(nullptr);
    }
    void makeGuard() {
        guard_ = process_->createObject<host::IScriptCallEvents>(CLSID_ApplicationModuleObject);
        ASSERT_TRUE(guard_);
        // Bound before any event, since the guard takes its transaction levels from this
        // infobase's database.
        guard_.query<IApplicationModuleBind>()->setInfoBase(static_cast<IInfoBase*>(infoBase_.get()));
        depth_ = guard_.query<IApplicationModuleObject>();
        ASSERT_TRUE(depth_);
    }
    TransactionsDataBase& db() { return *infoBase_->db; }

    InterfacePtr<SCOM_Process> process_;
    InterfacePtr<ScriptInfoBase> infoBase_{new ScriptInfoBase()};
    InterfacePtr<host::IScriptCallEvents> guard_;
    InterfacePtr<IApplicationModuleObject> depth_;
};

TEST_F(ScriptCallGuardTest, LeavingRollsBackWhatTheCallLeftOpen) {
    makeGuard();
    // Set directly rather than through beginTransaction, so that no "begin" of the caller appears
    // among the statements compared below.
    db().level = 1;                            // the caller's transaction
    EXPECT_EQ(depth_->transactionDepth(), 1);  // no call: the database's own level
    // The frame notes level 1, so the depth is 1 - 1 = 0. Two begins raise the level to 3 and the
    // depth to 2; leaving rolls back 3 to 2 to 1.
    guard_->enter(7);
    EXPECT_EQ(depth_->transactionDepth(), 0);
    db().beginTransaction();
    db().beginTransaction();
    EXPECT_EQ(depth_->transactionDepth(), 2);
    guard_->leave(7);
    EXPECT_EQ(db().level, 1);
    EXPECT_EQ(db().statements, (std::vector<wstring>{u"begin", u"begin", u"rollback", u"rollback"}));

    // A call that commits its caller's transaction rolls nothing back.
    db().statements.clear();
    guard_->enter(8);
    db().commitTransaction();
    // The commit took the level from 1 to 0, below the 1 noted on entry: 0 - 1 = -1.
    EXPECT_EQ(depth_->transactionDepth(), -1);
    guard_->leave(8);
    EXPECT_EQ(db().statements, (std::vector<wstring>{u"commit"}));
}

TEST_F(ScriptCallGuardTest, NestedCallsRollBackToTheirOwnLevels) {
    makeGuard();
    guard_->enter(1);
    db().beginTransaction();
    // This frame notes level 1. The two begins below bring the level to 3, and leave(2) rolls back
    // two of the three, stopping at the outer call's transaction.
    guard_->enter(2);
    db().beginTransaction();
    db().beginTransaction();
    guard_->leave(2);
    EXPECT_EQ(db().level, 1);
    EXPECT_EQ(depth_->transactionDepth(), 1);
    guard_->leave(1);
    EXPECT_EQ(db().level, 0);
    // A leave without a frame touches nothing.
    db().level = 3;
    // Both frames are gone, so there is no noted level to return to, and the three open levels
    // stay.
    guard_->leave(9);
    EXPECT_EQ(db().level, 3);
}

TEST_F(ScriptCallGuardTest, AFailedRollbackStillPopsTheFrame) {
    makeGuard();
    guard_->enter(1);
    db().beginTransaction();  // the outer call's own transaction
    guard_->enter(2);
    db().beginTransaction();
    // The double runs this hook before it lowers its level, so the failed rollback leaves the
    // level at 2.
    db().onRollback = [] { throw Exception(u"rollback failed"); };
    EXPECT_THROW(guard_->leave(2), Exception);
    db().onRollback = nullptr;
    EXPECT_EQ(db().level, 2);
    // The outer frame is innermost again: both open levels count from its entry at level 0, and its
    // leave rolls back the one the inner call left too.
    EXPECT_EQ(depth_->transactionDepth(), 2);
    guard_->leave(1);
    EXPECT_EQ(db().level, 0);
}

TEST_F(ScriptCallGuardTest, EventsReachTheDelegateAndTheObserver) {
    const SCOM_ClassRecord record =
        make_class_record(observer_class, &create_instance<Observer>, 0, nullptr, nullptr, &observer_category_map);
    process_->registerClass(record);
    makeGuard();
    guard_->event3(1);  // without a delegate: nothing
    InterfacePtr<RecordingEvents> delegate(new RecordingEvents());
    depth_->setDelegate(static_cast<host::IScriptCallEvents*>(delegate.get()));
    // Compared as IUnknown, the type getDelegate answers, reached through the same base that
    // setDelegate was given.
    EXPECT_EQ(depth_->getDelegate().get(),
              static_cast<IUnknown*>(static_cast<host::IScriptCallEvents*>(delegate.get())));
    guard_->event3(3);
    guard_->enter(4);
    guard_->event5(5);
    guard_->event6(6);
    guard_->event7(7);
    guard_->enter(40);
    guard_->leave(40);
    guard_->leave(4);
    depth_->setDelegate(nullptr);
    guard_->event5(50);
    // "3:1" and "5:50" are absent because no delegate was set at those moments. The inner call 40
    // gets text 2 and leaves first; on each leave the delegate hears of it before the observer.
    EXPECT_EQ(observed, (std::vector<std::string>{"3:3", "4:4", "5:5", "6:6", "7:7", "4:40", "8:40", "left call 2",
                                                  "8:4", "left call 1"}));
    // Both references point to the guard object, so both are dropped before the observer's class
    // is revoked.
    guard_ = nullptr;
    depth_ = nullptr;
    process_->revokeClass(observer_class);
}

}  // namespace
