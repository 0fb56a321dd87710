// The restructuring driver over a recording database component: the statements of restructure,
// commit and finish, the message log and its rules, interruption, the removed values and the
// lookups of the new model.
#include "schema/restructurer.h"

#include <gtest/gtest.h>

#include "globalctx/literal_formatter.h"
#include "globalctx/service_accessors.h"
#include "platform/core/thread.h"
#include "platform/core/thread_death.h"
#include "restructure_test_support.h"
#include "schema/database_exception.h"
#include "schema/db_stru_exception.h"

using namespace korvane;
using namespace korvane::testing;
using Texts = std::vector<core::wstring>;

namespace {

// Runs the driver against a fake infobase whose database records every statement and whose calls
// record each open and close. A test scripts the participant and fills the catalogue or fake
// database, creates the driver through initialize(), then calls restructure() and, where needed,
// commit() or finish(). The script and the catalogue are process-wide and emptied around each test
// by the base fixture. Results are read from the recorded statements, the driver's own log and the
// log vector the test passes in.
const core::GUID new_config_id = core::make_guid("{11111111-0000-0000-0000-000000000001}");
const core::GUID green = core::make_guid("{33333333-0000-0000-0000-000000000002}");
const core::GUID blue = core::make_guid("{33333333-0000-0000-0000-000000000003}");

class RestructurerTest : public RestructureProcess {
protected:
    void SetUp() override {
        RestructureProcess::SetUp();
        registerParticipant();
    }
    void TearDown() override {
        // Release the driver before the base releases the services and clears the current process,
        // so that its release still runs inside a complete process.
        driver = nullptr;
        RestructureProcess::TearDown();
    }
    // Set the catalogue, the schema in force and the script first: participants are attached here,
    // before restructure() is called. Each call makes a new driver with an empty log, while
    // infobase keeps its recorded statements and calls.
    void initialize() {
        driver = core::InterfacePtr<Restructurer>(new Restructurer());
        driver->initialize(newConfig.get(), oldConfig.get(), infobase.get(), 0);
    }
    Texts& statements() { return infobase->db->statements; }
    // Kind 1 does not stop the run; one such message is enough to make the log non-empty, which
    // decides whether restructure() commits.
    static void logOne(IRestructureContext* context) { context->addMessage({1, u"changed", u""}); }

    // Both configurations have the same id but are separate objects. The fake catalogue is keyed
    // by the object's address, so each can have its own tables.
    core::InterfacePtr<FakeMDItem> newConfig = FakeMDItem::make(new_config_id);
    core::InterfacePtr<FakeMDItem> oldConfig = FakeMDItem::make(new_config_id);
    core::InterfacePtr<FakeInfoBase> infobase{new FakeInfoBase()};
    core::InterfacePtr<Restructurer> driver;
    std::vector<RestructureMessage> log;
};

TEST_F(RestructurerTest, ThreeGenerationsMakeRestoreRunFirst) {
    infobase->db->generations = 3;
    initialize();
    EXPECT_TRUE(driver->restructure(log));
    EXPECT_EQ(statements(), (Texts{u"GET NGENERATIONS", u"RESTORE"}));
    // There is no close yet: the database stays open after restructure() until finish() closes it.
    EXPECT_EQ(infobase->calls, (Texts{u"open(0)"}));
    EXPECT_TRUE(log.empty());

    // With one or two generations the count is asked for and nothing is restored. The same driver
    // is run again, so restructure() can be repeated.
    for (int32_t answer : {1, 2}) {
        statements().clear();
        infobase->db->generations = answer;
        EXPECT_TRUE(driver->restructure(log));
        EXPECT_EQ(statements(), (Texts{u"GET NGENERATIONS"})) << "answer " << answer;
    }
}

TEST_F(RestructurerTest, DefinitionsMakeTheNewGeneration) {
    // The text the participant appends is placed inside CREATE NEW GENERATION. When nothing is
    // appended, that statement is left out altogether, as the next test shows.
    ParticipantScript::instance().writeDefinitions = [](LiteralFormatter& f) {
        f.appendText(u"TABLE T (FIELD F BOOLEAN)");
    };
    initialize();
    EXPECT_EQ(ParticipantScript::instance().calls, (Texts{u"attach"}));
    EXPECT_TRUE(driver->restructure(log));
    EXPECT_EQ(statements(), (Texts{u"GET NGENERATIONS", u"SET GENERATION NEW;",
                                   u"CREATE NEW GENERATION\n(TABLE T (FIELD F BOOLEAN)\n);"}))
        << "an empty log commits nothing";
    EXPECT_EQ(ParticipantScript::instance().calls, (Texts{u"attach", u"writeDefinitions", u"afterCreate"}));
}

TEST_F(RestructurerTest, ParticipantsThatWriteNothingStillCommitALoggedChange) {
    ParticipantScript::instance().afterCreate = &logOne;
    initialize();
    EXPECT_TRUE(driver->restructure(log));
    EXPECT_EQ(statements(), (Texts{u"GET NGENERATIONS", u"SET GENERATION NEW;", u"COMMIT NEW GENERATION"}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, u"changed");
}

TEST_F(RestructurerTest, FinishRemovesTheGenerationOnlyAfterALoggedChange) {
    struct Case {
        bool logged;
        uint8_t committed;
        Texts after;
    };
    const Case cases[] = {
        {true, 1, {u"REMOVE OLD GENERATION;"}},
        {true, 0, {u"REMOVE NEW GENERATION;"}},
        {false, 1, {}},
        {false, 0, {}},
    };
    for (const auto& c : cases) {
        // A null callback is skipped by the participant, so these cases run to the end with an
        // empty log.
        ParticipantScript::instance().afterCreate = c.logged ? &logOne : nullptr;
        infobase->calls.clear();
        // A new driver for each case keeps a message logged in an earlier case from counting in
        // this one.
        initialize();
        ASSERT_TRUE(driver->restructure(log));
        statements().clear();
        // A non-zero argument removes the old generation and zero removes the new one, but only
        // when something was logged. The database is closed in all four cases.
        EXPECT_TRUE(driver->finish(c.committed));
        EXPECT_EQ(statements(), c.after) << c.logged << " " << int(c.committed);
        EXPECT_EQ(infobase->calls, (Texts{u"open(0)", u"close"}));
        EXPECT_TRUE(driver->finish(c.committed)) << "nothing open: true";
    }
    core::InterfacePtr<Restructurer> bare(new Restructurer());
    EXPECT_FALSE(bare->finish(1)) << "no infobase";
}

TEST_F(RestructurerTest, CommitAndRemoveOldGeneration) {
    ParticipantScript::instance().afterCreate = &logOne;
    // The start value differs from the 7 passed below, so a callback that never ran would show.
    int32_t seen = -1;
    ParticipantScript::instance().beforeCommit = [&](IRestructureContext*, int32_t a) { seen = a; };
    initialize();
    ASSERT_TRUE(driver->restructure(log));
    statements().clear();
    EXPECT_TRUE(driver->commit(7));
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(statements(), (Texts{u"SET GENERATION NEW;", u"COMMIT NEW GENERATION"}));
    statements().clear();
    infobase->calls.clear();
    // removeOldGeneration() opens the database and closes it by itself; the calls were cleared
    // just before, so the pair comes from it alone.
    EXPECT_TRUE(driver->removeOldGeneration());
    EXPECT_EQ(statements(), (Texts{u"REMOVE OLD GENERATION;"}));
    EXPECT_EQ(infobase->calls, (Texts{u"open(0)", u"close"}));
}

TEST_F(RestructurerTest, AnErrorMessageStopsTheRestructuringAndTheLogIsCopiedOut) {
    ParticipantScript::instance().afterCreate = [](IRestructureContext* c) {
        c->addMessage({1, u"first", u""});
        // addMessage() logs a message of kind 4 first and then throws, so the log holds two
        // entries and the third call is not reached. restructure() turns the exception into false
        // and still copies the log out.
        c->addMessage({4, u"broken", u"table T"});
        c->addMessage({1, u"never", u""});
    };
    initialize();
    EXPECT_FALSE(driver->restructure(log));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].kind, 4);
    EXPECT_EQ(log[1].text, u"broken");
    EXPECT_EQ(statements(), (Texts{u"GET NGENERATIONS"})) << "no commit after the error";

    // The error's text: with a detail in parentheses, without one the text alone.
    for (const auto& [detail, expected] :
         {std::pair<core::wstring, core::wstring>{u"table T", u"broken (table T)"}, {u"", u"broken"}}) {
        try {
            // Called outside restructure(), the exception reaches the caller, which lets the test
            // read its text.
            driver->addMessage({4, u"broken", detail});
            ADD_FAILURE() << "no exception";
        } catch (const DBStruException& e) {
            EXPECT_EQ(e.text(), expected);
        }
    }

    ParticipantScript::instance().afterCreate = nullptr;
    // An error raised by a participant before the commit makes commit() return false in the same
    // way.
    ParticipantScript::instance().beforeCommit = [](IRestructureContext* c, int32_t) {
        c->addMessage({4, u"no", u""});
    };
    EXPECT_FALSE(driver->commit(0));
}

TEST_F(RestructurerTest, InterruptionLogsAndRaisesThreadDeath) {
    ParticipantScript::instance().afterCreate = [](IRestructureContext* c) {
        EXPECT_FALSE(c->checkInterrupted());
        c->addMessage({1, u"before", u""});
        // The test interrupts its own thread, so the next check is certain to see it and no second
        // thread or timing is involved.
        core::Thread::current().interrupt();
        c->checkInterrupted();
    };
    initialize();
    // The stale entry shows whether the vector was touched: a copy of the driver's log would
    // replace it.
    log.push_back({9, u"stale", u""});
    // Unlike an error message, ThreadDeath is not turned into false. The interruption is logged as
    // kind 4 before it is thrown, so the driver's own log has two entries.
    EXPECT_THROW(driver->restructure(log), core::ThreadDeath);
    ASSERT_EQ(log.size(), 1u) << "the caller's log is not filled on this way out";
    EXPECT_EQ(log[0].text, u"stale");
    ASSERT_EQ(driver->log().size(), 2u);
    EXPECT_EQ(driver->log()[1].kind, 4);
    EXPECT_EQ(driver->log()[1].text, load_message(5051));
    EXPECT_TRUE(driver->log()[1].detail.empty());
}

TEST_F(RestructurerTest, ADatabaseErrorPassesAndLeavesTheCallersLog) {
    ParticipantScript::instance().afterCreate = &logOne;
    // The hook fails only the commit statement, so the earlier steps succeed and the logged change
    // is already in the driver's log when the exception leaves.
    infobase->db->onStatement = [](const core::wstring& text) {
        if (text == u"COMMIT NEW GENERATION") throw DataBaseException(3, u"no new generation");
    };
    initialize();
    log.push_back({9, u"stale", u""});
    EXPECT_THROW(driver->restructure(log), DataBaseException);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, u"stale");
    ASSERT_EQ(driver->log().size(), 1u);
    EXPECT_EQ(driver->log()[0].text, u"changed");
}

TEST_F(RestructurerTest, RepeatedNotices) {
    initialize();
    driver->addMessage({8, u"n", u"a"});
    driver->addMessage({8, u"n", u"a"});
    EXPECT_EQ(driver->log().size(), 1u) << "the same text and detail: a duplicate";
    // The details run from B to |, 59 in all. One of them, at i = 32, is the a already logged, but
    // enough new ones remain to pass the limit of 50.
    for (int i = 1; i < 60; ++i) driver->addMessage({8, u"n", core::wstring(1, char16_t(u'A' + i))});
    EXPECT_EQ(driver->log().size(), 50u) << "at most 50 of one text in a run";
    driver->addMessage({8, u"other", u""});
    EXPECT_EQ(driver->log().size(), 51u);
    driver->addMessage({8, u"n", u"fresh"});
    EXPECT_EQ(driver->log().size(), 51u) << "the run goes on past another text";
    driver->addMessage({1, u"report", u""});
    // This pair was dropped as a duplicate at the start. After the message of kind 1 it is logged
    // again, so both the duplicate check and the limit start afresh: 51 + 2 = 53.
    driver->addMessage({8, u"n", u"a"});
    EXPECT_EQ(driver->log().size(), 53u) << "a message of another kind starts a new run";
}

TEST_F(RestructurerTest, RemovedValuesAndTheLookupsOfTheNewModel) {
    auto& catalogue = FakeTableCatalogue::instance();
    // Colours goes from red, green, blue to blue, red. Only green is missing, and the changed
    // order does not count as a removal.
    catalogue.tables[newConfig.get()] = {{goods_id, u"Goods", {}}, {colours_id, u"Colours", {blue, red}}};
    catalogue.tables[oldConfig.get()] = {{goods_id, u"Goods", {}}, {colours_id, u"Colours", {red, green, blue}}};
    catalogue.indexed[newConfig.get()] = {red};
    auto schema = DBSchema::create();
    auto goods = DBTable::create();
    goods->setName(u"Goods");
    goods->setTableNumber(12);
    schema->addTable(goods.get());
    // The schema links numbers and type ids through the table name: 12 leads to Goods, and Goods
    // in the catalogue to goods_id. A table missing from either side gives an empty id or 0.
    infobase->db->schemaInForce = core::InterfacePtr<IDBSchema>(schema.get());
    initialize();
    ASSERT_TRUE(driver->restructure(log));
    ASSERT_EQ(driver->removedValues().size(), 1u) << "Goods lost no value";
    EXPECT_EQ(driver->removedValues()[0].tableId, colours_id);
    EXPECT_EQ(driver->removedValues()[0].removedIds, (std::vector<core::GUID>{green}));

    core::GUID id;
    EXPECT_EQ(driver->typeIdForNumber(id, 12), goods_id);
    EXPECT_EQ(driver->typeIdForNumber(id, 13), core::GUID{});
    EXPECT_EQ(driver->numberForTypeId(goods_id), 12u);
    EXPECT_EQ(driver->numberForTypeId(colours_id), 0u) << "the schema has no table Colours";
    core::wstring name;
    EXPECT_EQ(driver->tableNameForTypeId(name, colours_id), u"Colours");
    // red is the id of a value and not of a table, so the name comes back empty.
    EXPECT_EQ(driver->tableNameForTypeId(name, red), u"");
    // These items are new objects outside the configurations; the match with the catalogue's
    // indexed list is made by id.
    auto indexed = FakeMDItem::make(red);
    auto plain = FakeMDItem::make(green);
    EXPECT_TRUE(driver->isIndexedAttribute(indexed.get()));
    EXPECT_FALSE(driver->isIndexedAttribute(plain.get()));
}

TEST_F(RestructurerTest, WithoutAnInfobaseNothingRuns) {
    core::InterfacePtr<Restructurer> bare(new Restructurer());
    log.push_back({1, u"x", u""});
    // Here the passed log is emptied although the result is false, unlike the exits by exception,
    // which leave it as it was.
    EXPECT_FALSE(bare->restructure(log));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(bare->commit(0));
}

}  // namespace

namespace {

TEST_F(RestructurerTest, TheClassesAreCreatedByClassId) {
    auto made = process_->createObject<IRestructurer>(CLSID_Restructurer);
    ASSERT_TRUE(made);
    core::InterfacePtr<IRestructureContext> context;
    // The object made as IRestructurer also answers for the context interface that participants
    // receive.
    EXPECT_EQ(made->queryInterface(IRestructureContext::iid, context.putVoid()), core::S_OK);
    EXPECT_TRUE(process_->createObject<IGenerationWriter>(CLSID_GenerationWriter));
    EXPECT_EQ(process_->createObject(CLSID_Restructurer, IRestructurer::iid, nullptr), core::E_POINTER);
}

}  // namespace
