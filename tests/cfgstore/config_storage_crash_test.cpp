// Crash safety with real child processes: a child that commits C2 over C1 is killed at each of its
// changes of a file in turn, and at random moments; every time, a read-only open finds exactly C1
// or C2, and a writable open leaves neither staged copies nor markers and finds the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "cfgstore/config_storage_test_support.h"
#include "cfgstore/crash_child.h"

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
        restore();
        {
            auto run = child(0);
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            run.kill();
        }
        checkAfterKill("killed at random moment " + std::to_string(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, CrashSafetyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TwoFolders" : "OneFolder"; });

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
