// The files of an infobase as a person meets them through ibtool (run as a child process on a real
// file infobase): a writer that waits for another session's lock, creates and restores that are
// whole or leave nothing, damaged files that refuse and name themselves, strings cut at a
// character, and files readable by their owner only. Outputs compared whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../../support/child_process.h"
#include "../../support/strace.h"
#include "child_infobase.h"
#include "child_run.h"
#include "interfaces/config_storage.h"
#include "interfaces/md_object.h"
#include "platform/core/file.h"
#include "platform/core/wstring.h"
#include "platform/engine/interfaces.h"

namespace {

using hosttest::ChildResult;
using hosttest::run_child;

using hosttest::english;

constexpr const char* hold_variable = "IBTOOL_FILES_TEST_HOLD";
constexpr const char* save_configuration_variable = "IBTOOL_FILES_TEST_SAVE_CONFIGURATION";

// The child side: saves and commits a new configuration into the "Config" storage of the infobase
// in the named folder, as a designer of the configuration would, and says "saved".
[[maybe_unused]] const bool configuration_saver = [] {
    const char* directory = std::getenv(save_configuration_variable);
    if (directory == nullptr) return false;
    try {
        test_support::ChildInfoBase session(directory);
        session.infoBase()->openConfiguration();
        auto own = session.infoBase()->configStorage();
        auto storage = core::current_process()->createObject<korvane::IConfigStorage>(korvane::CLSID_ConfigStorage);
        storage->open(own->configUrl(), 1, 0, own->saveUrl());
        storage->metadata();
        storage->saveAll(true);
        storage->setCommitMarker(true);
        storage->commitNew();
        storage->setCommitMarker(false);
        test_support::child_say("saved");
    } catch (const core::Exception& e) {
        test_support::child_say("error " + core::to_utf8(e.text()));
    }
    _exit(0);
}();

// The child side: a session of another program that holds the data file's write lock (an open
// transaction) until the parent lets it go.
[[maybe_unused]] const bool hold_child = [] {
    const char* dataFile = std::getenv(hold_variable);
    if (dataFile == nullptr) return false;
    try {
        core::InterfacePtr<lodrix::IDatabase> database = lodrix::create_database();
        database->open(core::from_utf8(dataFile), 4, 0);
        database->begin();
        test_support::child_say("held");
        test_support::child_wait_for_end();
        database->rollback();
        database->close();
    } catch (const core::Exception& e) {
        test_support::child_say("error " + core::to_utf8(e.text()));
    }
    _exit(0);
}();

// Changes a stored table of a data file through the engine, as damage from outside would: `sql`
// with one parameter, bound as the bytes given.
void engine_write(const std::string& dataFile, const std::u16string& sql, const std::string& bytes) {
    core::InterfacePtr<lodrix::IDatabase> database = lodrix::create_database();
    database->open(core::from_utf8(dataFile), 4, 0);
    auto value = core::create_memory_file();
    if (!bytes.empty()) value->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    value->seek(0, core::seek_begin);
    lodrix::Parameter parameter;
    parameter.stream = value.get();
    core::InterfacePtr<lodrix::ITable> result;
    database->execute(result, sql, {}, {parameter});
    result = nullptr;
    database->close();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class IbtoolFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ibtool-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // ibtool with the arguments; "@" stands for the infobase's directory, "@NAME" for a path in
    // the test's directory. The test's directory in the outputs reads "@".
    ChildResult tool(std::vector<std::string> args, const std::string& input = {},
                     const std::vector<std::string>& environment = english) {
        for (std::string& arg : args)
            if (arg == "@") arg = path("ib");
            else if (arg.size() > 1 && arg[0] == '@') arg = path(arg.substr(1));
        ChildResult result = run_child(IBTOOL_PATH, args, input, environment);
        for (std::string* text : {&result.out, &result.err})
            for (size_t at; (at = text->find(dir_)) != std::string::npos;) text->replace(at, dir_.size(), "@");
        return result;
    }
    std::string ok(std::vector<std::string> args, const std::string& input = {}) {
        const ChildResult result = tool(std::move(args), input);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return result.out;
    }
    // A keyed INSERT of one row answers with the one reference it made.
    static void expectOneReference(const std::string& out) {
        EXPECT_EQ(out.rfind("ref\n", 0), 0u) << out;
        EXPECT_NE(out.find("\n1:"), std::string::npos) << out;
        EXPECT_TRUE(out.size() > 8 && out.compare(out.size() - 8, 8, "(1 row)\n") == 0) << out;
    }
    void createGoods(const std::string& base = "@") {
        EXPECT_EQ(ok({"create", base, "--locale", "en_US"}), "");
        EXPECT_EQ(ok({"sql", base, "CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING)"}), "");
        expectOneReference(ok({"sql", base, "INSERT INTO Goods (Name) VALUES (\"apple\")"}));
    }
    static std::vector<std::string> entries(const std::string& directory) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
};

// What an open infobase's directory holds between two commands.
const std::vector<std::string> infobase_files = {"Z7k5.log", "Z7k5.z7d", "Z7k5.z7d.lck", "Z7k5tmpt.lck"};

TEST_F(IbtoolFilesTest, AWriterWaitsForAnotherSessionsLockThenGetsTheLockMessage) {
    createGoods();
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"sql", "@", "INSERT INTO Goods (Name) VALUES (\"pear\")"},
         "Lock conflict: Z7k5.z7d is locked by another session\n"},
        {{"--lang", "ru", "sql", "@", "UPDATE Goods SET Name = \"plum\""},
         "Конфликт блокировок: Z7k5.z7d заблокировано другим сеансом\n"},
        {{"sql", "@", "--no-transaction", "DELETE FROM Goods"},
         "Lock conflict: Z7k5.z7d is locked by another session\n"},
    };
    {
        test_support::ChildProcess holder("holder", {{hold_variable, path("ib/Z7k5.z7d")}});
        ASSERT_EQ(holder.readLine(), "held");
        std::vector<std::string> waitBriefly = english;
        waitBriefly.push_back("IBTOOL_LOCK_WAIT_MS=300");
        for (const Case& c : cases) {
            const ChildResult refused = tool(c.args, {}, waitBriefly);
            EXPECT_EQ(refused.status, 1) << c.args[1];
            EXPECT_EQ(refused.out, "");
            EXPECT_EQ(refused.err, c.err);
        }
    }
    // The holder has gone: nothing of the refused writes was done, and writing works again.
    EXPECT_EQ(ok({"--format", "csv", "sql", "@", "SELECT G.Name AS Name FROM Goods G"}), "Name\r\napple\r\n");
    expectOneReference(ok({"sql", "@", "INSERT INTO Goods (Name) VALUES (\"pear\")"}));
}

TEST_F(IbtoolFilesTest, ACreateIntoTheRemainsOfAnInterruptedOneStartsAfresh) {
    std::filesystem::create_directory(path("ib"));
    // What a create killed while it filled the new data file leaves.
    write_file(path("ib/Z7k5.cgr"), "");
    write_file(path("ib/Z7k5new.z7d"), std::string(4096, 'x'));
    write_file(path("ib/Z7k5new.z7d-journal"), std::string(512, 'y'));
    write_file(path("ib/Z7k5new.z7d.lck"), "");
    createGoods();
    EXPECT_EQ(entries(path("ib")), infobase_files);
    EXPECT_EQ(ok({"--format", "csv", "sql", "@", "SELECT COUNT(*) AS N FROM Goods G"}), "N\r\n1\r\n");
    // A whole infobase is never created over.
    const ChildResult again = tool({"create", "@", "--locale", "en_US"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "The infobase already exists\nthe data file exists: @/ib/Z7k5.z7d\n");
}

TEST_F(IbtoolFilesTest, RestoresLeaveNoFilesOfTheirOwnAndARefusedOneNoNewInfoBase) {
    createGoods();
    ASSERT_EQ(ok({"dump", "@", "@good.dmp"}), "");
    write_file(path("bad.dmp"), read_file(path("good.dmp")).substr(0, 9) + "\xFF\xFE garbage");
    struct Case {
        std::string directory;
        std::string dump;
        int status;
        std::string err;
        std::vector<std::string> left;  // the directory's files afterwards; none: it does not exist
    };
    // A dump that does not read is said to be damaged, naming it, with the reader's error after it
    // (before, the reader's error alone).
    const std::string damaged =
        "The infobase dump file is damaged or has a wrong format\n@/bad.dmp: invalid UTF-8 text at byte 0\n";
    const Case cases[] = {
        {"@", "@good.dmp", 0, "", infobase_files},      {"@", "@bad.dmp", 1, damaged, infobase_files},
        {"@fresh", "@good.dmp", 0, "", infobase_files}, {"@refused", "@bad.dmp", 1, damaged, {}},
        {"@missing", "@nothing.dmp", 1, "", {}},
    };
    for (const Case& c : cases) {
        const ChildResult result = tool({"restore", c.directory, c.dump});
        EXPECT_EQ(result.status, c.status) << c.directory << " " << c.dump;
        if (c.status == 0 || !c.err.empty()) {
            EXPECT_EQ(result.err, c.err) << c.directory << " " << c.dump;
        }
        const std::string directory = c.directory == "@" ? path("ib") : path(c.directory.substr(1));
        if (c.left.empty()) {
            EXPECT_FALSE(std::filesystem::exists(directory)) << c.directory;
        } else {
            EXPECT_EQ(entries(directory), c.left) << c.directory << " " << c.dump;
        }
    }
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"bad.dmp", "fresh", "good.dmp", "ib"}));
    EXPECT_EQ(ok({"--format", "csv", "sql", "@fresh", "SELECT G.Name AS Name FROM Goods G"}), "Name\r\napple\r\n");
}

TEST_F(IbtoolFilesTest, DamagedFilesRefuseAndSayWhatIsDamaged) {
    struct Case {
        const char* what;
        std::function<void(const std::string& base)> damage;
        std::vector<std::string> args;
        std::string err;
        bool withUser = false;  // a user, so that the built-in user is refused while the file reads
    };
    const auto users_file = [](const std::string& bytes) {
        return [bytes](const std::string& base) {
            engine_write(base + "/Z7k5.z7d",
                         u"UPDATE T1 SET BinaryData = ? FROM Params T1 WHERE T1.FileName = N'users.usr'", bytes);
        };
    };
    const auto data_file = [](size_t keep) {
        return [keep](const std::string& base) {
            const std::string bytes = read_file(base + "/Z7k5.z7d");
            write_file(base + "/Z7k5.z7d", bytes.substr(0, keep));
        };
    };
    const std::string sql = "SELECT COUNT(*) AS N FROM Goods G";
    const Case cases[] = {
        {"an emptied users file admits nobody, not even the built-in user",
         users_file(""),
         {"sql", "@", sql},
         "Brace list error: the users file is damaged: the file is empty\n",
         true},
        {"a users file cut inside its key",
         users_file(std::string("\x10\x01\x02", 3)),
         {"sql", "@", sql},
         "Brace list error: the users file is damaged: the file ends inside its key\n",
         true},
        {"a users file whose text is no list",
         users_file("\x10" + std::string(16, 'k') + "not a list"),
         {"sql", "@", sql},
         "Brace list error: the users file is damaged: a list was expected (at position 0)\n",
         true},
        {"a damaged stored schema",
         [](const std::string& base) {
             engine_write(base + "/Z7k5.z7d", u"UPDATE T1 SET SerializedData = ? FROM DBSchema T1", "{1,{1,{\"T\"");
         },
         {"sql", "@", sql},
         "Brace list error: the stored object \"DBSchema\" cannot be read: another item was expected, the text ends "
         "(at "
         "position 10)\n"},
        {"a data file cut short",
         data_file(4096),
         {"info", "@"},
         "The data file of the infobase is not found or cannot be opened\nZ7k5.z7d: database disk image is "
         "malformed\n"},
        {"an emptied data file",
         data_file(0),
         {"info", "@"},
         "The data file of the infobase is not found or cannot be opened\n"
         "the data file was never completed: @/ib/Z7k5.z7d\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        createGoods();
        if (c.withUser) {
            ASSERT_EQ(ok({"users", "@", "add", "bob", "--password-stdin"}, "secret\nsecret\n"), "");
        }
        c.damage(path("ib"));
        const ChildResult result = tool(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        std::filesystem::remove_all(path("ib"));
    }
}

TEST_F(IbtoolFilesTest, AnErrorQuotesOnlyThePartOfALongDefinitionWhereItStopped) {
    EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}), "");
    std::string create = "CREATE TABLE Wide (FIELD ID REF SELF";
    for (int i = 0; i < 10000; ++i) create += ", FIELD F" + std::to_string(i) + " NUMERIC(10)";
    create += ")";
    const ChildResult result = tool({"sql", "@", "-"}, create);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Database engine error\n"
              "too many columns at position 20915 in \"..._F998 NUMERIC(10,0), _F999 NUMERIC(10,0), _F1000 "
              "NUMERIC(10,0), _F1001 NUMERIC(1...\"\n");
}

TEST_F(IbtoolFilesTest, AStringCutToItsLengthIsNeverCutInsideACharacter) {
    EXPECT_EQ(ok({"create", "@", "--locale", "en_US"}), "");
    EXPECT_EQ(ok({"sql", "@",
                  "CREATE TABLE T (FIELD ID REF SELF, FIELD N NUMERIC(2), FIELD S STRING(3), "
                  "FIELD V STRING(3) VARYING)"}),
              "");
    struct Case {
        const char* value;
        const char* fixed;    // STRING(3), padded
        const char* varying;  // STRING(3) VARYING
    };
    // U+1F600 takes two UTF-16 units; a cut that would keep only its first is made before it.
    const Case cases[] = {
        {"ab\U0001F600", "ab ", "ab"},
        {"\U0001F600\U0001F600", "\U0001F600 ", "\U0001F600"},
        {"a\U0001F600", "a\U0001F600", "a\U0001F600"},
        {"a\U0001F600b", "a\U0001F600", "a\U0001F600"},
        {"abcd", "abc", "abc"},
    };
    std::string batch, expected = "N,S,V\r\n";
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        batch +=
            "INSERT INTO T (N, S, V) VALUES (" + std::to_string(n) + ", \"" + c.value + "\", \"" + c.value + "\");\n";
        expected += std::to_string(n) + "," + c.fixed + "," + c.varying + "\r\n";
    }
    ok({"sql", "@", batch});
    EXPECT_EQ(ok({"--format", "csv", "sql", "@", "SELECT T.N AS N, T.S AS S, T.V AS V FROM T ORDER BY T.N"}), expected);
}

TEST_F(IbtoolFilesTest, TheFilesTheToolMakesAreItsOwnersOnly) {
    createGoods();
    ASSERT_EQ(ok({"dump", "@", "@ib.dmp"}), "");
    ASSERT_EQ(ok({"restore", "@new", "@ib.dmp"}), "");
    // The users file, with its password hash, lives inside the data file.
    ASSERT_EQ(ok({"users", "@", "add", "bob", "--password-stdin"}, "secret\nsecret\n"), "");
    struct Case {
        std::string path;
        unsigned mode;
    };
    std::vector<Case> cases = {{"ib", 0700}, {"new", 0700}, {"ib.dmp", 0600}};
    for (const std::string& name : infobase_files) {
        cases.push_back({"ib/" + name, 0600});
        cases.push_back({"new/" + name, 0600});
    }
    for (const Case& c : cases) {
        struct stat st = {};
        ASSERT_EQ(::stat(path(c.path).c_str(), &st), 0) << c.path;
        EXPECT_EQ(st.st_mode & 0777, c.mode) << c.path;
    }
}

// Restores a dump into a directory of its own: the goods it holds, as a CSV text (empty when the
// restore refused the dump).
std::string goods_of_dump(const std::string& bytes, const std::string& name,
                          const std::function<ChildResult(std::vector<std::string>)>& tool) {
    const std::string dump = name + ".check";
    write_file(dump, bytes);
    if (tool({"restore", name + ".restored", dump}).status != 0) return {};
    return tool({"--format", "csv", "sql", name + ".restored", "SELECT G.Name AS Name FROM Goods G"}).out;
}

// FILE is written as what it is: a named pipe and a device stay what they are and get the dump
// through them, a symbolic link keeps pointing at its file, which is replaced whole, a regular
// file keeps its mode, and "-" and "/dev/stdout" are standard output. Every dump restores, and
// nothing else is left in the folder.
TEST_F(IbtoolFilesTest, ADumpWritesFileAsWhatItIs) {
    createGoods();
    auto run = [&](std::vector<std::string> args) { return tool(std::move(args)); };
    const std::string apple = "Name\r\napple\r\n";
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    // A second name of the pipe: it lets a reader go when a dump wrote no byte into the pipe.
    ASSERT_EQ(::link(path("pipe").c_str(), path("pipe-twin").c_str()), 0);
    const bool device = ::mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    write_file(path("real.dmp"), "older");
    ASSERT_EQ(::symlink("real.dmp", path("link.dmp").c_str()), 0);
    write_file(path("kept.dmp"), "older");
    ASSERT_EQ(::chmod(path("kept.dmp").c_str(), 0640), 0);

    // Through a named pipe, read at the other end.
    {
        std::string got;
        std::thread reader([&] {
            std::ifstream in(path("pipe"), std::ios::binary);
            got.assign(std::istreambuf_iterator<char>(in), {});
        });
        const ChildResult result = tool({"dump", "@", "@pipe"});
        const int twin = ::open(path("pipe-twin").c_str(), O_WRONLY | O_NONBLOCK);
        if (twin >= 0) ::close(twin);
        reader.join();
        EXPECT_EQ(result.status, 0) << result.err;
        struct stat st = {};
        ASSERT_EQ(::lstat(path("pipe").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced by a file";
        EXPECT_EQ(goods_of_dump(got, path("from-pipe"), run), apple);
    }
    // Into a device (a node made in the test's folder: it stands for every user's device).
    if (device) {
        const ChildResult result = tool({"dump", "@", "@null"});
        EXPECT_EQ(result.status, 0) << result.err;
        struct stat st = {};
        ASSERT_EQ(::lstat(path("null").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced by a file";
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
    } else {
        std::cout << "a device node cannot be made here (no right to mknod): the device case is left out\n";
    }
    // Through a symbolic link, and over a regular file, which keeps its mode.
    for (const char* name : {"link.dmp", "kept.dmp"}) {
        const ChildResult result = tool({"dump", "@", std::string("@") + name});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(goods_of_dump(read_file(path(name)), path(name), run), apple) << name;
    }
    struct stat st = {};
    ASSERT_EQ(::lstat(path("link.dmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    ASSERT_EQ(::stat(path("kept.dmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // To standard output.
    for (const char* name : {"-", "/dev/stdout"}) {
        const ChildResult result = tool({"dump", "@", name});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(goods_of_dump(result.out, path(name[0] == '-' ? "stdout-dash" : "stdout-dev"), run), apple) << name;
    }
    std::vector<std::string> left;
    for (const std::string& name : entries(dir_))
        if (name.find(".part") != std::string::npos || name.find(".k5w") != std::string::npos) left.push_back(name);
    EXPECT_EQ(left, std::vector<std::string>{});
}

// A descriptor named as FILE is written only when ibtool was started with it: with standard output
// closed, "-" and "/dev/stdout" would be the descriptor the session opened at number 1 (the data
// file's lock file), and "/dev/fd/N" or "/proc/self/fd/N" of a number the caller did not hand over
// one of the engine's own (the data file). Such a FILE is refused and nothing of the infobase is
// written into; a descriptor handed over gets the whole dump.
TEST_F(IbtoolFilesTest, ADumpWritesOnlyToADescriptorTheCallerHandedOver) {
    createGoods();
    auto run = [&](std::vector<std::string> args) { return tool(std::move(args)); };
    struct Row {
        const char* name;
        const char* redirect;  // the shell's redirections of the tool's descriptors
        const char* target;
        bool written;
    };
    const Row rows[] = {
        {"dash, standard output closed", ">&-", "-", false},
        {"/dev/stdout, standard output closed", ">&-", "/dev/stdout", false},
        {"/dev/fd/N not handed over", "", "/dev/fd/5", false},
        {"/proc/self/fd/N not handed over", "", "/proc/self/fd/5", false},
        {"/dev/fd/N not handed over, standard output closed", ">&-", "/dev/fd/4", false},
        {"/dev/fd/N handed over", "5>\"$2\"", "/dev/fd/5", true},
        {"/proc/self/fd/N handed over", "5>\"$2\"", "/proc/self/fd/5", true},
    };
    const std::vector<std::string> files = {"ib/Z7k5.z7d", "ib/Z7k5.z7d.lck"};
    int restored = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> before;
        for (const std::string& name : files) before.push_back(read_file(path(name)));
        const std::string out = path("handed.dmp");
        std::filesystem::remove(out);
        const std::string script = std::string("exec \"$0\" dump \"$1\" ") + row.target + " " + row.redirect;
        ChildResult result = run_child("/bin/sh", {"-c", script, IBTOOL_PATH, path("ib"), out}, {}, english);
        for (size_t at; (at = result.err.find(dir_)) != std::string::npos;) result.err.replace(at, dir_.size(), "@");
        if (row.written) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(goods_of_dump(read_file(out), path("handed" + std::to_string(++restored)), run),
                      "Name\r\napple\r\n");
            continue;
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, std::string("\"") + row.target +
                                  "\" names no descriptor that ibtool was started with: nothing is written to it\n");
        EXPECT_EQ(result.out, "");
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(read_file(path(files[i])) == before[i], true) << files[i] << " was written into";
        EXPECT_EQ(ok({"--format", "csv", "sql", "@", "SELECT G.Name AS Name FROM Goods G"}), "Name\r\napple\r\n");
    }
}

// A file that cannot be looked at is named with the system's error, never taken for a missing one:
// the data file's stat failing (EIO, EACCES: made so by strace for that path alone) is not "no such
// data file", and the folder's stat failing in a restore stops it before anything is built, with
// the folder named (not a C++ library text from a rename at the end).
TEST_F(IbtoolFilesTest, AFileThatCannotBeLookedAtIsNamedWithTheSystemsError) {
    const std::string strace = test_support::strace_path();
    if (strace.empty()) GTEST_SKIP() << "strace is not installed: no failure can be injected";
    createGoods();
    ok({"dump", "@", "@goods.dmp"});
    ASSERT_EQ(::mkdir(path("empty").c_str(), 0700), 0);
    struct Row {
        const char* name;
        std::string failing;  // the path whose stat fails
        const char* error;
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Row> rows = {
        {"EIO at the data file",
         path("ib/Z7k5.z7d"),
         "EIO",
         {"sql", path("ib"), "SELECT 1"},
         "The data file of the infobase is not found or cannot be opened\ncannot look at @/ib/Z7k5.z7d: Input/output "
         "error\n"},
        {"EACCES at the data file",
         path("ib/Z7k5.z7d"),
         "EACCES",
         {"sql", path("ib"), "SELECT 1"},
         "The data file of the infobase is not found or cannot be opened\ncannot look at @/ib/Z7k5.z7d: Permission "
         "denied\n"},
        {"EIO at an empty folder restored into",
         path("empty"),
         "EIO",
         {"restore", path("empty"), path("goods.dmp")},
         "cannot look at @/empty: Input/output error\n"},
        {"EIO at a missing folder restored into",
         path("new"),
         "EIO",
         {"restore", path("new"), path("goods.dmp")},
         "cannot look at @/new: Input/output error\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {
            "-f",       "-qq",
            "-o",       "/dev/null",
            "-E",       "ASAN_OPTIONS=detect_leaks=0",
            "-P",       row.failing,
            "-e",       "trace=stat,lstat,newfstatat,statx",
            "-e",       std::string("inject=stat,lstat,newfstatat,statx:error=") + row.error,
            IBTOOL_PATH};
        args.insert(args.end(), row.args.begin(), row.args.end());
        ChildResult result = run_child(strace, args, {}, english);
        for (size_t at; (at = result.err.find(dir_)) != std::string::npos;) result.err.replace(at, dir_.size(), "@");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, row.err);
    }
    EXPECT_TRUE(std::filesystem::is_empty(path("empty"))) << "a refused restore left something behind";
    EXPECT_FALSE(std::filesystem::exists(path("new"))) << "a refused restore made the folder";
    EXPECT_EQ(ok({"--format", "csv", "sql", "@", "SELECT G.Name AS Name FROM Goods G"}), "Name\r\napple\r\n");
}

// The end of a restore into an infobase that has data, made to fail by strace for one path alone:
// the rename of the restored data file into place (the old data stays, and the message says so),
// and the first open of the temporary database after that rename (the data is restored: the
// command succeeds with a warning that says so and names what failed, and the next command reads
// the restored data). Before, the first answered an engine text under "The data file of the
// infobase is not found or cannot be opened", the second failed with "Error of the temporary
// database" as if nothing had been restored. The first open of the new data file after the rename
// failing is no failed rename either: the infobase is opened again on the restored file, and the
// command succeeds (when that open works too) or warns that the data was restored; before, both
// answered "the infobase keeps its data" with the restored data in place.
TEST_F(IbtoolFilesTest, ARestoreThatFailsAtItsEndSaysWhetherTheDataWasRestored) {
    const std::string strace = test_support::strace_path();
    if (strace.empty()) GTEST_SKIP() << "strace is not installed: no failure can be injected";
    createGoods();
    ok({"dump", "@", "@goods.dmp"});
    const std::string restored = path("ib/Z7k5rst.z7d");
    const std::string temporary = path("ib/Z7k5tmp.z7d");
    const std::string data = path("ib/Z7k5.z7d");
    // The opens of the temporary database and of the data file before the rename, counted in a
    // restore that succeeds.
    const std::string trace = path("count.trace");
    {
        const ChildResult counted = run_child(
            strace,
            {"-f", "-qq", "-o", trace, "-E", "ASAN_OPTIONS=detect_leaks=0", "-P", temporary, "-P", restored, "-P", data,
             "-e", "trace=openat,rename,renameat,renameat2", IBTOOL_PATH, "restore", path("ib"), path("goods.dmp")},
            {}, english);
        ASSERT_EQ(counted.status, 0) << counted.err;
    }
    int opensBeforeRename = 0, dataOpensBeforeRename = 0;
    {
        std::ifstream lines(trace);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("rename") != std::string::npos) break;
            if (line.find("openat") == std::string::npos) continue;
            if (line.find("\"" + temporary + "\"") != std::string::npos) ++opensBeforeRename;
            if (line.find("\"" + data + "\"") != std::string::npos) ++dataOpensBeforeRename;
        }
    }
    ASSERT_GT(dataOpensBeforeRename, 0);
    // The first open of the new data file tries the file for writing, then for reading.
    const std::string firstDataOpen = std::to_string(dataOpensBeforeRename + 1);
    const std::string secondDataOpen = std::to_string(dataOpensBeforeRename + 2);
    struct Row {
        const char* name;
        std::string failing;  // the path whose call fails
        std::string calls;
        std::string when;  // which of the calls fails ("" for each)
        std::string err;
        const char* names;  // what the infobase reads afterwards
        int status;
    };
    const std::vector<Row> rows = {
        {"the rename into place", restored, "rename,renameat,renameat2", "",
         "The restored data file could not take the place of the old one; the infobase keeps its data: cannot put "
         "@/ib/Z7k5rst.z7d in place of @/ib/Z7k5.z7d: Input/output error\n",
         "Name\r\napple\r\npear\r\n", 1},
        {"the temporary database after the rename", temporary, "openat",
         ":when=" + std::to_string(opensBeforeRename + 1),
         "The data was restored, but the infobase could not be opened again on it (the next session opens it): Error "
         "of "
         "the temporary database\n@/ib/Z7k5tmp.z7d: cannot create @/ib/Z7k5tmp.z7d: Input/output error\n",
         "Name\r\napple\r\n", 0},
        {"the first open of the data file after the rename", data, "openat",
         ":when=" + firstDataOpen + ".." + secondDataOpen, "", "Name\r\napple\r\n", 0},
        {"every open of the data file after the rename", data, "openat", ":when=" + firstDataOpen + "+",
         "The data was restored, but the infobase could not be opened again on it (the next session opens it): The "
         "data file of the infobase is not found or cannot be opened\nunable to open database file: @/ib/Z7k5.z7d\n",
         "Name\r\napple\r\n", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectOneReference(ok({"sql", "@", "INSERT INTO Goods (Name) VALUES (\"pear\")"}));
        const std::vector<std::string> args = {"-f",        "-qq",
                                               "-o",        "/dev/null",
                                               "-E",        "ASAN_OPTIONS=detect_leaks=0",
                                               "-P",        row.failing,
                                               "-e",        "trace=" + row.calls,
                                               "-e",        "inject=" + row.calls + ":error=EIO" + row.when,
                                               IBTOOL_PATH, "restore",
                                               path("ib"),  path("goods.dmp")};
        ChildResult result = run_child(strace, args, {}, english);
        for (size_t at; (at = result.err.find(dir_)) != std::string::npos;) result.err.replace(at, dir_.size(), "@");
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, row.err);
        EXPECT_EQ(ok({"--format", "csv", "sql", "@", "SELECT G.Name AS Name FROM Goods G ORDER BY Name"}), row.names);
        EXPECT_FALSE(std::filesystem::exists(restored)) << "the restored file was left beside the infobase";
    }
    // Into an empty folder the infobase is built beside it and takes its place once restored: the
    // same failure leaves the folder with the restored data, as the warning says (the opens are
    // counted in a restore that succeeds into another empty folder, the staging folder's name
    // being the process's own).
    ASSERT_EQ(::mkdir(path("emptyA").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(path("emptyB").c_str(), 0700), 0);
    {
        const ChildResult counted = run_child(
            strace,
            {"-f", "-qq", "-o", trace, "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
             "trace=openat,rename,renameat,renameat2", IBTOOL_PATH, "restore", path("emptyA"), path("goods.dmp")},
            {}, english);
        ASSERT_EQ(counted.status, 0) << counted.err;
    }
    int opensToTheFailing = 0;
    {
        std::ifstream lines(trace);
        bool renamed = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("rename") != std::string::npos && line.find("/Z7k5rst.z7d\"") != std::string::npos)
                renamed = true;
            if (line.find("openat") == std::string::npos) continue;
            ++opensToTheFailing;
            if (renamed && line.find("/Z7k5tmp.z7d\"") != std::string::npos) break;
        }
    }
    ChildResult result =
        run_child(strace,
                  {"-f", "-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=openat", "-e",
                   "inject=openat:error=EIO:when=" + std::to_string(opensToTheFailing), IBTOOL_PATH, "restore",
                   path("emptyB"), path("goods.dmp")},
                  {}, english);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    for (size_t at; (at = result.err.find(dir_)) != std::string::npos;) result.err.replace(at, dir_.size(), "@");
    result.err = std::regex_replace(result.err, std::regex("new-[0-9]+"), "new-PID");
    EXPECT_EQ(result.err,
              "The data was restored, but the infobase could not be opened again on it (the next session opens it): "
              "Error of the temporary database\n@/.emptyB.new-PID/Z7k5tmp.z7d: cannot create "
              "@/.emptyB.new-PID/Z7k5tmp.z7d: Input/output error\n");
    EXPECT_EQ(ok({"--format", "csv", "sql", "@emptyB", "SELECT G.Name AS Name FROM Goods G"}), "Name\r\napple\r\n");
}

// An argument that names nothing ibtool can use is named, with what it was to be, in the system's
// own words; a dump cut short says that the dump file is damaged and names it. Before, a file
// given as the folder of a new infobase failed with an empty message, a folder given as the file
// of statements and an empty name said what the C++ library met ("basic_filebuf::underflow error
// reading the file", "filesystem error: cannot make absolute path"), and a dump cut inside its
// first item said only "invalid UTF-8 text at byte 0".
TEST_F(IbtoolFilesTest, AnArgumentThatNamesNothingUsableIsNamed) {
    createGoods();
    ok({"dump", "@", "@goods.dmp"});
    write_file(path("afile"), "x\n");
    ASSERT_EQ(::mkdir(path("afolder").c_str(), 0700), 0);
    write_file(path("cut.dmp"), read_file(path("goods.dmp")).substr(0, 10));
    const std::string missing = std::strerror(ENOENT);
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"a file as the folder of a new infobase",
         {"create", "@afile"},
         "the infobase folder \"@/afile\" cannot be used: Not a directory\n"},
        {"a folder as the file of statements",
         {"sql", "@", "-f", "@afolder"},
         "cannot read \"@/afolder\": Is a directory\n"},
        {"no file of statements", {"sql", "@", "-f", "@none.sql"}, "cannot read \"@/none.sql\": " + missing + "\n"},
        {"an empty file of statements", {"sql", "@", "-f", ""}, "cannot read \"\": " + missing + "\n"},
        {"an empty dump file to write", {"dump", "@", ""}, "the dump file \"\" cannot be used: " + missing + "\n"},
        {"an empty dump file to read", {"restore", "@", ""}, "the dump file \"\" cannot be used: " + missing + "\n"},
        {"an empty infobase folder to dump",
         {"dump", "", "@x.dmp"},
         "the infobase folder \"\" cannot be used: " + missing + "\n"},
        {"an empty infobase folder to restore",
         {"restore", "", "@goods.dmp"},
         "the infobase folder \"\" cannot be used: " + missing + "\n"},
        {"an empty infobase folder to query",
         {"sql", "", "SELECT 1"},
         "the infobase folder \"\" cannot be used: " + missing + "\n"},
        {"a dump cut inside its first item",
         {"restore", "@", "@cut.dmp"},
         "The infobase dump file is damaged or has a wrong format\n@/cut.dmp: invalid UTF-8 text at byte 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult result = tool(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_EQ(read_file(path("afile")), "x\n");
    EXPECT_FALSE(std::filesystem::exists(path("x.dmp")));
    EXPECT_EQ(ok({"--format", "csv", "sql", "@", "SELECT G.Name AS Name FROM Goods G"}), "Name\r\napple\r\n");
}

// A configuration entry that does not unpack says that it is damaged and names it by the folder
// of its infobase, the storage and the entry: before, "file operation failed:
// k5srvr://lodrix/F…/config/versions", the words of a failing disk and an address of the process.
TEST_F(IbtoolFilesTest, ADamagedConfigurationEntryIsNamedByItsInfoBase) {
    createGoods();
    {
        test_support::ChildProcess saver("saver", {{save_configuration_variable, path("ib")}});
        ASSERT_EQ(saver.readLine(), "saved");
    }
    ASSERT_EQ(ok({"users", "@", "add", "anna", "--password-stdin"}, "pw\npw\n"), "");
    const std::string packed = "\x89K5Z\r\n\x1a\n";
    engine_write(path("ib/Z7k5.z7d"), u"UPDATE T1 SET BinaryData = ? FROM Config T1 WHERE T1.FileName = N'versions'",
                 packed + "not what was packed");
    const std::string damaged =
        "The configuration file @/ib [Config/versions] is damaged: its packed content does not unpack\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"the users listed", {"--user", "anna", "--password-stdin", "users", "@", "list"}, damaged},
        {"a user added", {"--user", "anna", "--password-stdin", "users", "@", "add", "bert"}, damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult result = tool(c.args, "pw\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

// A user added whose write into the data file fails (a sync of the data file's journal failing,
// made so by strace for that path alone) is not added: the command fails, and no later write of
// the users file's copy (at the file's close, at the storage's end) makes the change behind that
// answer. Before, the close wrote the copy again and the user was there after the failure.
TEST_F(IbtoolFilesTest, AUserWhoseWriteFailedIsNotAddedLater) {
    const std::string strace = test_support::strace_path();
    if (strace.empty()) GTEST_SKIP() << "strace is not installed: no failure can be injected";
    struct Row {
        const char* name;
        const char* calls;
        const char* when;
    };
    const std::vector<Row> rows = {
        {"the journal's first sync", "fdatasync", "1"},
        {"the journal's second sync", "fdatasync", "2"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string base = "ib" + std::to_string(++n);
        ASSERT_EQ(ok({"create", "@" + base, "--locale", "en_US"}), "");
        ASSERT_EQ(ok({"users", "@" + base, "add", "anna", "--password-stdin"}, "pw1\npw1\n"), "");
        ChildResult result =
            run_child(strace, {"-f",        "-qq",
                               "-o",        "/dev/null",
                               "-E",        "ASAN_OPTIONS=detect_leaks=0",
                               "-P",        path(base + "/Z7k5.z7d-journal"),
                               "-e",        std::string("trace=") + row.calls,
                               "-e",        std::string("inject=") + row.calls + ":error=EIO:when=" + row.when,
                               IBTOOL_PATH, "--user",
                               "anna",      "--password-stdin",
                               "users",     path(base),
                               "add",       "bert"},
                      "pw1\npw2\n", english);
        for (size_t at; (at = result.err.find(dir_)) != std::string::npos;) result.err.replace(at, dir_.size(), "@");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("file operation failed: k5srvr://", 0), 0u) << result.err;
        const std::string listed =
            ok({"--user", "anna", "--password-stdin", "--format", "csv", "users", "@" + base, "list"}, "pw1\n");
        EXPECT_EQ(listed.find("bert"), std::string::npos) << listed;
        EXPECT_NE(listed.find("anna"), std::string::npos) << listed;
    }
}

// A dump is never written over one of the infobase's own files, nor a restore read from one,
// whatever name reaches the file (its own, a path through "..", a hard link, a symbolic link): the
// command is refused before the infobase is opened, and the infobase stays whole.
TEST_F(IbtoolFilesTest, ADumpOrRestoreOnTheInfoBasesOwnFilesIsRefused) {
    createGoods();
    ASSERT_EQ(::link(path("ib/Z7k5.z7d").c_str(), path("twin.z7d").c_str()), 0);
    ASSERT_EQ(::symlink("ib/Z7k5.log", path("log-link").c_str()), 0);
    const std::string own = "\" is one of the infobase's own files: a dump is neither written to it nor read from it\n";
    const struct {
        const char* command;
        const char* file;
    } cases[] = {
        {"dump", "@ib/Z7k5.z7d"},       {"dump", "@ib/Z7k5.log"},    {"dump", "@ib/Z7k5.z7d.lck"},
        {"dump", "@ib/../ib/Z7k5.z7d"}, {"dump", "@twin.z7d"},       {"dump", "@log-link"},
        {"restore", "@ib/Z7k5.z7d"},    {"restore", "@ib/Z7k5.log"}, {"restore", "@twin.z7d"},
        {"restore", "@log-link"},
    };
    const std::string data = read_file(path("ib/Z7k5.z7d"));
    const std::string log = read_file(path("ib/Z7k5.log"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.file);
        const ChildResult result = tool({c.command, "@", c.file});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "\"@/" + std::string(c.file + 1) + own);
        EXPECT_EQ(read_file(path("ib/Z7k5.z7d")), data);
        EXPECT_EQ(read_file(path("ib/Z7k5.log")), log);
        EXPECT_EQ(ok({"--format", "csv", "sql", "@", "SELECT G.Name AS Name FROM Goods G"}), "Name\r\napple\r\n");
    }
    // A dump beside them in the folder is the user's file, not the infobase's.
    EXPECT_EQ(ok({"dump", "@", "@ib/goods.dmp"}), "");
    EXPECT_EQ(ok({"restore", "@", "@ib/goods.dmp"}), "");
}

// What a dump would land on is decided at the write, once the session has opened its files: a
// symbolic link in the user's folder to "/proc/self/fd/N" (a descriptor of the session, which does
// not exist when the tool starts: the data file and its lock file, the session's first opens;
// standard output closed, so that the session's lock file takes number 1) is refused,
// and so is a name in the infobase's folder that the infobase uses for files it makes and removes
// itself (the temporary database, the journal, the profiles), which a session would remove or
// read back. Nothing is written into the infobase's folder, and the infobase stays whole. Before,
// such a dump answered success and replaced the data file or the lock file, or was removed by
// the session's end.
TEST_F(IbtoolFilesTest, ADumpLandsOnNoFileOfTheInfoBaseOrItsSession) {
    // The tool starts with the three standard descriptors alone (a test runner may hand this
    // process more), so that the session's files take the numbers below.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        if (fd > 2) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    struct Row {
        const char* name;
        std::string link;    // a symbolic link made in the test's folder as "lnk", pointing here
        std::string target;  // FILE as given
        bool closedOutput = false;
    };
    const Row rows[] = {
        {"a link to the session's lock file", "/proc/self/fd/3", "@lnk"},
        {"a link to the session's data file", "/proc/self/fd/4", "@lnk"},
        {"a link to the data file's descriptor through /dev/fd", "/dev/fd/4", "@lnk"},
        {"a link to standard output, closed", "/proc/self/fd/1", "@lnk", true},
        {"the temporary database's name", "", "@ib/Z7k5tmp.z7d"},
        {"the data file's journal", "", "@ib/Z7k5.z7d-journal"},
        {"the profiles' name", "", "@ib/Z7k5.pfl"},
        {"the journal through \"..\"", "", "@ib/../ib/Z7k5.z7d-journal"},
        {"a link to the temporary database's name", "ib/Z7k5tmp.z7d", "@lnk"},
    };
    const std::vector<std::string> files = {"ib/Z7k5.z7d", "ib/Z7k5.z7d.lck", "ib/Z7k5.log"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(path("ib"));
        createGoods();
        std::filesystem::remove(path("lnk"));
        if (!row.link.empty()) {
            ASSERT_EQ(::symlink(row.link.c_str(), path("lnk").c_str()), 0);
        }
        std::vector<std::string> before;
        for (const std::string& name : files) before.push_back(read_file(path(name)));
        const std::string file = path(row.target.substr(1));
        ChildResult result =
            run_child("/bin/sh",
                      {"-c", std::string("exec \"$0\" dump \"$1\" \"$2\"") + (row.closedOutput ? " >&-" : ""),
                       IBTOOL_PATH, path("ib"), file},
                      {}, english);
        for (size_t at; (at = result.err.find(dir_)) != std::string::npos;) result.err.replace(at, dir_.size(), "@");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "\"@/" + row.target.substr(1) +
                                  "\" is one of the infobase's own files: a dump is neither "
                                  "written to it nor read from it\n");
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(read_file(path(files[i])) == before[i], true) << files[i] << " was written into";
        EXPECT_EQ(entries(path("ib")), infobase_files);
        EXPECT_EQ(ok({"--format", "csv", "sql", "@", "SELECT G.Name AS Name FROM Goods G"}), "Name\r\napple\r\n");
    }
    // Whatever the session opens later (the event log, the temporary database and its lock) is
    // refused alike: a link to each descriptor number lands on no file of the session, or, where
    // the number is not open, names no descriptor handed over (before: "file not found:
    // file:///proc/self/fd/N.k5w.lck", a name of the tool's own).
    for (int fd = 3; fd <= 15; ++fd) {
        SCOPED_TRACE("a link to descriptor " + std::to_string(fd));
        std::filesystem::remove(path("lnk"));
        const std::string to = "/proc/self/fd/" + std::to_string(fd);
        ASSERT_EQ(::symlink(to.c_str(), path("lnk").c_str()), 0);
        const std::string data = read_file(path("ib/Z7k5.z7d"));
        const ChildResult result = tool({"dump", "@", "@lnk"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err ==
                        "\"@/lnk\" is one of the infobase's own files: a dump is neither written to it "
                        "nor read from it\n" ||
                    result.err ==
                        "\"@/lnk\" names no descriptor that ibtool was started with: nothing is "
                        "written to it\n")
            << result.err;
        EXPECT_EQ(read_file(path("ib/Z7k5.z7d")) == data, true);
        EXPECT_EQ(entries(path("ib")), infobase_files);
    }
    EXPECT_EQ(ok({"--format", "csv", "sql", "@", "SELECT G.Name AS Name FROM Goods G"}), "Name\r\napple\r\n");
    // A link to a dump of the user's own, and a dump beside the infobase's files, are written.
    std::filesystem::remove(path("lnk"));
    ASSERT_EQ(::symlink("mine.dmp", path("lnk").c_str()), 0);
    auto run = [&](std::vector<std::string> args) { return tool(std::move(args)); };
    for (const char* target : {"@lnk", "@ib/goods.dmp"}) {
        EXPECT_EQ(ok({"dump", "@", target}), "");
        EXPECT_EQ(goods_of_dump(read_file(path(target + 1)),
                                path(std::string("check-") + (target[1] == 'l' ? "lnk" : "ib")), run),
                  "Name\r\napple\r\n");
    }
}

// A restore into a symbolic link to a folder (an infobase kept on another disk) fills the folder
// the link names, the link staying a link: a link to an empty folder, to a link to one, to a
// folder not made yet, and a folder named with a trailing "/". Before, the restore ran in full and
// then failed to put the new infobase in place ("Not a directory"), restoring nothing.
TEST_F(IbtoolFilesTest, ARestoreIntoALinkFillsTheFolderItNames) {
    createGoods();
    ASSERT_EQ(ok({"dump", "@", "@goods.dmp"}), "");
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it points to
        std::vector<std::string> folders;                        // empty folders made first
        std::string directory;                                   // DIR as given
        std::string real;                                        // the folder that gets the infobase
    };
    const Row rows[] = {
        {"a link to an empty folder", {{"lnk1", "real1"}}, {"real1"}, "@lnk1", "real1"},
        {"a link to a link to an empty folder", {{"mid2", "real2"}, {"lnk2", "mid2"}}, {"real2"}, "@lnk2", "real2"},
        {"an absolute link to a folder not made yet", {{"lnk3", path("real3")}}, {}, "@lnk3", "real3"},
        {"a link given with a trailing slash", {{"lnk4", "real4"}}, {"real4"}, "@lnk4/", "real4"},
        {"a folder not made yet given with a trailing slash", {}, {}, "@real5/", "real5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::string& folder : row.folders) ASSERT_EQ(::mkdir(path(folder).c_str(), 0700), 0);
        for (const auto& [name, to] : row.links) ASSERT_EQ(::symlink(to.c_str(), path(name).c_str()), 0);
        const ChildResult result = tool({"restore", row.directory, "@goods.dmp"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "");
        for (const auto& [name, to] : row.links) {
            std::error_code error;
            EXPECT_EQ(std::filesystem::read_symlink(path(name), error).string(), to)
                << name << " is no longer the link";
        }
        if (!std::filesystem::is_directory(path(row.real))) {
            ADD_FAILURE() << row.real << " was not made";
            continue;
        }
        EXPECT_EQ(entries(path(row.real)), infobase_files);
        EXPECT_EQ(ok({"--format", "csv", "sql", row.directory, "SELECT G.Name AS Name FROM Goods G"}),
                  "Name\r\napple\r\n");
    }
    // No staging folder is left beside any of them.
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"goods.dmp", "ib", "lnk1", "lnk2", "lnk3", "lnk4", "mid2",
                                                       "real1", "real2", "real3", "real4", "real5"}));
    // A create into a link to a folder not made yet makes the folder the link names. Before, it
    // failed with an empty message (the link was taken for a file in the folder's place).
    const std::pair<const char*, std::string> creates[] = {{"new1", "made1"}, {"new2", path("made2")}};
    for (const auto& [name, to] : creates) {
        SCOPED_TRACE(std::string("create through ") + name);
        ASSERT_EQ(::symlink(to.c_str(), path(name).c_str()), 0);
        const ChildResult created = tool({"create", std::string("@") + name, "--locale", "en_US"});
        EXPECT_EQ(created.status, 0) << created.err;
        EXPECT_EQ(created.err, "");
        std::error_code error;
        EXPECT_EQ(std::filesystem::read_symlink(path(name), error).string(), to);
        const std::string made = to[0] == '/' ? to : path(to);
        EXPECT_TRUE(std::filesystem::is_directory(made)) << made;
        if (std::filesystem::is_directory(made)) {
            EXPECT_EQ(entries(made), infobase_files);
        }
    }
}

// Two dumps of different infobases to one FILE at the same moment (each flush of both slowed down
// by half a second by strace, so that they overlap: some 5 s in all): each takes its turn, both
// answer success, and FILE is the whole dump of one of them. Sharing one temporary name, the
// second removed the first's, the first renamed the second's in its place and the second failed.
TEST_F(IbtoolFilesTest, TwoDumpsToOneFileTakeTurns) {
    const std::string strace = test_support::strace_path();
    if (strace.empty()) GTEST_SKIP() << "strace is not installed: the dumps cannot be slowed down";
    createGoods();
    createGoods("@other");
    ok({"sql", "@other", "UPDATE Goods SET Name = \"pear\""});
    auto run = [&](std::vector<std::string> args) { return tool(std::move(args)); };
    ChildResult first, second;
    std::thread one([&] {
        first = run_child(strace,
                          {"-f", "-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=fsync",
                           "-e", "inject=fsync:delay_enter=500000", IBTOOL_PATH, "dump", path("ib"), path("same.dmp")},
                          {}, english);
    });
    std::thread two([&] {
        second =
            run_child(strace,
                      {"-f", "-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=fsync", "-e",
                       "inject=fsync:delay_enter=500000", IBTOOL_PATH, "dump", path("other"), path("same.dmp")},
                      {}, english);
    });
    one.join();
    two.join();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    const std::string goods = goods_of_dump(read_file(path("same.dmp")), path("same"), run);
    EXPECT_TRUE(goods == "Name\r\napple\r\n" || goods == "Name\r\npear\r\n") << "a cut dump: " << goods;
}

// Root runs the tool on another account's infobase where its lock files are missing: the lock
// files it makes are the owner's, so the owner's next runs open them, and the owner's own files
// stay the owner's only.
// What a run of root makes in another account's infobase folder is the folder owner's, with the
// data file's bits: the event log that root's "info", "sql" or "dump" makes where there is none
// (the owner's next run opens it), the temporary database and its lock file (no more open than the
// data file in a folder that others may read), and the folder that root's restore into the owner's
// empty folder puts in its place (its owner and mode kept).
TEST_F(IbtoolFilesTest, ARunOfRootGivesWhatItMakesToTheFoldersOwner) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "another account needs root and setpriv to run under";
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    auto owner = [&](std::vector<std::string> args) {
        const std::vector<std::string> asOwner = {"--reuid=65534", "--regid=65534", "--clear-groups", IBTOOL_PATH};
        args.insert(args.begin(), asOwner.begin(), asOwner.end());
        return run_child("/usr/bin/setpriv", args, {}, english);
    };
    auto expectOwned = [&](const std::string& name, unsigned mode) {
        struct stat st = {};
        ASSERT_EQ(::stat(path(name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_uid, 65534u) << name;
        EXPECT_EQ(st.st_gid, 65534u) << name;
        EXPECT_EQ(st.st_mode & 07777, mode) << name;
    };
    ASSERT_EQ(::mkdir(path("ib").c_str(), 0755), 0);
    ASSERT_EQ(::chown(path("ib").c_str(), 65534, 65534), 0);
    ASSERT_EQ(owner({"create", path("ib"), "--locale", "en_US"}).status, 0);
    ASSERT_EQ(
        owner({"sql", path("ib"), "CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING)"}).status, 0);
    ASSERT_EQ(tool({"dump", "@", "@goods.dmp"}).status, 0);
    for (const std::vector<std::string>& run :
         {std::vector<std::string>{"info", "@"}, std::vector<std::string>{"sql", "@", "SELECT 1"},
          std::vector<std::string>{"dump", "@", "@root.dmp"}}) {
        SCOPED_TRACE(run.front());
        std::filesystem::remove(path("ib/Z7k5.log"));
        const ChildResult byRoot = tool(run);
        EXPECT_EQ(byRoot.status, 0) << byRoot.err;
        expectOwned("ib/Z7k5.log", 0600);
        const ChildResult after = owner({"info", path("ib")});
        EXPECT_EQ(after.status, 0) << after.err;
    }
    // The temporary database while root's dump waits for the reader of a named pipe: once the
    // first byte of the dump has come, the rest (far more than a pipe holds) keeps the dump, and
    // its session, waiting until it is read.
    {
        SCOPED_TRACE("the temporary database");
        for (int batch = 0; batch < 2; ++batch) {  // an argument of a command holds at most 128 KB
            std::string rows;
            for (int n = 0; n < 2000; ++n)
                rows += "INSERT INTO Goods (Name) VALUES (\"goods number " + std::to_string(n) + "\");\n";
            ASSERT_EQ(owner({"sql", path("ib"), rows}).status, 0);
        }
        ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
        ChildResult dumped;
        std::thread dump([&] { dumped = tool({"dump", "@", "@pipe"}); });
        std::ifstream drain(path("pipe"), std::ios::binary);
        EXPECT_NE(drain.get(), std::char_traits<char>::eof());
        expectOwned("ib/Z7k5tmp.z7d", 0600);
        expectOwned("ib/Z7k5tmp.z7d.lck", 0600);
        const std::string bytes((std::istreambuf_iterator<char>(drain)), {});
        dump.join();
        EXPECT_EQ(dumped.status, 0) << dumped.err;
    }
    // Root's restore into the owner's empty folder.
    ASSERT_EQ(::mkdir(path("empty").c_str(), 0750), 0);
    ASSERT_EQ(::chown(path("empty").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path("empty").c_str(), 0750), 0);
    const ChildResult restored = tool({"restore", "@empty", "@goods.dmp"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    expectOwned("empty", 040750 & 07777);
    expectOwned("empty/Z7k5.z7d", 0600);
    const ChildResult after = owner({"--format", "csv", "sql", path("empty"), "SELECT COUNT(*) AS N FROM Goods G"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, "N\r\n0\r\n");
}

TEST_F(IbtoolFilesTest, ARunOfRootLeavesNoFileTheOwnerCannotOpen) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "another account needs root and setpriv to run under";
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    const std::vector<std::string> asOwner = {"--reuid=65534", "--regid=65534", "--clear-groups", IBTOOL_PATH};
    auto owner = [&](std::vector<std::string> args) {
        args.insert(args.begin(), asOwner.begin(), asOwner.end());
        return run_child("/usr/bin/setpriv", args, {}, english);
    };
    ASSERT_EQ(::mkdir(path("ib").c_str(), 0700), 0);
    ASSERT_EQ(::chown(path("ib").c_str(), 65534, 65534), 0);
    ASSERT_EQ(owner({"create", path("ib"), "--locale", "en_US"}).status, 0);
    ASSERT_EQ(
        owner({"sql", path("ib"), "CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING)"}).status, 0);
    for (const char* lock : {"ib/Z7k5.z7d.lck", "ib/Z7k5tmpt.lck"}) std::filesystem::remove(path(lock));
    EXPECT_EQ(ok({"--format", "csv", "sql", "@", "SELECT COUNT(*) AS N FROM Goods G"}), "N\r\n0\r\n");
    const ChildResult after = owner({"--format", "csv", "sql", path("ib"), "SELECT COUNT(*) AS N FROM Goods G"});
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.err, "");
    EXPECT_EQ(after.out, "N\r\n0\r\n");
    for (const std::string& name : infobase_files) {
        struct stat st = {};
        ASSERT_EQ(::stat(path("ib/" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_uid, 65534u) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

}  // namespace
