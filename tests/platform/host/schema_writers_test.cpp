// Several processes on one file infobase while its schema changes: a host that loaded the schema
// before another process (ibtool) created a table and wrote a row makes tables of its own
// afterwards, both keep their tables and rows, and no table number is given twice; the stored
// names of tables never meet, one process restructures at a time, a write into a table being
// restructured is refused (never acknowledged and lost), a connection that loaded the schema before
// another process changed it works on the current schema or is refused with a message that says
// why, and whoever waits for the data file past the limit is told whether a schema change holds it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "child_infobase.h"
#include "child_run.h"
#include "dataaccess/engine_binders.h"
#include "ibtool_folder.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/record_set.h"
#include "platform/core/exception.h"
#include "platform/core/file.h"
#include "platform/core/scom_process.h"
#include "platform/core/step_points.h"
#include "platform/core/wide_stream.h"
#include "platform/engine/interfaces.h"
#include "platform/host/process_bootstrap.h"
#include "support/child_process.h"

namespace {

using hosttest::ChildResult;
using hosttest::run_child;
using test_support::ChildProcess;
using test_support::outcome;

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
        database->executeString(ignored,
                                u"CREATE TABLE One (FIELD ID REF SELF, FIELD A NUMERIC(5)); "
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

class SchemaWritersTest : public ::testing::Test, protected hosttest::IbtoolFolder {
protected:
    void SetUp() override { makeFolder("schema-writers"); }
    void TearDown() override { removeFolder(); }
    // What ibtool writes to its error output for a batch it refuses.
    std::string refusal(const std::string& batch) {
        const ChildResult refused = tool({"sql", base_, batch});
        EXPECT_NE(refused.status, 0) << batch;
        return refused.err;
    }
    std::string info() {
        static const std::regex id(R"(\{[0-9A-F-]{36}\})");
        return std::regex_replace(ok({"--format", "csv", "info", base_}), id, "{ID}");
    }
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

    EXPECT_EQ(info(),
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

constexpr const char* session_dir_variable = "KORVANE_SCHEMA_SESSION_DIR";
constexpr const char* session_first_variable = "KORVANE_SCHEMA_SESSION_FIRST";
constexpr const char* session_then_variable = "KORVANE_SCHEMA_SESSION_THEN";

// The child: opens the infobase, runs its first batch and says how it went, then, once its input
// ends, runs each batch of the second list (separated by "\x1e") and says how each went.
[[maybe_unused]] const bool schema_session_child = [] {
    const char* directory = ::getenv(session_dir_variable);
    if (directory == nullptr) return false;
    try {
        test_support::ChildInfoBase opened(directory);
        test_support::child_say(outcome(opened.database(), ::getenv(session_first_variable)));
        test_support::child_wait_for_end();
        const char* then = ::getenv(session_then_variable);
        std::string batches = then != nullptr ? then : "";
        size_t start = 0;
        while (start < batches.size()) {
            size_t end = batches.find('\x1e', start);
            if (end == std::string::npos) end = batches.size();
            test_support::child_say(outcome(opened.database(), batches.substr(start, end - start)));
            start = end + 1;
        }
        opened.infoBase()->closeDatabase();
    } catch (const std::exception& e) {
        test_support::child_say(std::string("error ") + e.what());
    }
    _exit(0);
}();

constexpr const char* holder_dir_variable = "KORVANE_SCHEMA_HOLDER_DIR";
constexpr const char* holder_kind_variable = "KORVANE_SCHEMA_HOLDER_KIND";

void hold_at_commit(const char* step) {
    if (std::string(step) != "commit.changes-stored") return;
    test_support::child_say("holding");
    test_support::child_wait_for_end();
}

// The child that holds the data file's write lock until its input ends: inside a restructuring's
// COMMIT ("schema") or inside a transaction that wrote a row ("data"); then it says how it ended.
[[maybe_unused]] const bool lock_holder_child = [] {
    const char* directory = ::getenv(holder_dir_variable);
    if (directory == nullptr) return false;
    try {
        test_support::ChildInfoBase opened(directory);
        korvane::IDataBase* database = opened.database();
        if (std::string(::getenv(holder_kind_variable)) == "schema") {
            core::set_step_observer(&hold_at_commit);
            test_support::child_say(outcome(database,
                                            "CREATE NEW GENERATION TABLE Kept (FIELD ID REF SELF, FIELD K NUMERIC(6)); "
                                            "SET GENERATION NEW; INSERT INTO Kept (K) VALUES (5); "
                                            "COMMIT NEW GENERATION; REMOVE OLD GENERATION"));
        } else {
            database->beginTransaction();
            const std::string inserted = outcome(database, "INSERT INTO Kept (K) VALUES (7)");
            test_support::child_say(inserted.rfind("ok", 0) == 0 ? "holding" : inserted);
            test_support::child_wait_for_end();
            database->commitTransaction();
            test_support::child_say("ok");
        }
        opened.infoBase()->closeDatabase();
    } catch (const std::exception& e) {
        test_support::child_say(std::string("error ") + e.what());
    }
    _exit(0);
}();

constexpr const char* steps_dir_variable = "KORVANE_SCHEMA_STEPS_DIR";

// A keyed write of one row through the component: "Goods Name=k;Memo=m".
void keyed_write(korvane::IDataBase* database, const std::string& what) {
    const size_t space = what.find(' ');
    std::vector<core::wstring> columns;
    std::vector<core::wstring> values;
    size_t start = space + 1;
    while (start < what.size()) {
        size_t end = what.find(';', start);
        if (end == std::string::npos) end = what.size();
        const std::string pair = what.substr(start, end - start);
        columns.push_back(core::from_utf8(pair.substr(0, pair.find('='))));
        values.push_back(core::from_utf8(pair.substr(pair.find('=') + 1)));
        start = end + 1;
    }
    core::InterfacePtr<korvane::IRecordWriter> row;
    core::current_process()->createObject(korvane::CLSID_RecordBuffer, nullptr, korvane::IRecordWriter::iid,
                                          row.putVoid());
    row->begin(columns);
    for (const core::wstring& value : values) row->putString(value);
    row->endRow();
    database->applyRecordSet(core::from_utf8(what.substr(0, space)), row.query<korvane::IRecordReader>().get(),
                             nullptr);
}

// A batch's text that the component reads character by character: before it gives out the one
// marked "^" (the marker is dropped), or the first one when none is, it says "paused" and waits for
// a line of the child's input, while another process changes the schema. The component looked at
// the data file's schema before it read the batch, and a statement begins once its first word is
// read: another process's change then falls between that look and the statement.
class PausedBatch : public core::WideInputStream {
public:
    explicit PausedBatch(const std::string& text) : text_(core::from_utf8(text)) {
        const size_t marker = text_.find(u'^');
        if (marker == core::wstring::npos) return;
        pauseAt_ = marker;
        text_.erase(marker, 1);
    }
    int get() override {
        pause();
        return at_ < text_.size() ? text_[at_++] : kEnd;
    }
    int peek() override {
        pause();
        return at_ < text_.size() ? text_[at_] : kEnd;
    }

private:
    void pause() {
        if (paused_ || at_ < pauseAt_) return;
        paused_ = true;
        test_support::child_say("paused");
        std::string ignored;
        test_support::child_read_line(ignored);
    }
    core::wstring text_;
    size_t at_ = 0;
    size_t pauseAt_ = 0;
    bool paused_ = false;
};

// The tables of the schema that the component answers, by name.
std::string schema_tables(korvane::IDataBase* database) {
    core::InterfacePtr<korvane::IDBSchema> schema;
    database->currentSchema(schema);
    std::string text = "ok";
    for (const auto& table : schema->tables()) text += " " + core::to_utf8(table->name());
    return text;
}

// The child: a long-lived session on the infobase that runs what each line of its input says:
// "begin", "commit" (it says "ok true" or "ok false"), "rollback", "hold" and "release" (an engine
// hold), "schema" (the tables of the schema it answers), "keyed Table Column=value;..." (a keyed
// write of one row), "paused " and a batch (read as a PausedBatch: it says "paused", and how the
// batch went after its next line), or a batch; it says how each went. The end of its input closes
// the infobase.
[[maybe_unused]] const bool stepped_session_child = [] {
    const char* directory = ::getenv(steps_dir_variable);
    if (directory == nullptr) return false;
    try {
        test_support::ChildInfoBase opened(directory);
        korvane::IDataBase* database = opened.database();
        std::string step;
        while (test_support::child_read_line(step)) {
            try {
                if (step == "begin") {
                    database->beginTransaction();
                    test_support::child_say("ok");
                } else if (step == "commit") {
                    test_support::child_say(database->commitTransaction() ? "ok true" : "ok false");
                } else if (step == "rollback") {
                    database->rollbackTransaction();
                    test_support::child_say("ok");
                } else if (step == "hold") {
                    database->enterScope();
                    test_support::child_say("ok");
                } else if (step == "release") {
                    database->leaveScope();
                    test_support::child_say("ok");
                } else if (step == "schema") {
                    test_support::child_say(schema_tables(database));
                } else if (step.rfind("paused ", 0) == 0) {
                    PausedBatch batch(step.substr(7));
                    test_support::child_say(outcome(database, batch));
                } else if (step.rfind("keyed ", 0) == 0) {
                    keyed_write(database, step.substr(6));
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

// A folder of its own for a session's temporary files, apart from those of the ibtool runs beside it.
std::string own_temp(const std::string& base, const std::string& tag) {
    const std::string folder = base + "-" + tag + "-tmp";
    std::filesystem::create_directories(folder);
    return folder;
}

// A long-lived session told what to do step by step.
class SteppedSession {
public:
    explicit SteppedSession(const std::string& base)
        : process_("schema-steps", {{steps_dir_variable, base}, {"TMPDIR", own_temp(base, "steps")}}) {}
    std::string run(const std::string& step) {
        process_.writeLine(step);
        return process_.readLine();
    }
    void finish() { process_.finish(); }

private:
    ChildProcess process_;
};

// A session in a child process with a TMPDIR of its own: `first` has run when the constructor
// returns (said() tells how).
class Session {
public:
    Session(const std::string& base, const std::string& first, const std::vector<std::string>& then = {})
        : process_("schema-session", {{session_dir_variable, base},
                                      {session_first_variable, first},
                                      {session_then_variable, joined(then)},
                                      {"TMPDIR", own_temp(base, "session")}}),
          first_(process_.readLine()) {}
    const std::string& said() const { return first_; }
    // Runs the second list and answers what each batch said.
    std::vector<std::string> finish(size_t count) {
        process_.finish();
        std::vector<std::string> lines;
        for (size_t i = 0; i < count; ++i) lines.push_back(process_.readLine());
        return lines;
    }
    void kill() { process_.kill(); }

private:
    static std::string joined(const std::vector<std::string>& batches) {
        std::string text;
        for (const std::string& batch : batches) text += (text.empty() ? "" : "\x1e") + batch;
        return text;
    }
    ChildProcess process_;
    std::string first_;
};

const char* const goods_with_memo =
    "CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING, "
    "FIELD Memo STRING(10) VARYING NULL)";
const char* const conversion =
    "SET GENERATION NEW; INSERT INTO Goods (Name, Memo) VALUES (\"a\", \"m\"); "
    "INSERT INTO Goods (Name, Memo) VALUES (\"b\", \"m\"); COMMIT NEW GENERATION; REMOVE OLD GENERATION";

// Every case starts from Goods (a row "a" and a row "b", a nested table Lines) and Kept (a row 5).
class SchemaSessionsTest : public SchemaWritersTest {
protected:
    void SetUp() override {
        SchemaWritersTest::SetUp();
        ok({"create", base_, "--locale", "en_US"});
        ok({"sql", base_,
            "CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING, "
            "TABLE Lines (FIELD Q NUMERIC(5)));\n"
            "CREATE TABLE Kept (FIELD ID REF SELF, FIELD K NUMERIC(5))"});
        ok({"sql", base_,
            "INSERT INTO Goods (Name) VALUES (\"a\"); INSERT INTO Goods (Name) VALUES (\"b\");\n"
            "INSERT INTO Kept (K) VALUES (5)"});
    }
    std::string goodsNames() { return csv("SELECT G.Name AS Name FROM Goods G ORDER BY G.Name"); }
};

const char* const first_tables =
    "property,value\r\nid,{ID}\r\nlocale,en_US\r\ngenerations,1\r\n\r\n"
    "table,number,fields,indexes\r\n"
    "Goods,1,\"ID, Name\",\"\"\r\n"
    "Goods.Lines,0,Q,\"\"\r\n"
    "Kept,2,\"ID, K\",\"\"\r\n";

TEST_F(SchemaSessionsTest, ATableWhoseStoredNameAnotherTakesIsRefusedAtItsCreation) {
    ok({"sql", base_, "CREATE TABLE Spare_Part (FIELD ID REF SELF, FIELD P NUMERIC(5))"});
    ok({"sql", base_, "INSERT INTO Spare_Part (P) VALUES (9)"});
    ok({"sql", base_, "CREATE TABLE Spare (FIELD ID REF SELF)"});
    struct Case {
        const char* batch;
        const char* message;
    };
    const auto taken = [](const std::string& table, const std::string& other) {
        return "Table " + table +
               " cannot be made: its stored name, or that of its new or old generation, is that of table " + other;
    };
    const Case cases[] = {
        {"CREATE TABLE GoodsNG (FIELD ID REF SELF)", "GoodsNG|Goods"},
        {"CREATE TABLE GoodsOG (FIELD ID REF SELF)", "GoodsOG|Goods"},
        {"CREATE TABLE Goods_Lines (FIELD ID REF SELF)", "Goods_Lines|Goods.Lines"},
        {"CREATE TABLE Goods_LinesNG (FIELD ID REF SELF)", "Goods_LinesNG|Goods.Lines"},
        {"CREATE TABLE Spare (FIELD ID REF SELF, TABLE Part (FIELD N NUMERIC(5)))", "Spare.Part|Spare_Part"},
        {"CREATE TABLE C (FIELD ID REF SELF, TABLE D (FIELD N NUMERIC(5)), TABLE DNG (FIELD N NUMERIC(5)))",
         "C.DNG|C.D"},
        {"CREATE NEW GENERATION TABLE Kept (FIELD ID REF SELF, TABLE Ns (FIELD N NUMERIC(5))); "
         "CREATE NEW GENERATION TABLE Kept_NsOG (FIELD ID REF SELF)",
         "Kept_NsOG|Kept.Ns"},
        {"RENAME TABLE Spare TO KeptOG", "KeptOG|Kept"},
        {"CREATE (TABLE Pair (FIELD ID REF SELF), TABLE PairNG (FIELD ID REF SELF))", "PairNG|Pair"},
    };
    for (const Case& c : cases) {
        const std::string names = c.message;
        const std::string message = taken(names.substr(0, names.find('|')), names.substr(names.find('|') + 1));
        const std::string err = refusal(c.batch);
        EXPECT_NE(err.find(message), std::string::npos) << c.batch << "\n" << err;
        tool({"sql", base_, "REMOVE NEW GENERATION"});
    }
    // Nothing was made or dropped; a restructuring of Goods keeps the other tables' rows.
    EXPECT_EQ(info(), std::string(first_tables) + "Spare_Part,3,\"ID, P\",\"\"\r\nSpare,4,ID,\"\"\r\n");
    ok({"sql", base_, std::string(goods_with_memo) + "; " + conversion});
    EXPECT_EQ(csv("SELECT S.P AS P FROM Spare_Part S"), "P\r\n9\r\n");
    EXPECT_EQ(csv("SELECT G.Name AS Name, G.Memo AS Memo FROM Goods G ORDER BY G.Name"), "Name,Memo\r\na,m\r\nb,m\r\n");
}

const char* const restructuring_elsewhere =
    "A restructuring of the infobase is in progress in another session: the schema and its generations can be "
    "changed when it ends";

TEST_F(SchemaSessionsTest, OneRestructuringAtATimeTheOtherIsRefusedAtOnce) {
    Session first(base_, goods_with_memo, {conversion});
    ASSERT_EQ(first.said(), "ok");
    const char* const refused[] = {
        "CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF, FIELD Other NUMERIC(5))",
        "CREATE NEW GENERATION TABLE Kept (FIELD ID REF SELF)",
        "REMOVE NEW GENERATION",
        "REMOVE OLD GENERATION",
        "RESTORE",
        "CREATE TABLE Other (FIELD ID REF SELF)",
        "DROP TABLE Kept",
    };
    for (const char* batch : refused) {
        const std::string err = refusal(batch);
        EXPECT_NE(err.find(restructuring_elsewhere), std::string::npos) << batch << "\n" << err;
    }
    EXPECT_EQ(csv("GET NGENERATIONS"), "statement,value\r\nGET,1\r\n");
    EXPECT_EQ(first.finish(1), std::vector<std::string>{"ok 1:ID 1:ID"});
    EXPECT_EQ(csv("SELECT G.Name AS Name, G.Memo AS Memo FROM Goods G ORDER BY G.Name"), "Name,Memo\r\na,m\r\nb,m\r\n");
    EXPECT_EQ(csv("SELECT T.K AS K FROM Kept T"), "K\r\n5\r\n");
}

TEST_F(SchemaSessionsTest, ARestructuringWhoseProcessDiedLeavesTheRightToTheNext) {
    {
        Session first(base_, goods_with_memo);
        ASSERT_EQ(first.said(), "ok");
        // The right is held while the process lives.
        const std::string err = refusal("CREATE NEW GENERATION TABLE Kept (FIELD ID REF SELF)");
        EXPECT_NE(err.find(restructuring_elsewhere), std::string::npos) << err;
        first.kill();
    }
    ok({"sql", base_,
        "CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING, FIELD Code NUMERIC(5)); "
        "SET GENERATION NEW; INSERT INTO Goods (Name, Code) VALUES (\"a\", 1); "
        "COMMIT NEW GENERATION; REMOVE OLD GENERATION"});
    EXPECT_EQ(csv("SELECT G.Name AS Name, G.Code AS Code FROM Goods G"), "Name,Code\r\na,1\r\n");
}

TEST_F(SchemaSessionsTest, AWriteIntoATableBeingRestructuredIsRefusedNotLost) {
    Session first(base_, goods_with_memo, {conversion});
    ASSERT_EQ(first.said(), "ok");
    struct Case {
        const char* batch;
        bool refused;
    };
    const Case cases[] = {
        {"INSERT INTO Goods (Name) VALUES (\"late\")", true},
        {"UPDATE Goods SET Name = \"z\" WHERE Goods.Name = \"a\"", true},
        {"DELETE FROM Goods WHERE Goods.Name = \"b\"", true},
        {"INSERT INTO Kept (K) VALUES (6)", false},
    };
    const std::string message =
        "Table Goods cannot be changed: a restructuring of it is in progress in another session";
    for (const Case& c : cases) {
        const ChildResult result = tool({"sql", base_, c.batch});
        EXPECT_EQ(result.status != 0, c.refused) << c.batch << "\n" << result.err;
        if (c.refused) {
            EXPECT_NE(result.err.find(message), std::string::npos) << c.batch << "\n" << result.err;
        }
    }
    // Readers are not refused.
    EXPECT_EQ(goodsNames(), "Name\r\na\r\nb\r\n");
    EXPECT_EQ(first.finish(1), std::vector<std::string>{"ok 1:ID 1:ID"});
    EXPECT_EQ(goodsNames(), "Name\r\na\r\nb\r\n");
    EXPECT_EQ(csv("SELECT T.K AS K FROM Kept T ORDER BY T.K"), "K\r\n5\r\n6\r\n");
}

// The session has not read the data file since the change: it asks the file before its batch is
// read, so even its first run works on the current schema.
TEST_F(SchemaSessionsTest, AConnectionThatLoadedTheSchemaBeforeAnotherChangedItWorksOnTheCurrentOne) {
    struct Case {
        const char* what;
        std::string change;             // run by ibtool after the session loaded the schema
        std::string batch;              // run by the session twice after the change
        std::vector<std::string> said;  // what the session's two runs said
        std::string settle;             // run by ibtool after the session (may be empty)
        std::string check;              // a SELECT run by ibtool at the end
        std::string checked;            // its whole output
    };
    const std::string committed = std::string(goods_with_memo) +
                                  "; SET GENERATION NEW; INSERT INTO Goods (Name, Memo) VALUES (\"n\", \"m\"); "
                                  "COMMIT NEW GENERATION";
    const Case cases[] = {
        {"a new generation committed",
         committed,
         "INSERT INTO Goods (Name) VALUES (\"stale\")",
         {"error Error in the database statement The statement is not allowed in this mode (pos=0)",
          "error Error in the database statement The statement is not allowed in this mode (pos=0)"},
         "REMOVE NEW GENERATION",
         "SELECT G.Name AS Name FROM Goods G ORDER BY G.Name",
         "Name\r\na\r\nb\r\n"},
        {"renamed and made again",
         "RENAME TABLE Goods TO Items; CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING)",
         "INSERT INTO Goods (Name) VALUES (\"n\")",
         {"ok 3:ID", "ok 3:ID"},
         "",
         "SELECT I.Name AS Name FROM Items I ORDER BY I.Name; SELECT G.Name AS Name FROM Goods G",
         "Name\r\na\r\nb\r\n\r\nName\r\nn\r\nn\r\n"},
        {"a field of another type",
         "CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name NUMERIC(5)); INSERT INTO Goods (Name) VALUES (12)",
         "SELECT G.Name AS Name FROM Goods G",
         {"ok 12", "ok 12"},
         "",
         "SELECT G.Name AS Name FROM Goods G",
         "Name\r\n12\r\n"},
    };
    for (const Case& c : cases) {
        {
            Session stale(base_, "SELECT G.Name AS Name FROM Goods G", {c.batch, c.batch});
            ASSERT_EQ(stale.said(), "ok \"a\" \"b\"") << c.what;
            ok({"sql", base_, c.change});
            EXPECT_EQ(stale.finish(2), c.said) << c.what;
        }
        if (!c.settle.empty()) ok({"sql", base_, c.settle});
        EXPECT_EQ(csv(c.check), c.checked) << c.what;
        // The next case starts from a fresh infobase.
        TearDown();
        SetUp();
    }
}

// Whoever waits for the data file past the limit is told why: a schema change of another session
// holds it, or another session's lock.
TEST_F(SchemaSessionsTest, AWaitThatRunsOutSaysWhetherASchemaChangeHoldsTheInfobase) {
    const std::vector<std::string> short_wait = {"LC_ALL=C", "LANG=C", "IBTOOL_LOCK_WAIT_MS=300"};
    struct Case {
        const char* holder;
        const char* message;
    };
    const Case cases[] = {
        {"schema", "is held by a change of the database schema in another session; try again when it ends"},
        {"data", "is locked by another session"},
    };
    for (const Case& c : cases) {
        ChildProcess holder("schema-lock-holder", {{holder_dir_variable, base_}, {holder_kind_variable, c.holder}});
        ASSERT_EQ(holder.readLine(), "holding") << c.holder;
        const ChildResult waited =
            run_child(IBTOOL_PATH, {"sql", base_, "INSERT INTO Goods (Name) VALUES (\"w\")"}, {}, short_wait);
        EXPECT_NE(waited.status, 0) << c.holder;
        EXPECT_NE(waited.err.find("Lock conflict: "), std::string::npos) << c.holder << "\n" << waited.err;
        EXPECT_NE(waited.err.find(c.message), std::string::npos) << c.holder << "\n" << waited.err;
        holder.finish();
        EXPECT_EQ(holder.readLine().substr(0, 2), "ok") << c.holder;
    }
    // The row that waited was never written.
    EXPECT_EQ(goodsNames(), "Name\r\na\r\nb\r\n");
}

// What ibtool said of a batch: "ok", or "refused: " and the line of its message.
std::string tool_said(const ChildResult& result) {
    if (result.status == 0) return "ok";
    const size_t first = result.err.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : result.err.find('\n', first + 1);
    if (second == std::string::npos) return "refused: " + result.err;
    return "refused: " + result.err.substr(first + 1, second - first - 1);
}

// One step of a case: the long-lived session ('P') or ibtool ('t') runs `batch` and says `said`.
struct Step {
    char who;
    std::string batch;
    std::string said;
};

class RestructuringStepsTest : public SchemaSessionsTest {
protected:
    void runSteps(const std::string& what, const std::vector<Step>& steps) {
        SteppedSession session(base_);
        for (const Step& step : steps) {
            const std::string said =
                step.who == 'P' ? session.run(step.batch) : tool_said(tool({"sql", base_, step.batch}));
            EXPECT_EQ(said, step.said) << what << ": " << step.who << " " << step.batch;
        }
        session.finish();
    }
};

const char* const refused_elsewhere =
    "refused: A restructuring of the infobase is in progress in another session: the schema and its generations "
    "can be changed when it ends (pos=0)";

std::string goods_refused(int position) {
    return "refused: Table Goods cannot be changed: a restructuring of it is in progress in another session (pos=" +
           std::to_string(position) + ")";
}

// A transaction that finished or undid a restructuring and is rolled back (or whose commit answers
// false) puts the restructuring back with its right: no other process restructures meanwhile, no
// write into the table is acknowledged and then lost at the commit, and the restructuring ends as
// it would have without the transaction.
TEST_F(RestructuringStepsTest, ARolledBackTransactionKeepsTheRestructuringAndItsRight) {
    const std::string other_goods = "CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF, FIELD Other NUMERIC(5))";
    const std::string late = "INSERT INTO Goods (Name) VALUES (\"late\")";
    struct Case {
        const char* what;
        std::vector<Step> inside;  // after the restructuring began, in the session's transaction
        const char* ended;         // what ending the transaction said
    };
    const Case cases[] = {
        {"committed and finished, rolled back",
         {{'P', "begin", "ok"}, {'P', "COMMIT NEW GENERATION; REMOVE OLD GENERATION", "ok"}, {'P', "rollback", "ok"}},
         nullptr},
        {"undone, rolled back",
         {{'P', "begin", "ok"}, {'P', "REMOVE NEW GENERATION", "ok"}, {'P', "rollback", "ok"}},
         nullptr},
        {"undone, then a statement failed and the commit answered false",
         {{'P', "begin", "ok"},
          {'P', "REMOVE NEW GENERATION", "ok"},
          {'P', "INSERT INTO Nowhere (A) VALUES (1)",
           "error Error in the database statement Unknown table Nowhere (pos=12)"},
          {'P', "commit", "ok false"}},
         nullptr},
    };
    for (const Case& c : cases) {
        std::vector<Step> steps = {{'P', goods_with_memo, "ok"}};
        steps.insert(steps.end(), c.inside.begin(), c.inside.end());
        const std::vector<Step> after = {
            {'t', other_goods, refused_elsewhere},
            {'t', late, goods_refused(40)},
            {'P', conversion, "ok 1:ID 1:ID"},
        };
        steps.insert(steps.end(), after.begin(), after.end());
        runSteps(c.what, steps);
        EXPECT_EQ(csv("SELECT G.Name AS Name, G.Memo AS Memo FROM Goods G ORDER BY G.Name"),
                  "Name,Memo\r\na,m\r\nb,m\r\n")
            << c.what;
        EXPECT_EQ(csv("SELECT T.K AS K FROM Kept T"), "K\r\n5\r\n") << c.what;
        EXPECT_EQ(csv("GET NGENERATIONS"), "statement,value\r\nGET,1\r\n") << c.what;
        TearDown();
        SetUp();
    }
}

// Renames table `from` of a file infobase to `to` (a name of the same length) behind the system's
// back, in the data file and in its stored schema: a data file that an older version made may hold
// a table whose stored name ends like a generation copy's beside the table whose copy it names.
void rename_behind(const std::string& base, const std::string& from, const std::string& to) {
    core::InterfacePtr<lodrix::IDatabase> database = lodrix::create_database();
    database->open(core::from_utf8(base + "/Z7k5.z7d"), 4, 0);
    database->begin();
    core::InterfacePtr<lodrix::ITable> table;
    database->openTable(table, u"_" + core::from_utf8(from));
    database->renameTable(table.get(), u"_" + core::from_utf8(to));
    core::InterfacePtr<lodrix::ITable> schema;
    database->openTable(schema, u"DBSchema");
    core::InterfacePtr<core::IFile> content = core::create_memory_file();
    {
        korvane::RowBinder binder([&](lodrix::IRecordExchange& exchange, bool) {
            if (exchange.isReading()) exchange.content(0, content.get(), nullptr);
        });
        korvane::BoundCursor cursor(*schema, &binder);
        ASSERT_TRUE(cursor->first());
    }
    content->seek(0, core::seek_begin);
    std::string text;
    char buffer[4096];
    while (const uint32_t n = content->read(buffer, sizeof buffer)) text.append(buffer, n);
    const std::string quoted = "\"" + from + "\"";
    const size_t at = text.find(quoted);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, quoted.size(), "\"" + to + "\"");
    auto value = core::create_memory_file();
    value->write(text.data(), static_cast<uint32_t>(text.size()));
    value->seek(0, core::seek_begin);
    lodrix::Parameter parameter;
    parameter.stream = value.get();
    core::InterfacePtr<lodrix::ITable> result;
    database->execute(result, u"UPDATE T1 SET SerializedData = ? FROM DBSchema T1", {}, {parameter});
    result = nullptr;
    schema = nullptr;
    table = nullptr;
    ASSERT_TRUE(database->commit());
    database->close();
}

// Drops a table of a file infobase's data file behind the system's back.
void drop_behind(const std::string& base, const std::string& name) {
    core::InterfacePtr<lodrix::IDatabase> database = lodrix::create_database();
    database->open(core::from_utf8(base + "/Z7k5.z7d"), 4, 0);
    core::InterfacePtr<lodrix::ITable> table;
    database->openTable(table, core::from_utf8(name));
    database->dropTable(table.get());
    table = nullptr;
    database->close();
}

// A data file that holds Goods beside GoodsNG and GoodsOG, tables of the schema whose stored names
// end like the copies of Goods's generations, and Kept.
class CopyNamedTablesTest : public SchemaWritersTest {
protected:
    void SetUp() override {
        SchemaWritersTest::SetUp();
        ok({"create", base_, "--locale", "en_US"});
        ok({"sql", base_,
            "CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING);\n"
            "CREATE TABLE GoodsQQ (FIELD ID REF SELF, FIELD Name STRING(20) VARYING);\n"
            "CREATE TABLE GoodsPP (FIELD ID REF SELF, FIELD Name STRING(20) VARYING);\n"
            "CREATE TABLE Kept (FIELD ID REF SELF, FIELD K NUMERIC(5))"});
        ok({"sql", base_,
            "INSERT INTO Goods (Name) VALUES (\"a\"); INSERT INTO GoodsQQ (Name) VALUES (\"ng\");\n"
            "INSERT INTO GoodsPP (Name) VALUES (\"og\"); INSERT INTO Kept (K) VALUES (5)"});
        rename_behind(base_, "GoodsQQ", "GoodsNG");
        rename_behind(base_, "GoodsPP", "GoodsOG");
    }
    // Every table keeps its rows, and info lists them as they were.
    void expectUntouched(const std::string& what) {
        EXPECT_EQ(csv("SELECT G.Name AS Name FROM Goods G; SELECT G.Name AS Name FROM GoodsNG G; "
                      "SELECT G.Name AS Name FROM GoodsOG G"),
                  "Name\r\na\r\n\r\nName\r\nng\r\n\r\nName\r\nog\r\n")
            << what;
        EXPECT_EQ(csv("GET NGENERATIONS"), "statement,value\r\nGET,1\r\n") << what;
        EXPECT_EQ(info(),
                  "property,value\r\nid,{ID}\r\nlocale,en_US\r\ngenerations,1\r\n\r\n"
                  "table,number,fields,indexes\r\n"
                  "Goods,1,\"ID, Name\",\"\"\r\n"
                  "GoodsNG,2,\"ID, Name\",\"\"\r\n"
                  "GoodsOG,3,\"ID, Name\",\"\"\r\n"
                  "Kept,4,\"ID, K\",\"\"\r\n")
            << what;
    }
};

// A table of the schema whose stored name ends like a generation copy's is never dropped or
// renamed as a copy: a restructuring of Goods passes over GoodsNG where it drops Goods's new copy,
// and its commit, which would put Goods's old copy in GoodsOG's place, is refused naming GoodsOG.
TEST_F(CopyNamedTablesTest, ATableNamedLikeACopyIsNeitherDroppedNorReplaced) {
    const std::string not_a_copy =
        "refused: Table GoodsOG has the stored name of a generation copy of table Goods and is not that copy: the "
        "restructuring neither drops nor replaces it, and the statement was not carried out (pos=54)";
    struct Case {
        const char* what;
        std::vector<std::string> batches;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"dropped in the new generation, undone as the process detaches", {"DROP NEW GENERATION TABLE Goods"}, {"ok"}},
        {"dropped in the new generation, undone", {"DROP NEW GENERATION TABLE Goods; REMOVE NEW GENERATION"}, {"ok"}},
        {"dropped in the new generation, the new generation of all tables undone",
         {"DROP NEW GENERATION ALL; REMOVE NEW GENERATION"},
         {"ok"}},
        {"made again in the new generation",
         {"CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF)"},
         {"refused: Table Goods cannot be made: its stored name, or that of its new or old generation, is that of "
          "table GoodsNG (pos=53)"}},
        {"dropped in the new generation and committed",
         {"DROP NEW GENERATION TABLE Goods; COMMIT NEW GENERATION; REMOVE OLD GENERATION", "RESTORE"},
         {not_a_copy, "ok"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> said;
        for (const std::string& batch : c.batches) said.push_back(tool_said(tool({"sql", base_, batch})));
        EXPECT_EQ(said, c.said) << c.what;
        expectUntouched(c.what);
    }
    // Kept is restructured beside them, and its old copy removed, as ever.
    ok({"sql", base_,
        "CREATE NEW GENERATION TABLE Kept (FIELD ID REF SELF, FIELD K NUMERIC(5), FIELD L NUMERIC(5)); "
        "SET GENERATION NEW; INSERT INTO Kept (K, L) VALUES (5, 6); COMMIT NEW GENERATION; REMOVE OLD GENERATION"});
    EXPECT_EQ(csv("SELECT T.K AS K, T.L AS L FROM Kept T; SELECT G.Name AS Name FROM GoodsOG G"),
              "K,L\r\n5,6\r\n\r\nName\r\nog\r\n");
}

// A removal that dropped its change list and went no further drops the old copy of every table of
// the old schema when the next open finishes it: never GoodsOG, a table of the schema.
TEST_F(CopyNamedTablesTest, AnInterruptedRemovalFinishedAtTheNextOpenKeepsATableNamedLikeACopy) {
    ok({"sql", base_, "DROP NEW GENERATION TABLE Kept; COMMIT NEW GENERATION"});
    drop_behind(base_, "DBChanges");
    EXPECT_EQ(csv("GET NGENERATIONS"), "statement,value\r\nGET,1\r\n");
    EXPECT_EQ(csv("SELECT G.Name AS Name FROM Goods G; SELECT G.Name AS Name FROM GoodsNG G; "
                  "SELECT G.Name AS Name FROM GoodsOG G"),
              "Name\r\na\r\n\r\nName\r\nng\r\n\r\nName\r\nog\r\n");
    EXPECT_EQ(info(),
              "property,value\r\nid,{ID}\r\nlocale,en_US\r\ngenerations,1\r\n\r\n"
              "table,number,fields,indexes\r\n"
              "Goods,1,\"ID, Name\",\"\"\r\n"
              "GoodsNG,2,\"ID, Name\",\"\"\r\n"
              "GoodsOG,3,\"ID, Name\",\"\"\r\n");
}

// A table whose stored name, with the ending of a generation copy ("NG", "OG") and the names of the
// tables nested in it, the engine could not hold is refused when it is made or renamed, with the
// limit; a CREATE NEW GENERATION so refused leaves no restructuring and no right behind.
TEST_F(RestructuringStepsTest, ANameTooLongForACopyIsRefusedWhenTheTableIsMade) {
    const std::string n125(125, 'N'), n126(126, 'N'), n127(127, 'N'), n100(100, 'A'), n30(30, 'B');
    const std::string n122(122, 'C'), n124(124, 'C'), n128(128, 'C');
    const auto field_too_long = [](const std::string& table, const std::string& field, const std::string& column,
                                   size_t position) {
        return "refused: Table " + table + " cannot be made: the name of the column of its field " + field + ", " +
               column +
               ", would be longer than 128 characters, the most the database holds (pos=" + std::to_string(position) +
               ")";
    };
    const auto index_too_long = [](const std::string& table, const std::string& index, const std::string& stored,
                                   size_t position) {
        return "refused: Table " + table + " cannot be made: the stored name of its index " + index + ", " + stored +
               ", would be longer than 128 characters, the most the database holds (pos=" + std::to_string(position) +
               ")";
    };
    const std::string t100(100, 'T'), a40(40, 'A'), i40(40, 'I'), i24(24, 'I'), i100(100, 'I'), l60(60, 'L');
    const std::string i70(70, 'I'), r30(30, 'R');
    const auto too_long = [](const std::string& table, size_t position) {
        return "refused: Table " + table +
               " cannot be made: its stored name with the ending of a new or old generation copy would be longer "
               "than 128 characters, the most the database holds, so the table could never be restructured (pos=" +
               std::to_string(position) + ")";
    };
    struct Case {
        std::string batch;
        std::string said;
    };
    const Case cases[] = {
        {"CREATE TABLE " + n126 + " (FIELD ID REF SELF)", too_long(n126, 159)},
        {"CREATE TABLE " + n127 + " (FIELD ID REF SELF)", too_long(n127, 160)},
        {"RENAME TABLE Kept TO " + n126, too_long(n126, 147)},
        {"CREATE TABLE " + n100 + " (FIELD ID REF SELF, TABLE " + n30 + " (FIELD N NUMERIC(5)))",
         too_long(n100 + "." + n30, 192)},
        {"CREATE TABLE " + n125 + " (FIELD ID REF SELF)", "ok"},
        // A field's columns: "_" + field + "_TYPE" of a composite type, "_" + field of a number.
        {"CREATE TABLE B (FIELD ID REF SELF, FIELD " + n124 + " (NUMERIC(5), STRING(5)))",
         field_too_long("B", n124, "_" + n124 + "_TYPE", 190)},
        {"CREATE TABLE B (FIELD ID REF SELF, TABLE L (FIELD " + n128 + " NUMERIC(5)))",
         field_too_long("B.L", n128, "_" + n128, 191)},
        {"CREATE TABLE B (FIELD ID REF SELF, FIELD " + n122 + " (NUMERIC(5), STRING(5)))", "ok"},
        // An index's stored names: "_" + the table's stored name + "_" + index + "_" + a letter per
        // field, also when a RENAME gives the table its name.
        {"CREATE TABLE " + t100 + " (FIELD ID REF SELF, FIELD " + a40 + " NUMERIC(3), INDEX " + i40 + " (" + a40 + "))",
         index_too_long(t100, i40, "_" + t100 + "_" + i40 + "_N", 283)},
        {"CREATE TABLE C (FIELD ID REF SELF, TABLE " + l60 + " (FIELD A NUMERIC(5), INDEX " + i70 + " (A)))",
         index_too_long("C." + l60, i70, "_C_" + l60 + "_" + i70 + "_N", 205)},
        {"CREATE TABLE " + t100 + " (FIELD ID REF SELF, FIELD A NUMERIC(3), INDEX " + i24 + " (A))", "ok"},
        {"DROP TABLE " + t100, "ok"},
        {"CREATE TABLE Ix (FIELD ID REF SELF, FIELD A NUMERIC(3), INDEX " + i100 + " (A))", "ok"},
        {"RENAME TABLE Ix TO " + r30, index_too_long(r30, i100, "_" + r30 + "_" + i100 + "_N", 49)},
        {"DROP TABLE Ix", "ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(tool_said(tool({"sql", base_, c.batch})), c.said) << c.batch;
    // The refused new generation leaves no restructuring behind in the process that lives on.
    runSteps("a new generation refused", {{'P', "CREATE NEW GENERATION TABLE " + n126 + " (FIELD ID REF SELF)",
                                           "error Error in the database statement " + too_long(n126, 174).substr(9)},
                                          {'t', std::string(goods_with_memo) + "; " + conversion, "ok"}});
    EXPECT_EQ(info(),
              "property,value\r\nid,{ID}\r\nlocale,en_US\r\ngenerations,1\r\n\r\n"
              "table,number,fields,indexes\r\n"
              "Kept,2,\"ID, K\",\"\"\r\n" +
                  n125 + ",3,ID,\"\"\r\nB,4,\"ID, " + n122 + "\",\"\"\r\nGoods,1,\"ID, Name, Memo\",\"\"\r\n");
}

// A statement refused while this session builds a new generation names the table it would have
// changed outside it.
TEST_F(RestructuringStepsTest, AStatementOutsideTheNewGenerationNamesItsTable) {
    const std::string outside = "error Error in the database statement A new generation is being built: table ";
    runSteps("outside the new generation",
             {{'P', goods_with_memo, "ok"},
              {'P', "CREATE TABLE Fresh (FIELD ID REF SELF)", outside + "Fresh must be changed in it (pos=13)"},
              {'P', "CREATE (TABLE Fresh (FIELD ID REF SELF))", outside + "Fresh must be changed in it (pos=14)"},
              {'P', "DROP TABLE Kept", outside + "Kept must be changed in it (pos=15)"},
              {'P', "RENAME TABLE Kept TO Moved", outside + "Kept must be changed in it (pos=26)"},
              {'P', "DROP ALL", outside + "Kept must be changed in it (pos=8)"},
              {'P', "REMOVE NEW GENERATION", "ok"}});
}

// A long-lived connection that loaded the schema before another process changed it, and has not
// read the data file since, answers from the current schema: a batch's names are resolved on it,
// GET and schema() answer it, a statement under an engine hold is carried out once or not at all,
// and a keyed write goes into the current tables.
TEST_F(RestructuringStepsTest, AConnectionThatHasNotReadTheFileSinceAnotherChangedItAnswersFromTheCurrentSchema) {
    const std::string load = "SELECT G.Name AS Name FROM Goods G ORDER BY G.Name";
    const std::string renamed =
        "RENAME TABLE Goods TO Items; CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING)";
    const std::string with_memo = std::string(goods_with_memo) + "; " + conversion;
    struct Case {
        const char* what;
        std::vector<Step> steps;  // after the session loaded the schema
        std::string check;        // run by ibtool at the end
        std::string checked;
    };
    const Case cases[] = {
        {"a table made",
         {{'t', "CREATE TABLE Fresh (FIELD ID REF SELF, FIELD A NUMERIC(5))", "ok"},
          {'t', "INSERT INTO Fresh (A) VALUES (7)", "ok"},
          {'P', "SELECT F.A AS A FROM Fresh F", "ok 7"},
          {'P', "SELECT T.K AS K FROM Kept T", "ok 5"},
          {'P', "schema", "ok Goods Kept Fresh"}},
         "SELECT F.A AS A FROM Fresh F",
         "A\r\n7\r\n"},
        {"a field added by a restructuring",
         {{'t', with_memo, "ok"},
          {'P', "SELECT G.Memo AS A1 FROM Goods G ORDER BY G.Name", "ok \"m\" \"m\""},
          {'P', "schema", "ok Kept Goods"}},
         "SELECT G.Name AS Name FROM Goods G ORDER BY G.Name",
         "Name\r\na\r\nb\r\n"},
        {"a new generation committed",
         {{'t', std::string(goods_with_memo) + "; COMMIT NEW GENERATION", "ok"},
          {'P', "GET NGENERATIONS", "ok 2"},
          {'t', "REMOVE NEW GENERATION", "ok"},
          {'P', "GET NGENERATIONS", "ok 1"},
          {'P', "SELECT T.K AS K FROM Kept T", "ok 5"}},
         "SELECT G.Name AS Name FROM Goods G ORDER BY G.Name",
         "Name\r\na\r\nb\r\n"},
        {"an insert under an engine hold",
         {{'P', "hold", "ok"},
          {'t', renamed, "ok"},
          {'P', "INSERT INTO Goods (Name) VALUES (\"h\")", "ok 3:ID"},
          {'P', "release", "ok"}},
         "SELECT G.Name AS Name FROM Goods G; SELECT I.Name AS Name FROM Items I ORDER BY I.Name",
         "Name\r\nh\r\n\r\nName\r\na\r\nb\r\n"},
        {"a keyed write into a table made again",
         {{'P', "keyed Goods Name=k1", "ok"}, {'t', renamed, "ok"}, {'P', "keyed Goods Name=k2", "ok"}},
         "SELECT G.Name AS Name FROM Goods G; SELECT I.Name AS Name FROM Items I ORDER BY I.Name",
         "Name\r\nk2\r\n\r\nName\r\na\r\nb\r\nk1\r\n"},
        {"a keyed write into a restructured table",
         {{'P', "keyed Goods Name=k1", "ok"}, {'t', with_memo, "ok"}, {'P', "keyed Goods Name=k2;Memo=m2", "ok"}},
         "SELECT G.Name AS Name, G.Memo AS Memo FROM Goods G ORDER BY G.Name",
         "Name,Memo\r\na,m\r\nb,m\r\nk2,m2\r\n"},
    };
    for (const Case& c : cases) {
        std::vector<Step> steps = {{'P', load, "ok \"a\" \"b\""}};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        runSteps(c.what, steps);
        EXPECT_EQ(csv(c.check), c.checked) << c.what;
        TearDown();
        SetUp();
    }
}

// A schema change made inside a transaction reaches the data file at the transaction's commit:
// whoever waits for the file past the limit until then is told that a schema change holds it.
TEST_F(RestructuringStepsTest, AWaitUntilTheCommitOfASchemaChangeSaysSo) {
    const std::vector<std::string> short_wait = {"LC_ALL=C", "LANG=C", "IBTOOL_LOCK_WAIT_MS=300"};
    SteppedSession session(base_);
    ASSERT_EQ(session.run("begin"), "ok");
    ASSERT_EQ(session.run("CREATE TABLE Other (FIELD ID REF SELF)"), "ok");
    ASSERT_EQ(session.run("SELECT T.K AS K FROM Kept T"), "ok 5");
    const ChildResult waited =
        run_child(IBTOOL_PATH, {"sql", base_, "INSERT INTO Kept (K) VALUES (6)"}, {}, short_wait);
    EXPECT_NE(waited.status, 0);
    EXPECT_NE(waited.err.find("is held by a change of the database schema in another session; try again when it ends"),
              std::string::npos)
        << waited.err;
    EXPECT_EQ(session.run("commit"), "ok true");
    session.finish();
    EXPECT_EQ(csv("SELECT T.K AS K FROM Kept T"), "K\r\n5\r\n");
    EXPECT_EQ(csv("SELECT COUNT(*) AS N FROM Other O"), "N\r\n0\r\n");
}

// A statement that another process's change of the schema meets after this connection looked at
// the data file and before the statement ran is refused, the change named, and nothing of it is
// written or answered: on the schema loaded before, a row would be answered with the number of a
// table that another one now has, a reference would name that table, a value would be read as the
// type the field had. A write is refused inside its own transaction (also under an engine hold),
// never after it committed. The current schema is loaded meanwhile: the statement then runs on it.
TEST_F(RestructuringStepsTest, AStatementThatAnotherProcessChangesTheSchemaUnderIsRefused) {
    const auto changed_meanwhile = [](int position) {
        return "error Error in the database statement The database schema was changed by another session while the "
               "statement ran: the statement was not carried out; the current schema is loaded, and the statement "
               "can be run again (pos=" +
               std::to_string(position) + ")";
    };
    const std::string renamed =
        "RENAME TABLE Goods TO Items; CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING); "
        "INSERT INTO Goods (Name) VALUES (\"n\")";
    const std::string numeric_name =
        "CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF, FIELD Name NUMERIC(5)); SET GENERATION NEW; "
        "INSERT INTO Goods (Name) VALUES (1); INSERT INTO Goods (Name) VALUES (2); COMMIT NEW GENERATION; "
        "REMOVE OLD GENERATION";
    const std::string goods_and_items =
        "SELECT G.Name AS Name FROM Goods G ORDER BY G.Name; SELECT I.Name AS Name FROM Items I ORDER BY I.Name";
    struct Case {
        const char* what;
        std::string before;   // run by ibtool before the session starts (may be empty)
        bool held;            // the session runs the batch under an engine hold
        std::string batch;    // run by the session, paused where "^" stands (or at its start)
        std::string change;   // run by ibtool while the session is paused
        int position;         // where the refusal points
        std::string check;    // run by ibtool after the refusal and after the second run
        std::string refused;  // its output after the refusal: what the change made, nothing more
        std::string again;    // what the session's second run of the batch says
        std::string ran;      // the check's output after it
    };
    const Case cases[] = {
        {"a row inserted into a table made again", "", false, "INSERT INTO Goods (Name) VALUES (\"late\")", renamed, 40,
         goods_and_items, "Name\r\nn\r\n\r\nName\r\na\r\nb\r\n", "ok 3:ID",
         "Name\r\nlate\r\nn\r\n\r\nName\r\na\r\nb\r\n"},
        {"a row inserted under an engine hold", "", true, "INSERT INTO Goods (Name) VALUES (\"late\")", renamed, 40,
         goods_and_items, "Name\r\nn\r\n\r\nName\r\na\r\nb\r\n", "ok 3:ID",
         "Name\r\nlate\r\nn\r\n\r\nName\r\na\r\nb\r\n"},
        {"a reference selected from a table made again",
         "CREATE TABLE Links (FIELD ID REF SELF, FIELD Target REF ANY NULL)", false,
         "INSERT INTO Links (Target) VALUES (SELECT G.ID FROM Goods G WHERE G.Name = \"n\")", renamed, 79,
         "SELECT COUNT(*) AS N FROM Links L; SELECT G.Name AS Name FROM Links L, Goods G WHERE L.Target = G.ID",
         "N\r\n0\r\n\r\nName\r\n", "ok 3:ID", "N\r\n1\r\n\r\nName\r\nn\r\n"},
        {"a field of another type read", "", false, "SELECT G.Name AS Name FROM Goods G ORDER BY G.Name", numeric_name,
         50, "SELECT G.Name AS Name FROM Goods G ORDER BY G.Name", "Name\r\n1\r\n2\r\n", "ok 1 2",
         "Name\r\n1\r\n2\r\n"},
        {"a later statement of the batch", "", false,
         "SELECT T.K AS K FROM Kept T; ^INSERT INTO Goods (Name) VALUES (\"late\")", renamed, 69, goods_and_items,
         "Name\r\nn\r\n\r\nName\r\na\r\nb\r\n", "ok 5 3:ID", "Name\r\nlate\r\nn\r\n\r\nName\r\na\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        if (!c.before.empty()) ok({"sql", base_, c.before});
        {
            SteppedSession session(base_);
            EXPECT_EQ(session.run("SELECT G.Name AS Name FROM Goods G ORDER BY G.Name"), "ok \"a\" \"b\"") << c.what;
            if (c.held) {
                EXPECT_EQ(session.run("hold"), "ok") << c.what;
            }
            ASSERT_EQ(session.run("paused " + c.batch), "paused") << c.what;
            EXPECT_EQ(tool_said(tool({"sql", base_, c.change})), "ok") << c.what;
            EXPECT_EQ(session.run("go"), changed_meanwhile(c.position)) << c.what;
            EXPECT_EQ(csv(c.check), c.refused) << c.what;
            std::string batch = c.batch;
            if (const size_t marker = batch.find('^'); marker != std::string::npos) batch.erase(marker, 1);
            EXPECT_EQ(session.run(batch), c.again) << c.what;
            if (c.held) {
                EXPECT_EQ(session.run("release"), "ok") << c.what;
            }
            session.finish();
            EXPECT_EQ(csv(c.check), c.ran) << c.what;
        }
        TearDown();
        SetUp();
    }
}

}  // namespace
