// The database component's entry operations over a recording engine connection and a scripted
// statement side: transactions, the broken state, holds, exclusive mode, change sets, attach.
#include "database/data_base_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "database/counting_engine_connection.h"
#include "fakes/fake_statement_side.h"
#include "fakes/marked_messages.h"
#include "infobase/infobase_exception.h"
#include "infobase/object_lock_table.h"
#include "platform/core/messages.h"
#include "platform/engine/database_exception.h"
#include "schema/database_exception.h"

namespace {

using namespace korvane;
using korvane::testing::CountingEngineConnection;
using korvane::testing::FakeStatementSide;

class RecordingListener final : public core::Implements<ITransactionListener> {
public:
    int begins = 0, commits = 0, rollbacks = 0;
    std::vector<size_t> appliedSizes;
    void begin() override { ++begins; }
    void commit() override { ++commits; }
    void rollback() override { ++rollbacks; }
    void applyChanges(IChangeSet* changes) override {
        appliedSizes.push_back(changes->added().size() + changes->tables().size());
    }
};

// The message id of the DataBaseException that f raises (its kind when it has none); -1 for none.
int32_t raised(const std::function<void()>& f, int32_t* kind = nullptr) {
    try {
        f();
    } catch (const DataBaseException& e) {
        if (kind != nullptr) *kind = e.code();
        return e.messageId() != 0 ? e.messageId() : e.code();
    }
    return -1;
}

class DataBaseImplTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto side = std::make_unique<FakeStatementSide>(*db_);
        side_ = side.get();
        db_->setStatementSide(std::move(side));
        EXPECT_EQ(db_->attach(engine_.get(), nullptr), 0);
        db_->setChangeTracker(listener_.get());
        db_->setTransactionListener(locks_.get());
    }
    void run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        db_->executeString(result, text);
    }

    core::InterfacePtr<CountingEngineConnection> engine_{new CountingEngineConnection()};
    core::InterfacePtr<RecordingListener> listener_{new RecordingListener()};
    core::InterfacePtr<ObjectLockTable> locks_{new ObjectLockTable()};
    core::InterfacePtr<DataBaseImpl> db_{new DataBaseImpl()};
    FakeStatementSide* side_ = nullptr;
};

// A connection of a kind the component does not know is refused with code 14, and stays attached
// with its kind: what is asked afterwards reaches that connection.
TEST_F(DataBaseImplTest, AConnectionOfAnUnknownKindIsRefusedAndStaysRecorded) {
    core::InterfacePtr<CountingEngineConnection> other{new CountingEngineConnection()};
    other->kind = 2;
    try {
        db_->attach(other.get(), nullptr);
        ADD_FAILURE() << "no error";
    } catch (const InfoBaseException& e) {
        EXPECT_EQ(e.code(), 14);
    }
    EXPECT_EQ(db_->dbmsKind(), 2);
    const int begins = other->begins;
    db_->beginTransaction();
    EXPECT_EQ(other->begins, begins + 1);
    EXPECT_EQ(engine_->begins, 0);
    db_->rollbackTransaction();
}

TEST_F(DataBaseImplTest, NestedTransactionsReachTheEngineOnce) {
    // The outermost begin answers the engine's answer; a nested one the depth before it.
    engine_->beginAnswer = false;
    EXPECT_EQ(db_->beginTransaction(), 0);
    db_->rollbackTransaction();
    engine_->beginAnswer = true;
    EXPECT_EQ(db_->beginTransaction(), 1);
    EXPECT_EQ(db_->beginTransaction(), 1);
    EXPECT_EQ(db_->transactionDepth(), 2);
    EXPECT_TRUE(db_->commitTransaction());
    engine_->commitAnswer = false;
    EXPECT_FALSE(db_->commitTransaction());  // the engine's answer
    EXPECT_EQ(engine_->begins, 2);
    EXPECT_EQ(engine_->commits, 1);
    EXPECT_EQ(engine_->starts, 2);
    EXPECT_EQ(engine_->finishes, 2);
    EXPECT_EQ(listener_->begins, 2);
    EXPECT_EQ(listener_->rollbacks, 2);  // the first rolled back, the second's commit refused
    EXPECT_EQ(side_->tableHandleReleases, 2);
}

TEST_F(DataBaseImplTest, AnInnerRollbackBreaksUntilTheOutermostEnd) {
    db_->beginTransaction();
    db_->beginTransaction();
    db_->rollbackTransaction();
    int32_t kind = -1;
    EXPECT_EQ(raised([&] { run(u"ok"); }, &kind), 7);
    EXPECT_EQ(kind, db_error_broken);
    EXPECT_EQ(raised([&] { db_->applyRecordSet(u"T", nullptr, nullptr); }), 7);
    EXPECT_FALSE(db_->commitTransaction());
    EXPECT_EQ(engine_->rollbacks, 1);
    EXPECT_EQ(engine_->commits, 0);
    EXPECT_EQ(listener_->rollbacks, 1);
    EXPECT_NO_THROW(run(u"ok"));
}

TEST_F(DataBaseImplTest, StatementErrorsBreakOnlyInsideATransaction) {
    EXPECT_EQ(raised([&] { run(u"fail:3"); }), 3);
    EXPECT_FALSE(db_->isBroken());
    EXPECT_NO_THROW(run(u"ok"));

    const struct {
        int32_t kind;
        bool forScriptAuthor;
    } cases[] = {{1, true}, {3, false}, {4, false}, {6, true}};
    for (const auto& c : cases) {
        db_->beginTransaction();
        EXPECT_EQ(raised([&] { run(u"fail:" + core::ascii_to_wide(std::to_string(c.kind))); }), c.kind);
        EXPECT_TRUE(db_->isBroken());
        EXPECT_EQ(db_->brokenByScriptError(), c.forScriptAuthor) << c.kind;
        EXPECT_FALSE(db_->commitTransaction());
        EXPECT_FALSE(db_->isBroken());
    }
}

// Each component holds locks under a 32-bit identity of its own, drawn when it is made: never 0,
// never its address.
TEST(DataBaseImplLockOwner, EachComponentHasAnIdentityOfItsOwn) {
    core::InterfacePtr<DataBaseImpl> first{new DataBaseImpl()};
    core::InterfacePtr<DataBaseImpl> second{new DataBaseImpl()};
    EXPECT_NE(first->lockOwner(), 0u);
    EXPECT_NE(first->lockOwner(), second->lockOwner());
    for (DataBaseImpl* component : {first.get(), second.get()})
        EXPECT_NE(static_cast<uintptr_t>(component->lockOwner()),
                  reinterpret_cast<uintptr_t>(static_cast<IDataBase*>(component)));
}

// enterScope answers 0 (the engine's enterScope answers nothing); leaveScope the scopes still
// open, 0 when the last one closed, a transaction's hold not counted.
TEST_F(DataBaseImplTest, ScopesAnswerWhatStaysOpen) {
    struct Step {
        const char* what;
        std::function<int32_t()> run;
        int32_t expected;
    };
    const Step steps[] = {
        {"enter", [&] { return db_->enterScope(); }, 0},
        {"enter again", [&] { return db_->enterScope(); }, 0},
        {"leave one of two", [&] { return db_->leaveScope(); }, 1},
        {"begin", [&] { return db_->beginTransaction(); }, 1},
        {"leave the last", [&] { return db_->leaveScope(); }, 0},
        {"enter inside the transaction", [&] { return db_->enterScope(); }, 0},
        {"leave inside the transaction", [&] { return db_->leaveScope(); }, 0},
    };
    for (const Step& step : steps) EXPECT_EQ(step.run(), step.expected) << step.what;
    EXPECT_TRUE(db_->commitTransaction());
    EXPECT_EQ(engine_->starts, 1);
    EXPECT_EQ(engine_->finishes, 1);
}

TEST_F(DataBaseImplTest, DepthHoldAndExclusiveErrors) {
    EXPECT_EQ(raised([&] { db_->commitTransaction(); }), 309);
    EXPECT_EQ(raised([&] { db_->rollbackTransaction(); }), 309);

    db_->enterScope();
    db_->enterScope();
    EXPECT_EQ(db_->scopeCount(), 2);
    db_->leaveScope();
    db_->leaveScope();
    EXPECT_EQ(engine_->starts, 1);
    EXPECT_EQ(engine_->finishes, 1);
    EXPECT_EQ(raised([&] { db_->leaveScope(); }), 434);
    // A transaction's hold is not an explicit one.
    db_->beginTransaction();
    EXPECT_EQ(raised([&] { db_->leaveScope(); }), 434);
    EXPECT_EQ(raised([&] { db_->beginHold(); }), 313);
    engine_->exclusive = true;
    EXPECT_EQ(raised([&] { db_->beginHold(); }), 323);
    EXPECT_TRUE(db_->commitTransaction());

    EXPECT_EQ(db_->beginHold(), 1);
    EXPECT_EQ(db_->beginHold(), 2);
    EXPECT_EQ(raised([&] { db_->beginTransaction(); }), 415);
    EXPECT_EQ(db_->transactionDepth(), 0);
    EXPECT_EQ(db_->endHold(), 1);
    EXPECT_EQ(side_->tableMapReleases, 0);
    EXPECT_EQ(db_->endHold(), 0);
    EXPECT_EQ(side_->tableMapReleases, 1);
    EXPECT_EQ(db_->endHold(), 0);
}

TEST_F(DataBaseImplTest, EngineFailuresInBeginAndCommitLeaveTheCountsConsistent) {
    engine_->failBegin = true;
    EXPECT_THROW(db_->beginTransaction(), lodrix::DatabaseException8);
    EXPECT_EQ(db_->transactionDepth(), 0);
    EXPECT_EQ(engine_->starts, engine_->finishes);
    engine_->failBegin = false;
    db_->beginTransaction();
    engine_->failCommit = true;
    EXPECT_THROW(db_->commitTransaction(), lodrix::DatabaseException8);
    EXPECT_EQ(db_->transactionDepth(), 0);
    EXPECT_EQ(engine_->rollbacks, 1);
    EXPECT_EQ(listener_->rollbacks, 1);
    EXPECT_EQ(engine_->starts, engine_->finishes);
    engine_->failCommit = false;
    db_->beginTransaction();
    EXPECT_TRUE(db_->commitTransaction());
}

TEST_F(DataBaseImplTest, ChangeSetsOfTransactionsGoToTheListenerAndTheCaller) {
    core::InterfacePtr<IChangeSet> first, second;
    db_->takeChangeSet(first);
    db_->takeChangeSet(second);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(second->isEmpty());

    run(u"add:5");  // outside a transaction: recorded nowhere
    EXPECT_TRUE(listener_->appliedSizes.empty());

    db_->beginTransaction();
    core::InterfacePtr<IRecordReader> result;
    core::InterfacePtr<IChangeSet> changes;
    uint8_t schemaChanged = 9;
    db_->executeStringCollect(result, u"add:5", changes, schemaChanged);
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->added().size(), 1u);
    EXPECT_EQ(schemaChanged, 0);
    EXPECT_EQ(listener_->appliedSizes, std::vector<size_t>{1});
    core::InterfacePtr<IChangeSet> after;
    db_->takeChangeSet(after);
    EXPECT_TRUE(after->isEmpty());
    db_->commitTransaction();

    // A statement in a transaction of its own: the listener hears of its changes at the commit.
    listener_->appliedSizes.clear();
    db_->applyRecordSetSimple(u"change:7", nullptr);
    EXPECT_EQ(listener_->appliedSizes, std::vector<size_t>{1});
    EXPECT_EQ(listener_->commits, 2);
}

TEST_F(DataBaseImplTest, KeyedTableAccessRunsInItsOwnTransaction) {
    db_->applyRecordSet(u"T", nullptr, nullptr);
    EXPECT_EQ(side_->lastOpenedTable, u"T");
    EXPECT_EQ(engine_->begins, 1);
    EXPECT_EQ(engine_->commits, 1);
    EXPECT_EQ(raised([&] { db_->applyRecordSet(u"fail:1", nullptr, nullptr); }), 1);
    EXPECT_EQ(engine_->rollbacks, 1);
    EXPECT_EQ(db_->transactionDepth(), 0);
    EXPECT_FALSE(db_->isBroken());
    // In exclusive mode no transaction is opened and none is rolled back.
    engine_->exclusive = true;
    db_->beginHold();
    EXPECT_EQ(raised([&] { db_->applyRecordSetSimple(u"fail:4", nullptr); }), 4);
    EXPECT_EQ(engine_->begins, 2);
}

TEST_F(DataBaseImplTest, LocksFollowTheOutermostTransactionAndGoAtDetach) {
    uint8_t id[16] = {1};
    const ObjectKey key(3, id);
    db_->beginTransaction();
    locks_->acquire(key, u"", db_->lockOwner(), true);
    db_->rollbackTransaction();
    int32_t held = 0, inTransaction = 0;
    EXPECT_FALSE(locks_->counts(key, held, inTransaction));

    db_->beginTransaction();
    locks_->acquire(key, u"", db_->lockOwner(), true);
    db_->commitTransaction();
    EXPECT_TRUE(locks_->counts(key, held, inTransaction));
    EXPECT_EQ(held, 1);

    db_->beginTransaction();
    db_->detach();
    EXPECT_EQ(db_->transactionDepth(), 0);
    EXPECT_EQ(engine_->rollbacks, 2);  // the first transaction's, then the one open at detach
    EXPECT_EQ(side_->restructuringLeaves, 1);
    EXPECT_FALSE(locks_->counts(key, held, inTransaction));
}

// The component's own errors carry the running statement's position; after a close no statement
// runs, and a commit or a rollback that finds no transaction carries none.
TEST_F(DataBaseImplTest, ErrorsAfterACloseCarryNoStatementPosition) {
    const struct {
        const char* name;
        std::function<void()> call;
        int32_t message;
    } cases[] = {
        {"commit", [&] { db_->commitTransaction(); }, 309},
        {"rollback", [&] { db_->rollbackTransaction(); }, 309},
    };
    const auto text = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const DataBaseException& e) {
            return e.text();
        }
        return core::wstring(u"nothing raised");
    };
    for (bool closed : {false, true}) {
        if (closed) db_->detach();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (closed ? " after the close" : ""));
            EXPECT_EQ(raised(c.call), c.message);
            // The fake translator's position is " (pos=0)".
            const core::wstring said = text(c.call);
            const core::wstring message = core::format_message(static_cast<unsigned>(c.message), {});
            EXPECT_TRUE(said.ends_with(closed ? message : message + u" (pos=0)")) << core::to_utf8(said);
            EXPECT_EQ(!closed, said.find(u"(pos=") != core::wstring::npos) << core::to_utf8(said);
        }
    }
}

// Detach, the component's end, does not wait for a transaction of another thread: it rolls it
// back and lets in the thread that waited for its end; the owner's commit then finds none.
TEST_F(DataBaseImplTest, DetachOnAnotherThreadEndsTheOpenTransaction) {
    std::promise<void> begun, detached;
    std::shared_future<void> detachedSeen = detached.get_future().share();
    std::atomic<bool> waiterIn{false};
    std::thread owner([&] {
        db_->beginTransaction();
        begun.set_value();
        detachedSeen.wait();
        EXPECT_EQ(raised([&] { db_->commitTransaction(); }), 309);
    });
    begun.get_future().wait();
    std::thread waiter([&] {
        EXPECT_EQ(db_->transactionDepth(), 0);  // the open transaction is not its own
        raised([&] { db_->beginTransaction(); });
        waiterIn = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(waiterIn.load()) << "another thread's begin ran inside the open transaction";
    db_->detach();
    detached.set_value();
    waiter.join();
    owner.join();
    EXPECT_TRUE(waiterIn.load());
    EXPECT_EQ(engine_->begins, 1);
    EXPECT_EQ(engine_->rollbacks, 1);
}

TEST_F(DataBaseImplTest, StatementRecordsAreReadFromTheirText) {
    LiteralTextBuffer record;
    record.append(u"add:");
    record.append(u"9");
    db_->beginTransaction();
    core::InterfacePtr<IRecordReader> result;
    db_->executeStatement(result, record);
    EXPECT_NO_THROW(db_->executeStatement(result, LiteralTextBuffer{}));  // an empty batch
    EXPECT_EQ(side_->batches, 2);
    core::InterfacePtr<IChangeSet> changes;
    db_->takeChangeSet(changes);
    ASSERT_EQ(changes->added().size(), 1u);
    EXPECT_EQ(changes->added().begin()->tableNumber, 9u);
    db_->commitTransaction();
}

TEST(DataBaseImplAttach, KindsOfDatabase) {
    core::InterfacePtr<CountingEngineConnection> engine{new CountingEngineConnection()};
    core::InterfacePtr<DataBaseImpl> db{new DataBaseImpl()};
    engine->kind = 1;
    engine->server = 42;
    EXPECT_EQ(db->attach(engine.get(), nullptr), 42);
    engine->kind = 2;
    try {
        db->attach(engine.get(), nullptr);
        ADD_FAILURE();
    } catch (const InfoBaseException& e) {
        EXPECT_EQ(e.code(), 14);
        EXPECT_NE(e.text().find(u"M254"), core::wstring::npos);
    }
    // Without a statement side every batch is refused, not run.
    engine->kind = 0;
    db->attach(engine.get(), nullptr);
    core::InterfacePtr<IRecordReader> result;
    EXPECT_THROW(db->executeString(result, u"SELECT 1"), DataBaseException);
    core::InterfacePtr<IDataBase> alias;
    EXPECT_EQ(db->queryInterface(IDataBase::iid_alias, alias.putVoid()), core::S_OK);
    EXPECT_EQ(static_cast<IDataBase*>(db.get()), alias.get());
}

// The connection's locale text is the component's as the connection gives it.
TEST_F(DataBaseImplTest, LocaleTextIsTheConnectionsAsItGivesIt) {
    for (const char16_t* text : {u"COLLATE Cyrillic_General_CI_AS", u"", u"COLLATE Latin1_General_CI_AS -- x"}) {
        engine_->locale = text;
        EXPECT_EQ(raised([&] { db_->setLocale("ru"); }), -1);
        EXPECT_EQ(db_->localeText(), text);
    }
    // A null name is refused; the text stays.
    EXPECT_EQ(raised([&] { db_->setLocale(nullptr); }), db_error_internal);
    EXPECT_EQ(db_->localeText(), u"COLLATE Latin1_General_CI_AS -- x");
}

}  // namespace
