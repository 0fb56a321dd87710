// "ibtool log" as a separate process, on an event log written here through the module's classes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "../../support/child_process.h"
#include "child_run.h"
#include "fakes/fake_event_log_owner.h"
#include "interfaces/event_log.h"
#include "platform/core/file_system.h"
#include "platform/core/scom_process.h"
#include "platform/core/url.h"
#include "platform/core/value.h"
#include "platform/host/process_bootstrap.h"

namespace {

using hosttest::run_child;
using namespace korvane;

using hosttest::english;
const core::GUID user_a = core::make_guid("{0D8C33A6-5B1E-4F3A-9E41-2C6A3E7F1B20}");
const core::GUID metadata_a = core::make_guid("{6B1F2C3D-4E5A-4B6C-8D7E-9F0A1B2C3D4E}");

class IbtoolLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ibtool-log-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        writeEvents();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Three events through the module's own log classes, as an infobase would write them.
    void writeEvents() {
        auto process = host::start_process();
        {
            host::ModuleLibrary module(KORVANE_MODULE_PATH);
            module.callMain(process.get(), 0);
            {
                auto fileOpen = process->createObject<IEventLogFileOpen>(CLSID_EventLogFile);
                ASSERT_TRUE(fileOpen);
                fileOpen->open(core::URL::fromNativePath(dir_ + "/Z7k5.log"), core::GUID{}, log_open_shared);
                auto file = fileOpen.query<IEventLogFile>();
                auto dictionaryInit = process->createObject<IEventLogDictionaryInit>(CLSID_EventLogDictionary);
                dictionaryInit->attach(file.get());
                auto dictionary = dictionaryInit.query<IEventLogDictionary>();
                auto logInit = process->createObject<IEventLogInit>(CLSID_EventLog);
                core::InterfacePtr<korvane::testing::FakeEventLogOwner> owner(new korvane::testing::FakeEventLogOwner());
                owner->session = 4;
                owner->computer = u"PC1";
                owner->application = u"Designer";
                logInit->attach(file.get(), dictionary.get(), owner.get());
                logInit->refresh();
                auto log = logInit.query<IEventLog>();
                log->writeEvent({u"_$Session$_.Start", event_level_information}, u"", core::GUID{}, core::Value(),
                                u"");
                owner->user = user_a;
                logInit->refresh();  // the log reads its owner's identity when refreshed
                log->writeEvent({u"_$Data$_.New", event_level_note}, u"Новый товар, \"Яблоко\"", metadata_a,
                                core::Value(core::wstring(u"A-1")), u"Яблоко");
                log->writeEvent({u"_$Data$_.Delete", event_level_error}, u"line1\nline2", core::GUID{},
                                core::Value(), u"");
            }
            process->releaseServices();
            module.callMain(process.get(), 1);
        }
        host::stop_process(*process);
    }

    // The output with every date of today replaced by "DATE", so that it can be compared whole.
    static std::string undated(const std::string& text) {
        static const std::regex date(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
        return std::regex_replace(text, date, "DATE");
    }

    std::string dir_;
};

TEST_F(IbtoolLogTest, PrintsTheSelectedRecordsOldestFirst) {
    struct Case {
        std::vector<std::string> options;
        const char* expected;
    };
    const Case cases[] = {
        {{"--format", "csv"},
         "date,session,user,computer,application,event,level,comment,metadata,data,data_presentation\r\n"
         "DATE,4,\"\",PC1,Designer,_$Session$_.Start,information,\"\",\"\",\"\",\"\"\r\n"
         "DATE,4,{0D8C33A6-5B1E-4F3A-9E41-2C6A3E7F1B20},PC1,Designer,_$Data$_.New,note,"
         "\"Новый товар, \"\"Яблоко\"\"\",{6B1F2C3D-4E5A-4B6C-8D7E-9F0A1B2C3D4E},A-1,Яблоко\r\n"
         "DATE,4,{0D8C33A6-5B1E-4F3A-9E41-2C6A3E7F1B20},PC1,Designer,_$Data$_.Delete,error,"
         "\"line1\nline2\",\"\",\"\",\"\"\r\n"},
        {{"--level", "error,note", "--format=json"},
         "{\"columns\":[\"date\",\"session\",\"user\",\"computer\",\"application\",\"event\",\"level\",\"comment\","
         "\"metadata\",\"data\",\"data_presentation\"],\"rows\":[\n"
         "[\"DATE\",4,\"{0D8C33A6-5B1E-4F3A-9E41-2C6A3E7F1B20}\",\"PC1\",\"Designer\",\"_$Data$_.New\",\"note\","
         "\"Новый товар, \\\"Яблоко\\\"\",\"{6B1F2C3D-4E5A-4B6C-8D7E-9F0A1B2C3D4E}\",\"A-1\",\"Яблоко\"],\n"
         "[\"DATE\",4,\"{0D8C33A6-5B1E-4F3A-9E41-2C6A3E7F1B20}\",\"PC1\",\"Designer\",\"_$Data$_.Delete\",\"error\","
         "\"line1\\nline2\",\"\",\"\",\"\"]\n"
         "]}\n"},
        {{"--event", "_$Session$_.Start", "--from", "2000-01-01", "--to", "2999-12-31"},
         "date                | session | user | computer | application | event             | level       | comment | "
         "metadata | data | data_presentation\n"
         "--------------------+---------+------+----------+-------------+-------------------+-------------+---------+-"
         "---------+------+------------------\n"
         "DATE |       4 |      | PC1      | Designer    | _$Session$_.Start | information |         |          |"
         "      |\n"
         "(1 row)\n"},
        {{"--to", "2000-01-01", "--format", "csv"},
         "date,session,user,computer,application,event,level,comment,metadata,data,data_presentation\r\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"log", dir_};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = run_child(IBTOOL_PATH, args, {}, english);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(undated(result.out), c.expected) << c.options.front();
        EXPECT_EQ(result.err, "");
    }
}

// "ibtool log" and a session that writes the log (another process holding it open to write and
// share writing, as every session does) wait for each other within the lock wait: the log is read
// once the session lets it go, never refused "file is in use" at once.
TEST_F(IbtoolLogTest, ALogReadBesideASessionWaitsForIt) {
    const std::string log = dir_ + "/Z7k5.log";
    test_support::ChildProcess session([&] {
        auto process = host::start_process();
        {
            core::InterfacePtr<core::IFile> file;
            core::current_file_system()->open(file, core::URL::fromNativePath(log),
                                              core::open_read | core::open_write | core::open_share_read |
                                                  core::open_share_write);
            test_support::child_say("open");
            test_support::child_wait_for_end();
        }
        host::stop_process(*process);
    });
    ASSERT_EQ(session.readLine(), "open");
    hosttest::ChildResult result;
    std::thread reader(
        [&] { result = run_child(IBTOOL_PATH, {"log", dir_, "--format", "csv", "--level", "error"}, {}, english); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the session keeps the log a while
    session.finish();
    reader.join();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(undated(result.out),
              "date,session,user,computer,application,event,level,comment,metadata,data,data_presentation\r\n"
              "DATE,4,{0D8C33A6-5B1E-4F3A-9E41-2C6A3E7F1B20},PC1,Designer,_$Data$_.Delete,error,"
              "\"line1\nline2\",\"\",\"\",\"\"\r\n");
}

TEST_F(IbtoolLogTest, WrongFiltersAndAMissingLogFail) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {{"--from", "2026-02-30"}, 2,
         "ibtool: \"2026-02-30\" is not a date (YYYYMMDDhhmmss, YYYY-MM-DD or YYYY-MM-DD hh:mm:ss)\n"
         "Try 'ibtool --help'.\n"},
        {{"--level", "fatal"}, 2,
         "ibtool: unknown event level \"fatal\" (note, information, warning, error or 0-3)\nTry 'ibtool --help'.\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"log", dir_};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = run_child(IBTOOL_PATH, args, {}, english);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    // A user, by name or by id alike, needs the infobase's log-in and users: here there is no
    // infobase, only its log (the selection by id on an infobase: tests/metadata/classes).
    for (const char* user : {"admin", "0d8c33a6-5b1e-4f3a-9e41-2c6a3e7f1b20"}) {
        const auto named = run_child(IBTOOL_PATH, {"log", dir_, "--user", user}, {}, english);
        EXPECT_EQ(named.status, 1);
        EXPECT_EQ(named.out, "");
        EXPECT_EQ(named.err.rfind("The data file of the infobase is not found or cannot be opened\n", 0), 0u)
            << named.err;
    }
    // A directory without a log: the system's file error, status 1, and no log created.
    const std::string empty = dir_ + "/empty";
    std::filesystem::create_directory(empty);
    const auto result = run_child(IBTOOL_PATH, {"log", empty}, {}, english);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err, "");
    EXPECT_FALSE(std::filesystem::exists(empty + "/Z7k5.log"));
}

}  // namespace
