// The temporary tables of a statement: made nested levels first, dropped after the statement until
// a drop fails; the Transact-SQL texts of both.
#include "database/run/temp_table_set.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "database/select_model_support.h"
#include "fakes/recording_engine_connection.h"
#include "platform/core/thread_death.h"
#include "schema/database_exception.h"
#include "stmttext/parameter_marks.h"

using namespace korvane;
using korvane::testing::make_block;
using korvane::testing::RecordingEngineConnection;

namespace {

// A connection whose drops of chosen tables fail, and whose executes fail after a number of calls.
class FailingDrops : public RecordingEngineConnection {
public:
    static core::InterfacePtr<FailingDrops> create() { return core::InterfacePtr<FailingDrops>(new FailingDrops()); }
    // Empty until a test sets it, so that no drop of a named table fails before then.
    core::wstring failingTable;
    bool threadDeath = false;
    bool otherError = false;  // an error that is neither a database error nor a stop request
    // The number of executes that still succeed: -1 sets no limit and 0 refuses the next one. With
    // 1, the first call passes and lowers it to 0, and the second throws.
    int32_t executesBeforeFailure = -1;

    void dropTable(const core::wstring& name) override {
        // Recorded before any error is raised, so a drop that fails still appears among the calls.
        RecordingEngineConnection::dropTable(name);
        if (name != failingTable) return;
        if (threadDeath) throw core::ThreadDeath();
        if (otherError) throw std::runtime_error("connection lost");
        throw DataBaseException(db_error_engine, u"cannot drop " + name);
    }
    void execute(core::InterfacePtr<IRecordReader>& out, const core::wstring& text, const std::vector<int32_t>& kinds,
                 const RecordSetList& sets, const std::vector<EngineParameter>& parameters) override {
        // A refused execute is not recorded, unlike a failing drop. The count stays at 0, so later
        // executes are refused too.
        if (executesBeforeFailure == 0) throw DataBaseException(db_error_engine, u"refused");
        if (executesBeforeFailure > 0) --executesBeforeFailure;
        RecordingEngineConnection::execute(out, text, kinds, sets, parameters);
    }
};

// Statement level A with one block materialized into #K5TmpTable2, whose sub-select B is
// materialized into #K5TmpTable1.
struct NestedStatement {
    // The inner context is constructed with a pointer to the outer one, so the outer must be
    // declared first.
    SqlPtr<SqlStatementContext> outer{new SqlStatementContext(nullptr)};
    SqlPtr<SqlStatementContext> inner{new SqlStatementContext(outer.get())};
    NestedStatement() {
        auto a = make_block(*outer, 2, u"#K5TmpTable2", u"SELECT 2 INTO #K5TmpTable2", 1);
        make_block(*inner, 2, u"#K5TmpTable1", u"SELECT 1 INTO #K5TmpTable1", 1);
        // This link is how a walk that starts at the outer context reaches the table of the inner
        // one.
        a->nestedContexts.push_back(inner);
    }
};

// Each table is dropped just before it is filled, so a leftover of the same name cannot stand in
// the way. The last number of an execute line is 0 here and 1 in the test that sends one
// parameter.
const std::vector<core::wstring> created = {u"dropTable(#K5TmpTable1)", u"execute(SELECT 1 INTO #K5TmpTable1, , 0)",
                                            u"dropTable(#K5TmpTable2)", u"execute(SELECT 2 INTO #K5TmpTable2, , 0)"};
// Starts with the fixed table #K5TmpTable, which is not among the tables created above.
const std::vector<core::wstring> dropped = {u"dropTable(#K5TmpTable)", u"dropTable(#K5TmpTable1)",
                                            u"dropTable(#K5TmpTable2)"};

// The first list is taken by value, so appending to it leaves the shared list of created calls
// unchanged for the next case.
std::vector<core::wstring> concat(std::vector<core::wstring> a, const std::vector<core::wstring>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TempTableSet, AStatementWithoutFurtherLevelsMakesAndDropsNothing) {
    auto engine = RecordingEngineConnection::create();
    SqlPtr<SqlStatementContext> context(new SqlStatementContext(nullptr));
    // The empty table name marks a block that is not materialized. With no table made, dropAll
    // does not even try the fixed one.
    make_block(*context, 2, u"", u"SELECT 1");
    TempTableSet set(engine.get(), {context});
    set.createTempTables(context.get());
    set.dropAll();
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_EQ(set.count(), 0);
}

TEST(TempTableSet, NestedLevelsAreMadeFirstAndDroppedInTheSameOrder) {
    auto engine = RecordingEngineConnection::create();
    NestedStatement s;
    TempTableSet set(engine.get(), {s.outer});
    set.createTempTables(s.outer.get());
    EXPECT_EQ(set.count(), 2);
    set.dropAll();
    EXPECT_EQ(engine->calls, concat(created, dropped));
    // A finished dropAll leaves the set empty.
    EXPECT_EQ(set.count(), 0);
    EXPECT_TRUE(set.dropErrors().empty());
}

// The first drop that fails ends the drops: the later tables are left to the engine. Its error,
// of any kind, goes no further (it is kept); only a request to stop the thread is raised. The
// fixed table, which may not exist, ends nothing.
TEST(TempTableSet, TheFirstFailingDropEndsTheDrops) {
    const struct {
        const char* name;
        const char16_t* failingTable;
        bool threadDeath;
        std::vector<core::wstring> drops;
        // Each kept error reads "table: message". The interruption case expects none, because the
        // stop request is raised to the caller instead.
        std::vector<core::wstring> errors;
        // Has a default so that only the last case needs to name it.
        bool otherError = false;
    } cases[] = {
        {"database error",
         u"#K5TmpTable1",
         false,
         {u"dropTable(#K5TmpTable)", u"dropTable(#K5TmpTable1)"},
         {u"#K5TmpTable1: cannot drop #K5TmpTable1"}},
        {"interruption", u"#K5TmpTable1", true, {u"dropTable(#K5TmpTable)", u"dropTable(#K5TmpTable1)"}, {}},
        {"last table", u"#K5TmpTable2", false, dropped, {u"#K5TmpTable2: cannot drop #K5TmpTable2"}},
        {"fixed table", u"#K5TmpTable", false, dropped, {u"#K5TmpTable: cannot drop #K5TmpTable"}},
        {"other error",
         u"#K5TmpTable1",
         false,
         {u"dropTable(#K5TmpTable)", u"dropTable(#K5TmpTable1)"},
         {u"#K5TmpTable1: connection lost"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = FailingDrops::create();
        NestedStatement s;
        TempTableSet set(engine.get(), {s.outer});
        set.createTempTables(s.outer.get());
        // Set only after the tables are made, since createTempTables also drops each name before
        // filling it and would already fail there.
        engine->failingTable = c.failingTable;
        engine->threadDeath = c.threadDeath;
        engine->otherError = c.otherError;
        if (c.threadDeath) EXPECT_THROW(set.dropAll(), core::ThreadDeath);
        else EXPECT_NO_THROW(set.dropAll());
        EXPECT_EQ(engine->calls, concat(created, c.drops));
        EXPECT_EQ(set.dropErrors(), c.errors);
    }
}

// The statement that fills a table is sent with the values of the request parameters it names.
TEST(TempTableSet, AFillingStatementIsSentWithItsParameters) {
    auto engine = RecordingEngineConnection::create();
    SqlPtr<SqlStatementContext> context(new SqlStatementContext(nullptr));
    core::wstring fill = u"SELECT ";
    // Puts a mark for parameter A into the text, which reaches the connection as "?" together with
    // one value.
    appendParameterMark(u"A", fill);
    fill += u" AS N INTO #K5TmpTable1";
    make_block(*context, 2, u"#K5TmpTable1", fill, 1);
    RequestParameters::Map values;
    StatementParameter a;
    a.bytes = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{'7'});
    values[u"A"] = a;
    // The set is given the address of the map, which is declared earlier and therefore outlives
    // it.
    TempTableSet set(engine.get(), {context}, RequestParameters(&values, true));
    set.createTempTables(context.get());
    EXPECT_EQ(engine->calls, (std::vector<core::wstring>{u"dropTable(#K5TmpTable1)",
                                                         u"execute(SELECT ? AS N INTO #K5TmpTable1, , 1)"}));
    set.dropAll();
}

TEST(TempTableSet, AFailedCreationDropsExactlyTheTablesMade) {
    auto engine = FailingDrops::create();
    // The fill of #K5TmpTable1 succeeds and that of #K5TmpTable2 is refused. Only the first is
    // counted, so the later drops leave out the second.
    engine->executesBeforeFailure = 1;
    NestedStatement s;
    TempTableSet set(engine.get(), {s.outer});
    EXPECT_THROW(set.createTempTables(s.outer.get()), DataBaseException);
    EXPECT_EQ(set.count(), 1);
    // Creation records drops of its own, which must not mix with those of dropAll.
    engine->calls.clear();
    set.dropAll();
    EXPECT_EQ(engine->calls, (std::vector<core::wstring>{u"dropTable(#K5TmpTable)", u"dropTable(#K5TmpTable1)"}));
}

TEST(TempTableSet, TransactSqlTextsDropAPresentTableBeforeMakingIt) {
    NestedStatement s;
    std::vector<core::wstring> creates;
    std::vector<core::wstring> drops;
    // Both writers only append texts to the list and need no connection. Each table gives two
    // create texts, a drop that applies if the table is present and then its fill, with the inner
    // table first. The closing drops have no condition and leave out the fixed table.
    TempTableSet::writeTempTableCreates(s.outer.get(), creates);
    TempTableSet::writeTempTableDrops(s.outer.get(), drops);
    EXPECT_EQ(creates,
              (std::vector<core::wstring>{u"IF OBJECT_ID(N'tempdb..#K5TmpTable1') IS NOT NULL DROP TABLE #K5TmpTable1",
                                          u"SELECT 1 INTO #K5TmpTable1",
                                          u"IF OBJECT_ID(N'tempdb..#K5TmpTable2') IS NOT NULL DROP TABLE #K5TmpTable2",
                                          u"SELECT 2 INTO #K5TmpTable2"}));
    EXPECT_EQ(drops, (std::vector<core::wstring>{u"DROP TABLE #K5TmpTable1", u"DROP TABLE #K5TmpTable2"}));
}

}  // namespace
