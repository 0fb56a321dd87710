// End to end on the real file engine: a SELECT that names the columns of nested tables returns one
// row per main row, each with a nested record set of its own lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "dataaccess/file_engine_storage.h"
#include "database/parser/token.h"
#include "database/run/batch_runner.h"
#include "database/run/select_handler.h"
#include "database/structure/structure_manager.h"
#include "file_engine_test.h"
#include "platform/core/locale.h"
#include "platform/core/numeric.h"
#include "platform/engine/interfaces.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"

using namespace korvane;

namespace {

class SelectNestedEndToEnd : public SelectRunnerTest {
protected:
    void SetUp() override {
        SelectRunnerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD No NUMERIC(5,0), "
            u"TABLE Lines (FIELD Qty NUMERIC(10,2), FIELD Item STRING(10) VARYING), "
            u"TABLE Notes (FIELD Text STRING(20) VARYING))");
        // Document 1 has two lines and a note, 2 one line, 3 none.
        engineSql(
            u"INSERT INTO _Doc (_IDRRef, _No)\n"
            u"SELECT 0x00000000000000000000000000000001, 1\n"
            u"UNION ALL\nSELECT 0x00000000000000000000000000000002, 2\n"
            u"UNION ALL\nSELECT 0x00000000000000000000000000000003, 3");
        engineSql(
            u"INSERT INTO _Doc_Lines (_Doc_IDRRef, _KeyField, _Qty, _Item)\n"
            u"SELECT 0x00000000000000000000000000000001, 0x00000001, 1.50, N'гвозди'\n"
            u"UNION ALL\nSELECT 0x00000000000000000000000000000001, 0x00000002, 2.25, N'доски'\n"
            u"UNION ALL\nSELECT 0x00000000000000000000000000000002, 0x00000001, 10.00, N'краска'");
        engineSql(
            u"INSERT INTO _Doc_Notes (_Doc_IDRRef, _KeyField, _Text)\n"
            u"SELECT 0x00000000000000000000000000000001, 0x00000001, N'срочно'");
    }
};

TEST_F(SelectNestedEndToEnd, EveryMainRowCarriesItsOwnLines) {
    std::vector<core::wstring> names;
    EXPECT_EQ(rows(u"SELECT D.No, D.Lines.(Qty, Item) FROM Doc D ORDER BY D.No", &names),
              u"1|[1.5|гвозди;2.25|доски];2|[10|краска];3|[]");
    EXPECT_EQ(names, (std::vector<core::wstring>{u"Doc:D.No", u"Doc:D.Lines"}));
}

TEST_F(SelectNestedEndToEnd, TwoNestedTablesAndAConditionOnTheMainRows) {
    EXPECT_EQ(rows(u"SELECT D.No, D.Lines.Qty, D.Notes.Text FROM Doc D WHERE D.No < 3 ORDER BY D.No DESC"),
              u"2|[10]|[];1|[1.5;2.25]|[срочно]");
}

TEST_F(SelectNestedEndToEnd, TheStarOfANestedTableIsOneColumnOfLines) {
    std::vector<core::wstring> names;
    EXPECT_EQ(rows(u"SELECT D.No, D.Lines.* FROM Doc D ORDER BY D.No", &names),
              u"1|[1.5|гвозди;2.25|доски];2|[10|краска];3|[]");
    EXPECT_EQ(names.size(), 2u);
}

// "*" and "alias.*" give the main columns in the table's order, each a result column, and every
// nested table one result column of its lines, where it stands among the other items; so does a
// nested table named alone.
TEST_F(SelectNestedEndToEnd, ExpandedColumnsComeBackInTheirOrderWithOneColumnPerNestedTable) {
    const struct {
        const char16_t* statement;
        std::vector<core::wstring> names;
        const char16_t* rows;
    } cases[] = {
        {u"SELECT D.* FROM Doc D WHERE D.No < 3 ORDER BY D.No",
         {u"Doc:D.ID", u"Doc:D.No", u"Doc:D.Lines", u"Doc:D.Notes"},
         u"?|1|[1.5|гвозди;2.25|доски]|[срочно];?|2|[10|краска]|[]"},  // "?": the reference
        {u"SELECT D.Lines.*, D.No FROM Doc D ORDER BY D.No",
         {u"Doc:D.Lines", u"Doc:D.No"},
         u"[1.5|гвозди;2.25|доски]|1;[10|краска]|2;[]|3"},
        {u"SELECT D.No, D.Notes.*, D.Lines.(Qty) FROM Doc D ORDER BY D.No",
         {u"Doc:D.No", u"Doc:D.Notes", u"Doc:D.Lines"},
         u"1|[срочно]|[1.5;2.25];2|[]|[10];3|[]|[]"},
        // A nested table named without its fields is given whole, as its "*".
        {u"SELECT D.No, D.Lines FROM Doc D ORDER BY D.No",
         {u"Doc:D.No", u"Doc:D.Lines"},
         u"1|[1.5|гвозди;2.25|доски];2|[10|краска];3|[]"},
        {u"SELECT D.Notes, D.No, D.Lines FROM Doc D WHERE D.No = 1",
         {u"Doc:D.Notes", u"Doc:D.No", u"Doc:D.Lines"},
         u"[срочно]|1|[1.5|гвозди;2.25|доски]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        std::vector<core::wstring> names;
        const core::wstring got = rows(c.statement, &names);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(got, c.rows);
    }
}

// The batch tells the columns of each SELECT's rows with their types, nested tables with theirs;
// a sum keeps the scale of what it adds.
TEST_F(SelectNestedEndToEnd, TheBatchTellsTheTypesOfEachSelectsColumns) {
    run(u"SELECT D.No AS No, D.Lines.(Qty, Item) FROM Doc D ORDER BY D.No;\n"
        u"SELECT SUM(L.Qty) AS Total FROM Doc.Lines L");
    const auto& columns = runner_->resultColumns();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(describe_columns(columns[0]), u"No 3/5/0; Doc:D.Lines [Doc:D.Lines.Qty 3/10/2; Doc:D.Lines.Item 5/10/0]");
    EXPECT_EQ(describe_columns(columns[1]), u"Total 3/17/2");
}

// A batch run again from its kept plan gives the same rows, nested lines and columns as the run
// that made the plan.
TEST_F(SelectNestedEndToEnd, AKeptPlanGivesTheSameRowsLinesAndColumnsAgain) {
    const core::wstring text = u"SELECT D.No AS No, D.Lines.(Qty, Item), D.Notes.Text FROM Doc D ORDER BY D.No";
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        std::vector<core::wstring> names;
        EXPECT_EQ(first_result_rows(runWhole(text).get(), &names),
                  u"1|[1.5|гвозди;2.25|доски]|[срочно];2|[10|краска]|[];3|[]|[]");
        EXPECT_EQ(names, (std::vector<core::wstring>{u"No", u"Doc:D.Lines", u"Doc:D.Notes"}));
        const auto& columns = runner_->resultColumns();
        ASSERT_EQ(columns.size(), 1u);
        EXPECT_EQ(describe_columns(columns[0]),
                  u"No 3/5/0; Doc:D.Lines [Doc:D.Lines.Qty 3/10/2; Doc:D.Lines.Item 5/10/0]; "
                  u"Doc:D.Notes [Doc:D.Notes.Text 5/20/0]");
        EXPECT_EQ(select_->plannedStatements(), 1u);
    }
}

// A nested table is no value: named alone anywhere but as a select item of its own (in a condition,
// an ordering, a grouping, an operand, a function, brackets, a path list) it is message 211, which
// names the path, not the result's internal failure.
TEST_F(SelectNestedEndToEnd, ANestedTableWhereAValueIsWantedIsRefusedByItsPath) {
    for (const char16_t* statement : {
             u"SELECT D.No FROM Doc D WHERE D.Lines = 1",
             u"SELECT D.No FROM Doc D WHERE D.Lines IS NULL",
             u"SELECT D.No FROM Doc D ORDER BY D.Lines",
             u"SELECT D.No FROM Doc D GROUP BY D.Lines",
             u"SELECT D.Lines + 1 AS X FROM Doc D",
             u"SELECT COUNT(D.Lines) AS C FROM Doc D",
             u"SELECT (D.Lines) FROM Doc D",
             u"SELECT D.(No, Lines) FROM Doc D",
         }) {
        SCOPED_TRACE(core::to_utf8(statement));
        try {
            run(statement);
            ADD_FAILURE() << "no error";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.messageId(), 211);
        }
    }
}

TEST_F(SelectNestedEndToEnd, AMainLevelAggregateBesideTheLinesIsRefusedInEitherOrder) {
    for (const char16_t* statement :
         {u"SELECT SUM(D.No) AS S, D.Lines.Qty FROM Doc D", u"SELECT D.Lines.Qty, SUM(D.No) AS S FROM Doc D"}) {
        SCOPED_TRACE(core::to_utf8(statement));
        try {
            run(statement);
            ADD_FAILURE() << "no error";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.messageId(), 277);
        }
    }
}

TEST_F(SelectNestedEndToEnd, ASumOverTheLinesIsOneNestedRowPerMainRow) {
    EXPECT_EQ(rows(u"SELECT D.No, SUM(D.Lines.Qty) AS Total FROM Doc D ORDER BY D.No"), u"1|[3.75];2|[10];3|[NULL]");
}

TEST_F(SelectNestedEndToEnd, UnionPartsKeepTheirLinesApart) {
    EXPECT_EQ(rows(u"SELECT D.No, D.Lines.Qty FROM Doc D WHERE D.No = 2 UNION ALL "
                   u"SELECT D.No, D.Lines.Qty FROM Doc D WHERE D.No = 1 ORDER BY D.No"),
              u"1|[1.5;2.25];2|[10]");
}

// A condition on the lines chooses the main rows that have such a line (an existence test
// correlated with its owner) and, where the lines are selected, those lines alone.
TEST_F(SelectNestedEndToEnd, AConditionOnTheLinesIsSplitBetweenTheLevels) {
    EXPECT_EQ(rows(u"SELECT D.No, D.Lines.Qty FROM Doc D WHERE D.Lines.Qty > 2 ORDER BY D.No"), u"1|[2.25];2|[10]");
    EXPECT_EQ(rows(u"SELECT D.No, D.Lines.(Qty, Item) FROM Doc D WHERE D.No < 2 AND D.Lines.Qty > 2 "
                   u"ORDER BY D.No"),
              u"1|[2.25|доски]");
    EXPECT_EQ(rows(u"SELECT D.No FROM Doc D WHERE D.Lines.Qty > 5"), u"2");
    EXPECT_EQ(rows(u"SELECT D.No, D.Notes.Text FROM Doc D WHERE D.Lines.Qty < 2 ORDER BY D.No"), u"1|[срочно]");
}

// Nested tables read every way a statement names them: a nested table in FROM with its owner's
// fields named through the owner, "*" over a table with nested tables, FOR UPDATE OF a nested
// table, and an OR whose main-level side chooses a main row (that row keeps all its lines).
TEST_F(SelectNestedEndToEnd, NestedTablesAreReadWhereverTheStatementNamesThem) {
    const struct {
        const char16_t* select;
        const char16_t* rows;  // null: refused with `message`
        int32_t message;
    } cases[] = {
        {u"SELECT L.Qty, L.Doc.No FROM Doc.Lines L ORDER BY L.Qty", u"1.5|1;2.25|1;10|2", 0},
        {u"SELECT L.Item FROM Doc.Lines L WHERE L.Doc.No = 2", u"краска", 0},
        {u"SELECT L.Doc.No, L.Qty FROM Doc.Lines AS L WHERE L.Qty < 2", u"1|1.5", 0},
        {u"SELECT * FROM Doc D WHERE D.No < 3 ORDER BY D.No",
         u"?|1|[1.5|гвозди;2.25|доски]|[срочно];?|2|[10|краска]|[]", 0},
        {u"SELECT D.No FROM Doc D WHERE D.No > 1 FOR UPDATE OF Lines ORDER BY D.No", u"2;3", 0},
        {u"SELECT D.No FROM Doc D WHERE D.No = 3 FOR UPDATE OF Doc, Notes", u"3", 0},
        {u"SELECT D.No FROM Doc D FOR UPDATE OF Parts", nullptr, 267},
        {u"SELECT D.No, D.Lines.Qty FROM Doc D WHERE D.No = 1 OR D.Lines.Qty = 10 ORDER BY D.No",
         u"1|[1.5;2.25];2|[10]", 0},
        {u"SELECT D.No, D.Lines.Qty FROM Doc D WHERE D.Lines.Qty = 10 OR D.No = 1 ORDER BY D.No",
         u"1|[1.5;2.25];2|[10]", 0},
        {u"SELECT D.No, D.Lines.Item FROM Doc D WHERE (D.No = 1 OR D.Lines.Qty = 10) AND D.No < 3 "
         u"ORDER BY D.No",
         u"1|[гвозди;доски];2|[краска]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        try {
            EXPECT_EQ(rows(c.select), c.rows != nullptr ? c.rows : u"<refused>");
        } catch (const DataBaseException& e) {
            EXPECT_EQ(c.rows, nullptr) << core::to_utf8(e.text());
            EXPECT_EQ(e.messageId(), c.message) << core::to_utf8(e.text());
        }
    }
}

// A SELECT stands as a value only after IN: in the select list it is refused (198).
TEST_F(SelectNestedEndToEnd, ASubqueryIsAValueAfterInOnly) {
    EXPECT_EQ(rows(u"SELECT D.No FROM Doc D WHERE D.No IN (SELECT MAX(E.No) FROM Doc E)"), u"3");
    try {
        rows(u"SELECT D.No, (SELECT MAX(E.No) FROM Doc E) AS Last FROM Doc D ORDER BY D.No");
        ADD_FAILURE() << "a SELECT in the select list was read";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.messageId(), 198);
    }
}

}  // namespace

namespace {

// Lines with parts of their own: two documents, each with two lines, each line with its own parts.
class SelectPartsEndToEnd : public SelectRunnerTest {
protected:
    void SetUp() override {
        SelectRunnerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines (FIELD LineID REF SELF, "
            u"FIELD Q NUMERIC(5,0), TABLE Parts (FIELD C NUMERIC(5,0))))");
        auto id = [](char16_t kind, int n) {
            return u"0x" + core::wstring(29, kind) + core::ascii_to_wide(std::to_string(100 + n).substr(1)) + u"0";
        };
        auto str = [](int n) { return core::ascii_to_wide(std::to_string(n)); };
        // Line dl has the parts dl1 .. dl<l>: line 1 one part, line 2 two.
        for (int d = 1; d <= 2; ++d) {
            engineSql(u"INSERT INTO _Doc (_IDRRef, _N) VALUES (" + id(u'D', d) + u", " + str(d) + u")");
            for (int l = 1; l <= 2; ++l) {
                const int line = d * 10 + l;
                engineSql(u"INSERT INTO _Doc_Lines (_Doc_IDRRef, _KeyField, _LineIDRRef, _Q) VALUES (" + id(u'D', d) +
                          u", 0x0000000" + str(l) + u", " + id(u'E', line) + u", " + str(line) + u")");
                for (int p = 1; p <= l; ++p)
                    engineSql(u"INSERT INTO _Doc_Lines_Parts (_Lines_LineIDRRef, _KeyField, _C) VALUES (" +
                              id(u'E', line) + u", 0x0000000" + str(p) + u", " + str(line * 10 + p) + u")");
            }
        }
    }
};

// The parts named through a line source belong to that line, not to the line's document.
TEST_F(SelectPartsEndToEnd, TheLinesOfALineSourceCarryTheirOwnParts) {
    const struct {
        const char16_t* select;
        const char16_t* rows;
    } cases[] = {
        {u"SELECT L.Q, L.Parts.C FROM Doc.Lines L ORDER BY L.Q", u"11|[111];12|[121;122];21|[211];22|[221;222]"},
        {u"SELECT L.Q, L.Parts.C FROM Doc.Lines L WHERE L.Parts.C > 121 ORDER BY L.Q",
         u"12|[122];21|[211];22|[221;222]"},
        {u"SELECT L.Q FROM Doc.Lines L WHERE L.Parts.C = 122", u"12"},
        {u"SELECT L.Q FROM Doc.Lines L WHERE L.Parts.C > 200 AND L.Q < 22", u"21"},
        {u"SELECT L.Q, SUM(L.Parts.C) AS S FROM Doc.Lines L ORDER BY L.Q", u"11|[111];12|[243];21|[211];22|[443]"},
        {u"SELECT L.N, L.Q, L.Parts.C FROM Doc.Lines L WHERE L.N = 2 ORDER BY L.Q", u"2|21|[211];2|22|[221;222]"},
        {u"SELECT D.N, D.Lines.Q FROM Doc D WHERE D.Lines.Q > 11 ORDER BY D.N", u"1|[12];2|[21;22]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        EXPECT_EQ(rows(c.select), c.rows);
    }
}

}  // namespace
