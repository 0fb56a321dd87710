// The statement texts of a SELECT whose select list names the columns of a nested table: the main
// rows stored with their row numbers, read back, and the nested rows of every further query level
// linked to them; both dialects side by side.
#include <gtest/gtest.h>

#include "database/db_structure_manager.h"
#include "database/sql_batch_runner.h"
#include "database/sql_select_handler.h"
#include "database/sql_token.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"
#include "statement_recorder.h"

using namespace korvane;
using korvane::testing::StatementRecorder;

namespace {

// A schema with a table of nested lines, on a recording connection of the kind.
struct Database {
    // Holds the texts that were sent. The tests read and clear engine->texts directly, and the
    // kind given at creation chooses the dialect they are written in.
    core::InterfacePtr<StatementRecorder> engine;
    // Declared ahead of runner, because members are initialized in declaration order and runner's
    // initializer takes manager.get().
    core::InterfacePtr<DBStructureManager> manager{new DBStructureManager()};
    SqlBatchRunner runner{manager.get()};
    // Built on runner, so it has to stay declared after it. The two work in both directions: the
    // constructor registers a handler with runner that calls back into this member.
    SqlSelectHandler select{runner};

    // The steps depend on their order: the stored schema and the engine come first, then the
    // SELECT handler, then the batch that creates the tables, and last the clearing of what that
    // batch recorded.
    explicit Database(int32_t kind) : engine(StatementRecorder::create(kind)) {
        auto empty = DBSchema::create();
        // The schema object is stored before the runner is given the engine, so the CREATE TABLE
        // below finds an empty schema to add Doc to.
        engine->storeObject(u"DBSchema", empty.get());
        runner.setEngine(engine.get());
        // The lambda captures this, so a Database must stay where it was constructed: a copy's
        // handler would still run the select member of the first object. Returning false tells the
        // runner that the token was not handled here, true that the SELECT has been executed.
        runner.setDataStatementHandler([this](int32_t token) {
            if (token != tok_select) return false;
            select.executeSelect();
            return true;
        });
        // Two nested tables are needed so that one case can read both. The expected texts show the
        // names that result: the key ID is _IDRRef, the nested tables are _Doc_Lines and
        // _Doc_Notes, and each points back to its document through _Doc_IDRRef.
        run(u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD No NUMERIC(5,0), "
            u"TABLE Lines (FIELD Qty NUMERIC(10,2), FIELD Item STRING(10) VARYING), "
            u"TABLE Notes (FIELD Text STRING(20) VARYING))");
        // Drops whatever creating the tables recorded. The refusal test relies on this, as it
        // calls run() directly and then expects texts to be empty.
        engine->texts.clear();
    }
    // Runs the text as one batch. The select handler is told of the new batch before the runner
    // reads the first token, and a DataBaseException passes through to the caller, which the
    // refusal tests need.
    void run(const core::wstring& text) {
        core::WideStringStream source(text);
        select.startBatch();
        runner.run(source);
    }
    // Returns only what this one batch sent, by clearing the record first. The parameter hides the
    // member select inside this method, while run() still uses the member.
    core::wstring sent(const core::wstring& select) {
        engine->texts.clear();
        run(select);
        core::wstring all;
        // The separator goes between texts, not after them, so a single text comes back unchanged.
        // Three texts a, b and c give a, "--", b, "--", c on lines of their own.
        for (const auto& t : engine->texts) all += (all.empty() ? u"" : u"\n--\n") + t;
        return all;
    }
};

// One SELECT and the texts expected for it in each dialect. The comparison is exact, so line
// breaks, column order and generated names all count.
struct Case {
    const char16_t* select;
    // Here the statements are sent one by one, so "--" lines from sent() stand between them. The
    // first case has three: store the main rows, read them back, read the lines.
    const char16_t* fileEngine;
    // Here the whole sequence is one text with blank lines between the statements, so no "--"
    // appears. It also drops each temporary table before filling it and again at the end, adds
    // WITH(NOLOCK) to the stored tables, casts number literals, as in CAST(1 AS NUMERIC(1,0)), and
    // reads the row number back as _f_1L+0.
    const char16_t* sqlServer;
};

// Generated names share one counter, and nested columns take theirs before the main ones. In the
// first case _f_1L is the row number, Qty and Item get f_2 and f_3, then No gets f_4 and the key
// kept for the join f_5. In the UNION ALL case each branch numbers its rows from 1 in its own
// table, so the constant f_2 (1 or 2) is needed beside _f_1L to tell whose lines are whose. The
// SUM case groups by _f_1L, giving one total per main row, with a constant in place of the line
// key.
const Case cases[] = {
    {u"SELECT D.No, D.Lines.(Qty, Item) FROM Doc D WHERE D.No > 1 ORDER BY D.No",
     u"SELECT\n"
     u"_Doc_D._No f_4,\n"
     u"IDENTITY (INT, 1, 1) _f_1L,\n"
     u"_Doc_D._IDRRef f_5\n"
     u"INTO #K5TmpTable1\n"
     u"FROM\n"
     u"_Doc _Doc_D\n"
     u"WHERE\n"
     u"_Doc_D._No > 1\n"
     u"--\n"
     u"SELECT\n"
     u"f_4,\n"
     u"_f_1L\n"
     u"FROM #K5TmpTable1\n"
     u"ORDER BY\n"
     u"f_4\n"
     u"--\n"
     u"SELECT\n"
     u"_Doc_Lines._Qty f_2,\n"
     u"_Doc_Lines._Item f_3,\n"
     u"_Doc_Lines._KeyField _KeyField,\n"
     u"_f_1L _f_1L\n"
     u"FROM\n"
     u"#K5TmpTable1\n"
     u"LEFT OUTER JOIN _Doc_Lines\n"
     u"ON f_5 = _Doc_Lines._Doc_IDRRef",
     u"IF OBJECT_ID(N'tempdb..#K5TmpTable1') IS NOT NULL DROP TABLE #K5TmpTable1\n"
     u"\n"
     u"SELECT\n"
     u"_Doc_D._No f_4,\n"
     u"IDENTITY (INT, 1, 1) _f_1L,\n"
     u"_Doc_D._IDRRef f_5\n"
     u"INTO #K5TmpTable1\n"
     u"FROM\n"
     u"_Doc _Doc_D WITH(NOLOCK)\n"
     u"WHERE\n"
     u"_Doc_D._No > CAST(1 AS NUMERIC(1,0))\n"
     u"\n"
     u"SELECT\n"
     u"f_4,\n"
     u"_f_1L+0 _f_1L\n"
     u"FROM #K5TmpTable1\n"
     u"ORDER BY\n"
     u"f_4\n"
     u"\n"
     u"SELECT\n"
     u"_Doc_Lines._Qty f_2,\n"
     u"_Doc_Lines._Item f_3,\n"
     u"_Doc_Lines._KeyField _KeyField,\n"
     u"_f_1L _f_1L\n"
     u"FROM\n"
     u"#K5TmpTable1\n"
     u"LEFT OUTER JOIN _Doc_Lines WITH(NOLOCK)\n"
     u"ON f_5 = _Doc_Lines._Doc_IDRRef\n"
     u"\n"
     u"DROP TABLE #K5TmpTable1"},
    {u"SELECT D.No, D.Lines.Qty, D.Notes.Text FROM Doc D",
     u"SELECT\n"
     u"_Doc_D._No f_4,\n"
     u"IDENTITY (INT, 1, 1) _f_1L,\n"
     u"_Doc_D._IDRRef f_5\n"
     u"INTO #K5TmpTable1\n"
     u"FROM\n"
     u"_Doc _Doc_D\n"
     u"--\n"
     u"SELECT\n"
     u"f_4,\n"
     u"_f_1L\n"
     u"FROM #K5TmpTable1\n"
     u"--\n"
     u"SELECT\n"
     u"_Doc_Lines._Qty f_2,\n"
     u"_Doc_Lines._KeyField _KeyField,\n"
     u"_f_1L _f_1L\n"
     u"FROM\n"
     u"#K5TmpTable1\n"
     u"LEFT OUTER JOIN _Doc_Lines\n"
     u"ON f_5 = _Doc_Lines._Doc_IDRRef\n"
     u"--\n"
     u"SELECT\n"
     u"_Doc_Notes._Text f_3,\n"
     u"_Doc_Notes._KeyField _KeyField,\n"
     u"_f_1L _f_1L\n"
     u"FROM\n"
     u"#K5TmpTable1\n"
     u"LEFT OUTER JOIN _Doc_Notes\n"
     u"ON f_5 = _Doc_Notes._Doc_IDRRef",
     u"IF OBJECT_ID(N'tempdb..#K5TmpTable1') IS NOT NULL DROP TABLE #K5TmpTable1\n"
     u"\n"
     u"SELECT\n"
     u"_Doc_D._No f_4,\n"
     u"IDENTITY (INT, 1, 1) _f_1L,\n"
     u"_Doc_D._IDRRef f_5\n"
     u"INTO #K5TmpTable1\n"
     u"FROM\n"
     u"_Doc _Doc_D WITH(NOLOCK)\n"
     u"\n"
     u"SELECT\n"
     u"f_4,\n"
     u"_f_1L+0 _f_1L\n"
     u"FROM #K5TmpTable1\n"
     u"\n"
     u"SELECT\n"
     u"_Doc_Lines._Qty f_2,\n"
     u"_Doc_Lines._KeyField _KeyField,\n"
     u"_f_1L _f_1L\n"
     u"FROM\n"
     u"#K5TmpTable1\n"
     u"LEFT OUTER JOIN _Doc_Lines WITH(NOLOCK)\n"
     u"ON f_5 = _Doc_Lines._Doc_IDRRef\n"
     u"\n"
     u"SELECT\n"
     u"_Doc_Notes._Text f_3,\n"
     u"_Doc_Notes._KeyField _KeyField,\n"
     u"_f_1L _f_1L\n"
     u"FROM\n"
     u"#K5TmpTable1\n"
     u"LEFT OUTER JOIN _Doc_Notes WITH(NOLOCK)\n"
     u"ON f_5 = _Doc_Notes._Doc_IDRRef\n"
     u"\n"
     u"DROP TABLE #K5TmpTable1"},
    {u"SELECT D.No, SUM(D.Lines.Qty) AS Total FROM Doc D",
     u"SELECT\n"
     u"_Doc_D._No f_2,\n"
     u"IDENTITY (INT, 1, 1) _f_1L,\n"
     u"_Doc_D._IDRRef f_3\n"
     u"INTO #K5TmpTable1\n"
     u"FROM\n"
     u"_Doc _Doc_D\n"
     u"--\n"
     u"SELECT\n"
     u"f_2,\n"
     u"_f_1L\n"
     u"FROM #K5TmpTable1\n"
     u"--\n"
     u"SELECT\n"
     u"SUM(_Doc_Lines._Qty) _Total,\n"
     u"0x00000000 _KeyField,\n"
     u"_f_1L _f_1L\n"
     u"FROM\n"
     u"#K5TmpTable1\n"
     u"LEFT OUTER JOIN _Doc_Lines\n"
     u"ON f_3 = _Doc_Lines._Doc_IDRRef\n"
     u"GROUP BY\n"
     u"_f_1L",
     u"IF OBJECT_ID(N'tempdb..#K5TmpTable1') IS NOT NULL DROP TABLE #K5TmpTable1\n"
     u"\n"
     u"SELECT\n"
     u"_Doc_D._No f_2,\n"
     u"IDENTITY (INT, 1, 1) _f_1L,\n"
     u"_Doc_D._IDRRef f_3\n"
     u"INTO #K5TmpTable1\n"
     u"FROM\n"
     u"_Doc _Doc_D WITH(NOLOCK)\n"
     u"\n"
     u"SELECT\n"
     u"f_2,\n"
     u"_f_1L+0 _f_1L\n"
     u"FROM #K5TmpTable1\n"
     u"\n"
     u"SELECT\n"
     u"SUM(_Doc_Lines._Qty) _Total,\n"
     u"0x00000000 _KeyField,\n"
     u"_f_1L _f_1L\n"
     u"FROM\n"
     u"#K5TmpTable1\n"
     u"LEFT OUTER JOIN _Doc_Lines WITH(NOLOCK)\n"
     u"ON f_3 = _Doc_Lines._Doc_IDRRef\n"
     u"GROUP BY\n"
     u"_f_1L\n"
     u"\n"
     u"DROP TABLE #K5TmpTable1"},
    {u"SELECT D.No, D.Lines.Qty FROM Doc D WHERE D.No = 1 UNION ALL "
     u"SELECT D.No, D.Lines.Qty FROM Doc D WHERE D.No = 2",
     u"SELECT\n"
     u"_Doc_D._No f_4,\n"
     u"IDENTITY (INT, 1, 1) _f_1L,\n"
     u"1 f_2,\n"
     u"_Doc_D._IDRRef f_5\n"
     u"INTO #K5TmpTable1\n"
     u"FROM\n"
     u"_Doc _Doc_D\n"
     u"WHERE\n"
     u"_Doc_D._No = 1\n"
     u"--\n"
     u"SELECT\n"
     u"_Doc_D._No f_7,\n"
     u"IDENTITY (INT, 1, 1) _f_1L,\n"
     u"2 f_2,\n"
     u"_Doc_D._IDRRef f_8\n"
     u"INTO #K5TmpTable2\n"
     u"FROM\n"
     u"_Doc _Doc_D\n"
     u"WHERE\n"
     u"_Doc_D._No = 2\n"
     u"--\n"
     u"SELECT\n"
     u"f_4,\n"
     u"_f_1L,\n"
     u"f_2\n"
     u"FROM #K5TmpTable1\n"
     u"UNION ALL\n"
     u"SELECT\n"
     u"f_7,\n"
     u"_f_1L,\n"
     u"f_2\n"
     u"FROM #K5TmpTable2\n"
     u"--\n"
     u"SELECT\n"
     u"_Doc_Lines._Qty f_3,\n"
     u"_Doc_Lines._KeyField _KeyField,\n"
     u"_f_1L _f_1L,\n"
     u"f_2 f_2\n"
     u"FROM\n"
     u"#K5TmpTable1\n"
     u"LEFT OUTER JOIN _Doc_Lines\n"
     u"ON f_5 = _Doc_Lines._Doc_IDRRef\n"
     u"UNION ALL\n"
     u"SELECT\n"
     u"_Doc_Lines._Qty f_6,\n"
     u"_Doc_Lines._KeyField _KeyField,\n"
     u"_f_1L _f_1L,\n"
     u"f_2 f_2\n"
     u"FROM\n"
     u"#K5TmpTable2\n"
     u"LEFT OUTER JOIN _Doc_Lines\n"
     u"ON f_8 = _Doc_Lines._Doc_IDRRef",
     u"IF OBJECT_ID(N'tempdb..#K5TmpTable1') IS NOT NULL DROP TABLE #K5TmpTable1\n"
     u"\n"
     u"SELECT\n"
     u"_Doc_D._No f_4,\n"
     u"IDENTITY (INT, 1, 1) _f_1L,\n"
     u"1 f_2,\n"
     u"_Doc_D._IDRRef f_5\n"
     u"INTO #K5TmpTable1\n"
     u"FROM\n"
     u"_Doc _Doc_D WITH(NOLOCK)\n"
     u"WHERE\n"
     u"_Doc_D._No = CAST(1 AS NUMERIC(1,0))\n"
     u"\n"
     u"IF OBJECT_ID(N'tempdb..#K5TmpTable2') IS NOT NULL DROP TABLE #K5TmpTable2\n"
     u"\n"
     u"SELECT\n"
     u"_Doc_D._No f_7,\n"
     u"IDENTITY (INT, 1, 1) _f_1L,\n"
     u"2 f_2,\n"
     u"_Doc_D._IDRRef f_8\n"
     u"INTO #K5TmpTable2\n"
     u"FROM\n"
     u"_Doc _Doc_D WITH(NOLOCK)\n"
     u"WHERE\n"
     u"_Doc_D._No = CAST(2 AS NUMERIC(1,0))\n"
     u"\n"
     u"SELECT\n"
     u"f_4,\n"
     u"_f_1L+0 _f_1L,\n"
     u"f_2\n"
     u"FROM #K5TmpTable1\n"
     u"UNION ALL\n"
     u"SELECT\n"
     u"f_7,\n"
     u"_f_1L+0 _f_1L,\n"
     u"f_2\n"
     u"FROM #K5TmpTable2\n"
     u"\n"
     u"SELECT\n"
     u"_Doc_Lines._Qty f_3,\n"
     u"_Doc_Lines._KeyField _KeyField,\n"
     u"_f_1L _f_1L,\n"
     u"f_2 f_2\n"
     u"FROM\n"
     u"#K5TmpTable1\n"
     u"LEFT OUTER JOIN _Doc_Lines WITH(NOLOCK)\n"
     u"ON f_5 = _Doc_Lines._Doc_IDRRef\n"
     u"UNION ALL\n"
     u"SELECT\n"
     u"_Doc_Lines._Qty f_6,\n"
     u"_Doc_Lines._KeyField _KeyField,\n"
     u"_f_1L _f_1L,\n"
     u"f_2 f_2\n"
     u"FROM\n"
     u"#K5TmpTable2\n"
     u"LEFT OUTER JOIN _Doc_Lines WITH(NOLOCK)\n"
     u"ON f_8 = _Doc_Lines._Doc_IDRRef\n"
     u"\n"
     u"DROP TABLE #K5TmpTable1\n"
     u"\n"
     u"DROP TABLE #K5TmpTable2"},
    // A condition on the lines: the main level keeps the rows that have such a line (an existence
    // test correlated through the join of the lines), the lines' level the lines themselves.
    {u"SELECT D.No, D.Lines.Qty FROM Doc D WHERE D.No > 1 AND D.Lines.Qty > 2",
     u"SELECT\n"
     u"_Doc_D._No f_3,\n"
     u"IDENTITY (INT, 1, 1) _f_1L,\n"
     u"_Doc_D._IDRRef f_4\n"
     u"INTO #K5TmpTable1\n"
     u"FROM\n"
     u"_Doc _Doc_D\n"
     u"WHERE\n"
     u"_Doc_D._No > 1 AND EXISTS(SELECT 1 FROM _Doc_Lines WHERE _Doc_D._IDRRef = _Doc_Lines._Doc_IDRRef AND\n"
     u"_Doc_Lines._Qty > 2)\n"
     u"--\n"
     u"SELECT\n"
     u"f_3,\n"
     u"_f_1L\n"
     u"FROM #K5TmpTable1\n"
     u"--\n"
     u"SELECT\n"
     u"_Doc_Lines._Qty f_2,\n"
     u"_Doc_Lines._KeyField _KeyField,\n"
     u"_f_1L _f_1L\n"
     u"FROM\n"
     u"#K5TmpTable1\n"
     u"LEFT OUTER JOIN _Doc_Lines\n"
     u"ON f_4 = _Doc_Lines._Doc_IDRRef\n"
     u"WHERE\n"
     u"_Doc_Lines._Qty > 2",
     u"IF OBJECT_ID(N'tempdb..#K5TmpTable1') IS NOT NULL DROP TABLE #K5TmpTable1\n"
     u"\n"
     u"SELECT\n"
     u"_Doc_D._No f_3,\n"
     u"IDENTITY (INT, 1, 1) _f_1L,\n"
     u"_Doc_D._IDRRef f_4\n"
     u"INTO #K5TmpTable1\n"
     u"FROM\n"
     u"_Doc _Doc_D WITH(NOLOCK)\n"
     u"WHERE\n"
     u"_Doc_D._No > CAST(1 AS NUMERIC(1,0)) AND EXISTS(SELECT 1 FROM _Doc_Lines WITH(NOLOCK) WHERE _Doc_D._IDRRef = _Doc_Lines._Doc_IDRRef AND\n"
     u"_Doc_Lines._Qty > CAST(2 AS NUMERIC(1,0)))\n"
     u"\n"
     u"SELECT\n"
     u"f_3,\n"
     u"_f_1L+0 _f_1L\n"
     u"FROM #K5TmpTable1\n"
     u"\n"
     u"SELECT\n"
     u"_Doc_Lines._Qty f_2,\n"
     u"_Doc_Lines._KeyField _KeyField,\n"
     u"_f_1L _f_1L\n"
     u"FROM\n"
     u"#K5TmpTable1\n"
     u"LEFT OUTER JOIN _Doc_Lines WITH(NOLOCK)\n"
     u"ON f_4 = _Doc_Lines._Doc_IDRRef\n"
     u"WHERE\n"
     u"_Doc_Lines._Qty > CAST(2 AS NUMERIC(1,0))\n"
     u"\n"
     u"DROP TABLE #K5TmpTable1"},
};

// Nested rows are read by statements of their own, linked through a stored row number, whereas a
// derived table is a single row source inside another statement. The refusal holds although the
// outer list names only Q.No: naming D.Lines.Qty inside is enough.
TEST(SelectNestedLevels, ADerivedTableCannotReadNestedTables) {
    Database fileEngine(dbms_file_engine);
    EXPECT_THROW(fileEngine.run(u"SELECT Q.No FROM (SELECT D.No, D.Lines.Qty FROM Doc D) Q"),
                 DataBaseException);
}

// The rows of further levels would not be stored with the main rows of the target table.
TEST(SelectNestedLevels, SelectIntoWithNestedTablesIsRefused) {
    // The refusal must not depend on the dialect, so each kind gets a fresh Database.
    for (int32_t kind : {dbms_file_engine, dbms_sql_server}) {
        Database database(kind);
        database.select.setScopeDepth([] { return 1; });
        // A try block instead of EXPECT_THROW, because the message number is checked too. If
        // nothing is thrown, ADD_FAILURE reports it and the loop still goes on to the next kind.
        try {
            database.run(u"SELECT D.No, D.Lines.Qty INTO #T FROM Doc D");
            ADD_FAILURE() << "accepted";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.messageId(), 395);
        }
        // The statement has to be refused before anything reaches the engine. A text recorded here
        // would mean that part of the work, such as filling a table, had already been sent.
        EXPECT_TRUE(database.engine->texts.empty());
    }
}

// Every case gets a new Database for each dialect, so neither the f_ counter nor the numbers of
// the temporary tables can carry over from an earlier case. With a shared object, the expected
// texts could come to depend on the order of the cases.
TEST(SelectNestedLevels, BothDialects) {
    for (const Case& c : cases) {
        Database fileEngine(dbms_file_engine);
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the SELECT
        // is printed because the expected texts alone do not say which case failed.
        EXPECT_EQ(fileEngine.sent(c.select), c.fileEngine) << core::to_utf8(c.select);
        Database sqlServer(dbms_sql_server);
        EXPECT_EQ(sqlServer.sent(c.select), c.sqlServer) << core::to_utf8(c.select);
    }
}

}  // namespace
