// ibtool run as a separate process on a real file infobase in a temporary directory: create,
// batches of engine SQL, info, and statement errors with their position; outputs compared whole.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <regex>

#include "child_run.h"

namespace {

using hosttest::ChildResult;
using hosttest::run_child;

const std::vector<std::string> english = {"LC_ALL=C", "LANG=C"};

class IbtoolInfoBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ibtool-ib-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // ibtool with the arguments; the infobase's directory stands where "@" is.
    ChildResult tool(std::vector<std::string> args, const std::string& input = {}, const std::string& base = "ib") {
        for (std::string& arg : args)
            if (arg == "@") arg = path(base);
        return run_child(IBTOOL_PATH, args, input, english);
    }
    // A command that must succeed with nothing on standard error; its output.
    std::string ok(std::vector<std::string> args, const std::string& input = {}, const std::string& base = "ib") {
        const ChildResult result = tool(std::move(args), input, base);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return result.out;
    }
    // An infobase with the table Goods.
    void createGoods(const std::string& base = "ib") {
        EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}, {}, base), "");
        EXPECT_EQ(ok({"sql", "@",
                      "CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING, FIELD Price NUMERIC(15,2) NULL)"},
                     {}, base),
                  "");
    }

    static std::string unidentified(const std::string& text) {
        static const std::regex id(R"(\{[0-9A-F-]{36}\})");
        return std::regex_replace(text, id, "{ID}");
    }

    std::string dir_;
};

const char* const insert_and_select =
    "INSERT INTO Goods (Name, Price) VALUES (\"Яблоко\", 1.50);\n"
    "INSERT INTO Goods (Name, Price) VALUES (\"pear\", 2.25);\n"
    "INSERT INTO Goods (Name, Price) VALUES (\"plum\", NULL);\n"
    "UPDATE Goods SET Price = 3 WHERE Goods.Name = \"pear\";\n"
    "DELETE FROM Goods WHERE Goods.Price > 100;\n"
    "SELECT G.Name AS Name, G.Price AS Price FROM Goods G ORDER BY G.Name";

TEST_F(IbtoolInfoBaseTest, CreatesAnInfoBaseRunsBatchesAndShowsItsTables) {
    createGoods();
    EXPECT_EQ(ok({"sql", "@", insert_and_select}),
              "INSERT 1\n"
              "\n"
              "INSERT 1\n"
              "\n"
              "INSERT 1\n"
              "\n"
              "UPDATE 1\n"
              "\n"
              "DELETE 0\n"
              "\n"
              "Name   | Price\n"
              "-------+------\n"
              "pear   |     3\n"
              "plum   |  NULL\n"
              "Яблоко |   1.5\n"
              "(3 rows)\n");
    EXPECT_EQ(ok({"--format", "csv", "sql", "@", "SELECT SUM(G.Price) AS Total, COUNT(*) AS N FROM Goods G"}),
              "Total,N\r\n4.5,3\r\n");
    EXPECT_EQ(ok({"sql", "@", "-", "--format=json"}, "UPDATE Goods SET Price = 0 WHERE Goods.Name = \"none\""),
              "{\"statement\":\"UPDATE\",\"value\":0}\n");
    EXPECT_EQ(unidentified(ok({"info", "@"})),
              "property    | value\n"
              "------------+---------------------------------------\n"
              "id          | {ID}\n"
              "locale      | en_US\n"
              "generations | 1\n"
              "(3 rows)\n"
              "\n"
              "table | number | fields          | indexes\n"
              "------+--------+-----------------+--------\n"
              "Goods |      1 | ID, Name, Price |\n"
              "(1 rows)\n");
}

TEST_F(IbtoolInfoBaseTest, StatementErrorsShowTheirPositionAndChangeNothing) {
    createGoods();
    struct Case {
        const char* batch;
        const char* err;
    };
    const Case cases[] = {
        {"INSERT INTO Goods (Name) VALUES (\"a\");\nSELECT G.Name FROM Goods G WHERE",
         "Error in the database statement\n"
         "Invalid operand (pos=71)\n"
         "at line 2, column 33:\n"
         "SELECT G.Name FROM Goods G WHERE\n"
         "                                ^\n"},
        {"CREATE TABLE Other (FIELD A NUMERIC(3));\nSELECT G.Name FROM Goods G",
         "Error in the database statement\n"
         "Statements of different modes in one batch (pos=41)\n"
         "at line 2, column 1:\n"
         "SELECT G.Name FROM Goods G\n"
         "^\n"},
    };
    for (const Case& c : cases) {
        const ChildResult result = tool({"sql", "@", c.batch});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    // Neither batch left anything behind: the INSERT was rolled back with its batch, Other was
    // not created.
    EXPECT_EQ(ok({"--format", "csv", "sql", "@", "SELECT COUNT(*) AS N FROM Goods G"}), "N\r\n0\r\n");
    EXPECT_EQ(tool({"sql", "@", "SELECT COUNT(*) AS N FROM Other O"}).status, 1);
}

}  // namespace
