// "ibtool query" run as a separate process on a real file infobase: compile errors with their
// place in the text, command-line errors, parameters that name no table, the records of a query
// with TOTALS, conditions over values of different kinds, UNION over them, the items after an
// empty table, and AUTOORDER over tables without ordering fields.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "child_run.h"
#include "ibtool_folder.h"

namespace {

using hosttest::ChildResult;
using hosttest::run_child;

using hosttest::english;

class IbtoolQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ibtool-query-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // ibtool with the arguments; the infobase's directory stands where "@" is.
    ChildResult tool(std::vector<std::string> args, const std::string& input = {}) {
        for (std::string& arg : args)
            if (arg == "@") arg = path("ib");
        return run_child(IBTOOL_PATH, args, input, english);
    }
    // Long texts compared whole, a failure shown from the first difference on.
    static void expectSameText(const std::string& got, const std::string& expected) {
        if (got == expected) return;
        size_t at = 0;
        while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
        const size_t from = at > 80 ? at - 80 : 0;
        ADD_FAILURE() << "the texts (" << got.size() << " and " << expected.size() << " bytes) differ at byte " << at
                      << ":\n"
                      << got.substr(from, 240) << "\nexpected:\n"
                      << expected.substr(from, 240);
    }
    std::string ok(std::vector<std::string> args, const std::string& input = {}) {
        const ChildResult result = tool(std::move(args), input);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return result.out;
    }
    void createGoods() {
        EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}), "");
        EXPECT_EQ(ok({"sql", "@",
                      "CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(40) VARYING, "
                      "FIELD Price NUMERIC(15,2))"}),
                  "");
    }

    // Goods Apple 1.50, Pear 2.25, Plum 0.75; four sales, the first with two lines, the last
    // without goods. The references of Apple and Pear as ibtool prints them.
    struct SalesRefs {
        std::string apple, pear;
    };
    SalesRefs createSales() {
        createGoods();
        EXPECT_EQ(ok({"sql", "@",
                      "CREATE TABLE Sales (FIELD ID REF SELF, FIELD Goods REF(Goods), FIELD Amount NUMERIC(15,2), "
                      "FIELD SaleDate DATETIME, FIELD Paid BOOLEAN, "
                      "TABLE Lines (FIELD Item REF(Goods), FIELD Qty NUMERIC(10,0)))"}),
                  "");
        const std::string goods = ok({"--format", "csv", "sql", "@",
                                      "INSERT INTO Goods (Name, Price) VALUES ((\"Apple\", 1.50), (\"Pear\", 2.25), "
                                      "(\"Plum\", 0.75))"});
        // "ref", then one reference a line.
        std::vector<std::string> refs;
        for (size_t at = goods.find("\r\n"); at != std::string::npos && at + 2 < goods.size();) {
            const size_t end = goods.find("\r\n", at + 2);
            refs.push_back(goods.substr(at + 2, end - at - 2));
            at = end;
        }
        EXPECT_EQ(refs.size(), 3u) << goods;
        if (refs.size() < 2) return {};
        const SalesRefs out{refs[0], refs[1]};
        ok({"sql", "@",
            "INSERT INTO Sales (Goods, Amount, SaleDate, Paid, Lines.(Item, Qty)) VALUES ((" + out.apple +
                ", 10.10, DATETIME(2024,3,1), TRUE, ((" + out.apple + ", 3), (" + out.pear + ", 1))), (" + out.apple +
                ", 20.20, DATETIME(2024,3,2), FALSE, ()), (" + out.pear +
                ", 5.05, DATETIME(2024,3,2), TRUE, ()));\n"
                "INSERT INTO Sales (Amount, SaleDate, Paid) VALUES (1.00, DATETIME(2024,3,3), FALSE)"});
        return out;
    }

    std::string dir_;
};

// Each query prints as "ibtool sql" prints a result, in every format: exact decimals at their
// column's scale (a sum, a literal, a parameter or a cast gives no scale), NULL for a missing
// reference, a nested table's row count, parameters of every kind.
TEST_F(IbtoolQueryTest, QueriesPrintAsSqlPrintsInEveryFormat) {
    const SalesRefs refs = createSales();
    const std::string report =
        "Name  | Total | N\n"
        "------+-------+--\n"
        "Pear  |  5.05 | 1\n"
        "Apple |  30.3 | 2\n"
        "(2 rows)\n";
    const std::string reportCsv = "Name,Total,N\r\nPear,5.05,1\r\nApple,30.3,2\r\n";
    const std::string reportJson =
        "{\"columns\":[\"Name\",\"Total\",\"N\"],\"rows\":[\n"
        "[\"Pear\",5.05,1],\n"
        "[\"Apple\",30.3,2]\n"
        "]}\n";
    const struct {
        std::vector<std::string> args;  // after "query @"
        std::string table, csv, json;
    } cases[] = {
        {{"SELECT S.Goods.Name AS Name, S.Amount AS Amount FROM Sales AS S ORDER BY Amount"},
         "Name  | Amount\n"
         "------+-------\n"
         "NULL  |   1.00\n"
         "Pear  |   5.05\n"
         "Apple |  10.10\n"
         "Apple |  20.20\n"
         "(4 rows)\n",
         "Name,Amount\r\n,1.00\r\nPear,5.05\r\nApple,10.10\r\nApple,20.20\r\n",
         "{\"columns\":[\"Name\",\"Amount\"],\"rows\":[\n"
         "[null,1.00],\n"
         "[\"Pear\",5.05],\n"
         "[\"Apple\",10.10],\n"
         "[\"Apple\",20.20]\n"
         "]}\n"},
        {{"SELECT G.Name AS Name, SUM(S.Amount) AS Total, COUNT(*) AS N FROM Sales AS S INNER JOIN Goods AS G "
          "ON S.Goods = G.ID GROUP BY G.Name ORDER BY Total"},
         report,
         reportCsv,
         reportJson},
        {{"ВЫБРАТЬ G.Name КАК Name, СУММА(S.Amount) КАК Total, КОЛИЧЕСТВО(*) КАК N ИЗ Sales КАК S "
          "ВНУТРЕННЕЕ СОЕДИНЕНИЕ Goods КАК G ПО S.Goods = G.ID СГРУППИРОВАТЬ ПО G.Name УПОРЯДОЧИТЬ ПО Total"},
         report,
         reportCsv,
         reportJson},
        {{"SELECT L.Item.Name AS Item, L.Qty AS Qty FROM Sales.Lines AS L ORDER BY Item"},
         "Item  | Qty\n"
         "------+----\n"
         "Apple |   3\n"
         "Pear  |   1\n"
         "(2 rows)\n",
         "Item,Qty\r\nApple,3\r\nPear,1\r\n",
         "{\"columns\":[\"Item\",\"Qty\"],\"rows\":[\n"
         "[\"Apple\",3],\n"
         "[\"Pear\",1]\n"
         "]}\n"},
        {{"SELECT S.Amount AS Amount, S.Lines FROM Sales AS S ORDER BY Amount"},
         "Amount | Lines\n"
         "-------+---------\n"
         "  1.00 | (0 rows)\n"
         "  5.05 | (0 rows)\n"
         " 10.10 | (2 rows)\n"
         " 20.20 | (0 rows)\n"
         "(4 rows)\n",
         "Amount,Lines\r\n1.00,(0 rows)\r\n5.05,(0 rows)\r\n10.10,(2 rows)\r\n20.20,(0 rows)\r\n",
         "{\"columns\":[\"Amount\",{\"name\":\"Lines\",\"columns\":[\"Item\",\"Qty\"]}],\"rows\":[\n"
         "[1.00,[]],\n"
         "[5.05,[]],\n"
         "[10.10,[[\"" +
             refs.apple + "\",3],[\"" + refs.pear +
             "\",1]]],\n"
             "[20.20,[]]\n"
             "]}\n"},
        {{"SELECT S.Goods.Name AS Name, S.Amount AS Amount FROM Sales AS S "
          "WHERE S.SaleDate >= &Since AND S.Paid = &Paid",
          "--param", "Since=2024-03-02", "--param", "Paid=true"},
         "Name | Amount\n"
         "-----+-------\n"
         "Pear |   5.05\n"
         "(1 row)\n",
         "Name,Amount\r\nPear,5.05\r\n",
         "{\"columns\":[\"Name\",\"Amount\"],\"rows\":[\n"
         "[\"Pear\",5.05]\n"
         "]}\n"},
        {{"SELECT S.Amount AS Amount FROM Sales AS S WHERE S.Goods = &Item ORDER BY Amount", "--param",
          "Item=" + refs.apple},
         "Amount\n"
         "------\n"
         " 10.10\n"
         " 20.20\n"
         "(2 rows)\n",
         "Amount\r\n10.10\r\n20.20\r\n",
         "{\"columns\":[\"Amount\"],\"rows\":[\n"
         "[10.10],\n"
         "[20.20]\n"
         "]}\n"},
        {{"SELECT &A AS A, &B AS B, &C AS C, &D AS D", "--param", "A=12.50", "--param", "B=2024-03-02", "--param",
          "C=\"123\"", "--param", "D=null"},
         "   A | B                   | C   | D\n"
         "-----+---------------------+-----+-----\n"
         "12.5 | 2024-03-02 00:00:00 | 123 | NULL\n"
         "(1 row)\n",
         "A,B,C,D\r\n12.5,2024-03-02 00:00:00,123,\r\n",
         "{\"columns\":[\"A\",\"B\",\"C\",\"D\"],\"rows\":[\n"
         "[12.5,\"2024-03-02 00:00:00\",\"123\",null]\n"
         "]}\n"},
        // A string parameter's quotes and SQL words are its own characters, and one used twice is
        // one value.
        {{"SELECT &Q AS Q, S.Amount AS Amount FROM Sales AS S WHERE S.Goods.Name = &N OR S.Goods.Name = &N", "--param",
          "Q=it's \"x\"; DROP TABLE Sales --", "--param", "N=Pear"},
         "Q                             | Amount\n"
         "------------------------------+-------\n"
         "it's \"x\"; DROP TABLE Sales -- |   5.05\n"
         "(1 row)\n",
         "Q,Amount\r\n\"it's \"\"x\"\"; DROP TABLE Sales --\",5.05\r\n",
         "{\"columns\":[\"Q\",\"Amount\"],\"rows\":[\n"
         "[\"it's \\\"x\\\"; DROP TABLE Sales --\",5.05]\n"
         "]}\n"},
        // A literal and a cast to NUMBER(p, s) give their columns no scale: each shows as its number.
        {{"SELECT 12.50 AS A, CAST(S.Amount AS NUMBER(15, 3)) AS B FROM Sales AS S WHERE S.Amount > 20"},
         "   A |    B\n"
         "-----+-----\n"
         "12.5 | 20.2\n"
         "(1 row)\n",
         "A,B\r\n12.5,20.2\r\n",
         "{\"columns\":[\"A\",\"B\"],\"rows\":[\n"
         "[12.5,20.2]\n"
         "]}\n"},
        // Nor does one part of a UNION give its scale to the other's numbers.
        {{"SELECT 12.50 AS A UNION ALL SELECT 3"},
         "   A\n"
         "----\n"
         "12.5\n"
         "   3\n"
         "(2 rows)\n",
         "A\r\n12.5\r\n3\r\n",
         "{\"columns\":[\"A\"],\"rows\":[\n"
         "[12.5],\n"
         "[3]\n"
         "]}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const struct {
            const char* format;
            const std::string& expected;
        } formats[] = {{"table", c.table}, {"csv", c.csv}, {"json", c.json}};
        for (const auto& f : formats) {
            std::vector<std::string> args = {"--format", f.format, "query", "@"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            EXPECT_EQ(ok(args), f.expected) << f.format;
        }
    }
}

// Cyrillic names of tables, fields, aliases and parameters, and the order of the infobase's
// collation: letter case ignored and ё beside е (in code-unit order ёлка would come last and Жук
// before абрикос). Russian, English and mixed keywords give the same rows, and so does ibtool sql.
TEST_F(IbtoolQueryTest, CyrillicNamesOrderAsTheInfobasesCollation) {
    EXPECT_EQ(ok({"create", "@", "--locale", "ru_RU"}), "");
    EXPECT_EQ(ok({"sql", "@",
                  "CREATE TABLE Товары (FIELD Ссылка REF SELF, FIELD Наименование STRING(40) VARYING, "
                  "FIELD Цена NUMERIC(15,2))"}),
              "");
    // Арбуз costs nothing, so the condition on the price leaves it out.
    ok({"sql", "@",
        "INSERT INTO Товары (Наименование, Цена) VALUES ((\"Яблоко\", 1.50), (\"ёлка\", 2), (\"Жук\", 0.25), "
        "(\"абрикос\", 3.10), (\"Арбуз\", 0))"});
    const std::string expected =
        "Наименование | Цена\n"
        "-------------+-----\n"
        "абрикос      | 3.10\n"
        "ёлка         | 2.00\n"
        "Жук          | 0.25\n"
        "Яблоко       | 1.50\n"
        "(4 rows)\n";
    for (const char* text : {
             "ВЫБРАТЬ Т.Наименование КАК Наименование, Т.Цена КАК Цена ИЗ Товары КАК Т ГДЕ Т.Цена > &Мин "
             "УПОРЯДОЧИТЬ ПО Наименование",
             "SELECT Т.Наименование AS Наименование, Т.Цена AS Цена FROM Товары AS Т WHERE Т.Цена > &Мин "
             "ORDER BY Наименование",
             "SELECT Т.Наименование КАК Наименование, Т.Цена AS Цена ИЗ Товары КАК Т WHERE Т.Цена > &Мин "
             "УПОРЯДОЧИТЬ ПО Наименование",
         }) {
        EXPECT_EQ(ok({"query", "@", text, "--param", "Мин=0"}), expected) << text;
    }
    EXPECT_EQ(ok({"sql", "@",
                  "SELECT Т.Наименование AS Наименование, Т.Цена AS Цена FROM Товары Т WHERE Т.Цена > 0 "
                  "ORDER BY Т.Наименование"}),
              expected);
}

TEST_F(IbtoolQueryTest, CompileErrorsShowWhereTheyLie) {
    createGoods();
    {
        std::ofstream file(path("q.txt"));
        file << "SELECT G.Name AS Name\nFROM Goods AS G\nWHERE G.Price > 1 garbage\n";
    }
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"query", "@", "SELECT G.Nme FROM Goods AS G"},
         "Field not found \"G.Nme\"\n"
         "at line 1, column 8:\n"
         "SELECT G.Nme FROM Goods AS G\n"
         "       ^\n"},
        {{"query", "@", "-f", path("q.txt")},
         "Query text error \"garbage\"\n"
         "at line 3, column 19:\n"
         "WHERE G.Price > 1 garbage\n"
         "                  ^\n"},
        {{"query", "@", "SELECT G.Name\r\nFROM Goodz AS G"},
         "Unknown table \"Goodz\"\n"
         "at line 2, column 6:\n"
         "FROM Goodz AS G\n"
         "     ^\n"},
        {{"query", "@", "SELECT G.Name FROM Goods AS G WHERE G.Price > &Min"}, "Parameter is not set \"Min\"\n"},
        {{"--lang", "ru", "query", "@", "SELECT G.Nme FROM Goods AS G"},
         "Поле не найдено \"G.Nme\"\n"
         "строка 1, позиция 8:\n"
         "SELECT G.Nme FROM Goods AS G\n"
         "       ^\n"},
        {{"query", "@", "SELECT &R AS R", "--param", "R=99:00112233445566778899AABBCCDDEEFF"},
         "the reference 99:00112233445566778899AABBCCDDEEFF names no table of the infobase\n"},
    };
    for (const auto& c : cases) {
        const ChildResult result = tool(c.args);
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

// The sanitizer build's ibtool started as a person starts it, without the settings ctest gives
// (none at all, or leak detection asked for alone), says what it says under ctest and nothing
// more: its leak check at exit ends cleanly. A query error leaves the module's dynamic thread
// storage where the sanitizer runtime took it for another glibc's and its tracer died at exit.
TEST_F(IbtoolQueryTest, ErrorsSayTheSameWhenTheToolIsStartedWithoutTheTestSettings) {
    createGoods();
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"query", "@", "SELECT G.Nme FROM Goods AS G"},
         "Field not found \"G.Nme\"\n"
         "at line 1, column 8:\n"
         "SELECT G.Nme FROM Goods AS G\n"
         "       ^\n"},
        {{"--lang", "ru", "query", "@", "SELECT G.Nme FROM Goods AS G"},
         "Поле не найдено \"G.Nme\"\n"
         "строка 1, позиция 8:\n"
         "SELECT G.Nme FROM Goods AS G\n"
         "       ^\n"},
        {{"query", "@", "SELECT G.Name FROM Goods AS G WHERE G.Price > &Min"}, "Parameter is not set \"Min\"\n"},
    };
    for (const char* settings : {"ASAN_OPTIONS=", "ASAN_OPTIONS=detect_leaks=1"}) {
        for (const auto& c : cases) {
            std::vector<std::string> args = c.args;
            for (std::string& arg : args)
                if (arg == "@") arg = path("ib");
            const ChildResult result = run_child(IBTOOL_PATH, args, {}, {"LC_ALL=C", "LANG=C", settings});
            EXPECT_EQ(result.status, 1) << settings << "\n" << result.err;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, c.err) << settings;
        }
    }
}

// Long and hostile texts from a file, one piece a line so that the line shown stays short: each
// runs or ends with the system's message at its place, and the process ends normally.
TEST_F(IbtoolQueryTest, HostileTextsRunOrShowWhereTheyFail) {
    createGoods();
    ok({"sql", "@", "INSERT INTO Goods (Name, Price) VALUES ((\"Apple\", 1.50), (\"Pear\", 2.25), (\"Plum\", 0.75))"});
    const auto repeat = [](const std::string& piece, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += piece;
        return out;
    };
    const std::string zero(1, '\0');
    const std::string tooComplex =
        "The statement is too complex: it is nested more than 1000 levels deep or goes beyond a limit of the "
        "system\n";
    const std::string where = "SELECT G.Name AS Name FROM Goods AS G\nWHERE ";
    const struct {
        const char* name;
        std::string text;
        int status;
        std::string out, err;
    } cases[] = {
        {"a run of IS", where + "G.Name IS\n" + repeat("IS\n", 20000) + "NULL\n", 1, "",
         "Query text error \"IS\"\nat line 2, column 14:\nWHERE G.Name IS\n             ^\n"},
        // a chain is no nesting: it runs however long, up to the system's limit
        {"a chain of 999 +",
         "SELECT G.Price\n" + repeat("+ G.Price\n", 998) + "AS S FROM Goods AS G WHERE G.Name = \"Pear\"\n", 0,
         "      S\n-------\n2247.75\n(1 row)\n", ""},
        {"a chain of 100,000 +", "SELECT G.Price\n" + repeat("+ G.Price\n", 99999) + "AS S FROM Goods AS G\n", 1, "",
         tooComplex + "at line 1001, column 1:\n+ G.Price\n^\n"},
        {"a chain of 100,000 OR", where + "G.Price = 1\n" + repeat("OR G.Price = 1\n", 99999), 1, "",
         tooComplex + "at line 1001, column 12:\nOR G.Price = 1\n           ^\n"},
        {"500 parentheses", where + repeat("(\n", 500) + "G.Name = \"Pear\"" + repeat(")", 500) + "\n", 0,
         "Name\n----\nPear\n(1 row)\n", ""},
        {"10,000 parentheses", where + repeat("(\n", 10000) + "G.Price > 1" + repeat(")", 10000) + "\n", 1, "",
         tooComplex + "at line 1001, column 1:\n(\n^\n"},
        // beyond the 500 parts the file engine composes: refused at the first part too many, before
        // any part is compiled
        {"1,000 UNION ALL parts",
         "SELECT G.Name AS Name FROM Goods AS G WHERE G.Name = \"Pear\"\n" +
             repeat("UNION ALL SELECT G.Name FROM Goods AS G WHERE G.Name = \"Pear\"\n", 999),
         1, "",
         tooComplex + "at line 501, column 1:\nUNION ALL SELECT G.Name FROM Goods AS G WHERE G.Name = \"Pear\"\n^\n"},
        {"10,000 UNION parts",
         "SELECT G.Name AS Name FROM Goods AS G\n" + repeat("UNION SELECT G.Name FROM Goods AS G\n", 9999), 1, "",
         tooComplex + "at line 501, column 1:\nUNION SELECT G.Name FROM Goods AS G\n^\n"},
        {"a zero character in the code", "SELECT G.Name AS Name\nFROM Goods AS G" + zero + "\nWHERE G.Price > 1\n", 1,
         "", "Query text error\nat line 2, column 16:\nFROM Goods AS G\n"},
        {"a zero character in a string", where + "G.Name = \"Pe" + zero + "ar\"\n", 1, "",
         "Query text error\nat line 2, column 19:\nWHERE G.Name = \"Pe\n"},
        // More digits than a number holds: the number's overflow, a numeric error shown at the number.
        {"46 digits", where + "G.Price = " + repeat("9", 46) + "\n", 1, "",
         "Numeric error \"Numeric overflow\"\nat line 2, column 17:\nWHERE G.Price = " + repeat("9", 46) +
             "\n                ^\n"},
        {"a stray brace", where + "G.Price > 1 }\n", 1, "",
         "Query text error \"}\"\nat line 2, column 19:\nWHERE G.Price > 1 }\n                  ^\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream file(path("q.txt"), std::ios::binary);
            file << c.text;
        }
        const ChildResult result = tool({"query", "@", "-f", path("q.txt")});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// TOTALS BY lists give their records however long they are (3,000 items, one a line, three times
// the nesting limit of expressions); never a signal.
TEST_F(IbtoolQueryTest, LongTotalsByListsRun) {
    createGoods();
    ok({"sql", "@", "INSERT INTO Goods (Name, Price) VALUES ((\"Apple\", 1.50), (\"Pear\", 2.25))"});
    const auto text = [](int items) {
        std::string out =
            "SELECT G.Name AS Name, G.Price AS Price FROM Goods AS G WHERE G.Name = \"Pear\"\n"
            "TOTALS SUM(Price) BY Name\n";
        for (int i = 1; i < items; ++i) out += ", Name\n";
        return out;
    };
    const auto records = [](int items) {
        std::string out = "RecordType,Level,Name,Price\r\n";
        for (int level = 0; level < items; ++level) out += "GroupTotal," + std::to_string(level) + ",Pear,2.25\r\n";
        return out + "DetailRecord," + std::to_string(items) + ",Pear,2.25\r\n";
    };
    for (int items : {1000, 3000}) {
        SCOPED_TRACE(items);
        {
            std::ofstream file(path("q.txt"), std::ios::binary);
            file << text(items);
        }
        const ChildResult result = tool({"--format", "csv", "query", "@", "-f", path("q.txt")});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, records(items));
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(IbtoolQueryTest, GroupedTotalsShowTheirRecordTypesAndLevels) {
    createGoods();
    for (const char* statement :
         {"CREATE TABLE Sales (FIELD ID REF SELF, FIELD Goods REF(Goods) NULL, FIELD Amount NUMERIC(15,2))",
          "INSERT INTO Goods (Name, Price) VALUES ((\"Apple\", 1), (\"Pear\", 2))",
          "INSERT INTO Sales (Goods, Amount) VALUES (SELECT G.ID, 20.20 FROM Goods G WHERE G.Name = \"Apple\")",
          "INSERT INTO Sales (Goods, Amount) VALUES (SELECT G.ID, 5.05 FROM Goods G WHERE G.Name = \"Pear\")",
          "INSERT INTO Sales (Goods, Amount) VALUES (SELECT G.ID, 10.10 FROM Goods G WHERE G.Name = \"Apple\")"})
        ok({"sql", "@", statement});
    EXPECT_EQ(ok({"query", "@",
                  "SELECT G.Name AS Name, S.Amount AS Amount FROM Sales AS S INNER JOIN Goods AS G ON S.Goods = G.ID "
                  "ORDER BY Name, Amount TOTALS SUM(Amount) BY OVERALL, Name"}),
              "RecordType   | Level | Name  | Amount\n"
              "-------------+-------+-------+-------\n"
              "Overall      |     0 | NULL  |  35.35\n"
              "GroupTotal   |     1 | Apple |  30.30\n"
              "DetailRecord |     2 | Apple |  10.10\n"
              "DetailRecord |     2 | Apple |  20.20\n"
              "GroupTotal   |     1 | Pear  |   5.05\n"
              "DetailRecord |     2 | Pear  |   5.05\n"
              "(6 rows)\n");
}

// Rows that no group of a grouping claims (here ONLY HIERARCHY over goods that form no hierarchy,
// so the goods have no totals) are shown right below the record that holds them, one level down:
// the record the result keeps them under is not shown and adds no level of its own.
TEST_F(IbtoolQueryTest, RowsThatNoGroupClaimsShowOneLevelBelowTheirTotal) {
    createGoods();
    for (const char* statement : {"CREATE TABLE Sales (FIELD ID REF SELF, FIELD Goods REF(Goods), FIELD Amount "
                                  "NUMERIC(15,2), FIELD Paid BOOLEAN)",
                                  "INSERT INTO Goods (Name, Price) VALUES ((\"Apple\", 1.50), (\"Pear\", 2.25))",
                                  "INSERT INTO Sales (Goods, Amount, Paid) VALUES (SELECT G.ID, 10.10, TRUE FROM Goods "
                                  "G WHERE G.Name = \"Apple\")",
                                  "INSERT INTO Sales (Goods, Amount, Paid) VALUES (SELECT G.ID, 20.20, FALSE FROM "
                                  "Goods G WHERE G.Name = \"Apple\")",
                                  "INSERT INTO Sales (Goods, Amount, Paid) VALUES (SELECT G.ID, 5.05, TRUE FROM Goods "
                                  "G WHERE G.Name = \"Pear\")"})
        ok({"sql", "@", statement});
    const std::string select =
        "SELECT S.Goods.Name AS Name, S.Paid AS Paid, S.Amount AS Amount FROM Sales AS S ORDER BY Amount ";
    const struct {
        const char* totals;
        const char* out;
    } cases[] = {
        {"TOTALS SUM(Amount) BY OVERALL, S.Goods ONLY HIERARCHY",
         "RecordType   | Level | Name  | Paid  | Amount\n"
         "-------------+-------+-------+-------+-------\n"
         "Overall      |     0 | NULL  | NULL  |  35.35\n"
         "DetailRecord |     1 | Pear  | true  |   5.05\n"
         "DetailRecord |     1 | Apple | true  |  10.10\n"
         "DetailRecord |     1 | Apple | false |  20.20\n"
         "(4 rows)\n"},
        {"TOTALS SUM(Amount) BY Paid, S.Goods ONLY HIERARCHY",
         "RecordType   | Level | Name  | Paid  | Amount\n"
         "-------------+-------+-------+-------+-------\n"
         "GroupTotal   |     0 | NULL  | true  |  15.15\n"
         "DetailRecord |     1 | Pear  | true  |   5.05\n"
         "DetailRecord |     1 | Apple | true  |  10.10\n"
         "GroupTotal   |     0 | NULL  | false |  20.20\n"
         "DetailRecord |     1 | Apple | false |  20.20\n"
         "(5 rows)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.totals);
        EXPECT_EQ(ok({"query", "@", select + c.totals}), c.out);
    }
}

// A condition over a sale and its lines and the same condition written the other way round (NOT
// taken in through AND and OR, a NOT of a comparison written as the opposite comparison) choose
// the same sales and, for each, the same lines: a NOT is no test that a sale lacks such a line.
// A NULL (the name of no goods, of a line's missing item) is chosen by neither form.
TEST_F(IbtoolQueryTest, AConditionAndItsNegatedFormChooseTheSameSalesAndLines) {
    const SalesRefs refs = createSales();
    // Besides: 3.00 of pears with a line of 2 pears, 7.00 of no goods with a line of 1 apple,
    // 4.00 of pears with two lines of no item, 4 and 2.
    const std::string pear = refs.pear, apple = refs.apple;
    ok({"sql", "@",
        "INSERT INTO Sales (Goods, Amount, Lines.(Item, Qty)) VALUES ((" + pear + ", 3.00, ((" + pear + ", 2))));\n" +
            "INSERT INTO Sales (Amount, Lines.(Item, Qty)) VALUES ((7.00, ((" + apple + ", 1))));\n" +
            "INSERT INTO Sales (Goods, Amount, Lines.(Qty)) VALUES ((" + pear + ", 4.00, ((4), (2))))"});
    const std::string select = "SELECT S.Amount AS Amount, S.Lines.Qty AS Qty FROM Sales AS S WHERE ";
    const std::string header = "{\"columns\":[\"Amount\",{\"name\":\"Qty\",\"columns\":[\"Qty\"]}],\"rows\":[\n";
    const struct {
        const char* written;
        const char* negated;  // the same condition with its NOT taken in
        const char* rows;
    } cases[] = {
        {"NOT (S.Amount <> 10.10 AND S.Lines.Qty <> 1)", "S.Amount = 10.10 OR S.Lines.Qty = 1",
         "[7.00,[[1]]],\n[10.10,[[3],[1]]]\n"},
        {"NOT (S.Goods.Name <> \"Apple\" AND S.Lines.Qty <> 1)", "S.Goods.Name = \"Apple\" OR S.Lines.Qty = 1",
         "[7.00,[[1]]],\n[10.10,[[3],[1]]],\n[20.20,[]]\n"},
        {"NOT (S.Lines.Qty <> 1 AND S.Goods.Name <> \"Apple\")", "S.Lines.Qty = 1 OR S.Goods.Name = \"Apple\"",
         "[7.00,[[1]]],\n[10.10,[[3],[1]]],\n[20.20,[]]\n"},
        {"NOT (S.Goods.Name = \"Apple\" OR S.Lines.Qty = 1)", "S.Goods.Name <> \"Apple\" AND S.Lines.Qty <> 1",
         "[3.00,[[2]]],\n[4.00,[[4],[2]]]\n"},
        {"NOT (S.Lines.Item.Name = \"Pear\" OR S.Lines.Qty > 2)", "S.Lines.Item.Name <> \"Pear\" AND S.Lines.Qty <= 2",
         "[7.00,[[1]]],\n[10.10,[]]\n"},
        {"NOT S.Lines.Qty = 1", "S.Lines.Qty <> 1", "[3.00,[[2]]],\n[4.00,[[4],[2]]],\n[10.10,[[3]]]\n"},
        {"NOT NOT S.Lines.Qty = 1", "S.Lines.Qty = 1", "[7.00,[[1]]],\n[10.10,[[1]]]\n"},
        {"NOT (NOT S.Lines.Qty > 2 AND S.Amount > 2)", "S.Lines.Qty > 2 OR S.Amount <= 2",
         "[1.00,[]],\n[4.00,[[4]]],\n[10.10,[[3]]]\n"},
        {"NOT S.Lines.Item.Name <> \"Apple\"", "S.Lines.Item.Name = \"Apple\"", "[7.00,[[1]]],\n[10.10,[[3]]]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string expected = header + c.rows + "]}\n";
        for (const char* condition : {c.written, c.negated})
            EXPECT_EQ(ok({"--format", "json", "query", "@", select + condition + " ORDER BY Amount"}), expected)
                << condition;
    }
}

// TOTALS over two select columns of one expression total each column with its own aggregate,
// however the aggregates name them; two aggregates over one column are refused: the column holds
// one total.
TEST_F(IbtoolQueryTest, TotalsOfTwoColumnsOfOneExpressionShowBoth) {
    createSales();
    const std::string select = "SELECT S.Paid AS Paid, S.Amount AS Q, S.Amount AS R FROM Sales AS S ORDER BY Q ";
    const std::string both =
        "RecordType   | Level | Paid  |     Q |     R\n"
        "-------------+-------+-------+-------+------\n"
        "GroupTotal   |     0 | true  | 15.15 | 10.10\n"
        "DetailRecord |     1 | true  |  5.05 |  5.05\n"
        "DetailRecord |     1 | true  | 10.10 | 10.10\n"
        "GroupTotal   |     0 | false | 21.20 | 20.20\n"
        "DetailRecord |     1 | false |  1.00 |  1.00\n"
        "DetailRecord |     1 | false | 20.20 | 20.20\n"
        "(6 rows)\n";
    const std::string refused = "Totals by this field are not allowed\n";
    const struct {
        const char* totals;
        std::string out, err;
    } cases[] = {
        {"TOTALS SUM(Q), MAX(R) BY Paid", both, ""},           {"TOTALS MAX(R), SUM(Q) BY Paid", both, ""},
        {"TOTALS SUM(S.Amount), MAX(R) BY Paid", both, ""},    {"TOTALS SUM(Q), MAX(Q) BY Paid", "", refused},
        {"TOTALS SUM(S.Amount), MAX(Q) BY Paid", "", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.totals);
        const ChildResult result = tool({"query", "@", select + c.totals});
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.err.empty() ? 0 : 1);
    }
}

// The tool's tables have no ordering fields (no default field list, no hierarchy, no substitute
// ordering field): AUTOORDER orders as the ORDER BY, or the GROUP BY, written asks.
TEST_F(IbtoolQueryTest, AutoOrderOverTablesWithoutOrderingFieldsOrdersAsWritten) {
    createSales();
    const struct {
        std::string text, rows;
    } cases[] = {
        {"SELECT S.Goods.Name AS Name, S.Amount AS Amount FROM Sales AS S ORDER BY Amount DESC AUTOORDER",
         "Name  | Amount\n"
         "------+-------\n"
         "Apple |  20.20\n"
         "Apple |  10.10\n"
         "Pear  |   5.05\n"
         "NULL  |   1.00\n"
         "(4 rows)\n"},
        {"SELECT S.Goods.Name AS Name, S.Amount AS Amount FROM Sales AS S ORDER BY S.Goods.Name, Amount DESC "
         "AUTOORDER",
         "Name  | Amount\n"
         "------+-------\n"
         "NULL  |   1.00\n"
         "Apple |  20.20\n"
         "Apple |  10.10\n"
         "Pear  |   5.05\n"
         "(4 rows)\n"},
        {"SELECT S.Goods.Name AS Name, SUM(S.Amount) AS Total FROM Sales AS S GROUP BY S.Goods.Name AUTOORDER",
         "Name  | Total\n"
         "------+------\n"
         "NULL  |     1\n"
         "Apple |  30.3\n"
         "Pear  |  5.05\n"
         "(3 rows)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expectSameText(ok({"query", "@", c.text}), c.rows);
    }
}

TEST_F(IbtoolQueryTest, AWrongCommandLineIsRefusedBeforeAnythingOpens) {
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"query", "@", "SELECT 1 AS A", "--param", "Min"}, "ibtool: the parameter \"Min\" is not NAME=VALUE\n"},
        {{"query", "@", "SELECT 1 AS A", "--param", "=1"},
         "ibtool: \"\" is not a parameter name (letters, digits and \"_\", not a digit first)\n"},
        {{"query", "@", "SELECT 1 AS A", "--param", "A=1", "--param", "N"},
         "ibtool: the parameter \"N\" is not NAME=VALUE\n"},
        {{"query", "@", "SELECT 1 AS A", "--param", "D=2024-02-30"},
         "ibtool: \"2024-02-30\" is not a date (YYYY-MM-DD or YYYY-MM-DD hh:mm:ss)\n"},
        {{"query", "@", "SELECT 1 AS A", "--param"}, "ibtool: the option \"--param\" needs a value\n"},
        {{"query"}, "ibtool: missing argument: DIR\n"},
    };
    for (const auto& c : cases) {
        const ChildResult result = tool(c.args);
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string(c.err) + "Try 'ibtool --help'.\n");
    }
    // Nothing was opened or made.
    EXPECT_FALSE(std::filesystem::exists(path("ib")));
}

TEST_F(IbtoolQueryTest, NumericAndPeriodErrorsSayWhatHappened) {
    createGoods();
    ok({"sql", "@", "INSERT INTO Goods (Name, Price) VALUES ((\"Apple\", 1.5))"});
    const struct {
        const char* text;
        const char* err;
    } cases[] = {
        {"SELECT 1/0 AS X", "Numeric error\n"},
        {"SELECT 99999999999999999999999999999999999999 * 10 AS X", "Numeric error \"Numeric overflow\"\n"},
        {"SELECT G.Name AS Name, DATETIME(2024,1,1) AS D FROM Goods AS G "
         "TOTALS BY D PERIODS(SECOND, DATETIME(2024,1,1), DATETIME(2024,1,10))",
         "Query error \"PERIODS would fill more than 100000 periods\"\n"},
    };
    for (const auto& c : cases) {
        const ChildResult result = tool({"query", "@", c.text});
        EXPECT_EQ(result.status, 1) << c.text;
        EXPECT_EQ(result.out, "") << c.text;
        EXPECT_EQ(result.err, c.err) << c.text;
    }
}

// A statement that must tell repeated rows apart (DISTINCT, UNION without ALL, the values of an IN
// subquery) over what cannot be compared is refused with a message that names what it refuses,
// in the language of the person who runs the tool.
TEST_F(IbtoolQueryTest, RowsThatCannotBeComparedAreRefusedForWhatTheyAre) {
    EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}), "");
    EXPECT_EQ(ok({"sql", "@",
                  "CREATE TABLE Notes (FIELD ID REF SELF, FIELD Body STRING VARYING, FIELD Title STRING(20) VARYING, "
                  "TABLE Lines (FIELD Qty NUMERIC(10,0)))"}),
              "");
    const std::vector<std::string> russian = {"LC_ALL=", "LC_MESSAGES=", "LANG=ru_RU.UTF-8"};
    const struct {
        const char* text;
        const char* err;
        const char* errRussian;
    } cases[] = {
        // An item is named by its alias written with AS; an item without one is not yet named.
        {"SELECT DISTINCT N.Body AS Body FROM Notes AS N",
         "DISTINCT, UNION or IN cannot compare rows by the values of this field \"Body\"\n",
         "РАЗЛИЧНЫЕ, ОБЪЕДИНИТЬ или В не могут сравнивать строки по значениям этого поля \"Body\"\n"},
        {"SELECT DISTINCT N.Body FROM Notes AS N",
         "DISTINCT, UNION or IN cannot compare rows by the values of this field\n",
         "РАЗЛИЧНЫЕ, ОБЪЕДИНИТЬ или В не могут сравнивать строки по значениям этого поля\n"},
        {"SELECT N.Title FROM Notes AS N UNION SELECT N.Body AS Text FROM Notes AS N",
         "DISTINCT, UNION or IN cannot compare rows by the values of this field \"Text\"\n",
         "РАЗЛИЧНЫЕ, ОБЪЕДИНИТЬ или В не могут сравнивать строки по значениям этого поля \"Text\"\n"},
        {"SELECT N.Title FROM Notes AS N WHERE N.Title IN (SELECT M.Body FROM Notes AS M)",
         "DISTINCT, UNION or IN cannot compare rows by the values of this field\n",
         "РАЗЛИЧНЫЕ, ОБЪЕДИНИТЬ или В не могут сравнивать строки по значениям этого поля\n"},
        {"SELECT DISTINCT N.Lines.* FROM Notes AS N", "DISTINCT, UNION or IN cannot compare rows by a set of columns\n",
         "РАЗЛИЧНЫЕ, ОБЪЕДИНИТЬ или В не могут сравнивать строки по набору колонок\n"},
    };
    for (const auto& c : cases) {
        ChildResult result = tool({"query", "@", c.text});
        EXPECT_EQ(result.status, 1) << c.text;
        EXPECT_EQ(result.out, "") << c.text;
        EXPECT_EQ(result.err, c.err) << c.text;
        result = run_child(IBTOOL_PATH, {"query", path("ib"), c.text}, {}, russian);
        EXPECT_EQ(result.status, 1) << c.text;
        EXPECT_EQ(result.out, "") << c.text;
        EXPECT_EQ(result.err, c.errRussian) << c.text;
    }
}

// Values of different kinds compared in a condition: a comparison, IN, NOT IN and BETWEEN are
// compiled and answer by kind (a string never equals a number; kinds order NUMERIC before STRING),
// so "<>" answers every row; LIKE on a number, REFS on a number and an ordering of two constants of
// different kinds are refused with the query's message.
TEST_F(IbtoolQueryTest, ValuesOfDifferentKindsCompareByKindOrAreRefused) {
    createSales();
    const std::string none = "Name\n----\n(0 rows)\n";
    const std::string all = "Name\n-----\nApple\nPear\nPlum\n(3 rows)\n";
    const struct {
        std::string where;  // after "SELECT G.Name AS Name FROM Goods AS G WHERE "
        int status;
        std::string out, err;
    } cases[] = {
        {"G.Name = 1", 0, none, ""},
        {"G.Name <> 1", 0, all, ""},
        {"G.Name > 1", 0, all, ""},
        {"G.Name < 1", 0, none, ""},
        {"G.Name IN (\"Pear\", 1)", 0, "Name\n----\nPear\n(1 row)\n", ""},
        {"G.Name NOT IN (\"Pear\", 1)", 0, "Name\n-----\nApple\nPlum\n(2 rows)\n", ""},
        {"G.Price IN (1.50, \"Pear\")", 0, "Name\n-----\nApple\n(1 row)\n", ""},
        {"G.Price BETWEEN 1 AND \"z\"", 0, "Name\n-----\nApple\nPear\n(2 rows)\n", ""},
        {"G.ID = \"Apple\"", 0, none, ""},
        {"G.ID <> \"Apple\"", 0, all, ""},
        {"G.Name IN (SELECT H.Price FROM Goods AS H)", 0, none, ""},
        {"1 = \"1\"", 0, none, ""},
        {"G.Price LIKE \"1%\"", 1, "", "Invalid operand \"LIKE\"\n"},
        {"G.Price REFS Goods", 1, "", "Incompatible operand type \"REFS\"\n"},
        {"G.Name REFS Goods", 1, "", "Incompatible operand type \"REFS\"\n"},
        {"1 < \"1\"", 1, "", "Invalid operand \"<\"\n"},
    };
    for (const auto& c : cases) {
        const ChildResult result =
            tool({"query", "@", "SELECT G.Name AS Name FROM Goods AS G WHERE " + c.where + " ORDER BY Name"});
        EXPECT_EQ(result.status, c.status) << c.where;
        EXPECT_EQ(result.out, c.out) << c.where;
        EXPECT_EQ(result.err, c.err) << c.where;
    }
}

// UNION without ALL removes the rows repeated across its parts also where the values have more
// than one kind between the parts (a field that holds a number or a string, a number against a
// string, NULL against either).
TEST_F(IbtoolQueryTest, AUnionRemovesRepeatedValuesOfSeveralKinds) {
    EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}), "");
    ok({"sql", "@",
        "CREATE TABLE Orders (FIELD ID REF SELF, FIELD N NUMERIC(5,0), FIELD Mixed (NUMERIC(10,2), STRING(10)) NULL);\n"
        "INSERT INTO Orders (N, Mixed) VALUES ((1, 5), (2, \"5\"), (3, 5))"});
    const struct {
        std::string text;
        std::string out;
    } cases[] = {
        {"SELECT O.Mixed AS M FROM Orders AS O UNION SELECT O.Mixed FROM Orders AS O ORDER BY M",
         "M\n----------\n5         \n5.00\n(2 rows)\n"},
        {"SELECT O.Mixed AS M FROM Orders AS O UNION SELECT NULL FROM Orders AS O ORDER BY M",
         "M\n----------\nNULL\n5         \n5.00\n(3 rows)\n"},
        {"SELECT O.N AS M FROM Orders AS O WHERE O.N < 3 UNION SELECT O.Mixed FROM Orders AS O ORDER BY M",
         "M\n----------\n5         \n1.00\n2.00\n5.00\n(4 rows)\n"},
    };
    for (const auto& c : cases) {
        const ChildResult result = tool({"query", "@", c.text});
        EXPECT_EQ(result.status, 0) << c.text;
        EXPECT_EQ(result.out, c.out) << c.text;
        EXPECT_EQ(result.err, "") << c.text;
    }
}

// An empty table written in the select list takes a cell for each of its columns: the items after
// it show their own values, alone and through the parts of a UNION ALL.
TEST_F(IbtoolQueryTest, TheItemsAfterAnEmptyTableShowTheirOwnValues) {
    createSales();
    const std::string three =
        "E        | Amount | Paid\n"
        "---------+--------+------\n"
        "(0 rows) |   1.00 | false\n"
        "(0 rows) |   5.05 | true\n"
        "(0 rows) |  10.10 | true\n"
        "(0 rows) |  20.20 | false\n"
        "(4 rows)\n";
    const struct {
        std::string text;
        std::string out;
    } cases[] = {
        {"SELECT EMPTYTABLE.(a) AS E, S.Amount AS Amount, S.Paid AS Paid FROM Sales AS S ORDER BY Amount", three},
        {"SELECT EMPTYTABLE.(a, b) AS E, S.Amount AS Amount, S.Paid AS Paid FROM Sales AS S ORDER BY Amount", three},
        {"SELECT EMPTYTABLE.(a, , c) AS E, S.Amount AS Amount, S.Paid AS Paid FROM Sales AS S ORDER BY Amount", three},
        {"SELECT EMPTYTABLE.(a, b) AS E, S.Amount AS Amount FROM Sales AS S WHERE S.Paid UNION ALL "
         "SELECT EMPTYTABLE.(c, d), S.Amount FROM Sales AS S WHERE NOT S.Paid ORDER BY Amount",
         "E        | Amount\n"
         "---------+-------\n"
         "(0 rows) |   1.00\n"
         "(0 rows) |   5.05\n"
         "(0 rows) |  10.10\n"
         "(0 rows) |  20.20\n"
         "(4 rows)\n"},
    };
    for (const auto& c : cases) {
        const ChildResult result = tool({"query", "@", c.text});
        EXPECT_EQ(result.status, 0) << c.text;
        EXPECT_EQ(result.out, c.out) << c.text;
        EXPECT_EQ(result.err, "") << c.text;
    }
}

// ORDER BY beside an empty table, before, between and after the ordered columns, by alias, position,
// expression and DESC, alone and through a UNION. A name is tied item by item, an item's own name
// before its columns: where an empty table's column bears the name (letter case aside) the entry
// orders by that column, which holds no line to order, and the rows come as they were stored.
TEST_F(IbtoolQueryTest, OrderingBesideAnEmptyTableOrdersByTheItemNamed) {
    createSales();
    const std::string stored = "(0 rows),10.10\r\n(0 rows),20.20\r\n(0 rows),5.05\r\n(0 rows),1.00\r\n";
    const std::string up = "(0 rows),1.00\r\n(0 rows),5.05\r\n(0 rows),10.10\r\n(0 rows),20.20\r\n";
    const std::string down = "(0 rows),20.20\r\n(0 rows),10.10\r\n(0 rows),5.05\r\n(0 rows),1.00\r\n";
    const struct {
        std::string text, out;
    } cases[] = {
        // The empty table's column a is named by ORDER BY A.
        {"SELECT EMPTYTABLE.(a, b) AS E, S.Amount AS A, S.Paid AS P FROM Sales AS S ORDER BY A",
         "E,A,P\r\n(0 rows),10.10,true\r\n(0 rows),20.20,false\r\n(0 rows),5.05,true\r\n(0 rows),1.00,false\r\n"},
        {"SELECT EMPTYTABLE.(a, b) AS E, S.Amount AS A FROM Sales AS S ORDER BY a DESC", "E,A\r\n" + stored},
        {"ВЫБРАТЬ ПУСТАЯТАБЛИЦА.(a, b) КАК E, S.Amount КАК A ИЗ Sales КАК S УПОРЯДОЧИТЬ ПО A УБЫВ", "E,A\r\n" + stored},
        {"SELECT EMPTYTABLE.(x, y) AS E, S.Amount AS A FROM Sales AS S ORDER BY x DESC, A", "E,A\r\n" + up},
        {"SELECT EMPTYTABLE.(x, y) AS E, S.Amount AS A FROM Sales AS S ORDER BY A, y", "E,A\r\n" + up},
        // The item named: before, between and after the empty table.
        {"SELECT EMPTYTABLE.(x, y) AS E, S.Amount AS A, S.Paid AS P FROM Sales AS S ORDER BY A",
         "E,A,P\r\n(0 rows),1.00,false\r\n(0 rows),5.05,true\r\n(0 rows),10.10,true\r\n(0 rows),20.20,false\r\n"},
        {"SELECT S.Paid AS P, EMPTYTABLE.(x, y) AS E, S.Amount AS A FROM Sales AS S ORDER BY P, A DESC",
         "P,E,A\r\nfalse,(0 rows),20.20\r\nfalse,(0 rows),1.00\r\ntrue,(0 rows),10.10\r\ntrue,(0 rows),5.05\r\n"},
        {"SELECT S.Amount AS A, S.Paid AS P, EMPTYTABLE.(a, b) AS E FROM Sales AS S ORDER BY A DESC",
         "A,P,E\r\n20.20,false,(0 rows)\r\n10.10,true,(0 rows)\r\n5.05,true,(0 rows)\r\n1.00,false,(0 rows)\r\n"},
        {"SELECT EMPTYTABLE.(a, b) AS E, S.Amount AS A FROM Sales AS S ORDER BY S.Amount", "E,A\r\n" + up},
        {"SELECT EMPTYTABLE.(a, b) AS E, S.Amount AS A FROM Sales AS S ORDER BY 2 DESC", "E,A\r\n" + down},
        {"SELECT EMPTYTABLE.(x, y) AS E, S.Amount AS A FROM Sales AS S ORDER BY S.Amount * 2 DESC", "E,A\r\n" + down},
        // Through a UNION: the paid sales, then the others, unless ordered.
        {"SELECT EMPTYTABLE.(a, b) AS E, S.Amount AS A FROM Sales AS S WHERE S.Paid UNION ALL "
         "SELECT EMPTYTABLE.(c, d), S.Amount FROM Sales AS S WHERE NOT S.Paid ORDER BY A",
         "E,A\r\n(0 rows),10.10\r\n(0 rows),5.05\r\n(0 rows),20.20\r\n(0 rows),1.00\r\n"},
        {"SELECT EMPTYTABLE.(x, y) AS E, S.Amount AS A FROM Sales AS S WHERE S.Paid UNION ALL "
         "SELECT EMPTYTABLE.(c, d), S.Amount FROM Sales AS S WHERE NOT S.Paid ORDER BY y, A",
         "E,A\r\n" + up},
        {"SELECT EMPTYTABLE.(x, y) AS E, S.Amount AS A FROM Sales AS S WHERE S.Paid UNION ALL "
         "SELECT EMPTYTABLE.(c, d), S.Amount FROM Sales AS S WHERE NOT S.Paid ORDER BY A DESC",
         "E,A\r\n" + down},
    };
    hosttest::expect_query_outputs([&](std::vector<std::string> args) { return tool(std::move(args)); }, "csv", cases);
}

// The empty date written as a literal reads wherever a date literal stands and equals the empty
// date stored: DATETIME(0,0,0) (and the other year-0 forms) in engine SQL, DATETIME(1,1,1) and a
// parameter of the first day of the calendar in the query language, which refuses DATETIME(0,0,0).
TEST_F(IbtoolQueryTest, TheEmptyDateReadsWhereverADateLiteralStands) {
    EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}), "");
    EXPECT_EQ(ok({"sql", "@", "CREATE TABLE DT (FIELD ID REF SELF, FIELD N NUMERIC(5,0), FIELD D DATETIME)"}), "");
    ok({"sql", "@",
        "INSERT INTO DT (N, D) VALUES ((1, DATETIME(0,0,0)), (2, DATETIME(2024,3,1)), (3, DATETIME(1,1,1)))"});
    const std::string emptyOnes = "N\r\n1\r\n3\r\n";
    const struct {
        std::vector<std::string> args;  // after --format csv
        int status;
        std::string out, err;
    } cases[] = {
        {{"sql", "@", "SELECT X.N N FROM DT X WHERE X.D = DATETIME(0,0,0)"}, 0, emptyOnes, ""},
        {{"sql", "@", "SELECT X.N N FROM DT X WHERE X.D = DATETIME(0,0,0,0,0,0)"}, 0, emptyOnes, ""},
        {{"sql", "@", "SELECT X.N N FROM DT X WHERE X.D = DATETIME(0,0,1)"}, 0, emptyOnes, ""},
        {{"sql", "@", "SELECT X.N N FROM DT X WHERE X.D <> DATETIME(0,0,0)"}, 0, "N\r\n2\r\n", ""},
        {{"sql", "@", "SELECT X.N N FROM DT X WHERE X.D > DATETIME(0,0,0)"}, 0, "N\r\n2\r\n", ""},
        {{"sql", "@", "SELECT X.N N, DATETIME(0,0,0) E FROM DT X WHERE X.N = 2"}, 0, "N,E\r\n2,\"\"\r\n", ""},
        {{"sql", "@", "SELECT X.N N, X.D = DATETIME(0,0,0) B FROM DT X"},
         0,
         "N,B\r\n1,true\r\n2,false\r\n3,true\r\n",
         ""},
        {{"sql", "@", "SELECT X.N N, CASE WHEN X.D = DATETIME(0,0,0) THEN \"empty\" ELSE \"set\" END C FROM DT X"},
         0,
         "N,C\r\n1,empty\r\n2,set\r\n3,empty\r\n",
         ""},
        {{"sql", "@", "SELECT X.N N, CASE X.D WHEN DATETIME(0,0,0) THEN \"empty\" ELSE \"set\" END C FROM DT X"},
         0,
         "N,C\r\n1,empty\r\n2,set\r\n3,empty\r\n",
         ""},
        {{"sql", "@", "SELECT X.N N, CASE WHEN X.N = 2 THEN X.D ELSE DATETIME(0,0,0) END C FROM DT X"},
         0,
         "N,C\r\n1,\"\"\r\n2,2024-03-01 00:00:00\r\n3,\"\"\r\n",
         ""},
        {{"sql", "@", "SELECT X.N N FROM DT X WHERE X.D IN (DATETIME(0,0,0), DATETIME(2024,3,1))"},
         0,
         "N\r\n1\r\n2\r\n3\r\n",
         ""},
        {{"sql", "@", "SELECT X.N N FROM DT X WHERE X.D NOT IN (DATETIME(0,0,0))"}, 0, "N\r\n2\r\n", ""},
        {{"sql", "@", "SELECT X.D D, COUNT(*) C FROM DT X GROUP BY X.D HAVING X.D = DATETIME(0,0,0)"},
         0,
         "D,C\r\n\"\",2\r\n",
         ""},
        {{"sql", "@", "SELECT COUNT(*) C FROM DT X HAVING MIN(X.D) = DATETIME(0,0,0)"}, 0, "C\r\n3\r\n", ""},
        {{"sql", "@", "SELECT MAX(DATETIME(0,0,0)) M FROM DT X"}, 0, "M\r\n\"\"\r\n", ""},
        {{"query", "@", "SELECT X.N AS N FROM DT AS X WHERE X.D = DATETIME(1,1,1) ORDER BY N"}, 0, emptyOnes, ""},
        {{"query", "@", "ВЫБРАТЬ X.N КАК N ИЗ DT КАК X ГДЕ X.D = ДАТАВРЕМЯ(1,1,1) УПОРЯДОЧИТЬ ПО N"}, 0, emptyOnes, ""},
        {{"query", "@", "SELECT X.N AS N, DATETIME(1,1,1) AS E FROM DT AS X WHERE X.N = 2"},
         0,
         "N,E\r\n2,\"\"\r\n",
         ""},
        {{"query", "@",
          "SELECT X.N AS N, CASE WHEN X.D = DATETIME(1,1,1) THEN \"empty\" ELSE \"set\" END AS C FROM DT AS X "
          "ORDER BY N"},
         0,
         "N,C\r\n1,empty\r\n2,set\r\n3,empty\r\n",
         ""},
        {{"query", "@", "SELECT X.N AS N FROM DT AS X WHERE X.D IN (DATETIME(1,1,1), DATETIME(2024,3,1)) ORDER BY N"},
         0,
         "N\r\n1\r\n2\r\n3\r\n",
         ""},
        {{"query", "@", "SELECT X.D AS D, COUNT(*) AS C FROM DT AS X GROUP BY X.D HAVING X.D = DATETIME(1,1,1)"},
         0,
         "D,C\r\n\"\",2\r\n",
         ""},
        {{"query", "@", "SELECT X.N AS N FROM DT AS X WHERE X.D = &E ORDER BY N", "--param", "E=0001-01-01"},
         0,
         emptyOnes,
         ""},
        {{"query", "@", "SELECT X.N AS N, &E AS P FROM DT AS X WHERE X.D <> &E", "--param", "E=0001-01-01 00:00:00"},
         0,
         "N,P\r\n2,\"\"\r\n",
         ""},
        {{"query", "@", "SELECT X.N AS N FROM DT AS X WHERE X.D IN (&E) ORDER BY N", "--param", "E=0001-01-01"},
         0,
         emptyOnes,
         ""},
        {{"query", "@", "SELECT X.N AS N FROM DT AS X WHERE X.D = DATETIME(0,0,0)"},
         1,
         "",
         "Invalid operand \"DATETIME\"\nat line 1, column 56:\n"
         "SELECT X.N AS N FROM DT AS X WHERE X.D = DATETIME(0,0,0)\n"
         "                                                       ^\n"},
        // The empty date stored by UPDATE, then found by the literal.
        {{"sql", "@", "UPDATE DT SET D = DATETIME(0,0,0) WHERE N = 2"}, 0, "statement,value\r\nUPDATE,1\r\n", ""},
        {{"sql", "@", "SELECT X.N N FROM DT X WHERE X.D = DATETIME(0,0,0)"}, 0, "N\r\n1\r\n2\r\n3\r\n", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--format", "csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ChildResult result = tool(args);
        EXPECT_EQ(result.status, c.status) << c.args[2];
        EXPECT_EQ(result.out, c.out) << c.args[2];
        EXPECT_EQ(result.err, c.err) << c.args[2];
    }
}

// EMPTYTABLE stands for a nested table in the other part of a UNION, before it or after it, with
// one column or two: the nested table's rows come back where it has them, and the rows of the part
// with the empty table hold empty sets.
TEST_F(IbtoolQueryTest, AnEmptyTableStandsForANestedTableInTheOtherPartOfAUnion) {
    createSales();
    const std::string twoColumns =
        "[2.25,[]],\n"
        "[10.10,[[\"Apple\",3],[\"Pear\",1]]],\n"
        "[20.20,[]]\n"
        "]}\n";
    const std::string oneColumn =
        "[2.25,[]],\n"
        "[10.10,[[3],[1]]],\n"
        "[20.20,[]]\n"
        "]}\n";
    const struct {
        std::string text;
        std::string out;
    } cases[] = {
        {"SELECT S.Amount AS A, S.Lines.(Item.Name, Qty) AS L FROM Sales AS S WHERE S.Amount > 10 UNION ALL "
         "SELECT G.Price, EMPTYTABLE.(a, b) FROM Goods AS G WHERE G.Price > 2 ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"L\",\"columns\":[\"Name\",\"Qty\"]}],\"rows\":[\n" + twoColumns},
        {"SELECT G.Price AS A, EMPTYTABLE.(a, b) AS L FROM Goods AS G WHERE G.Price > 2 UNION ALL "
         "SELECT S.Amount, S.Lines.(Item.Name, Qty) FROM Sales AS S WHERE S.Amount > 10 ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"L\",\"columns\":[\"a\",\"b\"]}],\"rows\":[\n" + twoColumns},
        {"SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S WHERE S.Amount > 10 UNION ALL "
         "SELECT G.Price, EMPTYTABLE.(a) FROM Goods AS G WHERE G.Price > 2 ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"L\",\"columns\":[\"Qty\"]}],\"rows\":[\n" + oneColumn},
        {"SELECT G.Price AS A, EMPTYTABLE.(a) AS L FROM Goods AS G WHERE G.Price > 2 UNION ALL "
         "SELECT S.Amount, S.Lines.(Qty) FROM Sales AS S WHERE S.Amount > 10 ORDER BY A",
         "{\"columns\":[\"A\",{\"name\":\"L\",\"columns\":[\"a\"]}],\"rows\":[\n" + oneColumn},
        // The whole tables, unordered: the parts in their order.
        {"SELECT S.Amount AS A, S.Lines.(Item.Name, Qty) AS L FROM Sales AS S UNION ALL "
         "SELECT G.Price, EMPTYTABLE.(a, b) FROM Goods AS G",
         "{\"columns\":[\"A\",{\"name\":\"L\",\"columns\":[\"Name\",\"Qty\"]}],\"rows\":[\n"
         "[10.10,[[\"Apple\",3],[\"Pear\",1]]],\n"
         "[20.20,[]],\n"
         "[5.05,[]],\n"
         "[1.00,[]],\n"
         "[1.50,[]],\n"
         "[2.25,[]],\n"
         "[0.75,[]]\n"
         "]}\n"},
    };
    hosttest::expect_query_outputs([&](std::vector<std::string> args) { return tool(std::move(args)); }, "json", cases);
}

// ORDER BY a field of a nested table orders the lines of each row, beside the main row's own
// order, in either direction; a condition on a line's field without a nested item still gives
// the row once per matching line.
TEST_F(IbtoolQueryTest, TheLinesOfANestedTableComeInTheOrderAsked) {
    const SalesRefs refs = createSales();
    const std::string apple = "\"" + refs.apple + "\"", pear = "\"" + refs.pear + "\"";
    const std::string qty = "{\"columns\":[\"A\",{\"name\":\"L\",\"columns\":[\"Qty\"]}],\"rows\":[\n";
    const std::string nameQty = "{\"columns\":[\"A\",{\"name\":\"L\",\"columns\":[\"Name\",\"Qty\"]}],\"rows\":[\n";
    const std::string byAmount = "[1.00,[]],\n[5.05,[]],\n[10.10,[[1],[3]]],\n[20.20,[]]\n]}\n";
    const std::string namesDown = "[1.00,[]],\n[5.05,[]],\n[10.10,[[\"Pear\",1],[\"Apple\",3]]],\n[20.20,[]]\n]}\n";
    const struct {
        std::string text, out;
    } cases[] = {
        // The main rows in the order they were stored.
        {"SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S ORDER BY S.Lines.Qty",
         qty + "[10.10,[[1],[3]]],\n[20.20,[]],\n[5.05,[]],\n[1.00,[]]\n]}\n"},
        {"SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S ORDER BY S.Lines.Qty ASC, A", qty + byAmount},
        {"SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S ORDER BY S.Lines.Qty, A DESC",
         qty + "[20.20,[]],\n[10.10,[[1],[3]]],\n[5.05,[]],\n[1.00,[]]\n]}\n"},
        {"SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S ORDER BY A, S.Lines.Qty", qty + byAmount},
        {"SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S WHERE S.Amount > 10 ORDER BY "
         "S.Lines.Qty, A",
         qty + "[10.10,[[1],[3]]],\n[20.20,[]]\n]}\n"},
        {"SELECT S.Amount AS A, S.Lines.(Item.Name, Qty) AS L FROM Sales AS S ORDER BY "
         "S.Lines.Item.Name DESC, A",
         nameQty + namesDown},
        {"SELECT S.Amount AS A, S.Lines.(Item.Name, Qty) AS L FROM Sales AS S ORDER BY "
         "S.Lines.Qty, "
         "S.Lines.Item.Name, A",
         nameQty + namesDown},
        {"SELECT S.Amount AS A, S.Lines.(Item.Name, Qty) AS L FROM Sales AS S ORDER BY A, "
         "S.Lines.Qty DESC, "
         "S.Lines.Item.Name",
         nameQty + "[1.00,[]],\n[5.05,[]],\n[10.10,[[\"Apple\",3],[\"Pear\",1]]],\n[20.20,[]]\n]}\n"},
        {"SELECT S.Amount AS A, S.Lines.(Qty AS N) AS L FROM Sales AS S ORDER BY N, A",
         "{\"columns\":[\"A\",{\"name\":\"L\",\"columns\":[\"N\"]}],\"rows\":[\n" + byAmount},
        // The nested item written as a field, or as the whole table.
        {"SELECT S.Amount AS A, S.Lines.Qty AS L FROM Sales AS S ORDER BY S.Lines.Qty, A", qty + byAmount},
        {"SELECT S.Amount AS A, S.Lines AS L FROM Sales AS S ORDER BY S.Lines.Qty, A",
         "{\"columns\":[\"A\",{\"name\":\"L\",\"columns\":[\"Item\",\"Qty\"]}],\"rows\":[\n[1.00,[]"
         "],\n[5.05,[]],\n"
         "[10.10,[[" +
             pear + ",1],[" + apple + ",3]]],\n[20.20,[]]\n]}\n"},
        {"ВЫБРАТЬ S.Amount КАК A, S.Lines.(Qty) КАК L ИЗ Sales КАК S УПОРЯДОЧИТЬ ПО S.Lines.Qty "
         "ВОЗР, A",
         qty + byAmount},
        // No nested item: the sale once per line that matches.
        {"SELECT S.Amount AS A FROM Sales AS S WHERE S.Lines.Qty > 0 ORDER BY A",
         "{\"columns\":[\"A\"],\"rows\":[\n[10.10],\n[10.10]\n]}\n"},
    };
    hosttest::expect_query_outputs([&](std::vector<std::string> args) { return tool(std::move(args)); }, "json", cases);
}

// A star over a source that reads a nested table gives the nested table's columns, with a
// condition, beside other items and beside another source.
TEST_F(IbtoolQueryTest, AStarOverANestedTableGivesItsColumns) {
    const SalesRefs refs = createSales();
    const std::string apple = "\"" + refs.apple + "\"", pear = "\"" + refs.pear + "\"";
    const std::string both = "{\"columns\":[\"Item\",\"Qty\"],\"rows\":[\n[" + apple + ",3],\n[" + pear + ",1]\n]}\n";
    const struct {
        std::string text, out;
    } cases[] = {
        {"SELECT * FROM Sales.Lines AS L", both},
        {"SELECT L.* FROM Sales.Lines AS L", both},
        {"SELECT Sales.Lines.* FROM Sales.Lines", both},
        {"ВЫБРАТЬ * ИЗ Sales.Lines КАК L", both},
        {"SELECT * FROM Sales.Lines AS L ORDER BY Qty",
         "{\"columns\":[\"Item\",\"Qty\"],\"rows\":[\n[" + pear + ",1],\n[" + apple + ",3]\n]}\n"},
        {"SELECT * FROM Sales.Lines AS L WHERE L.Qty > 1",
         "{\"columns\":[\"Item\",\"Qty\"],\"rows\":[\n[" + apple + ",3]\n]}\n"},
        {"SELECT L.*, L.Item.Name AS N FROM Sales.Lines AS L ORDER BY N DESC",
         "{\"columns\":[\"Item\",\"Qty\",\"N\"],\"rows\":[\n[" + pear + ",1,\"Pear\"],\n[" + apple +
             ",3,\"Apple\"]\n]}\n"},
        {"SELECT L.Item.Name AS N, L.* FROM Sales.Lines AS L ORDER BY Qty",
         "{\"columns\":[\"N\",\"Item\",\"Qty\"],\"rows\":[\n[\"Pear\"," + pear + ",1],\n[\"Apple\"," + apple +
             ",3]\n]}\n"},
        {"SELECT * FROM Sales.Lines AS L, Goods AS G WHERE L.Item = G.ID ORDER BY Qty",
         "{\"columns\":[\"Item\",\"Qty\",\"ID\",\"Name\",\"Price\"],\"rows\":[\n[" + pear + ",1," + pear +
             ",\"Pear\",2.25],\n[" + apple + ",3," + apple + ",\"Apple\",1.50]\n]}\n"},
    };
    hosttest::expect_query_outputs([&](std::vector<std::string> args) { return tool(std::move(args)); }, "json", cases);
}

// A subquery in FROM whose items are all nested tables still gives one row per row of its own:
// the outer query counts them, alone or through a UNION.
TEST_F(IbtoolQueryTest, ASubqueryOfNestedTablesOnlyGivesItsRows) {
    createSales();
    const struct {
        std::string text, out;
    } cases[] = {
        {"SELECT 1 AS X FROM (SELECT S.Lines AS L FROM Sales AS S) AS Q",
         "{\"columns\":[\"X\"],\"rows\":[\n[1],\n[1],\n[1],\n[1]\n]}\n"},
        {"SELECT COUNT(*) AS N FROM (SELECT S.Lines.(Qty) AS L FROM Sales AS S WHERE S.Amount > "
         "10) AS Q",
         "{\"columns\":[\"N\"],\"rows\":[\n[2]\n]}\n"},
        {"SELECT COUNT(*) AS N FROM (SELECT S.Lines.(Qty) AS L FROM Sales AS S UNION ALL "
         "SELECT EMPTYTABLE.(a) FROM Goods AS G) AS Q",
         "{\"columns\":[\"N\"],\"rows\":[\n[7]\n]}\n"},
    };
    hosttest::expect_query_outputs([&](std::vector<std::string> args) { return tool(std::move(args)); }, "json", cases);
}

// A subquery in FROM gives no more rows than it gives alone. Alone, a condition over the lines of a
// nested table it selects tests that such a line exists (one row per sale); written in place the
// nested table is left out, where the same condition would give a row per matching line (and a
// grouping by the lines a row per group of lines): the form is refused by the subquery's name,
// through a UNION and one level further in too. A condition over the lines without the nested
// table selected, or an ON condition over them, gives a row per line alone and in place.
TEST_F(IbtoolQueryTest, ASubqueryGivesNoMoreRowsThanItGivesAlone) {
    createSales();
    const std::string refused =
        "This table cannot be used here \"Q\"\n"
        "The nested query Q cannot leave out the nested table S.Lines while its conditions read that table's "
        "lines: its rows would repeat once for each matching line\n";
    const struct {
        std::string text;
        int status;
        std::string out, err;
    } cases[] = {
        {"SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S WHERE S.Lines.Qty > 0", 0,
         "A,L\r\n10.10,(2 rows)\r\n", ""},
        {"SELECT 1 AS X FROM (SELECT S.Lines.(Qty) AS L FROM Sales AS S WHERE S.Lines.Qty > 0) AS Q", 1, "", refused},
        {"SELECT COUNT(*) AS N FROM (SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S WHERE S.Lines.Qty > 0) "
         "AS Q",
         1, "", refused},
        {"SELECT COUNT(*) AS N FROM (SELECT S.Amount AS A, S.Lines AS L FROM Sales AS S "
         "WHERE S.Lines.Qty > 0 AND S.Amount > 6) AS Q",
         1, "", refused},
        {"SELECT COUNT(*) AS N FROM (SELECT S.Amount AS A, S.Lines.Qty AS L FROM Sales AS S WHERE S.Lines.Qty > 0) AS "
         "Q",
         1, "", refused},
        {"SELECT Q.A AS A FROM (SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S WHERE S.Lines.Qty > 0) AS Q, "
         "Goods AS G WHERE G.Price < Q.A",
         1, "", refused},
        {"ВЫБРАТЬ КОЛИЧЕСТВО(*) КАК N ИЗ (ВЫБРАТЬ S.Lines.(Qty) КАК L ИЗ Sales КАК S ГДЕ S.Lines.Qty > 0) КАК Q", 1, "",
         refused},
        {"SELECT COUNT(*) AS N FROM (SELECT S.Lines.(Qty) AS L FROM Sales AS S WHERE S.Lines.Qty > 0 UNION ALL "
         "SELECT EMPTYTABLE.(a) FROM Goods AS G) AS Q",
         1, "", refused},
        {"SELECT COUNT(*) AS N FROM (SELECT EMPTYTABLE.(a) AS L FROM Goods AS G UNION ALL "
         "SELECT S.Lines.(Qty) FROM Sales AS S WHERE S.Lines.Qty > 0) AS Q",
         1, "", refused},
        {"SELECT COUNT(*) AS N FROM (SELECT Q.A AS A FROM (SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S "
         "WHERE S.Lines.Qty > 0) AS Q) AS R",
         1, "", refused},
        {"SELECT COUNT(*) AS N FROM (SELECT S.Lines.(Qty) AS L FROM Sales AS S GROUP BY S.Lines.Qty) AS Q", 1, "",
         refused},
        // What stays: a condition over the main rows, the empty table, the lines without the table,
        // an ON condition over the lines (a row per line alone too).
        {"SELECT COUNT(*) AS N FROM (SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S WHERE S.Amount > 10) "
         "AS Q",
         0, "N\r\n2\r\n", ""},
        {"SELECT COUNT(*) AS N FROM (SELECT EMPTYTABLE.(a) AS L FROM Sales AS S WHERE S.Lines.Qty > 0) AS Q", 0,
         "N\r\n2\r\n", ""},
        {"SELECT S.Amount AS A FROM Sales AS S WHERE S.Lines.Qty > 0", 0, "A\r\n10.10\r\n10.10\r\n", ""},
        {"SELECT COUNT(*) AS N FROM (SELECT S.Amount AS A FROM Sales AS S WHERE S.Lines.Qty > 0) AS Q", 0, "N\r\n2\r\n",
         ""},
        {"SELECT COUNT(*) AS N FROM (SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S "
         "INNER JOIN Goods AS G ON S.Lines.Item = G.ID) AS Q",
         0, "N\r\n2\r\n", ""},
    };
    for (const auto& c : cases) {
        const ChildResult result = tool({"--format", "csv", "query", "@", c.text});
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_EQ(result.out, c.out) << c.text;
        EXPECT_EQ(result.err, c.err) << c.text;
    }
}

// A UNION of parts that each carry a nested table beyond the engine's 500 parts is refused at its
// 501st part as it is read, before any part is compiled (one of 10,000 parts was composed whole
// first, 52 s, to be refused by the engine).
TEST_F(IbtoolQueryTest, AUnionOfNestedTablesBeyondTheEnginesPartsIsRefusedAsItIsRead) {
    createSales();
    const std::string first = "SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S WHERE S.Amount > 10\n";
    const std::string part = "UNION ALL SELECT S.Amount, S.Lines.(Qty) FROM Sales AS S WHERE S.Amount > 10\n";
    const auto parts = [&](int count) {
        std::string text = first;
        for (int i = 1; i < count; ++i) text += part;
        return text;
    };
    const struct {
        const char* name;
        int parts;
        int status;
        std::string out, err;
    } cases[] = {
        {"501 parts", 501, 1, "",
         "The statement is too complex: it is nested more than 1000 levels deep or goes beyond a limit of the "
         "system\nat line 501, column 1:\n" +
             part + "^\n"},
        {"10,000 parts", 10000, 1, "",
         "The statement is too complex: it is nested more than 1000 levels deep or goes beyond a limit of the "
         "system\nat line 501, column 1:\n" +
             part + "^\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream file(path("q.txt"), std::ios::binary);
            file << parts(c.parts);
        }
        const ChildResult result = tool({"--format", "json", "query", "@", "-f", path("q.txt")});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// A subquery in FROM is one statement written in place: the outer query reads its plain columns
// (its nested tables left out of it), and a nested table read through it is refused by name
// before anything runs, whether named, taken by a star or read by its fields.
TEST_F(IbtoolQueryTest, ASubqueryPassesItsPlainColumnsButNoNestedTable) {
    createSales();
    const struct {
        std::string text;
        int status;
        std::string out, err;
    } cases[] = {
        {"SELECT Q.A AS A FROM (SELECT S.Amount AS A, S.Lines AS L FROM Sales AS S) AS Q ORDER BY A", 0,
         "    A\n"
         "-----\n"
         " 1.00\n"
         " 5.05\n"
         "10.10\n"
         "20.20\n"
         "(4 rows)\n",
         ""},
        {"SELECT Q.A AS A FROM (SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S WHERE S.Amount > 10 "
         "UNION ALL SELECT G.Price, EMPTYTABLE.(a) FROM Goods AS G WHERE G.Price > 2) AS Q ORDER BY A",
         0,
         "    A\n"
         "-----\n"
         " 2.25\n"
         "10.10\n"
         "20.20\n"
         "(3 rows)\n",
         ""},
        {"SELECT Q.L AS L FROM (SELECT S.Lines AS L FROM Sales AS S) AS Q", 1, "",
         "This table cannot be used here \"Q.L\"\n"},
        {"SELECT * FROM (SELECT S.Amount AS Amt, S.Lines AS L FROM Sales AS S) AS Q", 1, "",
         "This table cannot be used here \"Q.L\"\n"},
        {"SELECT Q.L.Qty AS N FROM (SELECT S.Lines AS L FROM Sales AS S) AS Q", 1, "",
         "This table cannot be used here \"Q.L\"\n"},
        {"SELECT Q.L.(Qty) AS N FROM (SELECT S.Lines AS L FROM Sales AS S) AS Q", 1, "",
         "This table cannot be used here \"Q.L\"\n"},
        {"SELECT Q.A AS A FROM (SELECT S.Amount AS A, S.Lines AS L FROM Sales AS S) AS Q WHERE Q.L.Qty > 1", 1, "",
         "This table cannot be used here \"Q.L\"\n"},
    };
    for (const auto& c : cases) {
        const ChildResult result = tool({"query", "@", c.text});
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_EQ(result.out, c.out) << c.text;
        EXPECT_EQ(result.err, c.err) << c.text;
    }
}

// A result of thousands of rows (more than one piece of the rows ibtool makes into text at once)
// prints whole and in order, the same into a pipe (held until the session is let go) and into a
// regular file (written as the rows come), through "sql" and through "query", as CSV, a table and
// JSON: an empty text, numbers at their column's scale, the widths of the longest values.
TEST_F(IbtoolQueryTest, ALargeResultPrintsWholeIntoAPipeAndIntoAFile) {
    EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}), "");
    constexpr int rows = 2500;
    std::string fill =
        "CREATE TABLE Big (FIELD N NUMERIC(10,0), FIELD S STRING(40) VARYING, FIELD P NUMERIC(15,2));\n"
        "INSERT INTO Big (N, S, P) VALUES (";
    std::string csv = "N,S,P\r\n", table = "   N | S        |       P\n-----+----------+--------\n",
                json = "{\"columns\":[\"N\",\"S\",\"P\"],\"rows\":[";
    for (int n = 1; n <= rows; ++n) {
        const std::string number = std::to_string(n), price = number + ".50";
        const std::string name = n == 7 ? "" : "row " + number;  // one empty text
        fill += (n > 1 ? ", (" : "(") + number + ", \"" + name + "\", " + price + ")";
        csv += number + "," + (name.empty() ? "\"\"" : name) + "," + price + "\r\n";
        table += std::string(4 - number.size(), ' ') + number + " | " + name + std::string(8 - name.size(), ' ') +
                 " | " + std::string(7 - price.size(), ' ') + price + "\n";
        json += (n > 1 ? ",\n[" : "\n[") + number + ",\"" + name + "\"," + price + "]";
    }
    fill += ")";
    table += "(2500 rows)\n";
    json += "\n]}\n";
    EXPECT_EQ(ok({"sql", "@", fill}), "INSERT 2500\n");
    struct Case {
        const char* format;
        const std::string& expected;
    };
    const Case formats[] = {{"csv", csv}, {"table", table}, {"json", json}};
    const std::vector<std::string> commands[] = {
        {"sql", "@", "SELECT B.N AS N, B.S AS S, B.P AS P FROM Big B ORDER BY B.N"},
        {"query", "@", "SELECT B.N AS N, B.S AS S, B.P AS P FROM Big AS B ORDER BY N"},
    };
    const std::string file = path("out.txt");
    for (const auto& command : commands) {
        for (const Case& c : formats) {
            SCOPED_TRACE(command[0] + " " + c.format);
            std::vector<std::string> args = {"--format", c.format};
            args.insert(args.end(), command.begin(), command.end());
            expectSameText(ok(args), c.expected);
            // The same into a regular file.
            std::vector<std::string> redirected = {"-c", "exec \"$0\" \"$@\" > \"$OUT_FILE\"", IBTOOL_PATH};
            for (const std::string& arg : args) redirected.push_back(arg == "@" ? path("ib") : arg);
            std::vector<std::string> environment = english;
            environment.push_back("OUT_FILE=" + file);
            const ChildResult result = run_child("/bin/sh", redirected, {}, environment);
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            std::ifstream in(file, std::ios::binary);
            const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            expectSameText(written, c.expected);
        }
    }
}

}  // namespace
