// What an open of a file infobase says when it is refused: a damaged data file (every page of it
// spoilt in turn, cut short) and a temporary database that another connection keeps locked each
// say what happened to which file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "infobase/file_infobase.h"
#include "infobase/infobase_exception.h"
#include "infobase/infobase_service.h"
#include "infobase_test_support.h"
#include "platform/core/settings.h"
#include "platform/core/value.h"
#include "platform/engine/interfaces.h"

using namespace korvane;

namespace {

using infobase_test::file_string;

std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The text of the refusal of an open, empty when the infobase opened; any other kind of error
// is named as such.
std::string open_refusal(const std::string& directory) {
    try {
        auto infoBase = InfoBaseService::connectFile(file_string(directory), 0, u"");
        return {};
    } catch (const InfoBaseException& e) {
        return core::to_utf8(e.text());
    } catch (const std::exception& e) {
        return std::string("not an infobase error: ") + e.what();
    }
}

TEST(FileInfoBaseRefusals, EveryRefusalOfADamagedDataFileNamesTheFile) {
    infobase_test::TempDir dir;
    const std::string directory = dir.file("ib");
    InfoBaseService::connectFile(file_string(directory, u"Locale=en_US"), 2, u"Config") = nullptr;
    const std::string dataFile = directory + "/Z7k5.z7d";
    const std::vector<char> whole = file_bytes(dataFile);
    ASSERT_GT(whole.size(), 4096u);
    const size_t pageSize = (static_cast<unsigned char>(whole[16]) << 8) | static_cast<unsigned char>(whole[17]);
    ASSERT_GE(pageSize, 512u);
    struct Damage {
        std::string name;
        std::vector<char> bytes;
    };
    std::vector<Damage> damages;
    for (size_t page = 0; page * pageSize < whole.size(); ++page) {
        for (const char fill : {'\0', '\xA5'}) {
            std::vector<char> bytes = whole;
            // The first page keeps its first 100 bytes (the file's header) when zeroed, so that
            // the catalogue's page, not only the header, is spoilt.
            const size_t from = page * pageSize + (page == 0 && fill == '\0' ? 100 : 0);
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      bytes.begin() + static_cast<std::ptrdiff_t>(std::min(whole.size(), (page + 1) * pageSize)), fill);
            damages.push_back({"page " + std::to_string(page) + (fill == '\0' ? " zeroed" : " filled"), bytes});
        }
    }
    // Every byte of the file's header in turn.
    for (size_t at = 0; at < 100; ++at) {
        std::vector<char> bytes = whole;
        bytes[at] = static_cast<char>(~bytes[at]);
        damages.push_back({"header byte " + std::to_string(at) + " inverted", bytes});
    }
    for (const size_t size : {size_t{1}, size_t{100}, pageSize, 2 * pageSize, whole.size() / 2, whole.size() - 1})
        damages.push_back({"cut to " + std::to_string(size),
                           std::vector<char>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))});
    int refused = 0;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        write_bytes(dataFile, damage.bytes);
        std::filesystem::remove(dataFile + "-journal");
        const std::string refusal = open_refusal(directory);
        if (refusal.empty()) continue;
        ++refused;
        EXPECT_EQ(refusal.find("M90"), std::string::npos) << refusal;  // "Error of the temporary database"
        EXPECT_NE(refusal.find("Z7k5.z7d"), std::string::npos) << refusal;
        EXPECT_EQ(refusal.rfind("not an infobase error", 0), std::string::npos) << refusal;
    }
    EXPECT_GT(refused, 0);
}

// Another connection holds the temporary database's lock past the wait: the open says so and
// names the file, instead of giving the file's name alone.
// An infobase made and opened once, so that its temporary database exists, with the engine's lock
// wait made short for the life of the test.
class TemporaryDatabaseLocks : public ::testing::Test {
protected:
    TemporaryDatabaseLocks() {
        core::current_settings()->set(u"Engine/LockWait", core::null_guid, core::Value(100));
        InfoBaseService::connectFile(file_string(directory, u"Locale=en_US"), 2, u"Config") = nullptr;
        first = InfoBaseService::connectFile(file_string(directory), 0, u"");
    }
    ~TemporaryDatabaseLocks() override {
        first = nullptr;
        core::current_settings()->remove(u"Engine/LockWait", core::null_guid);
    }
    // The refusal of an open while another connection holds the temporary database.
    std::string busyRefusal() const {
        return "M90\n" + tempFile + ": another connection kept the file locked longer than the lock wait";
    }

    infobase_test::TempDir dir;
    const std::string directory = dir.file("ib");
    const std::string tempFile = directory + "/Z7k5tmp.z7d";
    core::InterfacePtr<FileInfoBase> first;
};

TEST_F(TemporaryDatabaseLocks, ALockOfTheTemporaryDatabaseThatIsNotGivenInTimeIsSaidSo) {
    core::InterfacePtr<lodrix::IDatabase> holder = lodrix::create_database();
    holder->open(core::from_utf8(tempFile), 3, 0);
    holder->begin();
    EXPECT_EQ(open_refusal(directory), busyRefusal());
    holder->rollback();
    holder->close();
    EXPECT_EQ(open_refusal(directory), "");
}

// A reader keeps the temporary database's shared lock past the wait while an open registers its
// connection: the engine refuses the commit, and the open fails saying so instead of going on with
// a connection whose row was never stored.
TEST_F(TemporaryDatabaseLocks, ARegistrationWhoseCommitAReaderHoldsOffIsRefused) {
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(tempFile.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(open_refusal(directory), busyRefusal());
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_EQ(open_refusal(directory), "");
}

}  // namespace
