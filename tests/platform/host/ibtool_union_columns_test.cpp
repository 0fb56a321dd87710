// "ibtool sql" and "ibtool query" as separate processes on a real file infobase: a column that
// UNION parts fill with references to different tables keeps each row's table wherever the
// union's rows are read again: a derived table (over UNION or UNION ALL, of three parts, with the
// reference in any column, under another derived table), the target of SELECT ... INTO, the
// value of an IN subquery, and the rows of INSERT ... SELECT. Such a column is a reference to any table: it is
// compared, tested with REFS and cast as one, and following it to a field is refused in engine SQL (message 210) as for
// every field of that type; the query language follows it into each row's own table.
#include <ctype.h>
#include <gtest/gtest.h>

#include <string>

#include "child_run.h"
#include "ibtool_folder.h"

namespace {

using hosttest::ChildResult;

class IbtoolUnionColumnsTest : public hosttest::IbtoolAtFolderTest {
protected:
    IbtoolUnionColumnsTest() : IbtoolAtFolderTest("ibtool-union-columns") {}
};

using hosttest::masked_ids;

// Rows by hand: D3 (table 1) holds one record, N 1; Lines (table 2) one record, Q 7. The union's
// rows of Lines used to come back as references to D3 ("1:" and the Lines record's id), to follow
// into no record of D3 (NULL), and to find no match in an IN list (no rows); an IN subquery whose
// first part names Lines ended in an engine error. The parts of one table, and a part of NULL,
// keep the table's reference (followed in engine SQL as before).
TEST_F(IbtoolUnionColumnsTest, AColumnOfReferencesToDifferentTablesKeepsEachRowsTable) {
    EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}), "");
    EXPECT_EQ(ok({"sql", "@",
                  "CREATE TABLE D3 (FIELD ID REF SELF, FIELD N NUMERIC(5,0));\n"
                  "CREATE TABLE Lines (FIELD ID REF SELF, FIELD Q NUMERIC(5,0));\n"
                  "CREATE TABLE Marks (FIELD ID REF SELF, FIELD A REF ANY, FIELD DocRef REF(D3))"}),
              "");
    ok({"sql", "@", "INSERT INTO D3 (N) VALUES (1)"});
    ok({"sql", "@", "INSERT INTO Lines (Q) VALUES (7)"});
    const struct {
        const char* command;
        std::string text;
        int status;
        std::string out, err;
    } cases[] = {
        {"sql", "SELECT X.K FROM (SELECT D.ID AS K FROM D3 D UNION ALL SELECT T.ID FROM Lines T) X", 0,
         "{\"columns\":[\"X.K\"],\"rows\":[\n"
         "[\"1:(id)\"],\n"
         "[\"2:(id)\"]\n"
         "]}\n",
         ""},
        {"sql",
         "SELECT X.K, X.V FROM (SELECT D.ID AS K, D.N AS V FROM D3 D UNION SELECT T.ID, T.Q FROM "
         "Lines T) X ORDER BY X.V",
         0,
         "{\"columns\":[\"X.K\",\"X.V\"],\"rows\":[\n"
         "[\"1:(id)\",1],\n"
         "[\"2:(id)\",7]\n"
         "]}\n",
         ""},
        {"sql",
         "SELECT X.K, X.V FROM (SELECT D.ID AS K, D.N AS V FROM D3 D UNION ALL SELECT T.ID, T.Q "
         "FROM Lines T UNION ALL SELECT D.ID, D.N + 10 FROM D3 D) X ORDER BY X.V",
         0,
         "{\"columns\":[\"X.K\",\"X.V\"],\"rows\":[\n"
         "[\"1:(id)\",1],\n"
         "[\"2:(id)\",7],\n"
         "[\"1:(id)\",11]\n"
         "]}\n",
         ""},
        {"sql",
         "SELECT X.V, X.K FROM (SELECT D.N AS V, D.ID AS K FROM D3 D UNION ALL SELECT T.Q, T.ID "
         "FROM Lines T) X ORDER BY X.V",
         0,
         "{\"columns\":[\"X.V\",\"X.K\"],\"rows\":[\n"
         "[1,\"1:(id)\"],\n"
         "[7,\"2:(id)\"]\n"
         "]}\n",
         ""},
        {"sql",
         "SELECT Y.K, Y.V FROM (SELECT X.K AS K, X.V AS V FROM (SELECT D.ID AS K, D.N AS V FROM D3 "
         "D UNION ALL SELECT T.ID, T.Q FROM Lines T) X) Y ORDER BY Y.V",
         0,
         "{\"columns\":[\"Y.K\",\"Y.V\"],\"rows\":[\n"
         "[\"1:(id)\",1],\n"
         "[\"2:(id)\",7]\n"
         "]}\n",
         ""},
        // SELECT ... INTO from the derived table, and from the union itself.
        {"sql",
         "SELECT X.K AS K, X.V AS V INTO #T FROM (SELECT D.ID AS K, D.N AS V FROM D3 D UNION ALL "
         "SELECT T.ID, T.Q FROM Lines T) X; SELECT T.K, T.V FROM #T T ORDER BY T.V",
         0,
         "{\"statement\":\"SELECT\",\"value\":2}\n"
         "{\"columns\":[\"#T:T.K\",\"#T:T.V\"],\"rows\":[\n"
         "[\"1:(id)\",1],\n"
         "[\"2:(id)\",7]\n"
         "]}\n",
         ""},
        {"sql",
         "SELECT D.ID AS K, D.N AS V INTO #T FROM D3 D UNION ALL SELECT T.ID, T.Q FROM Lines T; "
         "SELECT T.K, T.V FROM #T T ORDER BY T.V",
         0,
         "{\"statement\":\"SELECT\",\"value\":2}\n"
         "{\"columns\":[\"#T:T.K\",\"#T:T.V\"],\"rows\":[\n"
         "[\"1:(id)\",1],\n"
         "[\"2:(id)\",7]\n"
         "]}\n",
         ""},
        // IN and NOT IN over the union, and over the derived table's column.
        {"sql",
         "SELECT T.Q FROM Lines T WHERE T.ID IN (SELECT D.ID FROM D3 D UNION ALL SELECT L.ID FROM "
         "Lines L)",
         0,
         "{\"columns\":[\"Lines:T.Q\"],\"rows\":[\n"
         "[7]\n"
         "]}\n",
         ""},
        {"sql",
         "SELECT D.N FROM D3 D WHERE D.ID IN (SELECT L.ID FROM Lines L UNION SELECT E.ID FROM D3 "
         "E)",
         0,
         "{\"columns\":[\"D3:D.N\"],\"rows\":[\n"
         "[1]\n"
         "]}\n",
         ""},
        {"sql",
         "SELECT T.Q FROM Lines T WHERE T.ID NOT IN (SELECT D.ID FROM D3 D UNION ALL SELECT L.ID "
         "FROM Lines L)",
         0, "{\"columns\":[\"Lines:T.Q\"],\"rows\":[]}\n", ""},
        {"sql",
         "SELECT T.Q FROM Lines T WHERE T.ID IN (SELECT X.K FROM (SELECT D.ID AS K FROM D3 D UNION "
         "ALL SELECT L.ID FROM Lines L) X)",
         0,
         "{\"columns\":[\"Lines:T.Q\"],\"rows\":[\n"
         "[7]\n"
         "]}\n",
         ""},
        // Followed to a field: refused, as for every reference to any table.
        {"sql", "SELECT X.K.N FROM (SELECT D.ID AS K FROM D3 D UNION ALL SELECT T.ID FROM Lines T) X", 1, "",
         "Error in the database statement\n"
         "X.K is not a single reference (pos=11)\n"
         "at line 1, column 12:\n"
         "SELECT X.K.N FROM (SELECT D.ID AS K FROM D3 D UNION ALL SELECT T.ID FROM Lines T) X\n"
         "           ^\n"},
        // REFS, a join on the column, CAST, an aggregate.
        {"sql",
         "SELECT X.K FROM (SELECT D.ID AS K FROM D3 D UNION ALL SELECT T.ID FROM Lines T) X WHERE "
         "X.K REFS Lines",
         0,
         "{\"columns\":[\"X.K\"],\"rows\":[\n"
         "[\"2:(id)\"]\n"
         "]}\n",
         ""},
        {"sql",
         "SELECT T.Q FROM (SELECT D.ID AS K FROM D3 D UNION ALL SELECT L.ID FROM Lines L) X, Lines "
         "T WHERE X.K = T.ID",
         0,
         "{\"columns\":[\"Lines:T.Q\"],\"rows\":[\n"
         "[7]\n"
         "]}\n",
         ""},
        {"sql",
         "SELECT CAST(X.K AS REF(Lines)), X.V FROM (SELECT D.ID AS K, D.N AS V FROM D3 D UNION ALL "
         "SELECT T.ID, T.Q FROM Lines T) X ORDER BY X.V",
         0,
         "{\"columns\":[\"CAST(X.K AS REF(Lines))\",\"X.V\"],\"rows\":[\n"
         "[null,1],\n"
         "[\"2:(id)\",7]\n"
         "]}\n",
         ""},
        {"sql",
         "SELECT COUNT(*), MAX(X.K) FROM (SELECT D.ID AS K FROM D3 D UNION ALL SELECT T.ID FROM "
         "Lines T) X WHERE X.K REFS D3",
         0,
         "{\"columns\":[\"COUNT(*)\",\"MAX(X.K)\"],\"rows\":[\n"
         "[1,\"1:(id)\"]\n"
         "]}\n",
         ""},
        // Ordered inside the derived table (by table number, then id), grouped over it.
        {"sql",
         "SELECT X.K FROM (SELECT TOP 5 D.ID AS K FROM D3 D UNION ALL SELECT T.ID FROM Lines T ORDER BY K DESC) X", 0,
         "{\"columns\":[\"X.K\"],\"rows\":[\n[\"2:(id)\"],\n[\"1:(id)\"]\n]}\n", ""},
        {"sql",
         "SELECT X.K, COUNT(*) FROM (SELECT D.ID AS K FROM D3 D UNION ALL SELECT T.ID FROM Lines T UNION ALL "
         "SELECT T.ID FROM Lines T) X GROUP BY X.K ORDER BY X.K",
         0, "{\"columns\":[\"X.K\",\"COUNT(*)\"],\"rows\":[\n[\"1:(id)\",1],\n[\"2:(id)\",2]\n]}\n", ""},
        // Parts of one table, and a part of NULL, keep the table's reference.
        {"sql",
         "SELECT X.K.N, X.V FROM (SELECT D.ID AS K, D.N AS V FROM D3 D UNION ALL SELECT D.ID, D.N "
         "+ 10 FROM D3 D) X ORDER BY X.V",
         0,
         "{\"columns\":[\"X.K.N\",\"X.V\"],\"rows\":[\n"
         "[1,1],\n"
         "[1,11]\n"
         "]}\n",
         ""},
        {"sql",
         "SELECT X.K.N, X.V FROM (SELECT D.ID AS K, D.N AS V FROM D3 D UNION ALL SELECT NULL, T.Q "
         "FROM Lines T) X ORDER BY X.V",
         0,
         "{\"columns\":[\"X.K.N\",\"X.V\"],\"rows\":[\n"
         "[1,1],\n"
         "[null,7]\n"
         "]}\n",
         ""},
        // The column is a reference to any table: a part of one table's references beside it is
        // refused (it used to be taken as a reference to D3).
        {"sql",
         "SELECT X.K FROM (SELECT D.ID AS K FROM D3 D UNION ALL SELECT L.ID FROM Lines L) X UNION ALL "
         "SELECT D.ID FROM D3 D",
         1, "",
         "Error in the database statement\n"
         "The union column D3:D.ID REF(D3) does not match X.K REF ANY (pos=104)\n"
         "at line 1, column 105:\n"
         "SELECT X.K FROM (SELECT D.ID AS K FROM D3 D UNION ALL SELECT L.ID FROM Lines L) X UNION ALL SELECT "
         "D.ID FROM D3 D\n"
         "                                                                                                        ^\n"},
        // The IN subquery of a change statement: the Lines record is found (Q stays 7).
        {"sql", "UPDATE Lines SET Q = 7 WHERE ID IN (SELECT D.ID FROM D3 D UNION ALL SELECT L.ID FROM Lines L)", 0,
         "{\"statement\":\"UPDATE\",\"value\":1}\n", ""},
        // INSERT ... SELECT of the union: into a reference to any table each row keeps its table;
        // into a reference to D3 the Lines part is refused as it is alone (its row used to be
        // stored as the empty reference to D3).
        {"sql",
         "INSERT INTO Marks (A) VALUES (SELECT D.ID FROM D3 D UNION ALL SELECT T.ID FROM Lines T); "
         "SELECT M.A FROM Marks M ORDER BY M.A",
         0,
         "{\"columns\":[\"ref\"],\"rows\":[\n[\"3:(id)\"],\n[\"3:(id)\"]\n]}\n"
         "{\"columns\":[\"Marks:M.A\"],\"rows\":[\n[\"1:(id)\"],\n[\"2:(id)\"]\n]}\n",
         ""},
        {"sql", "INSERT INTO Marks (DocRef) VALUES (SELECT D.ID FROM D3 D UNION ALL SELECT T.ID FROM Lines T)", 1, "",
         "Error in the database statement\n"
         "The expression Lines:T.ID does not fit the column DocRef (pos=92)\n"
         "at line 1, column 93:\n"
         "INSERT INTO Marks (DocRef) VALUES (SELECT D.ID FROM D3 D UNION ALL SELECT T.ID FROM Lines T)\n"
         "                                                                                            ^\n"},
        // The query language: its derived tables, the fields of each row's own table, REFS, IN, a join.
        {"query",
         "SELECT X.K AS K FROM (SELECT D.ID AS K FROM D3 AS D UNION ALL SELECT T.ID FROM Lines AS "
         "T) AS X",
         0,
         "{\"columns\":[\"K\"],\"rows\":[\n"
         "[\"1:(id)\"],\n"
         "[\"2:(id)\"]\n"
         "]}\n",
         ""},
        {"query",
         "SELECT X.K AS K, X.V AS V FROM (SELECT D.ID AS K, D.N AS V FROM D3 AS D UNION SELECT "
         "T.ID, T.Q FROM Lines AS T) AS X ORDER BY V",
         0,
         "{\"columns\":[\"K\",\"V\"],\"rows\":[\n"
         "[\"1:(id)\",1],\n"
         "[\"2:(id)\",7]\n"
         "]}\n",
         ""},
        {"query",
         "SELECT X.K AS K, X.V AS V FROM (SELECT D.ID AS K, D.N AS V FROM D3 AS D UNION ALL SELECT "
         "T.ID, T.Q FROM Lines AS T UNION ALL SELECT D.ID, D.N + 10 FROM D3 AS D) AS X ORDER BY V",
         0,
         "{\"columns\":[\"K\",\"V\"],\"rows\":[\n"
         "[\"1:(id)\",1],\n"
         "[\"2:(id)\",7],\n"
         "[\"1:(id)\",11]\n"
         "]}\n",
         ""},
        {"query",
         "SELECT X.V AS V, X.K AS K FROM (SELECT D.N AS V, D.ID AS K FROM D3 AS D UNION ALL SELECT "
         "T.Q, T.ID FROM Lines AS T) AS X ORDER BY V",
         0,
         "{\"columns\":[\"V\",\"K\"],\"rows\":[\n"
         "[1,\"1:(id)\"],\n"
         "[7,\"2:(id)\"]\n"
         "]}\n",
         ""},
        {"query",
         "SELECT Y.K AS K, Y.V AS V FROM (SELECT X.K AS K, X.V AS V FROM (SELECT D.ID AS K, D.N AS "
         "V FROM D3 AS D UNION ALL SELECT T.ID, T.Q FROM Lines AS T) AS X) AS Y ORDER BY V",
         0,
         "{\"columns\":[\"K\",\"V\"],\"rows\":[\n"
         "[\"1:(id)\",1],\n"
         "[\"2:(id)\",7]\n"
         "]}\n",
         ""},
        {"query",
         "SELECT X.K.N AS N, X.V AS V FROM (SELECT D.ID AS K, D.N AS V FROM D3 AS D UNION ALL "
         "SELECT T.ID, T.Q FROM Lines AS T) AS X ORDER BY V",
         0,
         "{\"columns\":[\"N\",\"V\"],\"rows\":[\n"
         "[1,1],\n"
         "[null,7]\n"
         "]}\n",
         ""},
        {"query",
         "SELECT X.K.Q AS Q, X.V AS V FROM (SELECT D.ID AS K, D.N AS V FROM D3 AS D UNION ALL "
         "SELECT T.ID, T.Q FROM Lines AS T) AS X ORDER BY V",
         0,
         "{\"columns\":[\"Q\",\"V\"],\"rows\":[\n"
         "[null,1],\n"
         "[7,7]\n"
         "]}\n",
         ""},
        {"query",
         "SELECT X.V AS V FROM (SELECT D.ID AS K, D.N AS V FROM D3 AS D UNION ALL SELECT T.ID, T.Q "
         "FROM Lines AS T) AS X WHERE X.K REFS Lines",
         0,
         "{\"columns\":[\"V\"],\"rows\":[\n"
         "[7]\n"
         "]}\n",
         ""},
        {"query",
         "SELECT T.Q AS Q FROM Lines AS T WHERE T.ID IN (SELECT D.ID AS K FROM D3 AS D UNION ALL "
         "SELECT L.ID FROM Lines AS L)",
         0,
         "{\"columns\":[\"Q\"],\"rows\":[\n"
         "[7]\n"
         "]}\n",
         ""},
        {"query",
         "SELECT T.Q AS Q FROM (SELECT D.ID AS K FROM D3 AS D UNION ALL SELECT L.ID FROM Lines AS "
         "L) AS X INNER JOIN Lines AS T ON X.K = T.ID",
         0,
         "{\"columns\":[\"Q\"],\"rows\":[\n"
         "[7]\n"
         "]}\n",
         ""},
    };
    for (const auto& c : cases) {
        const ChildResult result = tool({"--format", "json", c.command, "@", c.text});
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_EQ(masked_ids(result.out), c.out) << c.text;
        EXPECT_EQ(result.err, c.err) << c.text;
    }
}

}  // namespace
