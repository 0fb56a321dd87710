// The parameter files "locale.inf" and "log.inf": round trips, defaults for missing or malformed
// files, and the wait for a file that another open holds.
#include "infobase/params_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "infobase/infobase_exception.h"
#include "infobase_test_support.h"
#include "platform/core/file_system.h"
#include "platform/core/guid_text.h"

using namespace korvane;

namespace {

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string data_locale() { return "de_DE"; }

constexpr core::GUID some_id = core::make_guid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");

}  // namespace

// A shorter list written over a longer one in the infobase's storage: FileInfoBase tests.
TEST(ParamsFiles, RoundTrips) {
    infobase_test::TempDir dir;
    ParamsFiles files(dir.url());

    InfoBaseParams full;
    full.localeName = "ru_RU";
    full.decimalSeparator = u',';
    full.groupSeparator = u' ';
    full.digitGrouping = u"3,0";
    full.negativeOrder = 2;
    full.falseName = u"Нет";
    full.trueName = u"Да \"quoted\"";
    full.dateFormat = u"dd.MM.yyyy";
    full.timeFormat = u"HH:mm:ss";
    files.writeLocaleInfo(full);
    bool defaults = true;
    EXPECT_EQ(full, files.readLocaleInfo(data_locale, &defaults));
    EXPECT_FALSE(defaults);

    // The whole text of a new file.
    InfoBaseParams comma;
    comma.localeName = "en_US";
    comma.decimalSeparator = u',';
    std::filesystem::create_directory(dir.file("fresh"));
    const ParamsFiles fresh(core::URL::fromNativePath(dir.file("fresh") + "/"));
    fresh.writeLocaleInfo(comma);
    EXPECT_EQ(comma, fresh.readLocaleInfo(data_locale));
    EXPECT_EQ("{\"en_US\",44,0,\"\",-1,\"\",\"\",\"\",\"\"}", read_text(dir.file("fresh/locale.inf")));

    files.writeLogInfo(LogInfo{some_id, 100});
    EXPECT_EQ((LogInfo{some_id, 100}), files.readLogInfo());
}

TEST(ParamsFiles, LongerListsAndDefaults) {
    infobase_test::TempDir dir;
    ParamsFiles files(dir.url());
    bool defaults = false;

    // Missing files: the data file's locale name, and {null, 100}.
    InfoBaseParams missing = files.readLocaleInfo(data_locale, &defaults);
    EXPECT_TRUE(defaults);
    EXPECT_EQ("de_DE", missing.localeName);
    EXPECT_EQ(-1, missing.negativeOrder);
    EXPECT_EQ(LogInfo{}, files.readLogInfo(&defaults));
    EXPECT_TRUE(defaults);

    // Eleven items: the first nine are read.
    write_text(dir.file("locale.inf"), "{\"ru_RU\",46,0,\"\",1,\"F\",\"T\",\"\",\"\",\"x\",{1}}");
    InfoBaseParams longer = files.readLocaleInfo(data_locale, &defaults);
    EXPECT_FALSE(defaults);
    EXPECT_EQ("ru_RU", longer.localeName);
    EXPECT_EQ(u'.', longer.decimalSeparator);
    EXPECT_EQ(1, longer.negativeOrder);
    EXPECT_EQ(u"T", longer.trueName);

    const char* malformed[] = {"{\"ru_RU\",46}", "", "{\"ru_RU\"", "\xff\xfe{", "{{}}"};
    for (const char* text : malformed) {
        write_text(dir.file("locale.inf"), text);
        EXPECT_EQ("de_DE", files.readLocaleInfo(data_locale, &defaults).localeName) << text;
        EXPECT_TRUE(defaults) << text;
    }
    // A "log.inf" with the GUID alone.
    write_text(dir.file("log.inf"), "{" + core::to_utf8(core::to_string(some_id)) + "}");
    EXPECT_EQ(LogInfo{}, files.readLogInfo(&defaults));
    EXPECT_TRUE(defaults);
}

// A file that another open holds (sharing nothing) is waited for until the holder lets go: each
// read and write then does its work on the file, never an error or the defaults in its place.
TEST(ParamsFiles, AFileHeldByAnotherOpenIsWaitedForUntilItIsLetGo) {
    infobase_test::TempDir dir;
    ParamsFiles files(dir.url());
    InfoBaseParams stored;
    stored.localeName = "ru_RU";
    stored.trueName = u"yes";
    files.writeLocaleInfo(stored);
    files.writeLogInfo(LogInfo{some_id, 7});
    InfoBaseParams next = stored;
    next.trueName = u"aye";
    const struct {
        const char* name;
        const char16_t* file;
        std::function<void()> call;
        std::function<void()> check;
    } cases[] = {
        {"read locale.inf", u"locale.inf", [&] { EXPECT_EQ(stored, files.readLocaleInfo(data_locale)); }, [] {}},
        {"read log.inf", u"log.inf",
         [&] {
             EXPECT_EQ((LogInfo{some_id, 7}), files.readLogInfo());
         },
         [] {}},
        {"write locale.inf", u"locale.inf", [&] { files.writeLocaleInfo(next); },
         [&] { EXPECT_EQ(next, files.readLocaleInfo(data_locale)); }},
        {"write log.inf", u"log.inf",
         [&] {
             files.writeLogInfo(LogInfo{some_id, 8});
         },
         [&] {
             EXPECT_EQ((LogInfo{some_id, 8}), files.readLogInfo());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::InterfacePtr<core::IFile> held;
        core::current_file_system()->open(held, dir.url().combine(c.file), core::open_read | core::open_write);
        ASSERT_TRUE(held);
        std::exception_ptr failure;
        std::thread waiter([&] {
            try {
                c.call();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        // The holder lets go while the call waits (or before it starts: the outcome is the same).
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        held = nullptr;
        waiter.join();
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const core::Exception& e) {
                ADD_FAILURE() << core::to_utf8(e.text());
            }
            continue;
        }
        c.check();
    }
}
