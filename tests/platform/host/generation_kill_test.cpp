// A restructuring killed (SIGKILL) at each step of COMMIT NEW GENERATION and REMOVE OLD GENERATION
// on a real file infobase, then the steps a person takes next with ibtool: info, a SELECT, RESTORE
// or REMOVE, another restructuring. The stored schema always describes the physical tables (every
// table it lists is read with every field), and every committed row stays readable.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "child_infobase.h"
#include "child_run.h"
#include "ibtool_folder.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "platform/core/scom_process.h"
#include "platform/core/step_points.h"
#include "platform/host/process_bootstrap.h"
#include "support/child_process.h"

namespace {

using hosttest::ChildResult;
using hosttest::run_child;
using test_support::ChildProcess;

constexpr const char* generation_dir_variable = "KORVANE_GENERATION_CHILD_DIR";
constexpr const char* step_variable = "KORVANE_GENERATION_CHILD_STEP";

// The restructuring as the restructurer runs it: batches of its own, outside any transaction.
// Goods gains a field, Fresh is new, Gone is dropped, Kept is left alone.
const char16_t* const restructuring[] = {
    u"CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING, "
    u"FIELD Memo STRING(10) VARYING NULL);\n"
    u"CREATE NEW GENERATION TABLE Fresh (FIELD ID REF SELF, FIELD Q NUMERIC(5));\n"
    u"DROP NEW GENERATION TABLE Gone",
    u"SET GENERATION NEW;\n"
    u"INSERT INTO Goods (Name, Memo) VALUES (\"a\", \"m1\");\n"
    u"INSERT INTO Goods (Name, Memo) VALUES (\"b\", \"m2\");\n"
    u"INSERT INTO Fresh (Q) VALUES (7)",
    u"COMMIT NEW GENERATION",
    u"REMOVE OLD GENERATION",
};

const char* kill_step = nullptr;

void kill_at(const char* step) {
    if (kill_step != nullptr && std::strcmp(step, kill_step) == 0) ::raise(SIGKILL);
}

// The child: a host that opens the infobase, runs the restructuring and kills itself at the step
// named (says "done" when it never got there).
[[maybe_unused]] const bool restructuring_child = [] {
    const char* directory = ::getenv(generation_dir_variable);
    if (directory == nullptr) return false;
    try {
        kill_step = ::getenv(step_variable);
        test_support::ChildInfoBase opened(directory);
        korvane::IDataBase* database = opened.database();
        core::set_step_observer(&kill_at);
        for (const char16_t* batch : restructuring) {
            core::InterfacePtr<korvane::IRecordReader> ignored;
            database->executeString(ignored, batch);
        }
        core::set_step_observer(nullptr);
        test_support::child_say("done");
    } catch (const std::exception& e) {
        test_support::child_say(std::string("error ") + e.what());
    }
    _exit(0);
}();

using hosttest::english;

// What the next open finds after a kill at the step. A batch that changes the schema or the
// generations holds the data file's write lock in a transaction of the engine until it ends, so a
// kill inside COMMIT or REMOVE leaves the data file as the batch found it.
enum class Found {
    old_generation,  // the commit never happened: the old layout, and the restructuring can run again
    committed,       // two generations: REMOVE OLD GENERATION finishes the restructuring
};

struct KillCase {
    const char* step;
    Found found;
};
// Shown by its step, so that the listed test names stay the same from build to build.
void PrintTo(const KillCase& c, std::ostream* out) { *out << c.step; }

const KillCase kill_cases[] = {
    {"commit.changes-stored", Found::old_generation},
    // Fresh, first in the change list, is renamed into place before any old table moves.
    {"commit.new-table-renamed", Found::old_generation},
    {"commit.old-table-renamed", Found::old_generation},
    {"commit.old-schema-renamed", Found::old_generation},
    {"commit.new-schema-stored", Found::old_generation},
    {"remove-old.changes-dropped", Found::committed},
    {"remove-old.old-table-dropped", Found::committed},
    {"remove-old.old-schema-dropped", Found::committed},
};

const char* const old_tables =
    "table,number,fields,indexes\r\n"
    "Goods,1,\"ID, Name\",\"\"\r\n"
    "Gone,2,\"ID, N\",\"\"\r\n"
    "Kept,3,\"ID, K\",\"\"\r\n";
const char* const new_tables =
    "table,number,fields,indexes\r\n"
    "Kept,3,\"ID, K\",\"\"\r\n"
    "Goods,1,\"ID, Name, Memo\",\"\"\r\n"
    "Fresh,4,\"ID, Q\",\"\"\r\n";

class GenerationKillTest : public ::testing::TestWithParam<KillCase>, protected hosttest::IbtoolFolder {
protected:
    void SetUp() override { makeFolder("generation-kill"); }
    void TearDown() override { removeFolder(); }
    std::string info() {
        static const std::regex id(R"(\{[0-9A-F-]{36}\})");
        return std::regex_replace(ok({"--format", "csv", "info", base_}), id, "{ID}");
    }
    static std::string properties(int generations, const char* state = nullptr) {
        std::string text =
            "property,value\r\nid,{ID}\r\nlocale,en_US\r\ngenerations," + std::to_string(generations) + "\r\n";
        if (state != nullptr) text += std::string("restructuring,") + state + "\r\n";
        return text + "\r\n";
    }
    // The restructuring in a child, killed at `step` (null: let it finish); true when it was killed.
    bool restructure(const char* step) {
        ChildProcess::Environment environment = {{generation_dir_variable, base_}};
        if (step != nullptr) environment.push_back({step_variable, step});
        ChildProcess child("generation-kill", environment);
        const std::string said = child.readLine();
        EXPECT_TRUE(said.empty() || said == "done") << said;
        return said.empty();
    }
    void expectOldLayout() {
        EXPECT_EQ(info(), properties(1) + old_tables);
        EXPECT_EQ(csv("SELECT COUNT(*) AS N FROM Goods G WHERE G.Name = \"a\" OR G.Name = \"b\";\n"
                      "SELECT G.N AS N FROM Gone G;\nSELECT T.K AS K FROM Kept T"),
                  "N\r\n2\r\n\r\nN\r\n1\r\n\r\nK\r\n5\r\n");
    }
    void expectNewLayout() {
        EXPECT_EQ(info(), properties(1) + new_tables);
        EXPECT_EQ(csv("SELECT COUNT(*) AS N FROM Goods G WHERE G.Memo = \"m1\" OR G.Memo = \"m2\";\n"
                      "SELECT F.Q AS Q FROM Fresh F;\nSELECT T.K AS K FROM Kept T"),
                  "N\r\n2\r\n\r\nQ\r\n7\r\n\r\nK\r\n5\r\n");
    }
    // A statement refused while the generations are not settled (message 487).
    void expectRefused(const std::string& batch, const std::string& message) {
        const ChildResult refused = tool({"sql", base_, batch});
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
    }

    // The infobase every case starts from, made once for the suite's cases (in a directory removed
    // after the last of them).
    static std::string& filledPath() {
        static std::string made;
        return made;
    }
    std::string filled() {
        std::string& made = filledPath();
        if (!made.empty()) return made;
        char pattern[] = "/tmp/generation-kill-base-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return {};
        made = std::string(pattern) + "/ib";
        const std::string kept = base_;
        base_ = made;
        ok({"create", base_, "--locale", "en_US"});
        ok({"sql", base_,
            "CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING);\n"
            "CREATE TABLE Gone (FIELD ID REF SELF, FIELD N NUMERIC(5));\n"
            "CREATE TABLE Kept (FIELD ID REF SELF, FIELD K NUMERIC(5))"});
        ok({"sql", base_,
            "INSERT INTO Goods (Name) VALUES (\"a\"); INSERT INTO Goods (Name) VALUES (\"b\");\n"
            "INSERT INTO Gone (N) VALUES (1); INSERT INTO Kept (K) VALUES (5)"});
        expectOldLayout();
        base_ = kept;
        return made;
    }
    static void TearDownTestSuite() {
        std::string& made = filledPath();
        if (made.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(made).parent_path(), ignored);
        made.clear();
    }
};

TEST_P(GenerationKillTest, TheNextStepsFindTheSchemaOfThePhysicalTables) {
    const KillCase& c = GetParam();
    std::filesystem::copy(filled(), base_, std::filesystem::copy_options::recursive);

    ASSERT_TRUE(restructure(c.step)) << "the step " << c.step << " was never reached";

    switch (c.found) {
        case Found::old_generation:
            expectOldLayout();
            // The restructuring again, to its end (the new-generation copies left behind are
            // replaced).
            EXPECT_FALSE(restructure(nullptr));
            break;
        case Found::committed:
            EXPECT_EQ(info(), properties(2,
                                         "\"committed, the old generation is kept: REMOVE OLD GENERATION finishes "
                                         "it, REMOVE NEW GENERATION undoes it\"") +
                                  old_tables);
            expectRefused("SELECT T.K AS K FROM Kept T", "The statement is not allowed in this mode");
            EXPECT_EQ(ok({"sql", base_, "REMOVE OLD GENERATION"}), "");
            break;
    }
    expectNewLayout();

    // Another restructuring from there.
    ok({"sql", base_,
        "CREATE NEW GENERATION TABLE Kept (FIELD ID REF SELF, FIELD K NUMERIC(5), FIELD L NUMERIC(3) NULL);\n"
        "COMMIT NEW GENERATION; REMOVE OLD GENERATION"});
    const std::string after = info();
    EXPECT_NE(after.find("generations,1\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("Kept,3,\"ID, K, L\""), std::string::npos) << after;
    EXPECT_EQ(csv("SELECT COUNT(*) AS N FROM Kept T WHERE T.L IS NULL"), "N\r\n0\r\n");
}

INSTANTIATE_TEST_SUITE_P(EachStep, GenerationKillTest, ::testing::ValuesIn(kill_cases),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             std::string name = info.param.step;
                             for (char& c : name)
                                 if (c == '.' || c == '-') c = '_';
                             return name;
                         });

}  // namespace
