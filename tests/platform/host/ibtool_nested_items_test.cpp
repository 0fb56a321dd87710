// "ibtool query" and "ibtool sql" as separate processes on a real file infobase: values computed
// over the lines of a nested table (arithmetic, functions, aggregates, a negation, a reference
// followed from a line, CASE) come back one per line in each sale's nested rows; and the rows of a
// nested table's own nested tables are written by INSERT, at every depth, and by an INSERT inside
// an UPDATE.
#include <ctype.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "child_run.h"
#include "ibtool_folder.h"

namespace {

using hosttest::ChildResult;
using hosttest::run_child;

class IbtoolNestedItemsTest : public hosttest::IbtoolAtFolderTest {
protected:
    IbtoolNestedItemsTest() : IbtoolAtFolderTest("ibtool-nested-items") {}

    // D3 (ID, N) with Lines (LineID, Q) holding Parts (PartID, C), each with its own key: one
    // record, N 1, with lines Q 10 (parts C 1 and 2) and Q 20 (part C 3).
    void createDocumentWithLinesAndParts() {
        EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}), "");
        EXPECT_EQ(ok({"sql", "@",
                      "CREATE TABLE D3 (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines (FIELD LineID REF SELF, "
                      "FIELD Q NUMERIC(5,0), TABLE Parts (FIELD PartID REF SELF, FIELD C NUMERIC(5,0))))"}),
                  "");
        ok({"sql", "@", "INSERT INTO D3 (N, Lines.(Q, Parts.(C))) VALUES ((1, ((10, ((1), (2))), (20, ((3))))))"});
    }

    // Goods Apple 1.50, Pear 2.25, Plum 0.75; sales 10.10 (goods Apple; lines Apple 3 and Pear
    // 1), 20.20 (Apple), 5.05 (Pear) and 1.00 (no goods), the last three without lines.
    void createSales() {
        EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}), "");
        EXPECT_EQ(ok({"sql", "@",
                      "CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(40) VARYING, "
                      "FIELD Price NUMERIC(15,2));\n"
                      "CREATE TABLE Sales (FIELD ID REF SELF, FIELD Goods REF(Goods), FIELD Amount NUMERIC(15,2), "
                      "FIELD SaleDate DATETIME, FIELD Paid BOOLEAN, "
                      "TABLE Lines (FIELD Item REF(Goods), FIELD Qty NUMERIC(10,0)))"}),
                  "");
        const std::string goods = ok({"--format", "csv", "sql", "@",
                                      "INSERT INTO Goods (Name, Price) VALUES ((\"Apple\", 1.50), (\"Pear\", 2.25), "
                                      "(\"Plum\", 0.75))"});
        std::vector<std::string> refs;
        for (size_t at = goods.find("\r\n"); at != std::string::npos && at + 2 < goods.size();) {
            const size_t end = goods.find("\r\n", at + 2);
            refs.push_back(goods.substr(at + 2, end - at - 2));
            at = end;
        }
        ASSERT_EQ(refs.size(), 3u) << goods;
        const std::string& apple = refs[0];
        const std::string& pear = refs[1];
        ok({"sql", "@",
            "INSERT INTO Sales (Goods, Amount, SaleDate, Paid, Lines.(Item, Qty)) VALUES ((" + apple +
                ", 10.10, DATETIME(2024,3,1), TRUE, ((" + apple + ", 3), (" + pear + ", 1))), (" + apple +
                ", 20.20, DATETIME(2024,3,2), FALSE, ()), (" + pear +
                ", 5.05, DATETIME(2024,3,2), TRUE, ()));\n"
                "INSERT INTO Sales (Amount, SaleDate, Paid) VALUES (1.00, DATETIME(2024,3,3), FALSE)"});
    }
};

// Every form of a value over a nested table's field, in the query language and in engine SQL:
// one value per line, in the lines' order, under each sale (an aggregate gives each sale one
// row). By hand: the lines of 10.10 are Qty 3 of Apple (1.50) and Qty 1 of Pear (2.25), the sale's
// goods are Apple. Engine SQL shows each value at its type's scale: a product or quotient of
// NUMERIC(10,0) has scale 10; FLOOR keeps its argument's type; SUM and COUNT over a sale without
// lines give NULL and 0.
TEST_F(IbtoolNestedItemsTest, ValuesComputedOverTheLinesOfASaleComeBackPerLine) {
    createSales();
    const struct {
        const char* command;
        std::string text, out;
    } cases[] = {
        {"query", "SELECT S.Amount AS A, S.Lines.Qty * 2 AS X FROM Sales AS S WHERE S.Amount > 10 ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"X\",\"columns\":[\"Column1\"]}],\"rows\":[\n"
         "[10.10,[[6],[2]]],\n"
         "[20.20,[]]\n"
         "]}\n"},
        {"query",
         "SELECT S.Amount AS A, S.Lines.Qty * S.Goods.Price AS X FROM Sales AS S WHERE S.Amount > 10 ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"X\",\"columns\":[\"Column1\"]}],\"rows\":[\n"
         "[10.10,[[4.5],[1.5]]],\n"
         "[20.20,[]]\n"
         "]}\n"},
        {"query", "SELECT S.Amount AS A, SUM(S.Lines.Qty) AS X FROM Sales AS S ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"X\",\"columns\":[\"Column1\"]}],\"rows\":[\n"
         "[1.00,[[null]]],\n"
         "[5.05,[[null]]],\n"
         "[10.10,[[4]]],\n"
         "[20.20,[[null]]]\n"
         "]}\n"},
        {"query", "SELECT S.Amount AS A, -S.Lines.Qty AS X FROM Sales AS S WHERE S.Amount > 10 ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"X\",\"columns\":[\"Column1\"]}],\"rows\":[\n"
         "[10.10,[[-3],[-1]]],\n"
         "[20.20,[]]\n"
         "]}\n"},
        {"query",
         "SELECT S.Amount AS A, S.Lines.Qty * S.Lines.Item.Price AS X FROM Sales AS S WHERE S.Amount > 10 "
         "ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"X\",\"columns\":[\"Column1\"]}],\"rows\":[\n"
         "[10.10,[[4.5],[2.25]]],\n"
         "[20.20,[]]\n"
         "]}\n"},
        {"query",
         "SELECT S.Amount AS A, CASE WHEN S.Lines.Qty > 2 THEN \"big\" ELSE \"small\" END AS X FROM Sales AS S "
         "WHERE S.Amount > 10 ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"X\",\"columns\":[\"Column1\"]}],\"rows\":[\n"
         "[10.10,[[\"big\"],[\"small\"]]],\n"
         "[20.20,[]]\n"
         "]}\n"},
        {"query",
         "SELECT S.Amount AS A, SUBSTRING(S.Lines.Item.Name, 1, 2) AS X FROM Sales AS S WHERE S.Amount > 10 "
         "ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"X\",\"columns\":[\"Column1\"]}],\"rows\":[\n"
         "[10.10,[[\"Ap\"],[\"Pe\"]]],\n"
         "[20.20,[]]\n"
         "]}\n"},
        {"query",
         "SELECT S.Amount AS A, S.Lines.Qty / 2 AS X, S.Lines.Qty - 1 AS Y, S.Lines.Qty + S.Amount AS Z "
         "FROM Sales AS S WHERE S.Amount > 10 ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"X\",\"columns\":[\"Column1\"]},{\"name\":\"Y\",\"columns\":[\"Column2\"]},"
         "{\"name\":\"Z\",\"columns\":[\"Column3\"]}],\"rows\":[\n"
         "[10.10,[[1.5],[0.5]],[[2],[0]],[[13.1],[11.1]]],\n"
         "[20.20,[],[],[]]\n"
         "]}\n"},
        {"query",
         "SELECT S.Amount AS A, COUNT(S.Lines.Qty) AS N, MAX(S.Lines.Item.Price) AS P FROM Sales AS S "
         "WHERE S.Amount > 5 ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"N\",\"columns\":[\"Column1\"]},{\"name\":\"P\",\"columns\":[\"Column2\"]}],"
         "\"rows\":[\n"
         "[5.05,[[0]],[[null]]],\n"
         "[10.10,[[2]],[[2.25]]],\n"
         "[20.20,[[0]],[[null]]]\n"
         "]}\n"},
        {"query",
         "SELECT S.Amount AS A, S.Lines.(Qty * 2 AS D, Item.Name AS N) AS L FROM Sales AS S WHERE S.Amount > 10 "
         "ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"L\",\"columns\":[\"D\",\"N\"]}],\"rows\":[\n"
         "[10.10,[[6,\"Apple\"],[2,\"Pear\"]]],\n"
         "[20.20,[]]\n"
         "]}\n"},
        {"sql",
         "SELECT S.Amount, S.Lines.(Qty * 2, -Qty, Qty * Item.Price, FLOOR(Qty / 2)) FROM Sales S "
         "WHERE S.Amount > 10 ORDER BY S.Amount",
         "{\"columns\":[\"Sales:S.Amount\",{\"name\":\"Sales:S.Lines\",\"columns\":[\"Sales:S.Lines.Qty*2\","
         "\"-Sales:S.Lines.Qty\",\"Sales:S.Lines.Qty*Sales:S.Lines.Item.Price\",\"FLOOR(Sales:S.Lines.Qty/2)\"]}],"
         "\"rows\":[\n"
         "[10.10,[[6.0000000000,-3,4.5000000000,1.0000000000],[2.0000000000,-1,2.2500000000,0.0000000000]]],\n"
         "[20.20,[]]\n"
         "]}\n"},
        {"sql", "SELECT S.Amount, S.Lines.(SUM(Qty), COUNT(*)) FROM Sales S ORDER BY S.Amount",
         "{\"columns\":[\"Sales:S.Amount\",{\"name\":\"Sales:S.Lines\",\"columns\":[\"SUM(Sales:S.Lines.Qty)\","
         "\"COUNT(*)\"]}],\"rows\":[\n"
         "[1.00,[[null,0]]],\n"
         "[5.05,[[null,0]]],\n"
         "[10.10,[[4,2]]],\n"
         "[20.20,[[null,0]]]\n"
         "]}\n"},
        {"sql",
         "SELECT S.Amount, S.Lines.(CASE WHEN Qty > 2 THEN \"big\" ELSE \"small\" END, Item.Name) FROM Sales S "
         "WHERE S.Amount > 10 ORDER BY S.Amount",
         "{\"columns\":[\"Sales:S.Amount\",{\"name\":\"Sales:S.Lines\",\"columns\":["
         "\"CASE WHEN Sales:S.Lines.Qty > 2 THEN Sales:S.Lines.'big' ELSE Sales:S.Lines.'small' END\","
         "\"Sales:S.Lines.Item.Name\"]}],\"rows\":[\n"
         "[10.10,[[\"big\",\"Apple\"],[\"small\",\"Pear\"]]],\n"
         "[20.20,[]]\n"
         "]}\n"},
        // A name that is not a field of the lines starts a path of its own: the sale's goods.
        {"sql", "SELECT S.Amount, S.Lines.(Qty * S.Goods.Price) FROM Sales S WHERE S.Amount > 10 ORDER BY S.Amount",
         "{\"columns\":[\"Sales:S.Amount\",{\"name\":\"Sales:S.Lines\",\"columns\":["
         "\"Sales:S.Lines.Qty*Sales:S.Goods.Price\"]}],\"rows\":[\n"
         "[10.10,[[4.5000000000],[1.5000000000]]],\n"
         "[20.20,[]]\n"
         "]}\n"},
        // Ordered by the computed value: each sale's lines in its order.
        {"sql",
         "SELECT S.Amount, S.Lines.(Qty * 2) FROM Sales S WHERE S.Amount > 10 ORDER BY S.Amount, S.Lines.Qty * 2",
         "{\"columns\":[\"Sales:S.Amount\",{\"name\":\"Sales:S.Lines\",\"columns\":[\"Sales:S.Lines.Qty*2\"]}],"
         "\"rows\":[\n"
         "[10.10,[[2.0000000000],[6.0000000000]]],\n"
         "[20.20,[]]\n"
         "]}\n"},
    };
    for (const auto& c : cases) {
        const ChildResult result = tool({"--format", "json", c.command, "@", c.text});
        EXPECT_EQ(result.status, 0) << c.text;
        EXPECT_EQ(result.out, c.out) << c.text;
        EXPECT_EQ(result.err, "") << c.text;
    }
    // A condition over the lines in a query without a nested-table item still repeats the sale
    // once per matching line: 10.10 twice.
    EXPECT_EQ(ok({"--format", "json", "query", "@", "SELECT COUNT(*) AS N FROM Sales AS S WHERE S.Lines.Qty > 0"}),
              "{\"columns\":[\"N\"],\"rows\":[\n[2]\n]}\n");
}

// INSERT writes the rows of a nested table's own nested tables, at every depth the tables have,
// each owned by the row whose list holds it; an INSERT inside an UPDATE writes the same rows for
// the updated records; a wrong row names the column it misses.
TEST_F(IbtoolNestedItemsTest, InsertWritesTheRowsOfNestedTablesAtEveryDepth) {
    EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}), "");
    EXPECT_EQ(ok({"sql", "@",
                  "CREATE TABLE D2 (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines (FIELD LineID REF SELF, "
                  "FIELD Q NUMERIC(5,0), TABLE Parts (FIELD C NUMERIC(5,0))));\n"
                  "CREATE TABLE D3 (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines (FIELD LineID REF SELF, "
                  "FIELD Q NUMERIC(5,0), TABLE Parts (FIELD PartID REF SELF, FIELD C NUMERIC(5,0), "
                  "TABLE Bits (FIELD B NUMERIC(5,0)))))"}),
              "");
    // Each step's whole output in JSON; an INSERT's keys are new each run, so only their count.
    const std::string twoKeys = "(2 keys)";
    const struct {
        std::string text, out;
    } steps[] = {
        {"INSERT INTO D2 (N, Lines.(Q, Parts.(C))) VALUES ((1, ((20, ((1), (2))), (21, ((3))))), (2, ()))", twoKeys},
        {"SELECT D.N, D.Lines.(Q) FROM D2 D ORDER BY D.N",
         "{\"columns\":[\"D2:D.N\",{\"name\":\"D2:D.Lines\",\"columns\":[\"D2:D.Lines.Q\"]}],\"rows\":[\n"
         "[1,[[20],[21]]],\n"
         "[2,[]]\n"
         "]}\n"},
        {"SELECT L.D2.N, L.Q, L.Parts.(C) FROM D2.Lines L ORDER BY L.D2.N, L.Q",
         "{\"columns\":[\"Lines:L.D2.N\",\"Lines:L.Q\",{\"name\":\"Lines:L.Parts\",\"columns\":[\"Lines:L.Parts.C\"]}],"
         "\"rows\":[\n"
         "[1,20,[[1],[2]]],\n"
         "[1,21,[[3]]]\n"
         "]}\n"},
        // The owner's own key read from its lines leads back to the owner; a line's key to the line.
        {"SELECT L.ID.N, L.ID.ID.N, L.LineID.Q FROM D2.Lines L ORDER BY L.Q",
         "{\"columns\":[\"Lines:L.ID.N\",\"Lines:L.ID.ID.N\",\"Lines:L.LineID.Q\"],\"rows\":[\n"
         "[1,1,20],\n"
         "[1,1,21]\n"
         "]}\n"},
        // The same lines for the second document, through its UPDATE.
        {"UPDATE D2 SET (INSERT INTO Lines (Q, Parts.(C)) VALUES ((20, ((1), (2))), (21, ((3))))) WHERE D2.N = 2",
         "{\"statement\":\"UPDATE\",\"value\":1}\n"},
        {"SELECT L.D2.N, L.Q, L.Parts.(C) FROM D2.Lines L ORDER BY L.D2.N, L.Q",
         "{\"columns\":[\"Lines:L.D2.N\",\"Lines:L.Q\",{\"name\":\"Lines:L.Parts\",\"columns\":[\"Lines:L.Parts.C\"]}],"
         "\"rows\":[\n"
         "[1,20,[[1],[2]]],\n"
         "[1,21,[[3]]],\n"
         "[2,20,[[1],[2]]],\n"
         "[2,21,[[3]]]\n"
         "]}\n"},
        // Values computed over the parts, one level further down.
        {"SELECT L.Q, L.Parts.(C * 10, -C) FROM D2.Lines L ORDER BY L.D2.N, L.Q",
         "{\"columns\":[\"Lines:L.Q\",{\"name\":\"Lines:L.Parts\",\"columns\":[\"Lines:L.Parts.C*10\","
         "\"-Lines:L.Parts.C\"]}],\"rows\":[\n"
         "[20,[[10.0000000000,-1],[20.0000000000,-2]]],\n"
         "[21,[[30.0000000000,-3]]],\n"
         "[20,[[10.0000000000,-1],[20.0000000000,-2]]],\n"
         "[21,[[30.0000000000,-3]]]\n"
         "]}\n"},
        // Three levels: the parts of line 20 are 1 (bits 7 and 8) and 2 (none), of line 21 part 3
        // (bit 9).
        {"INSERT INTO D3 (N, Lines.(Q, Parts.(C, Bits.(B)))) VALUES "
         "((1, ((20, ((1, ((7), (8))), (2, ()))), (21, ((3, ((9))))))), (2, ()))",
         twoKeys},
        {"SELECT L.Q, L.Parts.(C) FROM D3.Lines L ORDER BY L.Q",
         "{\"columns\":[\"Lines:L.Q\",{\"name\":\"Lines:L.Parts\",\"columns\":[\"Lines:L.Parts.C\"]}],\"rows\":[\n"
         "[20,[[1],[2]]],\n"
         "[21,[[3]]]\n"
         "]}\n"},
        {"SELECT L.Q, COUNT(*) FROM D3.Lines L WHERE L.Parts.Bits.B > 0 GROUP BY L.Q ORDER BY L.Q",
         "{\"columns\":[\"Lines:L.Q\",\"COUNT(*)\"],\"rows\":[\n"
         "[20,2],\n"
         "[21,1]\n"
         "]}\n"},
        {"SELECT L.Q FROM D3.Lines L WHERE L.Parts.C = 1 AND L.Parts.Bits.B = 8 OR L.Parts.C = 3 AND "
         "L.Parts.Bits.B = 9 ORDER BY L.Q",
         "{\"columns\":[\"Lines:L.Q\"],\"rows\":[\n"
         "[20],\n"
         "[21]\n"
         "]}\n"},
        {"SELECT COUNT(*) FROM D3.Lines L WHERE L.Parts.C = 2 AND L.Parts.Bits.B > 0",
         "{\"columns\":[\"COUNT(*)\"],\"rows\":[\n[0]\n]}\n"},
    };
    for (const auto& step : steps) {
        const ChildResult result = tool({"--format", "json", "sql", "@", step.text});
        EXPECT_EQ(result.status, 0) << step.text;
        EXPECT_EQ(result.err, "") << step.text;
        if (step.out != twoKeys) {
            EXPECT_EQ(result.out, step.out) << step.text;
            continue;
        }
        // {"columns":["ref"],"rows":[ then one row a key.
        size_t rows = 0;
        for (size_t at = result.out.find("\n[\""); at != std::string::npos; at = result.out.find("\n[\"", at + 1))
            ++rows;
        EXPECT_EQ(rows, 2u) << result.out;
    }
    EXPECT_EQ(ok({"--format", "json", "query", "@",
                  "SELECT L.Q AS Q, L.Parts.C * 10 AS X FROM D2.Lines AS L WHERE L.Q = 20"}),
              "{\"columns\":[\"Q\",{\"name\":\"X\",\"columns\":[\"Column1\"]}],\"rows\":[\n"
              "[20,[[10],[20]]],\n"
              "[20,[[10],[20]]]\n"
              "]}\n");
    // A row of lines without the value of their parts names the column; nothing is written.
    const ChildResult wrong = tool({"sql", "@", "INSERT INTO D2 (N, Lines.(Q, Parts.(C))) VALUES ((3, ((20))))"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err,
              "Error in the database statement\n"
              "No value for column Parts (pos=58)\n"
              "at line 1, column 59:\n"
              "INSERT INTO D2 (N, Lines.(Q, Parts.(C))) VALUES ((3, ((20))))\n"
              "                                                          ^\n");
    EXPECT_EQ(ok({"--format", "json", "sql", "@", "SELECT COUNT(*) FROM D2 D"}),
              "{\"columns\":[\"COUNT(*)\"],\"rows\":[\n[2]\n]}\n");
}

// A query that groups the sales themselves (aggregates over the sales' own fields) has no value of
// a line for a group of sales: a line in its select list, ORDER BY or HAVING is refused at its
// place, naming the field, and nothing runs (HAVING over a line used to give rows). A sale's own
// field outside the grouping is named with no place. Where the lines are aggregated or grouped,
// they run.
TEST_F(IbtoolNestedItemsTest, ALineInAQueryThatGroupsTheSalesIsRefusedAtItsPlace) {
    createSales();
    const struct {
        std::string text, err;
    } refused[] = {
        {"SELECT S.Goods.Name AS G, SUM(S.Amount) AS T, S.Lines.(Qty) AS L FROM Sales AS S GROUP BY S.Goods.Name",
         "The field is not in the grouping \"Qty\"\n"
         "at line 1, column 56:\n"
         "SELECT S.Goods.Name AS G, SUM(S.Amount) AS T, S.Lines.(Qty) AS L FROM Sales AS S GROUP BY S.Goods.Name\n"
         "                                                       ^\n"},
        {"SELECT SUM(S.Amount) AS T, S.Lines.Qty AS L FROM Sales AS S",
         "The field is not in the grouping \"S.Lines.Qty\"\n"
         "at line 1, column 28:\n"
         "SELECT SUM(S.Amount) AS T, S.Lines.Qty AS L FROM Sales AS S\n"
         "                           ^\n"},
        {"SELECT S.Amount AS A, SUM(S.Amount) AS T FROM Sales AS S GROUP BY S.Amount ORDER BY S.Lines.Qty",
         "The field is not in the grouping \"S.Lines.Qty\"\n"
         "at line 1, column 85:\n"
         "SELECT S.Amount AS A, SUM(S.Amount) AS T FROM Sales AS S GROUP BY S.Amount ORDER BY S.Lines.Qty\n"
         "                                                                                    ^\n"},
        {"SELECT S.Amount AS A, SUM(S.Amount) AS T FROM Sales AS S GROUP BY S.Amount HAVING S.Lines.Qty > 1",
         "The field is not in the grouping \"S.Lines.Qty\"\n"
         "at line 1, column 83:\n"
         "SELECT S.Amount AS A, SUM(S.Amount) AS T FROM Sales AS S GROUP BY S.Amount HAVING S.Lines.Qty > 1\n"
         "                                                                                  ^\n"},
        // A sale's own field that is not grouped is named, with no place.
        {"SELECT S.Amount AS A, SUM(S.Amount) AS T FROM Sales AS S GROUP BY S.Goods",
         "The field is not in the grouping \"S.Amount\"\n"},
        {"SELECT SUM(S.Amount) AS T FROM Sales AS S HAVING S.Amount > 1",
         "The field is not in the grouping \"S.Amount\"\n"},
    };
    for (const auto& c : refused) {
        const ChildResult result = tool({"--format", "json", "query", "@", c.text});
        EXPECT_EQ(result.status, 1) << c.text;
        EXPECT_EQ(result.out, "") << c.text;
        EXPECT_EQ(result.err, c.err) << c.text;
    }
    EXPECT_EQ(ok({"--format", "json", "query", "@",
                  "SELECT S.Amount AS A, S.Lines.Item.Name AS I, SUM(S.Lines.Qty) AS Q FROM Sales AS S "
                  "GROUP BY S.Lines.Item.Name ORDER BY A"}),
              "{\"columns\":[\"A\",{\"name\":\"I\",\"columns\":[\"Name\"]},{\"name\":\"Q\",\"columns\":[\"Column1\"]}],"
              "\"rows\":[\n"
              "[1.00,[[null]],[[null]]],\n"
              "[5.05,[[null]],[[null]]],\n"
              "[10.10,[[\"Apple\"],[\"Pear\"]],[[3],[1]]],\n"
              "[20.20,[[null]],[[null]]]\n"
              "]}\n");
}

// A source of FROM reads the rows of a nested table's nested table, at every depth the tables
// have, in engine SQL and in the query language; the rows' owners (a part's line, the line's
// document) stay reachable from each row in engine SQL as from a line. A step that is no nested
// table names the source.
TEST_F(IbtoolNestedItemsTest, ASourceReadsTheRowsOfANestedTableAtAnyDepth) {
    EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}), "");
    EXPECT_EQ(ok({"sql", "@",
                  "CREATE TABLE D3 (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines (FIELD LineID REF SELF, "
                  "FIELD Q NUMERIC(5,0), TABLE Parts (FIELD PartID REF SELF, FIELD C NUMERIC(5,0), "
                  "TABLE Bits (FIELD B NUMERIC(5,0)))))"}),
              "");
    // Line 20 of document 1 has parts 1 (bits 7 and 8) and 2 (none), line 21 part 3 (bit 9).
    ok({"sql", "@",
        "INSERT INTO D3 (N, Lines.(Q, Parts.(C, Bits.(B)))) VALUES "
        "((1, ((20, ((1, ((7), (8))), (2, ()))), (21, ((3, ((9))))))), (2, ()))"});
    const struct {
        const char* command;
        std::string text, out;
    } cases[] = {
        {"sql", "SELECT P.C, P.Q, P.N, P.Lines.Q, P.D3.N FROM D3.Lines.Parts P ORDER BY P.C",
         "{\"columns\":[\"Parts:P.C\",\"Parts:P.Q\",\"Parts:P.N\",\"Parts:P.Q:1\",\"Parts:P.N:1\"],\"rows\":[\n"
         "[1,20,1,20,1],\n"
         "[2,20,1,20,1],\n"
         "[3,21,1,21,1]\n"
         "]}\n"},
        {"sql", "SELECT P.ID.N, P.LineID.Q, P.PartID.C FROM D3.Lines.Parts P ORDER BY P.C",
         "{\"columns\":[\"Parts:P.ID.N\",\"Parts:P.LineID.Q\",\"Parts:P.PartID.C\"],\"rows\":[\n"
         "[1,20,1],\n"
         "[1,20,2],\n"
         "[1,21,3]\n"
         "]}\n"},
        {"sql", "SELECT P.C, P.Bits.(B) FROM D3.Lines.Parts AS P ORDER BY P.C",
         "{\"columns\":[\"Parts:P.C\",{\"name\":\"Parts:P.Bits\",\"columns\":[\"Parts:P.Bits.B\"]}],\"rows\":[\n"
         "[1,[[7],[8]]],\n"
         "[2,[]],\n"
         "[3,[[9]]]\n"
         "]}\n"},
        {"sql", "SELECT X.B, X.C, X.Q, X.N FROM D3.Lines.Parts.Bits X ORDER BY X.B",
         "{\"columns\":[\"Bits:X.B\",\"Bits:X.C\",\"Bits:X.Q\",\"Bits:X.N\"],\"rows\":[\n"
         "[7,1,20,1],\n"
         "[8,1,20,1],\n"
         "[9,3,21,1]\n"
         "]}\n"},
        {"query", "SELECT P.C AS C FROM D3.Lines.Parts AS P ORDER BY C",
         "{\"columns\":[\"C\"],\"rows\":[\n[1],\n[2],\n[3]\n]}\n"},
        {"query", "SELECT P.C AS C, P.Bits.(B) AS X FROM D3.Lines.Parts AS P ORDER BY C",
         "{\"columns\":[\"C\",{\"name\":\"X\",\"columns\":[\"B\"]}],\"rows\":[\n"
         "[1,[[7],[8]]],\n"
         "[2,[]],\n"
         "[3,[[9]]]\n"
         "]}\n"},
        {"query", "SELECT X.B AS B FROM D3.Lines.Parts.Bits AS X ORDER BY B",
         "{\"columns\":[\"B\"],\"rows\":[\n[7],\n[8],\n[9]\n]}\n"},
        {"query", "SELECT COUNT(*) AS N FROM D3.Lines.Parts AS P", "{\"columns\":[\"N\"],\"rows\":[\n[3]\n]}\n"},
    };
    for (const auto& c : cases) {
        const ChildResult result = tool({"--format", "json", c.command, "@", c.text});
        EXPECT_EQ(result.status, 0) << c.text;
        EXPECT_EQ(result.out, c.out) << c.text;
        EXPECT_EQ(result.err, "") << c.text;
    }
    const struct {
        const char* command;
        std::string text, err;
    } refused[] = {
        {"sql", "SELECT P.C FROM D3.Lines.Pieces P",
         "Error in the database statement\n"
         "Table Lines has no nested table Pieces (pos=25)\n"
         "at line 1, column 26:\n"
         "SELECT P.C FROM D3.Lines.Pieces P\n"
         "                         ^\n"},
        {"query", "SELECT P.C AS C FROM D3.Lines.Pieces AS P",
         "Unknown table \"D3.Lines.Pieces\"\n"
         "at line 1, column 22:\n"
         "SELECT P.C AS C FROM D3.Lines.Pieces AS P\n"
         "                     ^\n"},
    };
    for (const auto& c : refused) {
        const ChildResult result = tool({c.command, "@", c.text});
        EXPECT_EQ(result.status, 1) << c.text;
        EXPECT_EQ(result.out, "") << c.text;
        EXPECT_EQ(result.err, c.err) << c.text;
    }
}

// A nested table has no table number, so the key of its own rows names no table: in the query
// language it is no reference of the table that owns the nested table. A name followed from it
// is not found (it used to be looked for in the owner and end in an engine error), REFS of the
// owner is refused (it used to hold for every line), and the owner's own key still leads to it.
TEST_F(IbtoolNestedItemsTest, ANestedTablesOwnKeyIsNoReferenceOfItsOwner) {
    createDocumentWithLinesAndParts();
    const struct {
        std::string text;
        int status;
        std::string out, err;
    } cases[] = {
        {"SELECT L.LineID.N AS X FROM D3.Lines AS L", 1, "",
         "Field not found \"L.LineID.N\"\n"
         "at line 1, column 8:\n"
         "SELECT L.LineID.N AS X FROM D3.Lines AS L\n"
         "       ^\n"},
        {"SELECT L.LineID.Q AS X FROM D3.Lines AS L", 1, "",
         "Field not found \"L.LineID.Q\"\n"
         "at line 1, column 8:\n"
         "SELECT L.LineID.Q AS X FROM D3.Lines AS L\n"
         "       ^\n"},
        {"SELECT L.Q AS Q FROM D3.Lines AS L WHERE L.LineID REFS D3", 1, "", "Incompatible operand type \"REFS\"\n"},
        {"SELECT L.Q AS Q FROM D3.Lines AS L WHERE L.LineID = L.LineID ORDER BY Q", 0,
         "{\"columns\":[\"Q\"],\"rows\":[\n[10],\n[20]\n]}\n", ""},
        {"SELECT D.ID.N AS N FROM D3 AS D", 0, "{\"columns\":[\"N\"],\"rows\":[\n[1]\n]}\n", ""},
        {"SELECT D.N AS N FROM D3 AS D WHERE D.ID REFS D3", 0, "{\"columns\":[\"N\"],\"rows\":[\n[1]\n]}\n", ""},
    };
    for (const auto& c : cases) {
        const ChildResult result = tool({"--format", "json", "query", "@", c.text});
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_EQ(result.out, c.out) << c.text;
        EXPECT_EQ(result.err, c.err) << c.text;
    }

    // A top-level table of the nested table's name is another table: the lines' keys still name
    // no table (they used to carry its number, 2, and so name records of it).
    EXPECT_EQ(ok({"sql", "@", "CREATE TABLE Lines (FIELD ID REF SELF, FIELD Q NUMERIC(5,0))"}), "");
    const struct {
        const char* command;
        std::string text, out;
    } keys[] = {
        {"sql", "SELECT L.LineID, L.Q FROM D3.Lines L ORDER BY L.Q",
         "{\"columns\":[\"Lines:L.LineID\",\"Lines:L.Q\"],\"rows\":[\n"
         "[\"0:(id)\",10],\n"
         "[\"0:(id)\",20]\n"
         "]}\n"},
        {"sql", "SELECT P.PartID, P.C FROM D3.Lines.Parts P ORDER BY P.C",
         "{\"columns\":[\"Parts:P.PartID\",\"Parts:P.C\"],\"rows\":[\n"
         "[\"0:(id)\",1],\n"
         "[\"0:(id)\",2],\n"
         "[\"0:(id)\",3]\n"
         "]}\n"},
        {"sql", "SELECT D.N, D.Lines.(LineID, Q) FROM D3 D",
         "{\"columns\":[\"D3:D.N\",{\"name\":\"D3:D.Lines\",\"columns\":[\"D3:D.Lines.LineID\","
         "\"D3:D.Lines.Q\"]}],\"rows\":[\n"
         "[1,[[\"0:(id)\",10],[\"0:(id)\",20]]]\n"
         "]}\n"},
        {"sql", "SELECT MAX(L.LineID), MIN(D.ID) FROM D3 D, D3.Lines L",
         "{\"columns\":[\"MAX(Lines:L.LineID)\",\"MIN(D3:D.ID)\"],\"rows\":[\n[\"0:(id)\",\"1:(id)\"]\n]}\n"},
        {"sql", "SELECT D.ID, D.N FROM D3 D", "{\"columns\":[\"D3:D.ID\",\"D3:D.N\"],\"rows\":[\n[\"1:(id)\",1]\n]}\n"},
        {"query", "SELECT L.LineID AS I, L.Q AS Q FROM D3.Lines AS L ORDER BY Q",
         "{\"columns\":[\"I\",\"Q\"],\"rows\":[\n"
         "[\"undefined\",10],\n"
         "[\"undefined\",20]\n"
         "]}\n"},
    };
    const auto masked = hosttest::masked_ids;
    for (const auto& c : keys) {
        const ChildResult result = tool({"--format", "json", c.command, "@", c.text});
        EXPECT_EQ(result.status, 0) << c.text;
        EXPECT_EQ(masked(result.out), c.out) << c.text;
        EXPECT_EQ(result.err, "") << c.text;
    }
}

// The key of a nested table's rows names no table (0) through every expression that carries it:
// CASE (with another line's key or the owner's key in ELSE), a derived table's column (and one
// over it, and an aggregate over it), a reference followed from such a column, UNION of two nested
// tables' keys, a nested-table item, SELECT INTO, IN over a derived table. A top-level table of
// the nested table's name is another table: the keys used to take its number through these (and
// follow into its rows, giving NULL), and without it CASE with the owner's key, UNION and the
// followed column ended in "Unknown table". The owner's key and that table's own key keep their
// numbers (1 and 2), also beside the lines' keys in one column. Rows by hand: one document (N 1)
// with lines Q 10 (parts C 1, 2) and Q 20 (part C 3); the top-level Lines has one row, Q 7.
TEST_F(IbtoolNestedItemsTest, ANestedKeyKeepsNoTableThroughEveryExpression) {
    createDocumentWithLinesAndParts();
    const auto masked = hosttest::masked_ids;
    const std::string twoLines = "[\"0:(id)\",10],\n[\"0:(id)\",20]\n]}\n";
    const struct {
        std::string text, out;
    } cases[] = {
        {"SELECT CASE WHEN L.Q > 0 THEN L.LineID END, L.Q FROM D3.Lines L ORDER BY L.Q",
         "{\"columns\":[\"CASE WHEN Lines:L.Q > 0 THEN Lines:L.LineID END\",\"Lines:L.Q\"],\"rows\":[\n" + twoLines},
        {"SELECT CASE WHEN L.Q > 10 THEN L.LineID ELSE M.LineID END, L.Q FROM D3.Lines L, D3.Lines M "
         "WHERE M.Q = 10 ORDER BY L.Q",
         "{\"columns\":[\"CASE WHEN Lines:L.Q > 10 THEN Lines:L.LineID ELSE Lines:M.LineID END\",\"Lines:L.Q\"],"
         "\"rows\":[\n" +
             twoLines},
        {"SELECT CASE WHEN L.Q > 10 THEN L.LineID ELSE D.ID END, L.Q FROM D3 D, D3.Lines L ORDER BY L.Q",
         "{\"columns\":[\"CASE WHEN Lines:L.Q > 10 THEN Lines:L.LineID ELSE D3:D.ID END\",\"Lines:L.Q\"],\"rows\":[\n"
         "[\"1:(id)\",10],\n"
         "[\"0:(id)\",20]\n"
         "]}\n"},
        {"SELECT X.K, X.Q FROM (SELECT L.LineID AS K, L.Q AS Q FROM D3.Lines L) X ORDER BY X.Q",
         "{\"columns\":[\"X.K\",\"X.Q\"],\"rows\":[\n" + twoLines},
        {"SELECT Y.K, Y.Q FROM (SELECT X.K AS K, X.Q AS Q FROM (SELECT L.LineID AS K, L.Q AS Q FROM D3.Lines L) X) Y "
         "ORDER BY Y.Q",
         "{\"columns\":[\"Y.K\",\"Y.Q\"],\"rows\":[\n" + twoLines},
        {"SELECT MAX(X.K) FROM (SELECT L.LineID AS K FROM D3.Lines L) X",
         "{\"columns\":[\"MAX(X.K)\"],\"rows\":[\n[\"0:(id)\"]\n]}\n"},
        {"SELECT X.K.Q FROM (SELECT L.LineID AS K FROM D3.Lines L) X ORDER BY X.K.Q",
         "{\"columns\":[\"X.K.Q\"],\"rows\":[\n[10],\n[20]\n]}\n"},
        {"SELECT X.K.Q, X.C FROM (SELECT P.LineID AS K, P.C AS C FROM D3.Lines.Parts P) X ORDER BY X.C",
         "{\"columns\":[\"X.K.Q\",\"X.C\"],\"rows\":[\n[10,1],\n[10,2],\n[20,3]\n]}\n"},
        {"SELECT L.LineID AS K, L.Q AS Q FROM D3.Lines L UNION ALL SELECT P.PartID, P.C FROM D3.Lines.Parts P "
         "ORDER BY Q",
         "{\"columns\":[\"K\",\"Q\"],\"rows\":[\n"
         "[\"0:(id)\",1],\n"
         "[\"0:(id)\",2],\n"
         "[\"0:(id)\",3],\n" +
             twoLines},
        {"SELECT MAX(X.K) FROM (SELECT L.LineID AS K FROM D3.Lines L UNION ALL SELECT P.PartID FROM D3.Lines.Parts P) "
         "X",
         "{\"columns\":[\"MAX(X.K)\"],\"rows\":[\n[\"0:(id)\"]\n]}\n"},
        {"SELECT D.N, D.Lines.(CASE WHEN Q > 0 THEN LineID END, Q) FROM D3 D",
         "{\"columns\":[\"D3:D.N\",{\"name\":\"D3:D.Lines\",\"columns\":[\"CASE WHEN D3:D.Lines.Q > 0 THEN "
         "D3:D.Lines.LineID END\",\"D3:D.Lines.Q\"]}],\"rows\":[\n"
         "[1,[[\"0:(id)\",10],[\"0:(id)\",20]]]\n"
         "]}\n"},
        {"SELECT L.Q FROM D3.Lines L WHERE L.LineID IN "
         "(SELECT X.K FROM (SELECT M.LineID AS K FROM D3.Lines M WHERE M.Q = 20) X)",
         "{\"columns\":[\"Lines:L.Q\"],\"rows\":[\n[20]\n]}\n"},
        {"SELECT L.LineID AS K, L.Q AS Q INTO #T FROM D3.Lines L; SELECT T.K, T.Q FROM #T T ORDER BY T.Q",
         "{\"statement\":\"SELECT\",\"value\":2}\n{\"columns\":[\"#T:T.K\",\"#T:T.Q\"],\"rows\":[\n" + twoLines},
        {"SELECT X.K, CASE WHEN D.N > 0 THEN D.ID END FROM (SELECT D.ID AS K FROM D3 D) X, D3 D",
         "{\"columns\":[\"X.K\",\"CASE WHEN D3:D.N > 0 THEN D3:D.ID END\"],\"rows\":[\n[\"1:(id)\",\"1:(id)\"]\n]}\n"},
    };
    const auto check = [&](const char* command, const std::string& text, const std::string& out) {
        const ChildResult result = tool({"--format", "json", command, "@", text});
        EXPECT_EQ(result.status, 0) << text;
        EXPECT_EQ(masked(result.out), out) << text;
        EXPECT_EQ(result.err, "") << text;
    };
    for (const auto& c : cases) check("sql", c.text, c.out);

    EXPECT_EQ(ok({"sql", "@", "CREATE TABLE Lines (FIELD ID REF SELF, FIELD Q NUMERIC(5,0))"}), "");
    ok({"sql", "@", "INSERT INTO Lines (Q) VALUES (7)"});
    for (const auto& c : cases) check("sql", c.text, c.out);
    const struct {
        std::string text, out;
    } beside[] = {
        {"SELECT L.LineID AS K, L.Q AS Q FROM D3.Lines L UNION ALL SELECT T.ID, T.Q FROM Lines T ORDER BY Q",
         "{\"columns\":[\"K\",\"Q\"],\"rows\":[\n[\"2:(id)\",7],\n" + twoLines},
        {"SELECT CASE WHEN L.Q > 10 THEN L.LineID ELSE T.ID END, L.Q FROM D3.Lines L, Lines T ORDER BY L.Q",
         "{\"columns\":[\"CASE WHEN Lines:L.Q > 10 THEN Lines:L.LineID ELSE Lines:T.ID END\",\"Lines:L.Q\"],"
         "\"rows\":[\n"
         "[\"2:(id)\",10],\n"
         "[\"0:(id)\",20]\n"
         "]}\n"},
        // A line's key is no reference to a record of the other table.
        {"SELECT CAST(L.LineID AS REF(Lines)), L.Q FROM D3.Lines L ORDER BY L.Q",
         "{\"columns\":[\"CAST(Lines:L.LineID AS REF(Lines))\",\"Lines:L.Q\"],\"rows\":[\n[null,10],\n[null,20]\n]}\n"},
        {"SELECT X.K, X.Q FROM (SELECT T.ID AS K, T.Q AS Q FROM Lines T) X",
         "{\"columns\":[\"X.K\",\"X.Q\"],\"rows\":[\n[\"2:(id)\",7]\n]}\n"},
    };
    for (const auto& c : beside) check("sql", c.text, c.out);

    // The query language's forms give no table's number either (a line's key reads as no
    // reference there: "undefined", taken here as the key's own "0:(id)").
    const auto noTable = [&](std::string text) {
        text = masked(text);
        for (size_t at = text.find("\"undefined\""); at != std::string::npos; at = text.find("\"undefined\"", at))
            text.replace(at, 11, "\"0:(id)\"");
        return text;
    };
    const struct {
        std::string text, out;
    } queries[] = {
        {"SELECT CASE WHEN L.Q > 0 THEN L.LineID END AS K, L.Q AS Q FROM D3.Lines AS L ORDER BY Q",
         "{\"columns\":[\"K\",\"Q\"],\"rows\":[\n" + twoLines},
        {"SELECT CASE WHEN L.Q > 10 THEN L.LineID ELSE D.ID END AS K, L.Q AS Q FROM D3 AS D, D3.Lines AS L "
         "ORDER BY Q",
         "{\"columns\":[\"K\",\"Q\"],\"rows\":[\n[\"1:(id)\",10],\n[\"0:(id)\",20]\n]}\n"},
        {"SELECT X.K AS K, X.Q AS Q FROM (SELECT L.LineID AS K, L.Q AS Q FROM D3.Lines AS L) AS X ORDER BY Q",
         "{\"columns\":[\"K\",\"Q\"],\"rows\":[\n" + twoLines},
        {"SELECT MAX(X.K) AS K FROM (SELECT L.LineID AS K FROM D3.Lines AS L) AS X",
         "{\"columns\":[\"K\"],\"rows\":[\n[\"0:(id)\"]\n]}\n"},
        {"SELECT T.ID AS K, T.Q AS Q FROM Lines AS T", "{\"columns\":[\"K\",\"Q\"],\"rows\":[\n[\"2:(id)\",7]\n]}\n"},
    };
    for (const auto& c : queries) {
        const ChildResult result = tool({"--format", "json", "query", "@", c.text});
        EXPECT_EQ(result.status, 0) << c.text;
        EXPECT_EQ(noTable(result.out), c.out) << c.text;
        EXPECT_EQ(result.err, "") << c.text;
    }

    // A message that shows the key's type names the table by its own name, as it is written.
    const ChildResult mismatch = tool({"sql", "@", "SELECT L.LineID FROM D3.Lines L UNION SELECT L.Q FROM D3.Lines L"});
    EXPECT_EQ(mismatch.status, 1);
    EXPECT_EQ(mismatch.out, "");
    EXPECT_EQ(mismatch.err,
              "Error in the database statement\n"
              "The type of union column Lines:L.Q NUMERIC(5,0) does not match Lines:L.LineID REF(Lines) (pos=49)\n"
              "at line 1, column 50:\n"
              "SELECT L.LineID FROM D3.Lines L UNION SELECT L.Q FROM D3.Lines L\n"
              "                                                 ^\n");
}

}  // namespace

namespace {

TEST_F(IbtoolNestedItemsTest, ADerivedTableThatSelectsANestedTablesColumnsIsRefusedNamingIt) {
    EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}), "");
    EXPECT_EQ(ok({"sql", "@",
                  "CREATE TABLE D3 (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines (FIELD LineID REF SELF, "
                  "FIELD Q NUMERIC(5,0)))"}),
              "");
    ok({"sql", "@", "INSERT INTO D3 (N, Lines.(Q)) VALUES ((1, ((10), (20))))"});
    const std::string text = "SELECT X.N FROM (SELECT D.N AS N, D.Lines.(Q) AS L FROM D3 D) X";
    const struct {
        const char* lang;
        std::string err;
    } cases[] = {
        {"en",
         "Error in the database statement\n"
         "The derived table X selects the columns of a nested table, which a derived table cannot hold: select "
         "the nested table's rows with the nested table as the source (FROM T.N AS L), or leave its columns out\n"},
        {"ru",
         "Ошибка в инструкции базы данных\n"
         "Производная таблица X выбирает колонки вложенной таблицы, а производная таблица не может их содержать: "
         "выбирайте строки вложенной таблицы с ней в качестве источника (FROM T.N AS L) или уберите её колонки\n"},
    };
    for (const auto& c : cases) {
        const ChildResult result = tool({"--lang", c.lang, "sql", "@", text});
        EXPECT_EQ(result.status, 1) << c.lang;
        EXPECT_EQ(result.out, "") << c.lang;
        EXPECT_EQ(result.err, c.err) << c.lang;
    }
    // Without the nested table's columns the derived table reads its rows.
    EXPECT_EQ(ok({"sql", "@", "SELECT X.N FROM (SELECT D.N AS N FROM D3 D) X"}), "X.N\n---\n  1\n(1 row)\n");
}

}  // namespace
