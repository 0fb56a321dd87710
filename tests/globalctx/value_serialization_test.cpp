// Values to persistent text and back, in memory and in files, through the platform's storages.
#include "globalctx/value_serialization.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "infobase/infobase_test_support.h"
#include "platform/core/scom_process.h"
#include "platform/core/step_points.h"
#include "platform/core/text.h"
#include "platform/host/process_bootstrap.h"
#include "support/child_process.h"

namespace {

using namespace core;
using namespace korvane;

// The value tool: this test program run with KORVANE_VALUE_TOOL set (by hand or by a fault sweep)
// writes (ValueToFile) a text of KORVANE_VALUE_SIZE letters KORVANE_VALUE_LETTER into
// KORVANE_VALUE_FILE, or reads it back (ValueFromFile), and prints the answer: "true", "false",
// "error <text>", or for a read the letters and their count ("b 200000"). It ends there.
const bool value_tool_ran = [] {
    const char* tool = ::getenv("KORVANE_VALUE_TOOL");
    if (tool == nullptr) return false;
    const char* file = ::getenv("KORVANE_VALUE_FILE");
    std::string answer;
    auto process = host::start_process();
    try {
        const wstring fileName = from_utf8(file == nullptr ? "" : file);
        if (std::strcmp(tool, "write") == 0) {
            const char* letter = ::getenv("KORVANE_VALUE_LETTER");
            const char* size = ::getenv("KORVANE_VALUE_SIZE");
            const Value value(wstring(size ? std::strtoul(size, nullptr, 10) : 1, letter ? char16_t(*letter) : u'a'));
            answer = value_to_file(fileName, value) ? "true" : "false";
        } else {
            GenericValue back;
            if (!value_from_file(fileName, back)) {
                answer = "false";
            } else {
                const std::string text = to_utf8(back.toText());
                const bool one = !text.empty() && text.find_first_not_of(text[0]) == std::string::npos;
                answer = one ? std::string(1, text[0]) + " " + std::to_string(text.size())
                             : "mixed " + std::to_string(text.size());
            }
        }
    } catch (const core::Exception& e) {
        answer = "error " + to_utf8(e.text());
    }
    std::printf("%s\n", answer.c_str());
    std::fflush(stdout);
    host::stop_process(*process);
    _exit(0);
}();

class ValueSerializationTest : public ::testing::Test {
protected:
    void SetUp() override { process_ = host::start_process(); }
    void TearDown() override { host::stop_process(*process_); }
    InterfacePtr<SCOM_Process> process_;
};

TEST_F(ValueSerializationTest, TextRoundTrips) {
    for (const Value& value :
         {Value(u"Привет"), Value(12), Value(true), Value(), Value(u""), Value(Date(2024, 2, 29))}) {
        SCOPED_TRACE(to_utf8(value.toText()));
        wstring text;
        value_to_string_internal(value, text);
        GenericValue back;
        value_from_string_internal(text, back);
        EXPECT_EQ(back, value);
    }
}

TEST_F(ValueSerializationTest, MalformedTextRaises) {
    GenericValue back;
    EXPECT_THROW(value_from_string_internal(u"{no value", back), Exception);
}

// The step a child writer kills itself at.
const char* value_kill_step = nullptr;

void kill_value_writer_at(const char* step) {
    if (value_kill_step != nullptr && std::strcmp(step, value_kill_step) == 0) ::raise(SIGKILL);
}

// A writer killed (SIGKILL, in a child process) at each step of ValueToFile leaves the older
// value or the new one, whole and readable, with the file's mode; the next write succeeds.
TEST_F(ValueSerializationTest, AWriterKilledAtEachStepLeavesAWholeValue) {
    infobase_test::TempDir dir;
    const std::string path = dir.file("value.txt");
    const wstring fileName = from_utf8(path);
    const Value older(u"older");
    const Value newer(wstring(200000, u'ж'));
    struct Case {
        const char* step;
        bool newerStays;
    };
    for (const Case& c : {Case{"replace_whole.written", false}, Case{"replace_whole.renamed", true}}) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(value_to_file(fileName, older));
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        {
            test_support::ChildProcess child([&] {
                value_kill_step = c.step;
                core::set_step_observer(&kill_value_writer_at);
                value_to_file(fileName, newer);
                test_support::child_say("finished");
            });
            EXPECT_EQ("", child.readLine()) << "the writer passed the step";
        }
        GenericValue back;
        ASSERT_TRUE(value_from_file(fileName, back));
        EXPECT_EQ(back, c.newerStays ? newer : older);
        struct stat info = {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);

        ASSERT_TRUE(value_to_file(fileName, newer));
        ASSERT_TRUE(value_from_file(fileName, back));
        EXPECT_EQ(back, newer);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ("value.txt", entry.path().filename().string()) << "left beside the value";
    }
}

// The value tool run as a program of its own (another TMPDIR), its one line of answer.
std::string run_value_tool(test_support::ChildProcess::Environment environment, const std::filesystem::path& tmp) {
    environment.emplace_back("TMPDIR", tmp.string());
    test_support::ChildProcess child("value-tool", environment);
    return child.readLine();
}

// ValueToFile of a file that another session holds open without sharing writing (a reader of
// the value) answers false and leaves the value; a named pipe is written through and stays one.
TEST_F(ValueSerializationTest, AFileInUseOrNoRegularFileIsNotReplaced) {
    infobase_test::TempDir dir, tmp;
    const std::string path = dir.file("value.txt");
    ASSERT_TRUE(value_to_file(from_utf8(path), Value(u"older")));
    {
        auto reader = core::current_file_system();
        core::InterfacePtr<core::IFile> held;
        test_support::ChildProcess holder([&] {
            reader->open(held, core::URL(u"file", from_utf8(path)), core::open_read | core::open_share_read);
            test_support::child_say("held");
            test_support::child_wait_for_end();
            _exit(0);
        });
        ASSERT_EQ("held", holder.readLine());
        EXPECT_EQ("false", run_value_tool({{"KORVANE_VALUE_TOOL", "write"},
                                           {"KORVANE_VALUE_FILE", path},
                                           {"KORVANE_VALUE_LETTER", "b"},
                                           {"KORVANE_VALUE_SIZE", "10"}},
                                          tmp.path()));
        holder.finish();
    }
    GenericValue back;
    ASSERT_TRUE(value_from_file(from_utf8(path), back));
    EXPECT_EQ(back, Value(u"older"));

    // A named pipe is written through, as an open for writing does, and stays a pipe: the reader
    // at its other end gets the value whole.
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0644));
    // A second name of the pipe: it lets the reader go when the writer wrote nothing into it.
    ASSERT_EQ(0, ::link(pipe.c_str(), dir.file("pipe-twin").c_str()));
    std::string got;
    std::thread reader([&] {
        std::ifstream in(pipe, std::ios::binary);
        got.assign(std::istreambuf_iterator<char>(in), {});
    });
    EXPECT_EQ("true", run_value_tool(
                          {{"KORVANE_VALUE_TOOL", "write"}, {"KORVANE_VALUE_FILE", pipe}, {"KORVANE_VALUE_SIZE", "3"}},
                          tmp.path()));
    const int twin = ::open(dir.file("pipe-twin").c_str(), O_WRONLY | O_NONBLOCK);
    if (twin >= 0) ::close(twin);
    reader.join();
    struct stat st = {};
    ASSERT_EQ(0, ::lstat(pipe.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    std::ofstream(dir.file("from-pipe.txt"), std::ios::binary) << got;
    ASSERT_TRUE(value_from_file(from_utf8(dir.file("from-pipe.txt")), back));
    EXPECT_EQ(back, Value(u"aaa"));
}

// ValueToFile of a file with other hard links writes through its open: every name of the file
// reads the new value, shorter than the older one, and the names stay one file; a file with one
// name is replaced whole.
TEST_F(ValueSerializationTest, AFileWithOtherHardLinksIsWrittenThroughItsOpen) {
    const struct {
        const char* name;
        bool twin;
    } cases[] = {
        {"one name", false},
        {"a second hard link", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        infobase_test::TempDir dir, tmp;
        const std::string path = dir.file("a.txt");
        const std::string twin = dir.file("twin.txt");
        ASSERT_TRUE(value_to_file(from_utf8(path), Value(wstring(50, u'a'))));
        if (c.twin) {
            ASSERT_EQ(0, ::link(path.c_str(), twin.c_str()));
        }
        EXPECT_EQ("true", run_value_tool({{"KORVANE_VALUE_TOOL", "write"},
                                          {"KORVANE_VALUE_FILE", path},
                                          {"KORVANE_VALUE_LETTER", "b"},
                                          {"KORVANE_VALUE_SIZE", "3"}},
                                         tmp.path()));
        for (const std::string& name : c.twin ? std::vector<std::string>{path, twin} : std::vector<std::string>{path}) {
            EXPECT_EQ("b 3", run_value_tool({{"KORVANE_VALUE_TOOL", "read"}, {"KORVANE_VALUE_FILE", name}}, tmp.path()))
                << name;
        }
        struct stat st = {};
        ASSERT_EQ(0, ::stat(path.c_str(), &st));
        EXPECT_EQ(st.st_nlink, c.twin ? 2u : 1u);
    }
}

// ValueToFile answers false, leaving the value, where the writer may not write the file: a
// read-only file of its own, another account's file in a folder the writer may write; a file
// it may write is replaced. The writer runs under another account, in a child process.
TEST_F(ValueSerializationTest, AFileTheWriterMayNotWriteIsLeftAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account needs root to run under";
    constexpr uid_t writer = 65534;
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
        const char* answer;
        const char16_t* after;
    };
    const Case cases[] = {
        {"read-only", writer, 0444, "false", u"older"},
        {"another account's", 0, 0644, "false", u"older"},
        {"writable", writer, 0644, "true", u"newer"},
    };
    for (const Case& c : cases) {
        infobase_test::TempDir dir;
        ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0777));
        const std::string path = dir.file("value.txt");
        ASSERT_TRUE(value_to_file(from_utf8(path), Value(u"older")));
        ASSERT_EQ(0, ::chown(path.c_str(), c.owner, c.owner));
        ASSERT_EQ(0, ::chmod(path.c_str(), c.mode));
        test_support::ChildProcess child([&] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(writer) != 0 || ::setuid(writer) != 0) _exit(1);
            test_support::child_say(value_to_file(from_utf8(path), Value(u"newer")) ? "true" : "false");
            _exit(0);
        });
        EXPECT_EQ(c.answer, child.readLine()) << c.name;
        GenericValue back;
        ASSERT_TRUE(value_from_file(from_utf8(path), back)) << c.name;
        EXPECT_EQ(back, Value(c.after)) << c.name;
    }
}

// Two writers of one value (programs of their own, with their own TMPDIR, one through a symbolic
// link) take turns: both answer true and the value read after them is one of theirs, whole.
TEST_F(ValueSerializationTest, TwoWritersOfOneValueEachLeaveItWhole) {
    infobase_test::TempDir dir, tmpA, tmpB;
    const std::string path = dir.file("value.txt");
    const std::string link = dir.file("link.txt");
    std::filesystem::create_symlink("value.txt", link);
    auto writer = [&](const std::string& name, const char* letter, const infobase_test::TempDir& tmp) {
        test_support::ChildProcess::Environment environment{{"KORVANE_VALUE_TOOL", "write"},
                                                            {"KORVANE_VALUE_FILE", name},
                                                            {"KORVANE_VALUE_LETTER", letter},
                                                            {"KORVANE_VALUE_SIZE", "2000000"},
                                                            {"TMPDIR", tmp.path().string()}};
        return std::make_unique<test_support::ChildProcess>("value-tool", environment);
    };
    for (int round = 0; round < 3; ++round) {
        auto a = writer(path, "a", tmpA);
        auto b = writer(link, "b", tmpB);
        EXPECT_EQ("true", a->readLine());
        EXPECT_EQ("true", b->readLine());
        const std::string read =
            run_value_tool({{"KORVANE_VALUE_TOOL", "read"}, {"KORVANE_VALUE_FILE", path}}, tmpA.path());
        EXPECT_TRUE(read == "a 2000000" || read == "b 2000000") << read;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace
