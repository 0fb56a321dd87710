// Two processes changing the schema of one file infobase: a host that loaded the schema before
// another process (ibtool) created a table and wrote a row makes tables of its own afterwards.
// Both keep their tables and rows, and no table number is given twice.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "child_infobase.h"
#include "child_run.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"
#include "support/child_process.h"

namespace {

using hosttest::ChildResult;
using hosttest::run_child;
using test_support::ChildProcess;

constexpr const char* schema_writer_dir_variable = "KORVANE_SCHEMA_WRITER_DIR";

// The child: opens the infobase, loads its schema, says "loaded", and once its input ends makes
// two tables and writes a row into one (says "done", or "error ...").
[[maybe_unused]] const bool schema_writer_child = [] {
    const char* directory = ::getenv(schema_writer_dir_variable);
    if (directory == nullptr) return false;
    try {
        test_support::ChildInfoBase opened(directory);
        korvane::IDataBase* database = opened.database();
        core::InterfacePtr<korvane::IRecordReader> ignored;
        database->executeString(ignored, u"SELECT COUNT(*) AS N FROM Goods G");
        test_support::child_say("loaded");
        test_support::child_wait_for_end();
        database->executeString(ignored, u"CREATE TABLE One (FIELD ID REF SELF, FIELD A NUMERIC(5)); "
                                         u"CREATE TABLE Two (FIELD ID REF SELF)");
        database->executeString(ignored, u"INSERT INTO One (A) VALUES (1)");
        opened.infoBase()->closeDatabase();
        test_support::child_say("done");
    } catch (const core::Exception& e) {
        test_support::child_say("error " + core::to_utf8(e.text()));
    } catch (const std::exception& e) {
        test_support::child_say(std::string("error ") + e.what());
    }
    _exit(0);
}();

using hosttest::english;

class SchemaWritersTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/schema-writers-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        base_ = dir_ + "/ib";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string ok(const std::vector<std::string>& args) {
        const ChildResult result = run_child(IBTOOL_PATH, args, {}, english);
        EXPECT_EQ(result.status, 0) << args[0] << ": " << result.err;
        return result.out;
    }
    std::string csv(const std::string& batch) { return ok({"--format", "csv", "sql", base_, batch}); }

    std::string dir_;
    std::string base_;
};

TEST_F(SchemaWritersTest, AProcessThatLoadedTheSchemaEarlierKeepsTheTablesOfAnother) {
    ok({"create", base_, "--locale", "en_US"});
    ok({"sql", base_, "CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING)"});
    ok({"sql", base_, "INSERT INTO Goods (Name) VALUES (\"a\")"});

    ChildProcess writer("schema-writer", {{schema_writer_dir_variable, base_}});
    ASSERT_EQ(writer.readLine(), "loaded");
    ok({"sql", base_, "CREATE TABLE Orders (FIELD ID REF SELF, FIELD Qty NUMERIC(5))"});
    ok({"sql", base_, "INSERT INTO Orders (Qty) VALUES (3)"});
    writer.finish();
    EXPECT_EQ(writer.readLine(), "done");

    static const std::regex id(R"(\{[0-9A-F-]{36}\})");
    EXPECT_EQ(std::regex_replace(ok({"--format", "csv", "info", base_}), id, "{ID}"),
              "property,value\r\nid,{ID}\r\nlocale,en_US\r\ngenerations,1\r\n\r\n"
              "table,number,fields,indexes\r\n"
              "Goods,1,\"ID, Name\",\"\"\r\n"
              "Orders,2,\"ID, Qty\",\"\"\r\n"
              "One,3,\"ID, A\",\"\"\r\n"
              "Two,4,ID,\"\"\r\n");
    EXPECT_EQ(csv("SELECT O.Qty AS Qty FROM Orders O"), "Qty\r\n3\r\n");
    EXPECT_EQ(csv("SELECT O.A AS A FROM One O"), "A\r\n1\r\n");
    EXPECT_EQ(csv("SELECT G.Name AS Name FROM Goods G"), "Name\r\na\r\n");
}

}  // namespace
