// "ibtool query" run as a separate process on a real file infobase: compile errors with their
// place in the text, command-line errors, parameters that name no table, and the records of a
// query with TOTALS.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "child_run.h"

namespace {

using hosttest::ChildResult;
using hosttest::run_child;

const std::vector<std::string> english = {"LC_ALL=C", "LANG=C"};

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

    std::string dir_;
};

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

}  // namespace
