// Whole-storage operations of the configuration storage: copying to and from another storage,
// reset, erasing the save folder (and an erase that did not finish), and the format upgrade.
#include <gtest/gtest.h>

#include "cfgstore/config_folder.h"
#include "cfgstore/config_storage_test_support.h"
#include "interfaces/md_service.h"
#include "platform/core/guid_text.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"

using namespace korvane;
using namespace cfgstore_test;

namespace {

// Checks operations that replace or clear a storage's contents at once, by comparing exact folder
// listings and the entries a newly opened storage reads back. The fixture adds a second pair of
// folders beside the inherited ones, so that two independent storages can act as source and
// target. Tests write entries, take them through the save, marker and commit sequence of commit(),
// then run the operation and look at the state before and after the next commit. Storages are
// often released before the check, so that the result comes from the files and not from the memory
// of the writer.
class ConfigCopyTest : public ConfigStorageTest {
protected:
    void SetUp() override {
        ConfigStorageTest::SetUp();
        std::filesystem::create_directories(dir_.path() / "Other");
        std::filesystem::create_directories(dir_.path() / "OtherSave");
    }
    core::URL otherURL() const { return core::URL::fromNativePath(dir_.file("Other") + "/"); }
    core::URL otherSaveURL() const { return core::URL::fromNativePath(dir_.file("OtherSave") + "/"); }
    std::filesystem::path otherPath() const { return dir_.path() / "Other"; }
    // Returns a new storage object on every call, so a later openOther(0) reads what an earlier
    // writer left on disk. The save URL is passed in one-folder mode too; twoFolders decides
    // whether it is used.
    core::InterfacePtr<IConfigStorage> openOther(int32_t mode, int32_t twoFolders = 0) {
        auto storage = process_->createObject<IConfigStorage>(CLSID_ConfigStorage);
        storage->open(otherURL(), mode, twoFolders, otherSaveURL());
        return storage;
    }
    // The entry stays a working copy of this storage until saveAll stages it, so a test that
    // leaves out commit() has an uncommitted change.
    static void write(IConfigStorage* storage, const char16_t* name, const std::string& bytes) {
        storage->writeEntry(relative(name), memory_file(bytes).get());
    }
    // A null entry becomes "(none)", which keeps an absent entry distinct from an empty one, read
    // as "". No test may therefore store the text "(none)" itself.
    static std::string read(IConfigStorage* storage, const char16_t* name) {
        auto entry = storage->openEntry(relative(name));
        return entry ? read_all(entry.get()) : "(none)";
    }
    // The order matters: saveAll writes the staged copies, the marker then declares them complete,
    // commitNew puts them in place of the current files, and the marker goes last. With the marker
    // set before staging had ended, a later open could take a half-written save for a commit to be
    // finished.
    static void commit(IConfigStorage* storage) {
        storage->saveAll(true);
        storage->setCommitMarker(true);
        storage->commitNew();
        storage->setCommitMarker(false);
    }
    static core::GUID rootId(IConfigStorage* storage) { return root(storage)->id(); }
};

// Files a committed storage with a root configuration has besides its entries. After a reset and a
// commit "metadata" is gone as well, so those tests list the two version files by themselves.
const std::set<std::string> stored_files{"metadata", "version", "versions"};

// The set is taken by value, so the shared stored_files is not changed by the insertions.
std::set<std::string> with(std::set<std::string> names, std::initializer_list<const char*> more) {
    for (const char* name : more) names.insert(name);
    return names;
}

TEST_F(ConfigCopyTest, CopyToCarriesWhatTheFoldersHold) {
    auto source = open(2);
    write(source.get(), u"A", "a");
    write(source.get(), u"B", "b");
    commit(source.get());
    // Neither this write nor the removal below is committed, yet both affect what is expected: C
    // is not copied because it exists as a working copy alone, and B is not copied although it was
    // committed, because the source has removed it.
    write(source.get(), u"C", "only a working copy");
    source->removeEntry(relative(u"B"));
    const core::GUID id = rootId(source.get());

    for (int32_t twoFolders : {0, 1}) {
        // Both folders are emptied for each round; otherwise files from the one-folder round could
        // make the two-folder round pass or fail wrongly.
        std::filesystem::remove_all(otherPath());
        std::filesystem::remove_all(dir_.path() / "OtherSave");
        std::filesystem::create_directories(otherPath());
        std::filesystem::create_directories(dir_.path() / "OtherSave");
        {
            auto target = openOther(2, twoFolders);
            // No commit follows on the target: unlike copyFrom, copyTo leaves current files at
            // once, which the listing below proves by holding no ".new" names.
            source->copyTo(target.get());
            EXPECT_EQ(id, target->configurationId());
        }
        // In two-folder mode a writer changes the save folder, so the copy is expected there and
        // not in the main folder.
        const auto destination = twoFolders == 1 ? dir_.path() / "OtherSave" : otherPath();
        EXPECT_EQ(with(stored_files, {"A"}), listing(destination)) << twoFolders;
        auto copy = openOther(0, twoFolders);
        EXPECT_EQ(id, rootId(copy.get())) << twoFolders;
        EXPECT_EQ("a", read(copy.get(), u"A"));
        EXPECT_EQ("(none)", read(copy.get(), u"B"));
    }
}

TEST_F(ConfigCopyTest, CopyFromStagesTheOtherStoragesEntries) {
    core::GUID otherId;
    {
        auto other = openOther(2);
        write(other.get(), u"A", "from the other");
        commit(other.get());
        otherId = rootId(other.get());
    }
    auto storage = open(2);
    write(storage.get(), u"X", "own");
    write(storage.get(), u"A", "own A");
    commit(storage.get());
    // W is never staged, so it has no file in the listing below and the commit has nothing of it
    // to delete.
    write(storage.get(), u"W", "a working copy");

    auto other = openOther(0);
    storage->copyFrom(other.get());
    EXPECT_EQ(otherId, storage->configurationId());
    // The other storage's files lie as ".new" beside the current ones. X has no counterpart there,
    // so it gets no staged copy; the "deleted" list is what makes the commit remove it.
    EXPECT_EQ(with(stored_files, {"A", "X", "A.new", "metadata.new", "version.new", "versions.new", "deleted"}),
              listing(configPath()))
        << "staged, nothing current replaced yet";
    // The commit() helper is not used because copyFrom has already staged everything, so no
    // saveAll is needed before the marker.
    storage->setCommitMarker(true);
    storage->commitNew();
    storage->setCommitMarker(false);
    EXPECT_EQ(with(stored_files, {"A"}), listing(configPath()));
    storage = nullptr;
    auto reopened = open(0);
    EXPECT_EQ(otherId, rootId(reopened.get()));
    EXPECT_EQ("from the other", read(reopened.get(), u"A"));
    EXPECT_EQ("(none)", read(reopened.get(), u"X"));
    EXPECT_EQ("(none)", read(reopened.get(), u"W"));
}

// An earlier save of this session staged a changed entry B and a new entry W, and its commit may
// be left pending (its marker set, as after a commit that failed). Copying from another storage, or
// resetting and saving, and then committing leaves exactly the other's entries, or none: no staged
// copy of the earlier save comes back. Until that commit a reader finds what is committed (the
// pending commit finished first, never a mix of it with the other's entries).
TEST_F(ConfigCopyTest, CopyFromAndResetDropWhatAnEarlierSaveStaged) {
    struct Case {
        const char* name;
        bool pending;
        bool copy;  // copyFrom the other; else reset
    };
    // The four rows are the full cross of the two flags, so copy and reset are both tried with and
    // without a pending commit.
    const Case cases[] = {
        {"copy after a save", false, true},
        {"copy over a pending commit", true, true},
        {"reset after a save", false, false},
        {"reset over a pending commit", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(configPath());
        std::filesystem::remove_all(otherPath());
        std::filesystem::create_directories(configPath());
        std::filesystem::create_directories(otherPath());
        {
            // This block ends before the next writer opens, so both storages are released and
            // their contents come from disk.
            auto storage = open(2);
            write(storage.get(), u"A", "a first");
            write(storage.get(), u"B", "b first");
            commit(storage.get());
            auto other = openOther(2);
            write(other.get(), u"A", "from the other");
            commit(other.get());
        }
        auto storage = open(1);
        write(storage.get(), u"B", "b second");
        write(storage.get(), u"W", "w second");
        storage->saveAll(true);
        // Setting the marker without calling commitNew leaves the folder as a commit that failed
        // before its first move would.
        if (c.pending) storage->setCommitMarker(true);
        if (c.copy) {
            auto other = openOther(0);
            storage->copyFrom(other.get());
        } else {
            storage->reset();
        }
        {
            // The reader opens while the writer is still alive and its copy or reset uncommitted.
            // A is "a first" in all four cases: the earlier save did not touch it, and the other's
            // A must not show yet. B and W show the earlier save exactly when its marker was set.
            auto reader = open(0);
            EXPECT_EQ("a first", read(reader.get(), u"A"));
            EXPECT_EQ(c.pending ? "b second" : "b first", read(reader.get(), u"B"));
            EXPECT_EQ(c.pending ? "w second" : "(none)", read(reader.get(), u"W"));
        }
        // A copy is staged whole; a reset is written by the next save.
        if (!c.copy) storage->saveAll(true);
        storage->setCommitMarker(true);
        storage->commitNew();
        storage->setCommitMarker(false);
        storage = nullptr;
        // A reset storage has no root configuration, so "metadata" is missing as well as the
        // entries.
        const std::set<std::string> left =
            c.copy ? with(stored_files, {"A"}) : std::set<std::string>{"version", "versions"};
        EXPECT_EQ(left, listing(configPath()));
        auto reopened = open(0);
        EXPECT_EQ(c.copy ? "from the other" : "(none)", read(reopened.get(), u"A"));
        EXPECT_EQ("(none)", read(reopened.get(), u"B"));
        EXPECT_EQ("(none)", read(reopened.get(), u"W"));
    }
}

TEST_F(ConfigCopyTest, ResetEmptiesTheStorage) {
    auto storage = open(2);
    write(storage.get(), u"A", "a");
    commit(storage.get());
    write(storage.get(), u"W", "a working copy");
    // The reset is visible through this storage at once, for the committed A and the uncommitted W
    // alike, while the files wait for the saveAll and commitNew inside commit().
    storage->reset();
    EXPECT_FALSE(storage->entryExists(relative(u"A")));
    EXPECT_FALSE(storage->entryExists(relative(u"W")));
    EXPECT_EQ("(none)", read(storage.get(), u"A"));
    EXPECT_EQ(with(stored_files, {"A"}), listing(configPath())) << "the folder changes only by a commit";
    commit(storage.get());
    EXPECT_EQ((std::set<std::string>{"version", "versions"}), listing(configPath()));
}

TEST_F(ConfigCopyTest, EraseSaveEmptiesTheSaveFolder) {
    // A save folder holding committed entries, and one holding only the marker of an erase.
    for (const char* name : {"committed entries", "only the marker"}) {
        std::filesystem::remove_all(savePath());
        std::filesystem::create_directories(savePath());
        if (std::string(name) == "committed entries") {
            auto storage = open(2, 1);
            write(storage.get(), u"A", "saved");
            commit(storage.get());
        } else {
            // Written directly into the folder, without a storage, to imitate an erase that
            // removed the entries but stopped before removing its own marker.
            ConfigFolder(saveURL()).createMarker(u"erase_save");
        }
        // Guards the test itself: on an already empty folder the checks after eraseSave would
        // prove nothing.
        EXPECT_FALSE(listing(savePath()).empty()) << name;
        // In the marker round this writable open already repeats the erase, so eraseSave then runs
        // on an empty folder and must still succeed.
        auto storage = open(1, 1);
        storage->eraseSave();
        EXPECT_EQ(std::set<std::string>{}, listing(savePath())) << name;
        EXPECT_FALSE(storage->hasSavedEntries()) << name;
        EXPECT_TRUE(storage->noEraseSaveMarker()) << name;
        EXPECT_EQ("(none)", read(storage.get(), u"A")) << name;
    }

    // One-folder mode: nothing.
    auto single = open(2);
    write(single.get(), u"B", "b");
    commit(single.get());
    const auto before = listing(configPath());
    // With one folder in use there is no save folder to erase, and the committed entries must not
    // be taken for one.
    single->eraseSave();
    EXPECT_EQ(before, listing(configPath()));
}

TEST_F(ConfigCopyTest, UnfinishedEraseHidesTheSaveFolderInModeZero) {
    {
        auto single = open(2);
        write(single.get(), u"A", "current");
        commit(single.get());
        single = nullptr;
        auto storage = open(1, 1);
        write(storage.get(), u"A", "saved");
        write(storage.get(), u"S", "only saved");
        commit(storage.get());
    }
    // Without the marker the save folder wins: A exists in both folders and the saved one is read.
    EXPECT_EQ("saved", read(open(0, 1).get(), u"A"));
    ConfigFolder(saveURL()).createMarker(u"erase_save");
    const auto before = listing(savePath());

    auto reader = open(0, 1);
    // With the marker present the save folder counts as empty, though its files are still there. A
    // falls back to the main folder's "current", and S, which has no copy there, is absent.
    EXPECT_EQ("current", read(reader.get(), u"A"));
    EXPECT_EQ("(none)", read(reader.get(), u"S"));
    EXPECT_FALSE(reader->entryExists(relative(u"S")));
    EXPECT_FALSE(reader->hasSavedEntries());
    EXPECT_FALSE(reader->noEraseSaveMarker());
    reader = nullptr;
    EXPECT_EQ(before, listing(savePath())) << "mode 0 writes nothing";

    auto writer = open(1, 1);
    EXPECT_EQ(std::set<std::string>{}, listing(savePath())) << "the erase is repeated";
    EXPECT_EQ("current", read(writer.get(), u"A"));
}

TEST_F(ConfigCopyTest, UpgradeFormat) {
    EXPECT_FALSE(open(1)->upgradeFormat()) << "an empty storage is {2, 0}";

    // Format 1: entries lying unpacked are staged packed and read the same after the commit.
    ConfigFolder folder(configURL());
    // Writes the bytes straight to the file, bypassing writeEntry, which would pack them and so
    // hide the case under test.
    const auto putRaw = [&](const char16_t* name, const std::string& bytes) {
        core::InterfacePtr<core::IFile> file;
        core::current_file_system()->open(file, folder.fileURL(name), core::open_write | core::open_create);
        file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    };
    // A UTF-8 byte order mark followed by a brace list, which the storage reads as version {1, 7}.
    putRaw(u"version", "\xEF\xBB\xBF{{1,7}}");
    putRaw(u"data", "raw bytes");
    {
        auto storage = open(1);
        EXPECT_EQ((ConfigStorageVersion{1, 7}), storage->version());
        // The upgrade only stages: "data.new" appears beside "data", and the old file stays
        // current until the commit.
        EXPECT_TRUE(storage->upgradeFormat());
        EXPECT_TRUE(listing(configPath()).count("data.new"));
        commit(storage.get());
    }
    // The same entry is checked twice: the bytes on disk must differ from the original, while
    // reading through a storage must give the original back.
    EXPECT_NE("raw bytes", read_all(folder.openRaw(u"data").get())) << "packed now";
    EXPECT_EQ("raw bytes", read(open(0).get(), u"data"));
    EXPECT_FALSE(open(1)->upgradeFormat()) << "{2, 0} after the upgrade";
}

TEST_F(ConfigCopyTest, UpgradeFromTheOldestFormat) {
    // The oldest form: the root saved whole as "metadata", no "version".
    core::GUID id;
    {
        // The second storage serves just to obtain a root configuration; its tree is written by
        // hand into the main folder, which the test then opens.
        auto source = openOther(2);
        auto configuration = root(source.get());
        id = configuration->id();
        auto serializable = core::query_interface<core::ISerializableObject>(configuration.get());
        ASSERT_TRUE(serializable);
        core::InterfacePtr<core::IFile> file;
        core::current_file_system()->open(file, ConfigFolder(configURL()).fileURL(u"metadata"),
                                          core::open_write | core::open_create);
        auto out = core::open_out_persistence_storage(file.get());
        serializable->save(out.get());
        core::close_persistence_storage(out.get());
    }
    auto storage = open(1);
    // With "metadata" present and no "version", the format is taken as {0, 1}, whereas a folder
    // with neither counts as {2, 0} and needs no upgrade.
    EXPECT_EQ((ConfigStorageVersion{0, 1}), storage->version());
    EXPECT_TRUE(storage->upgradeFormat());
    EXPECT_EQ(id, storage->configurationId());
    EXPECT_EQ(id, rootId(storage.get()));
    commit(storage.get());
    storage = nullptr;
    auto reopened = open(0);
    EXPECT_EQ((ConfigStorageVersion{2, 0}), reopened->version());
    EXPECT_EQ(id, rootId(reopened.get()));
}

// A tree of the oldest form that holds one id twice is refused before anything of it is attached,
// with the message naming the id; the storage keeps its old format.
TEST_F(ConfigCopyTest, TheOldestFormatHoldingAnIdTwiceIsRefused) {
    core::GUID configurationId, twice;
    {
        auto source = openOther(2);
        auto configuration = root(source.get());
        configurationId = configuration->id();
        auto first =
            md_create_object(core::current_service<korvane::IMDService>().get(), korvane::CLSID_MDCommonModule);
        auto second =
            md_create_object(core::current_service<korvane::IMDService>().get(), korvane::CLSID_MDCommonModule);
        configuration->addChild(first.get());
        configuration->addChild(second.get());
        second->detach();
        // The second module takes the first one's id after both have been added, so the saved tree
        // holds one id twice. The test relies on the configuration still writing this child after
        // detach().
        second->setId(first->id());
        twice = first->id();
        core::InterfacePtr<core::IFile> file;
        core::current_file_system()->open(file, ConfigFolder(configURL()).fileURL(u"metadata"),
                                          core::open_write | core::open_create);
        auto out = core::open_out_persistence_storage(file.get());
        core::query_interface<core::ISerializableObject>(configuration.get())->save(out.get());
        core::close_persistence_storage(out.get());
    }
    auto storage = open(1);
    // Caught by hand because the message text is compared; ADD_FAILURE does not throw, so the
    // version check below runs in either case.
    try {
        storage->upgradeFormat();
        ADD_FAILURE() << "a tree holding an id twice was taken";
    } catch (const core::Exception& e) {
        // Message 750 (marked in these tests): the configuration, the id and the stream.
        EXPECT_EQ(u"M750 " + core::to_string(configurationId) + u" " + core::to_string(twice) + u" metadata", e.text());
    }
    // Asked of the same storage object that refused the upgrade, so a failed attempt must not
    // leave the new version in memory either.
    EXPECT_EQ((ConfigStorageVersion{0, 1}), storage->version());
}

}  // namespace
