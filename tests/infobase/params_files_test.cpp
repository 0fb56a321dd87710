// The parameter files "locale.inf" and "log.inf": round trips, defaults for missing or malformed
// files, and the bounded wait for a file that another open holds.
#include "infobase/params_files.h"

#include <gtest/gtest.h>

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

TEST(ParamsFiles, RoundTripsAndShorterRewrite) {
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

    // A shorter list over a longer one: nothing of the old text stays behind.
    InfoBaseParams comma;
    comma.localeName = "en_US";
    comma.decimalSeparator = u',';
    files.writeLocaleInfo(comma);
    EXPECT_EQ(comma, files.readLocaleInfo(data_locale));
    EXPECT_EQ("{\"en_US\",44,0,\"\",-1,\"\",\"\",\"\",\"\"}", read_text(dir.file("locale.inf")));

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

TEST(ParamsFiles, FileHeldByAnotherOpen) {
    infobase_test::TempDir dir;
    ParamsFiles patient(dir.url());
    patient.writeLocaleInfo(InfoBaseParams{});
    patient.writeLogInfo(LogInfo{some_id, 7});
    const std::string before = read_text(dir.file("locale.inf"));

    // An open that shares nothing keeps both readers and writers out; past the patience the
    // infobase error of the file comes out, built from the file error 5.
    ParamsFiles hasty(dir.url(), std::chrono::milliseconds(60));
    core::InterfacePtr<core::IFile> locale, log;
    core::current_file_system()->open(locale, dir.url().combine(u"locale.inf"),
                                      core::open_read | core::open_write);
    core::current_file_system()->open(log, dir.url().combine(u"log.inf"),
                                      core::open_read | core::open_write);
    const struct {
        std::function<void()> call;
        int32_t code;
    } cases[] = {
        {[&] { hasty.readLocaleInfo(data_locale); }, 20},
        {[&] { hasty.writeLocaleInfo(InfoBaseParams{}); }, 20},
        {[&] { hasty.readLogInfo(); }, 25},
        {[&] { hasty.writeLogInfo(LogInfo{}); }, 25},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for code " << c.code;
        } catch (const InfoBaseException& e) {
            EXPECT_EQ(c.code, e.code());
            ASSERT_TRUE(e.inner());
        }
    }
    EXPECT_EQ(before, read_text(dir.file("locale.inf")));

    // A writer that waits gets the file once the holder lets go.
    log = nullptr;
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        locale = nullptr;
    });
    InfoBaseParams next;
    next.localeName = "ru_RU";
    patient.writeLocaleInfo(next);
    release.join();
    EXPECT_EQ(next, patient.readLocaleInfo(data_locale));
    EXPECT_EQ((LogInfo{some_id, 7}), patient.readLogInfo());
}
