// Crash safety with real child processes: a child that commits C2 over C1 is killed at each of its
// changes of a file in turn, and at random moments; every time, a read-only open finds exactly C1
// or C2, and a writable open leaves neither staged copies nor markers and finds the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "cfgstore/config_folder.h"
#include "cfgstore/config_storage_test_support.h"
#include "cfgstore/crash_child.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "support/test_shard.h"

using namespace korvane;
using namespace cfgstore_test;

namespace {

class CrashSafetyTest : public ConfigStorageTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ConfigStorageTest::SetUp();
        make_first_configuration(configURL());
        std::filesystem::copy(configPath(), backupPath());
        first_ = describe();
    }

    bool twoFolders() const { return GetParam(); }
    std::filesystem::path backupPath() const { return dir_.path() / "C1"; }

    void restore() {
        std::filesystem::remove_all(configPath());
        std::filesystem::remove_all(savePath());
        std::filesystem::copy(backupPath(), configPath());
        std::filesystem::create_directories(savePath());
    }
    std::string describe() { return describe_configuration(open(0, twoFolders() ? 1 : 0).get()); }
    CrashChild child(int killAt) {
        return CrashChild(configPath().string(), savePath().string(), twoFolders(), killAt);
    }

    // After a kill: C1 or C2 read only; a writable open cleans up and changes nothing of it.
    void checkAfterKill(const std::string& context) {
        SCOPED_TRACE(context);
        const std::string seen = describe();
        EXPECT_TRUE(seen == first_ || seen == second_) << seen;
        open(1, twoFolders() ? 1 : 0);
        for (const auto& folder : {configPath(), savePath()})
            for (const std::string& name : listing(folder)) {
                EXPECT_EQ(std::string::npos, name.find(".new")) << name;
                EXPECT_NE("commit", name);
                EXPECT_NE("erase_save", name);
            }
        EXPECT_EQ(seen, describe());
    }

    std::string first_;
    std::string second_;
};

TEST_P(CrashSafetyTest, KilledAtEveryChangeLeavesC1OrC2) {
    restore();
    const auto started = std::chrono::steady_clock::now();
    int changes = 0;
    {
        auto run = child(0);
        const std::string line = run.readLine();
        ASSERT_EQ(0u, line.rfind("done ", 0)) << line;
        changes = std::stoi(line.substr(5));
    }
    const auto duration = std::chrono::steady_clock::now() - started;
    second_ = describe();
    ASSERT_NE(first_, second_);
    ASSERT_GT(changes, 0);
    RecordProperty("changes", changes);

    for (int k = 1; k <= changes; ++k) {
        if (!test_support::in_this_shard(static_cast<size_t>(k))) continue;
        if (!test_support::in_sweep(static_cast<size_t>(k - 1), static_cast<size_t>(changes - 1))) continue;
        restore();
        {
            auto run = child(k);
            EXPECT_EQ("", run.readLine());
        }
        checkAfterKill("killed at change " + std::to_string(k));
    }

    std::mt19937 random(7);
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
    for (int i = 0; i < 100; ++i) {
        // Each moment is drawn in every process of a split run, so each kill comes where it comes alone.
        const long long at = moment(random);
        if (!test_support::in_this_shard(static_cast<size_t>(changes + 1 + i))) continue;
        if (!test_support::in_sweep(static_cast<size_t>(i), 99)) continue;
        restore();
        {
            auto run = child(0);
            std::this_thread::sleep_for(std::chrono::microseconds(at));
            run.kill();
        }
        checkAfterKill("killed at random moment " + std::to_string(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, CrashSafetyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TwoFolders" : "OneFolder"; });

}  // namespace

namespace {

// A save folder holding C2 is erased by a child killed at each of its changes in turn: a read-only
// open finds C2 (the erase not begun) or C1 (begun or done), never a part of C2.
class EraseCrashTest : public ConfigStorageTest {};

TEST_F(EraseCrashTest, KilledAtEveryChangeShowsTheSavedOrTheErasedFolder) {
    make_first_configuration(configURL());
    const std::string first = describe_configuration(open(0, 1).get());
    commit_second_configuration_to_save(configURL(), saveURL());
    const std::string saved = describe_configuration(open(0, 1).get());
    ASSERT_NE(first, saved);
    const auto backup = dir_.path() / "Saved";
    std::filesystem::copy(savePath(), backup);
    const auto restore = [&] {
        std::filesystem::remove_all(savePath());
        std::filesystem::copy(backup, savePath());
    };

    int changes = 0;
    {
        EraseChild run(configPath().string(), savePath().string(), 0);
        const std::string line = run.readLine();
        ASSERT_EQ(0u, line.rfind("done ", 0)) << line;
        changes = std::stoi(line.substr(5));
    }
    EXPECT_EQ(first, describe_configuration(open(0, 1).get()));
    ASSERT_GT(changes, 2);
    for (int k = 1; k <= changes; ++k) {
        SCOPED_TRACE("killed at change " + std::to_string(k));
        restore();
        {
            EraseChild run(configPath().string(), savePath().string(), k);
            EXPECT_EQ("", run.readLine());
        }
        const std::string seen = describe_configuration(open(0, 1).get());
        EXPECT_TRUE(seen == first || seen == saved) << seen;
        const bool unfinished = listing(savePath()).count("erase_save") != 0;
        if (unfinished) {
            EXPECT_EQ(first, seen);
        }
        open(1, 1);
        if (unfinished) {
            EXPECT_EQ(std::set<std::string>{}, listing(savePath())) << "the erase is repeated";
        }
        EXPECT_EQ(seen, describe_configuration(open(0, 1).get()));
    }
}

}  // namespace

namespace {

class OtherProcessTest : public ConfigStorageTest {};

TEST_F(OtherProcessTest, AnotherProcessReadsTheSameConfiguration) {
    make_first_configuration(configURL());
    std::string here = describe_configuration(open(0).get());
    std::replace(here.begin(), here.end(), '\n', '|');
    DescribingChild other(configPath().string(), savePath().string(), false);
    EXPECT_EQ(here, other.readLine());
}

}  // namespace

namespace {

// The same run over the "k5srvr" "Config" storage of a real file infobase.
class InfoBaseCrashTest : public ConfigStorageTest {
protected:
    void SetUp() override {
        ConfigStorageTest::SetUp();
        service_ = core::current_service<IInfoBaseService>();
        ASSERT_TRUE(service_);
        core::InterfacePtr<core::IUnknown> made;
        made = service_->connect(infobase_test::file_string(infoBasePath().string(), u"Locale=en_US"), 2, u"Config");
        made = nullptr;
        withInfoBase([&](IConfigStorage* storage) { make_first_configuration(storage->configUrl()); });
        first_ = describeInfoBase();
        std::filesystem::copy(infoBasePath(), backupPath(), std::filesystem::copy_options::recursive);
    }
    void TearDown() override {
        service_ = nullptr;
        ConfigStorageTest::TearDown();
    }
    std::filesystem::path infoBasePath() const { return dir_.path() / "ib"; }
    std::filesystem::path backupPath() const { return dir_.path() / "backup"; }
    void restore() {
        std::filesystem::remove_all(infoBasePath());
        std::filesystem::copy(backupPath(), infoBasePath(), std::filesystem::copy_options::recursive);
    }
    // Runs the call with the infobase open read only, logged in, its configuration open.
    void withInfoBase(const std::function<void(IConfigStorage*)>& call) {
        core::InterfacePtr<core::IUnknown> made;
        made = service_->connect(infobase_test::file_string(infoBasePath().string()), 0, u"");
        auto infoBase = made.query<IInfoBase>();
        infoBase->logIn(u"", u"");
        infoBase->openConfiguration();
        call(infoBase->configStorage().get());
        infoBase->closeConfiguration();
    }
    std::string describeInfoBase() {
        std::string text;
        withInfoBase([&](IConfigStorage* storage) {
            auto reader = process_->createObject<IConfigStorage>(CLSID_ConfigStorage);
            reader->open(storage->configUrl(), 0, 0, storage->saveUrl());
            text = describe_configuration(reader.get());
        });
        return text;
    }
    // A writable open cleans up; what it leaves holds no staged copy or marker.
    void cleanInfoBase() {
        withInfoBase([&](IConfigStorage* storage) {
            auto writer = process_->createObject<IConfigStorage>(CLSID_ConfigStorage);
            writer->open(storage->configUrl(), 1, 0, storage->saveUrl());
            writer = nullptr;
            for (const core::wstring& name : ConfigFolder(storage->configUrl()).files(u"*")) {
                EXPECT_FALSE(is_staged_name(name)) << core::to_utf8(name);
                EXPECT_NE(u"commit", name);
            }
        });
    }

    core::InterfacePtr<IInfoBaseService> service_;
    std::string first_;
};

// The second writer runs in a process of its own whose temporary folder differs from this one's.
TEST_F(InfoBaseCrashTest, SecondWriterOfTheInfoBasesConfigurationWaitsThenFails) {
    restore();
    const auto childTemp = dir_.path() / "child-tmp";
    std::filesystem::create_directories(childTemp);
    withInfoBase([&](IConfigStorage* storage) {
        auto writer = process_->createObject<IConfigStorage>(CLSID_ConfigStorage);
        writer->open(storage->configUrl(), 1, 0, storage->saveUrl());
        writer->writeEntry(core::URL::parse(u"c1", false), memory_file("c1 second").get());
        writer->writeEntry(core::URL::parse(u"c2", false), memory_file("c2 second").get());
        writer->saveAll(true);
        {
            const auto started = std::chrono::steady_clock::now();
            WriterChild second("infobase", infoBasePath().string(), childTemp.string());
            // The configuration is named by the infobase's folder and its storage, not by the
            // storage's address in the process (which named it before).
            EXPECT_EQ("error The configuration " + infoBasePath().string() +
                          " [Config] cannot be opened for writing: it is being changed by another session",
                      second.readLine());
            EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "it waited";
        }
        // Nothing of the first writer's was taken away: its commit is whole.
        writer->setCommitMarker(true);
        writer->commitNew();
        writer->setCommitMarker(false);
        writer = nullptr;
        WriterChild after("infobase", infoBasePath().string(), childTemp.string());
        EXPECT_EQ("opened", after.readLine()) << "the lock goes with the writer";
    });
    const std::string seen = describeInfoBase();
    EXPECT_NE(std::string::npos, seen.find("entry c1 c1 second")) << seen;
    EXPECT_NE(std::string::npos, seen.find("entry c2 c2 second")) << seen;
}

TEST_F(InfoBaseCrashTest, KilledAtEveryChangeLeavesC1OrC2) {
    restore();
    int changes = 0;
    {
        InfoBaseCrashChild run(infoBasePath().string(), 0);
        const std::string line = run.readLine();
        ASSERT_EQ(0u, line.rfind("done ", 0)) << line;
        changes = std::stoi(line.substr(5));
    }
    const std::string second = describeInfoBase();
    ASSERT_NE(first_, second);
    for (int k = 1; k <= changes; ++k) {
        if (!test_support::in_this_shard(static_cast<size_t>(k))) continue;
        if (!test_support::in_sweep(static_cast<size_t>(k - 1), static_cast<size_t>(changes - 1))) continue;
        SCOPED_TRACE("killed at change " + std::to_string(k));
        restore();
        {
            InfoBaseCrashChild run(infoBasePath().string(), k);
            EXPECT_EQ("", run.readLine());
        }
        const std::string seen = describeInfoBase();
        EXPECT_TRUE(seen == first_ || seen == second) << seen;
        cleanInfoBase();
        EXPECT_EQ(seen, describeInfoBase());
    }
}

}  // namespace

namespace {

// A commit that failed half-way (its marker and some staged copies left) is followed in the same
// session by a removal, a save and a commit again. Killed at each change of that retry, the folder
// reads as the failed commit left it (every reader already sees that configuration) or as the
// retry leaves it: never the staged copies of one with the deletion list of the other missing, and
// a writable open finds the same.
class FailedCommitRetryTest : public ConfigStorageTest {};

TEST_F(FailedCommitRetryTest, KilledInTheRetryLeavesOneOfTheTwo) {
    make_first_configuration(configURL());
    const auto backup = dir_.path() / "C1";
    std::filesystem::copy(configPath(), backup);
    const auto restore = [&] {
        std::filesystem::remove_all(configPath());
        std::filesystem::copy(backup, configPath());
    };
    const auto describe = [&] {
        try {
            return describe_configuration(open(0).get());
        } catch (const core::Exception& e) {
            return std::string("error ") + e.what();
        }
    };
    {
        FailedCommitChild run(configPath().string(), "", true);
        ASSERT_EQ("failed", run.readLine());
    }
    const std::string pending = describe();
    ASSERT_NE(std::string::npos, pending.find("entry c2 c2 second")) << pending;
    restore();
    {
        FailedCommitChild run(configPath().string(), "", false);
        ASSERT_EQ("failed", run.readLine());
        ASSERT_EQ("done", run.readLine());
    }
    const std::string retried = describe();
    ASSERT_NE(std::string::npos, retried.find("entry c2 <absent>")) << retried;
    ASSERT_NE(std::string::npos, retried.find("entry c1 c1 second")) << retried;
    // The changes of the retry where a kill once left a mix (the staged copy of the removed entry
    // gone before the deletion list was on disk), a list cut short or a staged copy cut short under
    // the marker, and the steps around them.
    const char* const points[] = {
        "remove c2.new", "open deleted",  "write deleted", "cut deleted", "move deleted.new", "open c1.new",
        "write c1.new",  "remove commit", "move c1.new",   "move c2.new", "remove c2",
    };
    for (const char* point : points) {
        SCOPED_TRACE(std::string("killed at ") + point);
        restore();
        {
            FailedCommitChild run(configPath().string(), point, false);
            EXPECT_EQ("failed", run.readLine());
            run.readLine();  // "done" when the retry has no such change
        }
        const std::string seen = describe();
        EXPECT_TRUE(seen == pending || seen == retried) << seen;
        open(1);
        for (const std::string& name : listing(configPath())) {
            EXPECT_EQ(std::string::npos, name.find(".new")) << name;
            EXPECT_NE("commit", name);
            EXPECT_NE("deleted", name);
        }
        EXPECT_EQ(seen, describe());
    }
}

// A deletion list cut short (written by something else than a save) names its file when the
// recovery of a writer (another process, its messages the host's) meets it.
TEST_F(FailedCommitRetryTest, ADamagedDeletionListNamesItsFile) {
    make_first_configuration(configURL());
    {
        std::ofstream marker(configPath() / "commit");
        std::ofstream list(configPath() / "deleted", std::ios::binary);
        list << "{2,";
    }
    WriterChild writer("folder", configPath().string(), private_temp_directory());
    EXPECT_EQ("error The configuration file " + core::to_utf8(configURL().combine(u"deleted").text()) +
                  " is damaged: Brace list error: an unsigned integer was expected, found a list (at position 0)",
              writer.readLine());
}

}  // namespace
