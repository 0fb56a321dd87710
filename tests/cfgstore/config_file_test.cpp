// A configuration kept in one file, opened through the infobase service: created in mode 2,
// without a save folder, saved and committed, and opened again.
#include <gtest/gtest.h>

#include "cfgstore/config_storage_test_support.h"
#include "interfaces/infobase_service.h"

using namespace korvane;
using namespace cfgstore_test;

namespace {

class ConfigFileTest : public ConfigStorageTest {
  protected:
    core::InterfacePtr<IConfigStorage> openFile(const core::URL& url, int32_t mode) {
        core::InterfacePtr<IConfigStorage> storage;
        core::current_service<IInfoBaseService>()->openConfigFileByURL(storage, url, mode);
        return storage;
    }
    std::filesystem::path filePath() const { return dir_.path() / "one.cf"; }
    core::URL fileURL() const { return core::URL::fromNativePath(filePath().string()); }
};

TEST_F(ConfigFileTest, CreatedFileHasNoSaveFolder) {
    ASSERT_FALSE(std::filesystem::exists(filePath()));
    auto storage = openFile(fileURL(), 2);
    ASSERT_TRUE(storage);
    EXPECT_TRUE(std::filesystem::exists(filePath()));
    EXPECT_EQ(u"k5stg", storage->configUrl().scheme());
    EXPECT_EQ(2, storage->mode());
    EXPECT_EQ(0, storage->twoFolders());
    EXPECT_TRUE(storage->isEmpty()) << "nothing is read from a new file";

    // The two-folder operations do nothing.
    storage->setConfigCommitMarker(true);
    storage->setConvertPhaseMarker(true);
    storage->copySavedToConfig();
    storage->commitSaved();
    storage->eraseSave();
    EXPECT_FALSE(storage->hasSavedEntries());
    EXPECT_TRUE(storage->noConfigCommitMarker());
    EXPECT_TRUE(storage->noConvertPhaseMarker());
    EXPECT_TRUE(storage->noEraseSaveMarker());
}

TEST_F(ConfigFileTest, CommittedConfigurationOpensAgain) {
    // The files the program's earlier tests left (their killed children's) are not this test's.
    const std::set<std::string> before = temporaryFiles();
    core::GUID rootId;
    {
        auto storage = openFile(fileURL(), 2);
        auto configuration = root(storage.get());
        ASSERT_TRUE(configuration);
        rootId = configuration->id();
        storage->saveAll(true);
        storage->setCommitMarker(true);
        storage->commitNew();
        storage->setCommitMarker(false);
    }
    EXPECT_EQ(before, temporaryFiles());
    auto again = openFile(fileURL(), 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(0, again->mode());
    auto configuration = root(again.get());
    ASSERT_TRUE(configuration);
    EXPECT_EQ(rootId, configuration->id());
    again = nullptr;
    EXPECT_EQ(before, temporaryFiles());
}

TEST_F(ConfigFileTest, UnknownModesReadAsModeZero) {
    const int32_t modes[] = {3, -1, 26};
    for (int32_t mode : modes) {
        EXPECT_THROW(openFile(fileURL(), mode), core::FileException) << mode;
        EXPECT_FALSE(std::filesystem::exists(filePath())) << mode << ": no file is made";
    }
    {
        auto storage = openFile(fileURL(), 2);
        root(storage.get());
        storage->saveAll(true);
        storage->commitNew();
    }
    for (int32_t mode : modes) {
        auto storage = openFile(fileURL(), mode);
        ASSERT_TRUE(storage);
        EXPECT_EQ(0, storage->mode()) << mode;
        storage->writeEntry(core::URL::parse(u"c1", false), memory_file("changed").get());
        storage->saveAll(true);
        storage->commitNew();
        EXPECT_FALSE(storage->entryExists(core::URL::parse(u"c1", false))) << mode << ": nothing is written";
    }
}

TEST_F(ConfigFileTest, MissingFileInModeZeroIsTheFileSystemsError) {
    EXPECT_THROW(openFile(fileURL(), 0), core::FileException);
    EXPECT_FALSE(std::filesystem::exists(filePath()));
}

}  // namespace
