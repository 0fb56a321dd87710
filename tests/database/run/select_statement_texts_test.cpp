// The statement texts that a SELECT is sent as, read from engine SQL and written for both dialects
// side by side: engine SQL with physical names to the file engine, Transact-SQL in one batch to
// SQL Server (a recording stand-in of both connections).
#include <gtest/gtest.h>

#include "database/parser/token.h"
#include "database/run/batch_runner.h"
#include "database/run/select_handler.h"
#include "database/statement_recorder.h"
#include "database/structure/structure_manager.h"
#include "fakes/marked_messages.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"

using namespace korvane;
using korvane::testing::StatementRecorder;

namespace {

// A schema made with CREATE on a recording connection of the kind, and its SELECT handler.
struct TextsDatabase {
    // Members are initialised in this order and destroyed in reverse. The runner is given plain
    // pointers to the engine and the manager, and the SELECT handler is given the runner, so each
    // must be declared after what it uses.
    core::InterfacePtr<StatementRecorder> engine;
    core::InterfacePtr<DBStructureManager> manager{new DBStructureManager()};
    SqlBatchRunner runner{manager.get()};
    SqlSelectHandler select{runner};
    // Read through a callback each time the handler asks, so a test may set it after construction.
    // The CREATE statements of the constructor run while it is still 0.
    int32_t transactionDepth = 0;

    // The empty schema is stored first, then the runner gets the connection and its handlers, and
    // the CREATE batch runs last because it goes through everything set up before it.
    explicit TextsDatabase(int32_t kind) : engine(StatementRecorder::create(kind)) {
        auto empty = DBSchema::create();
        engine->writeStoredObject(u"DBSchema", empty.get());
        runner.setEngine(engine.get());
        // Returning false tells the runner that the token was not taken here; SELECT is the one
        // data statement this fixture handles. Both lambdas capture this, so a TextsDatabase must
        // stay where it was constructed. The tests make it as a local and do not copy it.
        runner.setDataStatementHandler([this](int32_t token) {
            if (token != tok_select) return false;
            select.executeSelect();
            return true;
        });
        select.setTransactionDepth([this] { return transactionDepth; });
        // Goods comes first because Sales refers to it. The expected texts also compare table
        // numbers with 0x00000001 for Goods, so a table created before it could change them. Links
        // holds both shapes of open reference: R is stored as _RTRef and _RRRef, while the
        // composite C has a _C_TYPE column as well.
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD A NUMERIC(10,0), "
            u"FIELD Name STRING(20) VARYING, FIELD Price NUMERIC(15,2)); "
            u"CREATE TABLE Sales (FIELD ID REF SELF, FIELD Item REF(Goods), FIELD Qty NUMERIC(15,2)); "
            u"CREATE TABLE Links (FIELD ID REF SELF, FIELD R REF ANY, FIELD C (NUMERIC(5,0), REF ANY))");
        // Drops the texts of the CREATE statements. The recorded calls and parameter bytes are
        // left as they are, so a test that compares those clears them itself.
        engine->texts.clear();
    }
    // Runs the text as one batch, which may hold several statements. The SELECT handler is told of
    // the new batch before the runner starts, because the runner calls it from inside run. The
    // statement carries the request parameters, and null means that the text names none.
    void run(const core::wstring& text, const LiteralTextBuffer* statement = nullptr) {
        core::WideStringStream source(text);
        select.startBatch();
        runner.run(source, statement);
    }
    // The text sent for one SELECT.
    core::wstring sent(const core::wstring& select, const LiteralTextBuffer* statement = nullptr) {
        // Texts of earlier statements would otherwise be joined to this one. The parameter named
        // select hides the handler of the same name in this method, which is why the work goes
        // through run.
        engine->texts.clear();
        run(select, statement);
        core::wstring all;
        // The separator shows how many texts were sent: two texts a and b give "a\n--\nb", while a
        // single Transact-SQL batch has no separator however many statements it holds. If nothing
        // is sent the result is empty, which is what the TOP 0 case expects.
        for (const auto& t : engine->texts) all += (all.empty() ? u"" : u"\n--\n") + t;
        return all;
    }
};

// One SELECT with the text expected from each dialect. The last test of this file uses the type
// again, while the two tests between them declare a local type of the same name that hides it.
struct TextsCase {
    const char16_t* select;
    // How many transactions are open. At 0 a FOR UPDATE has no effect on the locks or on the noted
    // tables.
    int32_t transactionDepth;
    // Separate statements are joined here by a "--" line, as sent() does it. A SELECT that needs a
    // temporary table gives one text to fill it and one for each level read from it, and no text
    // drops the table.
    const char16_t* fileEngine;
    // The same work as one batch: drop a leftover table, fill it, read it and drop it, with blank
    // lines between the statements.
    const char16_t* sqlServer;
};

// A column with AS X is sent as _X, and one without AS gets the next f_ number, so a subquery
// completed first takes f_1 and the outer column f_2. Goods T becomes _Goods _Goods_T. Numbers in
// expressions are cast on SQL Server to their own digit count, so 100 becomes CAST(100 AS
// NUMERIC(3,0)), while the count after TOP stays bare. In the UNION, 7 is also cast to
// NUMERIC(10,0), the type of column A. Tables are read WITH(NOLOCK), except under FOR UPDATE at
// depth 1, which takes REPEATABLEREAD, UPDLOCK.
const TextsCase textsCases[] = {
    {u"SELECT T.A AS X FROM Goods T", 0, u"SELECT\n_Goods_T._A _X\nFROM\n_Goods _Goods_T",
     u"SELECT\n_Goods_T._A _X\nFROM\n_Goods _Goods_T WITH(NOLOCK)"},
    {u"SELECT TOP 5 Name FROM Goods ORDER BY Name", 0,
     u"SELECT TOP 5\n_Goods._Name f_1\nFROM\n_Goods\nORDER BY\n_Goods._Name",
     u"SELECT TOP 5\n_Goods._Name f_1\nFROM\n_Goods WITH(NOLOCK)\nORDER BY\n_Goods._Name"},
    {u"SELECT G.Name, SUM(S.Qty) AS Total FROM Sales S INNER JOIN Goods G ON S.Item = G.ID "
     u"WHERE S.Qty > 0 GROUP BY G.Name HAVING SUM(S.Qty) < 100",
     0,
     u"SELECT\n_Goods_G._Name f_1,\nSUM(_Sales_S._Qty) _Total\nFROM\n_Sales _Sales_S\n"
     u"INNER JOIN _Goods _Goods_G\nON _Sales_S._ItemRRef = _Goods_G._IDRRef\nWHERE\n"
     u"_Sales_S._Qty > 0\nGROUP BY\n_Goods_G._Name\nHAVING\nSUM(_Sales_S._Qty) < 100",
     u"SELECT\n_Goods_G._Name f_1,\nSUM(_Sales_S._Qty) _Total\nFROM\n_Sales _Sales_S WITH(NOLOCK)\n"
     u"INNER JOIN _Goods _Goods_G WITH(NOLOCK)\nON _Sales_S._ItemRRef = _Goods_G._IDRRef\nWHERE\n"
     u"_Sales_S._Qty > CAST(0 AS NUMERIC(1,0))\nGROUP BY\n_Goods_G._Name\nHAVING\n"
     u"SUM(_Sales_S._Qty) < CAST(100 AS NUMERIC(3,0))"},
    {u"SELECT A FROM Goods WHERE A < 3 UNION SELECT A FROM Goods WHERE A > 5 "
     u"UNION ALL SELECT 7 ORDER BY A",
     0,
     u"SELECT\n_Goods._A f_1\nFROM\n_Goods\nWHERE\n_Goods._A < 3\nUNION\nSELECT\n_Goods._A f_2\n"
     u"FROM\n_Goods\nWHERE\n_Goods._A > 5\nUNION ALL\nSELECT\nCAST(7 AS NUMERIC(10,0)) f_3\n"
     u"ORDER BY\nf_1",
     u"SELECT\n_Goods._A f_1\nFROM\n_Goods WITH(NOLOCK)\nWHERE\n_Goods._A < CAST(3 AS NUMERIC(1,0))\n"
     u"UNION\nSELECT\n_Goods._A f_2\nFROM\n_Goods WITH(NOLOCK)\nWHERE\n"
     u"_Goods._A > CAST(5 AS NUMERIC(1,0))\nUNION ALL\nSELECT\n"
     u"CAST(CAST(7 AS NUMERIC(1,0)) AS NUMERIC(10,0)) f_3\nORDER BY\nf_1"},
    {u"SELECT G.A FROM Goods G FOR UPDATE", 1, u"SELECT\n_Goods_G._A f_1\nFROM\n_Goods _Goods_G",
     u"SELECT\n_Goods_G._A f_1\nFROM\n_Goods _Goods_G WITH(REPEATABLEREAD, UPDLOCK)"},
    {u"SELECT TOP 0 Name FROM Goods", 0, u"", u""},
    // The constant pseudo-table is a source that no FROM list writes: a CONSTTABLE list in the
    // select list is a nested table on a query level of its own, which no statement reads.
    {u"SELECT CONSTTABLE.(X, Y)", 0,
     u"SELECT\nIDENTITY (INT, 1, 1) _f_1L\nINTO #K5TmpTable1\n--\nSELECT\n_f_1L\nFROM #K5TmpTable1",
     u"IF OBJECT_ID(N'tempdb..#K5TmpTable1') IS NOT NULL DROP TABLE #K5TmpTable1\n\nSELECT\n"
     u"IDENTITY (INT, 1, 1) _f_1L\nINTO #K5TmpTable1\n\nSELECT\n_f_1L+0 _f_1L\nFROM #K5TmpTable1\n\n"
     u"DROP TABLE #K5TmpTable1"},
    {u"SELECT G.A, CONSTTABLE.(X) FROM Goods G", 0,
     u"SELECT\n_Goods_G._A f_2,\nIDENTITY (INT, 1, 1) _f_1L\nINTO #K5TmpTable1\nFROM\n_Goods _Goods_G\n--\n"
     u"SELECT\nf_2,\n_f_1L\nFROM #K5TmpTable1",
     u"IF OBJECT_ID(N'tempdb..#K5TmpTable1') IS NOT NULL DROP TABLE #K5TmpTable1\n\nSELECT\n_Goods_G._A f_2,\n"
     u"IDENTITY (INT, 1, 1) _f_1L\nINTO #K5TmpTable1\nFROM\n_Goods _Goods_G WITH(NOLOCK)\n\nSELECT\nf_2,\n"
     u"_f_1L+0 _f_1L\nFROM #K5TmpTable1\n\nDROP TABLE #K5TmpTable1"},
    // A derived table's columns are named after the fields its generated table describes.
    {u"SELECT Q.N FROM (SELECT TOP 2 A AS N FROM Goods ORDER BY A DESC) Q", 0,
     u"SELECT\n_#K5TmpTable1_Q._N f_1\nFROM\n(\nSELECT TOP 2\n_Goods._A _N\nFROM\n_Goods\nORDER BY\n"
     u"_Goods._A DESC\n) _#K5TmpTable1_Q",
     u"SELECT\n_#K5TmpTable1_Q._N f_1\nFROM\n(\nSELECT TOP 2\n_Goods._A _N\nFROM\n_Goods WITH(NOLOCK)\n"
     u"ORDER BY\n_Goods._A DESC\n) _#K5TmpTable1_Q"},
    // Derived tables in derived tables, a UNION and a subquery after IN inside: each written where
    // it stands, once.
    {u"SELECT Q.N FROM (SELECT R.N AS N FROM (SELECT A AS N FROM Goods UNION ALL "
     u"SELECT A FROM Goods) R) Q WHERE Q.N IN (SELECT MAX(S.N) FROM (SELECT A AS N FROM Goods) S)",
     0,
     u"SELECT\n_#K5TmpTable2_Q._N f_2\nFROM\n(\nSELECT\n_#K5TmpTable1_R._N _N\nFROM\n(\n"
     u"SELECT\n_Goods._A _N\nFROM\n_Goods\nUNION ALL\nSELECT\n_Goods._A _N\nFROM\n_Goods\n"
     u") _#K5TmpTable1_R\n) _#K5TmpTable2_Q\nWHERE\n_#K5TmpTable2_Q._N IN (SELECT\n"
     u"MAX(_#K5TmpTable3_S._N) f_1\nFROM\n(\nSELECT\n_Goods._A _N\nFROM\n_Goods\n"
     u") _#K5TmpTable3_S)",
     u"SELECT\n_#K5TmpTable2_Q._N f_2\nFROM\n(\nSELECT\n_#K5TmpTable1_R._N _N\nFROM\n(\n"
     u"SELECT\n_Goods._A _N\nFROM\n_Goods WITH(NOLOCK)\nUNION ALL\nSELECT\n_Goods._A _N\n"
     u"FROM\n_Goods WITH(NOLOCK)\n) _#K5TmpTable1_R\n) _#K5TmpTable2_Q\nWHERE\n"
     u"_#K5TmpTable2_Q._N IN (SELECT\nMAX(_#K5TmpTable3_S._N) f_1\nFROM\n(\nSELECT\n"
     u"_Goods._A _N\nFROM\n_Goods WITH(NOLOCK)\n) _#K5TmpTable3_S)"},
    // A reference to any table cast to one table: the id when the table number is that table's.
    {u"SELECT CAST(L.R AS REF(Goods)).Name AS N, CAST(L.C AS REF(Goods)) AS G FROM Links L", 0,
     u"SELECT\n_Goods._Name _N,\nCASE\nWHEN _Links_L._C_TYPE = 0x08 AND _Links_L._C_RTRef = 0x00000001 AND "
     u"_Links_L._C_RRRef IS NOT NULL\nTHEN _Links_L._C_RRRef\nELSE NULL\nEND _GRRef\nFROM\n_Links _Links_L\n"
     u"LEFT OUTER JOIN _Goods\nON CASE\nWHEN _Links_L._RTRef = 0x00000001 AND _Links_L._RRRef IS NOT NULL\n"
     u"THEN _Links_L._RRRef\nELSE NULL\nEND = _Goods._IDRRef",
     u"SELECT\n_Goods._Name _N,\nCASE\nWHEN _Links_L._C_TYPE = 0x08 AND _Links_L._C_RTRef = 0x00000001 AND "
     u"_Links_L._C_RRRef IS NOT NULL\nTHEN _Links_L._C_RRRef\nELSE NULL\nEND _GRRef\nFROM\n"
     u"_Links _Links_L WITH(NOLOCK)\nLEFT OUTER JOIN _Goods WITH(NOLOCK)\nON CASE\n"
     u"WHEN _Links_L._RTRef = 0x00000001 AND _Links_L._RRRef IS NOT NULL\nTHEN _Links_L._RRRef\nELSE NULL\n"
     u"END = _Goods._IDRRef"},
};

TEST(SelectStatementTexts, BothDialects) {
    // Each case gets a new database for each dialect. The numbers in f_1 and #K5TmpTable1 are part
    // of the expected texts, so a case must not depend on what ran before it.
    for (const TextsCase& c : textsCases) {
        TextsDatabase fileEngine(dbms_file_engine);
        fileEngine.transactionDepth = c.transactionDepth;
        // The SELECT is added to the message because the compared texts alone do not show which
        // case failed.
        EXPECT_EQ(fileEngine.sent(c.select), c.fileEngine) << core::to_utf8(c.select);
        TextsDatabase sqlServer(dbms_sql_server);
        sqlServer.transactionDepth = c.transactionDepth;
        EXPECT_EQ(sqlServer.sent(c.select), c.sqlServer) << core::to_utf8(c.select);
    }
}

// The tables a SELECT ... FOR UPDATE changes are told to the connection before the statement, and
// only inside a transaction.
TEST(SelectStatementTexts, ChangedTablesAreNotedInsideATransaction) {
    // Hides the type of the same name above, since this test compares calls and not texts.
    struct TextsCase {
        const char16_t* select;
        int32_t transactionDepth;
        // The calls expected in order: noteChangedTables with its table names, execute as the bare
        // word.
        std::vector<core::wstring> calls;
    };
    // The second case names only Goods after OF, yet both tables of the FROM list are noted, and
    // depth 2 counts as inside a transaction just as 1 does. The last two cases each lack one
    // condition, first the transaction and then FOR UPDATE, so execute stands alone.
    const TextsCase textsCases[] = {
        {u"SELECT G.A FROM Goods G FOR UPDATE", 1, {u"noteChangedTables(_Goods)", u"execute"}},
        {u"SELECT G.A FROM Goods G, Sales S FOR UPDATE OF Goods",
         2,
         {u"noteChangedTables(_Goods, _Sales)", u"execute"}},
        {u"SELECT G.A FROM Goods G FOR UPDATE", 0, {u"execute"}},
        {u"SELECT G.A FROM Goods G", 1, {u"execute"}},
    };
    for (const TextsCase& c : textsCases) {
        TextsDatabase db(dbms_file_engine);
        db.transactionDepth = c.transactionDepth;
        // The CREATE statements of the constructor went through the same recorder, and their calls
        // would otherwise come before the expected ones.
        db.engine->calls.clear();
        db.run(c.select);
        std::vector<core::wstring> calls;
        // The search from position 0 tests whether the line starts with "execute(". Such a line
        // also holds the statement text, which the other tests compare, so it is cut down to the
        // word. A noteChangedTables line is kept whole because its table names are what is tested.
        for (const auto& line : db.engine->callsOf({u"noteChangedTables", u"execute"}))
            calls.push_back(line.rfind(u"execute(", 0) == 0 ? u"execute" : line);
        EXPECT_EQ(calls, c.calls) << core::to_utf8(c.select);
    }
}

}  // namespace

namespace {

// Request parameters are sent as "?" with their values in the order of the marks in the final
// text: a subquery written where it stands, UNION parts in order, on SQL Server the
// statement that fills a temporary table before the levels that read it.
TEST(SelectStatementTexts, RequestParametersGoInTheOrderOfTheirMarks) {
    // Values are compared as raw bytes, one inner vector for each value sent, in the order of
    // sending.
    struct TextsCase {
        const char16_t* select;
        const char16_t* fileEngine;
        const char16_t* sqlServer;
        std::vector<std::vector<uint8_t>> values;            // as sent to SQL Server
        std::vector<std::vector<uint8_t>> fileEngineValues;  // as sent to the file engine
    };
    // The two values differ in length as well as content, so a swapped, missing or repeated value
    // shows in the comparison.
    const std::vector<uint8_t> a{0x0A}, b{0x0B, 0x0B};
    // The third case names @B in the inner SELECT before @A, so the values go as b, a and not by
    // name. In the Docs case @B stands in two statements: the filling one, as part of an EXISTS,
    // and the one for the lines. A numbered mark such as "?1" is used only within one text, so the
    // file engine too is sent b, a, b, although it got a repeated @A only once in the second case.
    const TextsCase textsCases[] = {
        {u"SELECT F.N FROM Files F WHERE F.Data = @A OR F.Data <> @B",
         u"SELECT\n_Files_F._N f_1\nFROM\n_Files _Files_F\nWHERE\n_Files_F._Data = ? OR\n_Files_F._Data <> ?",
         u"SELECT\n_Files_F._N f_1\nFROM\n_Files _Files_F WITH(NOLOCK)\nWHERE\n_Files_F._Data = ? OR\n"
         u"_Files_F._Data <> ?",
         {a, b},
         {a, b}},
        // A parameter named twice is sent once to the file engine (its second mark names the first
        // value, "?1"), twice to SQL Server, whose driver reads no numbered marks.
        {u"SELECT F.N FROM Files F WHERE F.Data = @A OR F.Data <> @A",
         u"SELECT\n_Files_F._N f_1\nFROM\n_Files _Files_F\nWHERE\n_Files_F._Data = ? OR\n_Files_F._Data <> ?1",
         u"SELECT\n_Files_F._N f_1\nFROM\n_Files _Files_F WITH(NOLOCK)\nWHERE\n_Files_F._Data = ? OR\n"
         u"_Files_F._Data <> ?",
         {a, a},
         {a}},
        {u"SELECT F.N FROM Files F GROUP BY F.N HAVING F.N IN (SELECT MAX(G.N) FROM Files G WHERE G.Data = @B) "
         u"AND MAX(F.Data) = @A",
         u"SELECT\n_Files_F._N f_2\nFROM\n_Files _Files_F\nGROUP BY\n_Files_F._N\nHAVING\n_Files_F._N IN (SELECT\n"
         u"MAX(_Files_G._N) f_1\nFROM\n_Files _Files_G\nWHERE\n_Files_G._Data = ?) AND MAX(_Files_F._Data) = ?",
         u"SELECT\n_Files_F._N f_2\nFROM\n_Files _Files_F WITH(NOLOCK)\nGROUP BY\n_Files_F._N\nHAVING\n"
         u"_Files_F._N IN (SELECT\nMAX(_Files_G._N) f_1\nFROM\n_Files _Files_G WITH(NOLOCK)\nWHERE\n"
         u"_Files_G._Data = ?) AND MAX(_Files_F._Data) = ?",
         {b, a},
         {b, a}},
        {u"SELECT F.N FROM Files F WHERE F.Data = @A UNION ALL SELECT G.N FROM Files G WHERE G.Data = @B",
         u"SELECT\n_Files_F._N f_1\nFROM\n_Files _Files_F\nWHERE\n_Files_F._Data = ?\nUNION ALL\nSELECT\n"
         u"_Files_G._N f_2\nFROM\n_Files _Files_G\nWHERE\n_Files_G._Data = ?",
         u"SELECT\n_Files_F._N f_1\nFROM\n_Files _Files_F WITH(NOLOCK)\nWHERE\n_Files_F._Data = ?\nUNION ALL\n"
         u"SELECT\n_Files_G._N f_2\nFROM\n_Files _Files_G WITH(NOLOCK)\nWHERE\n_Files_G._Data = ?",
         {a, b},
         {a, b}},
        // Each query level's text has its own values: the table of main rows is filled with the
        // values of the whole condition, the level of the lines with those of its part.
        {u"SELECT D.N, D.Lines.Q FROM Docs D WHERE D.Lines.LData = @B AND D.Data = @A",
         u"SELECT\n_Docs_D._N f_3,\nIDENTITY (INT, 1, 1) _f_1L,\n_Docs_D._IDRRef f_4,\n_Docs_D._Data f_5\n"
         u"INTO #K5TmpTable1\nFROM\n_Docs _Docs_D\nWHERE\nEXISTS(SELECT 1 FROM _Docs_Lines WHERE "
         u"_Docs_D._IDRRef = _Docs_Lines._Docs_IDRRef AND\n_Docs_Lines._LData = ?) AND _Docs_D._Data = ?\n--\n"
         u"SELECT\nf_3,\n_f_1L\nFROM #K5TmpTable1\n--\n"
         u"SELECT\n_Docs_Lines._Q f_2,\n_Docs_Lines._KeyField _KeyField,\n_f_1L _f_1L\nFROM\n#K5TmpTable1\n"
         u"LEFT OUTER JOIN _Docs_Lines\nON f_4 = _Docs_Lines._Docs_IDRRef\nWHERE\n_Docs_Lines._LData = ?",
         u"IF OBJECT_ID(N'tempdb..#K5TmpTable1') IS NOT NULL DROP TABLE #K5TmpTable1\n\n"
         u"SELECT\n_Docs_D._N f_3,\nIDENTITY (INT, 1, 1) _f_1L,\n_Docs_D._IDRRef f_4,\n_Docs_D._Data f_5\n"
         u"INTO #K5TmpTable1\nFROM\n_Docs _Docs_D WITH(NOLOCK)\nWHERE\nEXISTS(SELECT 1 FROM _Docs_Lines "
         u"WITH(NOLOCK) WHERE _Docs_D._IDRRef = _Docs_Lines._Docs_IDRRef AND\n_Docs_Lines._LData = ?) AND "
         u"_Docs_D._Data = ?\n\nSELECT\nf_3,\n_f_1L+0 _f_1L\nFROM #K5TmpTable1\n\n"
         u"SELECT\n_Docs_Lines._Q f_2,\n_Docs_Lines._KeyField _KeyField,\n_f_1L _f_1L\nFROM\n#K5TmpTable1\n"
         u"LEFT OUTER JOIN _Docs_Lines WITH(NOLOCK)\nON f_4 = _Docs_Lines._Docs_IDRRef\nWHERE\n"
         u"_Docs_Lines._LData = ?\n\nDROP TABLE #K5TmpTable1",
         {b, a, b},
         {b, a, b}},
        // A statement without parameters sends none.
        {u"SELECT F.N FROM Files F",
         u"SELECT\n_Files_F._N f_1\nFROM\n_Files _Files_F",
         u"SELECT\n_Files_F._N f_1\nFROM\n_Files _Files_F WITH(NOLOCK)",
         {},
         {}},
    };
    // One buffer with both parameters serves all cases. The last case names neither and expects no
    // values, which shows that only parameters named in the SELECT are sent.
    LiteralTextBuffer statement;
    StatementParameter pa;
    pa.bytes = std::make_shared<const std::vector<uint8_t>>(a);
    StatementParameter pb;
    pb.bytes = std::make_shared<const std::vector<uint8_t>>(b);
    // The names are stored without the "@" that the SELECT writes before them.
    statement.parameters[u"A"] = pa;
    statement.parameters[u"B"] = pb;
    for (const TextsCase& c : textsCases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        for (int32_t kind : {dbms_file_engine, dbms_sql_server}) {
            TextsDatabase db(kind);
            // These tables are added to those of the constructor. The compared columns are binary
            // because the parameters are byte strings, and Docs has a nested table so that one
            // SELECT needs several query levels.
            db.run(
                u"CREATE TABLE Files (FIELD N NUMERIC(5,0), FIELD Data BINARY(4) VARYING); "
                u"CREATE TABLE Docs (FIELD ID REF SELF, FIELD N NUMERIC(5,0), FIELD Data BINARY(4) VARYING, "
                u"TABLE Lines (FIELD Q NUMERIC(5,0), FIELD LData BINARY(4) VARYING))");
            // sent() clears the texts but not the parameter bytes, so anything recorded while the
            // tables were made is removed here.
            db.engine->parameterBytes.clear();
            EXPECT_EQ(db.sent(c.select, &statement), kind == dbms_sql_server ? c.sqlServer : c.fileEngine);
            // Must come after the call to sent() above, which is what fills the recorded values.
            EXPECT_EQ(db.engine->parameterBytes, kind == dbms_sql_server ? c.values : c.fileEngineValues);
        }
    }
}

// The forms that compiled queries write: a simple CASE is written as it was read, a join nested to
// the right keeps its place, and a followed reference is grouped, aggregated and made distinct by
// the column of the table it joins.
TEST(SelectStatementTexts, SimpleCaseNestedJoinsAndReferencePathsBesideAggregates) {
    // In the first case the branches 'one' and 'two' are cast to NVARCHAR(4), the length of the
    // longest, 'many', which stays uncast. In the second, Owner may refer to any table and Item
    // only to Goods, so equality needs two tests: the table number is 0x00000001 and the ids
    // match. The join nested to the right is kept in parentheses, so its ON condition is applied
    // before the outer one. COUNT is cast to NUMERIC(10,0) on SQL Server only, and SUM on neither.
    const TextsCase textsCases[] = {
        {u"SELECT CASE S.Qty WHEN 1 THEN \"one\" WHEN 2 THEN \"two\" ELSE \"many\" END AS K FROM Sales S", 0,
         u"SELECT\nCASE _Sales_S._Qty\nWHEN 1\nTHEN CAST(N'one' AS NVARCHAR(4))\nWHEN 2\n"
         u"THEN CAST(N'two' AS NVARCHAR(4))\nELSE N'many'\nEND _K\nFROM\n_Sales _Sales_S",
         u"SELECT\nCASE _Sales_S._Qty\nWHEN CAST(1 AS NUMERIC(1,0))\nTHEN CAST(N'one' AS NVARCHAR(4))\n"
         u"WHEN CAST(2 AS NUMERIC(1,0))\nTHEN CAST(N'two' AS NVARCHAR(4))\nELSE N'many'\nEND _K\nFROM\n"
         u"_Sales _Sales_S WITH(NOLOCK)"},
        // A value of two columns is not one column compared: the searched form it stands for.
        {u"SELECT CASE K.Owner WHEN K.Item THEN 1 ELSE 0 END AS M FROM Stock K", 0,
         u"SELECT\nCASE\nWHEN _Stock_K._OwnerTRef = 0x00000001 AND _Stock_K._OwnerRRef = _Stock_K._ItemRRef\n"
         u"THEN 1\nELSE 0\nEND _M\nFROM\n_Stock _Stock_K",
         u"SELECT\nCASE\nWHEN _Stock_K._OwnerTRef = 0x00000001 AND _Stock_K._OwnerRRef = _Stock_K._ItemRRef\n"
         u"THEN CAST(1 AS NUMERIC(1,0))\nELSE CAST(0 AS NUMERIC(1,0))\nEND _M\nFROM\n_Stock _Stock_K WITH(NOLOCK)"},
        {u"SELECT S.Qty, G.Name, K.Qty FROM Sales S LEFT JOIN Goods G INNER JOIN Stock K ON K.Item = G.ID "
         u"ON S.Item = G.ID",
         0,
         u"SELECT\n_Sales_S._Qty f_1,\n_Goods_G._Name f_2,\n_Stock_K._Qty f_3\nFROM\n_Sales _Sales_S\n"
         u"LEFT OUTER JOIN (_Goods _Goods_G\nINNER JOIN _Stock _Stock_K\nON _Stock_K._ItemRRef = _Goods_G._IDRRef)\n"
         u"ON _Sales_S._ItemRRef = _Goods_G._IDRRef",
         u"SELECT\n_Sales_S._Qty f_1,\n_Goods_G._Name f_2,\n_Stock_K._Qty f_3\nFROM\n_Sales _Sales_S WITH(NOLOCK)\n"
         u"LEFT OUTER JOIN (_Goods _Goods_G WITH(NOLOCK)\nINNER JOIN _Stock _Stock_K WITH(NOLOCK)\n"
         u"ON _Stock_K._ItemRRef = _Goods_G._IDRRef)\nON _Sales_S._ItemRRef = _Goods_G._IDRRef"},
        {u"SELECT S.Item.Name AS Name, SUM(S.Qty) AS Total FROM Sales S GROUP BY S.Item.Name", 0,
         u"SELECT\n_Goods._Name _Name,\nSUM(_Sales_S._Qty) _Total\nFROM\n_Sales _Sales_S\nLEFT OUTER JOIN _Goods\n"
         u"ON _Sales_S._ItemRRef = _Goods._IDRRef\nGROUP BY\n_Goods._Name",
         u"SELECT\n_Goods._Name _Name,\nSUM(_Sales_S._Qty) _Total\nFROM\n_Sales _Sales_S WITH(NOLOCK)\n"
         u"LEFT OUTER JOIN _Goods WITH(NOLOCK)\nON _Sales_S._ItemRRef = _Goods._IDRRef\nGROUP BY\n_Goods._Name"},
        {u"SELECT DISTINCT S.Item.Name AS Name FROM Sales S", 0,
         u"SELECT DISTINCT\n_Goods._Name _Name\nFROM\n_Sales _Sales_S\nLEFT OUTER JOIN _Goods\n"
         u"ON _Sales_S._ItemRRef = _Goods._IDRRef",
         u"SELECT DISTINCT\n_Goods._Name _Name\nFROM\n_Sales _Sales_S WITH(NOLOCK)\nLEFT OUTER JOIN _Goods "
         u"WITH(NOLOCK)\n"
         u"ON _Sales_S._ItemRRef = _Goods._IDRRef"},
        {u"SELECT COUNT(DISTINCT S.Item.Name) AS C FROM Sales S", 0,
         u"SELECT\nCOUNT(DISTINCT _Goods._Name) _C\nFROM\n_Sales _Sales_S\nLEFT OUTER JOIN _Goods\n"
         u"ON _Sales_S._ItemRRef = _Goods._IDRRef",
         u"SELECT\nCAST(COUNT(DISTINCT _Goods._Name) AS NUMERIC(10,0)) _C\nFROM\n_Sales _Sales_S WITH(NOLOCK)\n"
         u"LEFT OUTER JOIN _Goods WITH(NOLOCK)\nON _Sales_S._ItemRRef = _Goods._IDRRef"},
    };
    // The depth of the cases is not passed on here: the database stays at 0, the value that each
    // of them has. A case with another depth would have to set it on db first.
    for (const TextsCase& c : textsCases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        for (int32_t kind : {dbms_file_engine, dbms_sql_server}) {
            TextsDatabase db(kind);
            // Item refers to Goods, which the constructor has already made. Item is stored in the
            // one column _ItemRRef, while Owner takes two, _OwnerTRef for the table number and
            // _OwnerRRef for the id.
            db.run(
                u"CREATE TABLE Stock (FIELD ID REF SELF, FIELD Item REF(Goods), FIELD Qty NUMERIC(10,0), "
                u"FIELD Owner REF ANY)");
            // The text of the CREATE above is still recorded at this point; sent() clears it
            // before it runs the SELECT.
            EXPECT_EQ(db.sent(c.select), kind == dbms_sql_server ? c.sqlServer : c.fileEngine);
        }
    }
}

}  // namespace
