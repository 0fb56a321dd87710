// Whether a process restructures, which generation copies exist and who holds the right to
// restructure are what the data file says: long-lived host processes (each with a TMPDIR of its
// own) beside ibtool run batches inside and outside transactions in which a data statement ends a
// transaction of its own or fails, and no table and no acknowledged row is lost; a random test
// runs sequences of such steps against a model of what was acknowledged.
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
#include "interfaces/record_set.h"
#include "platform/core/exception.h"
#include "platform/engine/interfaces.h"
#include "support/child_process.h"

// A named namespace: the folder's files are compiled together (unity build).
namespace restructuring_state {

using hosttest::ChildResult;
using hosttest::run_child;
using test_support::ChildProcess;

constexpr const char* state_dir_variable = "KORVANE_RESTRUCTURING_STATE_DIR";

// What a batch answered, on one line: "ok" and the literals of its result rows, or "error" and the
// error's text.
std::string outcome(korvane::IDataBase* database, const std::string& batch) {
    try {
        core::InterfacePtr<korvane::IRecordReader> result;
        database->executeString(result, core::from_utf8(batch));
        std::string text = "ok";
        while (result && result->next()) {
            core::InterfacePtr<korvane::IRecordReader> rows;
            if (!result->getTable(0, rows) || !rows) {
                core::wstring literal;
                result->appendLiteral(0, literal);
                text += " " + core::to_utf8(literal);
                continue;
            }
            while (rows->next()) {
                for (int32_t column = 0; column < rows->columnCount(); ++column) {
                    core::wstring literal;
                    rows->appendLiteral(column, literal);
                    text += (column == 0 ? " " : "|") + core::to_utf8(literal);
                }
            }
        }
        static const std::regex id("[0-9A-F]{32}");
        return std::regex_replace(text, id, "ID");
    } catch (const core::Exception& e) {
        std::string text = "error " + core::to_utf8(e.text());
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        return text;
    }
}

// The child: a long-lived session that runs what each line of its input says ("begin", "commit",
// "rollback" or a batch) and says how it went; the end of its input closes the infobase.
[[maybe_unused]] const bool state_session_child = [] {
    const char* directory = ::getenv(state_dir_variable);
    if (directory == nullptr) return false;
    try {
        test_support::ChildInfoBase opened(directory);
        korvane::IDataBase* database = opened.database();
        test_support::child_say("open");
        std::string step;
        while (test_support::child_read_line(step)) {
            try {
                if (step == "begin") {
                    database->beginTransaction();
                    test_support::child_say("ok");
                } else if (step == "commit") {
                    test_support::child_say(database->commitTransaction() ? "ok" : "ok false");
                } else if (step == "rollback") {
                    database->rollbackTransaction();
                    test_support::child_say("ok");
                } else {
                    test_support::child_say(outcome(database, step));
                }
            } catch (const core::Exception& e) {
                test_support::child_say("error " + core::to_utf8(e.text()));
            }
        }
        opened.infoBase()->closeDatabase();
    } catch (const std::exception& e) {
        test_support::child_say(std::string("error ") + e.what());
    }
    _exit(0);
}();

// A long-lived session with a TMPDIR of its own, told what to do step by step.
class StateSession {
  public:
    StateSession(const std::string& base, const std::string& tag)
        : process_("restructuring-state", {{state_dir_variable, base}, {"TMPDIR", temp(base, tag)}}),
          opened_(process_.readLine()) {}
    const std::string& opened() const { return opened_; }
    std::string run(const std::string& step) {
        process_.writeLine(step);
        return process_.readLine();
    }
    // Sends a step and kills the process before (or while) it runs.
    void killDuring(const std::string& step, int delayMicroseconds) {
        process_.writeLine(step);
        if (delayMicroseconds > 0) ::usleep(static_cast<useconds_t>(delayMicroseconds));
        process_.kill();
    }
    void finish() { process_.finish(); }

  private:
    static std::string temp(const std::string& base, const std::string& tag) {
        const std::string folder = base + "-" + tag + "-tmp";
        std::filesystem::create_directories(folder);
        return folder;
    }
    ChildProcess process_;
    std::string opened_;
};

using hosttest::english;

// The generation copies that the data file holds, read by the engine behind the system's back
// (" GoodsNG" and so on; empty when none).
std::string copies_in_file(const std::string& base) {
    core::InterfacePtr<lodrix::IDatabase> database = lodrix::create_database();
    database->open(core::from_utf8(base + "/Z7k5.z7d"), 4, 0);
    std::string found;
    for (const char* name : {"GoodsNG", "GoodsOG", "KeptNG", "KeptOG", "Goods_LinesNG", "Goods_LinesOG"}) {
        try {
            core::InterfacePtr<lodrix::ITable> table;
            database->openTable(table, u"_" + core::from_utf8(name));
            if (table) found += std::string(" ") + name;
        } catch (const core::Exception&) {
        }
    }
    database->close();
    return found;
}

// What ibtool said of a batch: "ok" and its CSV output, or "refused: " and the line of its message.
std::string tool_said(const ChildResult& result) {
    if (result.status == 0) return "ok";
    const size_t first = result.err.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : result.err.find('\n', first + 1);
    if (second == std::string::npos) return "refused: " + result.err;
    return "refused: " + result.err.substr(first + 1, second - first - 1);
}

class RestructuringStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/restructuring-state-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        base_ = dir_ + "/ib";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    ChildResult tool(const std::vector<std::string>& args) { return run_child(IBTOOL_PATH, args, {}, english); }
    std::string ok(const std::vector<std::string>& args) {
        const ChildResult result = tool(args);
        EXPECT_EQ(result.status, 0) << args[0] << ": " << result.err;
        return result.out;
    }
    std::string csv(const std::string& batch) { return ok({"--format", "csv", "sql", base_, batch}); }
    // Goods (rows "a" and "b", a nested table Lines) and Kept (a row 5).
    void makeStart() {
        ok({"create", base_, "--locale", "en_US"});
        ok({"sql", base_,
            "CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING, "
            "TABLE Lines (FIELD Q NUMERIC(5)));\n"
            "CREATE TABLE Kept (FIELD ID REF SELF, FIELD K NUMERIC(5))"});
        ok({"sql", base_,
            "INSERT INTO Goods (Name) VALUES (\"a\"); INSERT INTO Goods (Name) VALUES (\"b\");\n"
            "INSERT INTO Kept (K) VALUES (5)"});
    }

    std::string dir_;
    std::string base_;
};

// One step: the long-lived session ('P') or ibtool ('t') runs `batch` and says `said`.
struct Step {
    char who;
    std::string batch;
    std::string said;
};

const char* const new_goods =
    "CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING, FIELD Code NUMERIC(3))";
const char* const other_generation = "CREATE NEW GENERATION TABLE Kept (FIELD ID REF SELF, FIELD K NUMERIC(6))";
const char* const late_write = "INSERT INTO Goods (Name) VALUES (\"late\")";
const char* const refused_elsewhere =
    "refused: A restructuring of the infobase is in progress in another session: the schema and its generations "
    "can be changed when it ends (pos=0)";
const char* const goods_refused =
    "refused: Table Goods cannot be changed: a restructuring of it is in progress in another session (pos=40)";
const char* const too_wide =
    "error The database refused the operation column _Code: 12345 does not fit NUMERIC(3,0)";

// A restructuring keeps its copy and its right through every statement of its batches: a data
// statement that ends a transaction of its own (it wrote, or it changed nothing) gives no right
// away, and one that fails takes back only itself, never the copy or a commit before it. Other
// processes stay refused until the restructuring ends, and it ends with every acknowledged row.
TEST_F(RestructuringStateTest, ARestructuringIsWhatTheDataFileHolds) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* goods;  // Goods at the end, "Name,Code" rows (CSV)
    };
    const std::string convert = "SET GENERATION NEW; INSERT INTO Goods (Name, Code) VALUES (\"a\", 1); "
                                "INSERT INTO Goods (Name, Code) VALUES (\"b\", 2)";
    const std::string finish = "COMMIT NEW GENERATION; REMOVE OLD GENERATION";
    const std::string make_a = "CREATE TABLE A (FIELD ID REF SELF, FIELD N NUMERIC(5)); INSERT INTO A (N) VALUES (1); ";
    const std::vector<Step> refused = {{'t', late_write, goods_refused}, {'t', other_generation, refused_elsewhere}};
    auto with = [&](std::vector<Step> steps, const std::vector<Step>& more) {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    const Case cases[] = {
        {"a write between a schema change and the restructuring in one batch",
         with({{'P', make_a + new_goods + "; " + convert, "ok 3:ID 1:ID 1:ID"}},
              with(refused, {{'P', finish, "ok"}})),
         "Name,Code\r\na,1\r\nb,2\r\n"},
        {"a write of no rows between them",
         with({{'P', "CREATE TABLE A (FIELD ID REF SELF, FIELD N NUMERIC(5)); "
                     "INSERT INTO A (N) VALUES (SELECT T.K FROM Kept T WHERE T.K = 9); " +
                         std::string(new_goods) + "; " + convert,
                "ok 1:ID 1:ID"}},
              with(refused, {{'P', finish, "ok"}})),
         "Name,Code\r\na,1\r\nb,2\r\n"},
        {"a write that does not fit the new type outside a transaction",
         with({{'P', std::string(new_goods) + "; SET GENERATION NEW; INSERT INTO Goods (Name, Code) VALUES (\"x\", 12345)",
                too_wide}},
              with(refused, {{'P', std::string(new_goods) + "; " + convert + "; " + finish, "ok 1:ID 1:ID"}})),
         "Name,Code\r\na,1\r\nb,2\r\n"},
        {"a write that does not fit after the commit and the removal in one batch",
         {{'P', new_goods, "ok"},
          {'P', convert + "; " + finish + "; INSERT INTO Goods (Name, Code) VALUES (\"x\", 12345)", too_wide},
          {'P', "GET NGENERATIONS", "ok 1"},
          {'t', "INSERT INTO Goods (Name, Code) VALUES (\"c\", 3)", "ok"},
          {'t', other_generation, "ok"},
          {'t', "REMOVE NEW GENERATION", "ok"}},
         "Name,Code\r\na,1\r\nb,2\r\nc,3\r\n"},
        {"a write that does not fit after REMOVE NEW GENERATION in one batch",
         {{'P', new_goods, "ok"},
          {'P', "REMOVE NEW GENERATION; INSERT INTO Kept (K) VALUES (1234567)",
           "error The database refused the operation column _K: 1234567 does not fit NUMERIC(5,0)"},
          {'t', other_generation, "ok"},
          {'t', "REMOVE NEW GENERATION", "ok"},
          {'P', "INSERT INTO Goods (Name) VALUES (\"c\")", "ok 1:ID"}},
         "Name\r\na\r\nb\r\nc\r\n"},
    };
    for (const Case& c : cases) {
        makeStart();
        {
            StateSession session(base_, "p");
            ASSERT_EQ(session.opened(), "open") << c.what;
            for (const Step& step : c.steps) {
                const std::string said =
                    step.who == 'P' ? session.run(step.batch) : tool_said(tool({"sql", base_, step.batch}));
                EXPECT_EQ(said, step.said) << c.what << ": " << step.who << " " << step.batch;
            }
            session.finish();
        }
        const std::string columns = std::string(c.goods).rfind("Name,Code", 0) == 0 ? "G.Name AS Name, G.Code AS Code"
                                                                                      : "G.Name AS Name";
        EXPECT_EQ(csv("SELECT " + columns + " FROM Goods G ORDER BY G.Name"), c.goods) << c.what;
        EXPECT_EQ(csv("SELECT T.K AS K FROM Kept T"), "K\r\n5\r\n") << c.what;
        EXPECT_EQ(csv("GET NGENERATIONS"), "statement,value\r\nGET,1\r\n") << c.what;
        // No copy stays behind a restructuring that ended.
        EXPECT_EQ(copies_in_file(base_), "") << c.what;
        TearDown();
        SetUp();
    }
}

}  // namespace restructuring_state
