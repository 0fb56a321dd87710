// The configuration storage's entries on a disk folder: formats, the read and write paths, the
// deleted list, objects kept in entries, and what the storage leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "cfgstore/config_folder.h"
#include "cfgstore/config_storage_test_support.h"
#include "fakes/marked_messages.h"
#include "interfaces/config_storage.h"
#include "interfaces/object_id_index.h"
#include "platform/core/class_record.h"
#include "platform/core/container_file.h"
#include "platform/core/file.h"
#include "platform/core/language.h"
#include "platform/core/object.h"
#include "platform/host/message_table.h"

using namespace korvane;
using namespace cfgstore_test;

namespace {

constexpr core::GUID test_object_class = core::make_guid("{5E7A0001-0000-4000-8000-00000000C0DE}");

// An object kept in an entry as its bytes, which takes a site from the storage: a client that has
// the storage's client interface with its one operation and nothing more.
class TestContent final : public core::Implements<IFilePersistent, IConfigStorageClient> {
public:
    ~TestContent() override {
        if (site_) site_->detach();
    }
    void save(core::IFile* file) override { file->write(text.data(), static_cast<uint32_t>(text.size())); }
    void load(core::IFile* file) override { text = read_all(file); }
    void setSite(IConfigStorageSite* site) override { site_ = core::InterfacePtr<IConfigStorageSite>(site); }

    std::string text;

private:
    core::InterfacePtr<IConfigStorageSite> site_;
};

class ConfigEntriesTest : public ConfigStorageTest {
protected:
    void SetUp() override {
        ConfigStorageTest::SetUp();
        static const core::SCOM_ClassRecord record =
            core::make_class_record(test_object_class, &core::create_instance<TestContent>);
        process_->registerClass(record);
    }
    // Writes the file into the configuration folder as it lies, or packed.
    void putFile(const char16_t* name, const std::string& bytes, bool packed) {
        ConfigFolder folder(configURL());
        auto source = memory_file(bytes);
        if (packed) {
            folder.writePacked(name, source.get());
            return;
        }
        core::InterfacePtr<core::IFile> file;
        core::current_file_system()->open(file, folder.fileURL(name), core::open_write | core::open_create);
        file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
};

TEST_F(ConfigEntriesTest, FormatVersions) {
    EXPECT_EQ((ConfigStorageVersion{2, 0}), open(0)->version());

    putFile(u"other", "x", true);
    auto storage = open(0);
    EXPECT_EQ((ConfigStorageVersion{0, 1}), storage->version());
    // Not cached: the folder is read again.
    putFile(u"version", "\xEF\xBB\xBF{{1,7}}", false);
    EXPECT_EQ((ConfigStorageVersion{1, 7}), storage->version());
    // Known once read; a reload drops it with the configuration and reads the folder's again.
    putFile(u"version", "\xEF\xBB\xBF{{2,0}}", false);
    EXPECT_EQ((ConfigStorageVersion{1, 7}), storage->version());
    storage->reload();
    EXPECT_EQ((ConfigStorageVersion{2, 0}), storage->version());

    for (bool packed : {false, true}) {
        putFile(u"version", "\xEF\xBB\xBF{{2,0,9},{7}}", packed);
        EXPECT_EQ((ConfigStorageVersion{2, 0}), open(0)->version()) << packed;
    }
}

TEST_F(ConfigEntriesTest, WriteAndReadAnEntry) {
    auto storage = open(1);
    const core::GUID before = storage->entryVersion(relative(u"a"));
    storage->writeEntry(relative(u"A"), memory_file("bytes of A").get());
    EXPECT_EQ("bytes of A", read_all(storage->openEntry(relative(u"a")).get()));
    EXPECT_NE(before, storage->entryVersion(relative(u"a")));
    EXPECT_TRUE(storage->entryExists(relative(u"a")));
    // Nothing reaches the folder before a save.
    EXPECT_TRUE(listing(configPath()).empty());
}

TEST_F(ConfigEntriesTest, RemovedEntryIsInvisibleUntilWrittenAgain) {
    const core::GUID id = core::make_guid("{11111111-2222-3333-4444-555555555555}");
    const char16_t* name = u"{11111111-2222-3333-4444-555555555555}.0";
    putFile(name, "stored", true);
    auto storage = open(1);
    std::vector<core::URL> files;
    storage->findObjectFiles(id, files);
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(name, files[0].text());

    storage->removeEntry(relative(name));
    EXPECT_FALSE(storage->openEntry(relative(name)));
    EXPECT_FALSE(storage->entryExists(relative(name)));
    files.clear();
    storage->findObjectFiles(id, files);
    EXPECT_TRUE(files.empty());

    storage->writeEntry(relative(name), memory_file("again").get());
    EXPECT_EQ("again", read_all(storage->openEntry(relative(name)).get()));
    EXPECT_TRUE(storage->entryExists(relative(name)));
}

TEST_F(ConfigEntriesTest, EmptyWriteLeavesNoWorkingCopyButAFreshVersion) {
    auto storage = open(1);
    storage->writeEntry(relative(u"empty"), memory_file("").get());
    EXPECT_FALSE(storage->entryExists(relative(u"empty")));
    EXPECT_FALSE(core::is_null(storage->entryVersion(relative(u"empty"))));
}

TEST_F(ConfigEntriesTest, LoadObjectIsCachedUntilRemoved) {
    auto storage = open(1);
    storage->writeEntry(relative(u"content"), memory_file("text").get());
    bool created = true;
    auto first = storage->loadObject(relative(u"content"), test_object_class, &created);
    ASSERT_TRUE(first);
    EXPECT_FALSE(created);
    EXPECT_EQ("text", static_cast<TestContent*>(core::query_interface<IFilePersistent>(first.get()).get())->text);
    auto second = storage->loadObject(relative(u"CONTENT"), test_object_class, &created);
    EXPECT_EQ(first.get(), second.get());

    storage->removeEntry(relative(u"content"));
    auto third = storage->loadObject(relative(u"content"), test_object_class, &created);
    EXPECT_NE(first.get(), third.get());
    EXPECT_TRUE(created);
    // An object that goes leaves the cache through its site.
    third = nullptr;
    auto fourth = storage->loadObject(relative(u"content"), test_object_class, &created);
    EXPECT_TRUE(fourth);
}

TEST_F(ConfigEntriesTest, ModeZeroChangesNothing) {
    putFile(u"kept", "stored", true);
    auto storage = open(0);
    storage->writeEntry(relative(u"kept"), memory_file("changed").get());
    storage->removeEntry(relative(u"kept"));
    storage->writeStream(relative(u"s"), memory_file("x").get());
    storage->saveAll(true);
    storage->commitNew();
    EXPECT_EQ("stored", read_all(storage->openEntry(relative(u"kept")).get()));
    EXPECT_FALSE(storage->streamExists(relative(u"s")));
    EXPECT_EQ(std::set<std::string>{"kept"}, listing(configPath()));
}

TEST_F(ConfigEntriesTest, ReleasedStorageLeavesNoTemporaryFile) {
    const std::set<std::string> before = temporaryFiles();
    {
        auto storage = open(1);
        storage->setKeepReadCopies(true);
        putFile(u"read", std::string(100000, 'r'), true);
        storage->writeEntry(relative(u"big"), memory_file(std::string(100000, 'b')).get());
        EXPECT_EQ(100000u, read_all(storage->openEntry(relative(u"read")).get()).size());
        root(storage.get());
        EXPECT_NE(before, temporaryFiles());
    }
    EXPECT_EQ(before, temporaryFiles());
}

// Working copies that a reader still holds open cannot be removed: a reload removes every other
// one at once, drops every record (the entries read from the folder again), and removes the held
// ones once they are let go (at the storage's end at the latest). Stopping at the first file that
// could not go left every working copy after it in the temporary folder for good, and the held
// one too.
TEST_F(ConfigEntriesTest, AReloadRemovesEveryWorkingCopyItCanAndTheHeldOnesOnceLetGo) {
    const std::set<std::string> before = temporaryFiles();
    for (const char16_t* name : {u"A", u"B", u"C"}) putFile(name, "stored", true);
    const struct {
        const char* name;
        std::vector<const char16_t*> held;  // the entries whose working copies a reader holds
    } cases[] = {
        {"the first held", {u"A"}},
        {"the middle held", {u"B"}},
        {"two held", {u"A", u"C"}},
        {"none held", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::filesystem::path> copies;
        std::vector<core::InterfacePtr<core::IFile>> held;
        {
            auto storage = open(1);
            for (const char16_t* name : {u"A", u"B", u"C"}) {
                storage->writeEntry(relative(name), memory_file("changed").get());
                auto file = storage->openEntry(relative(name));
                ASSERT_TRUE(file);
                copies[core::to_utf8(name)] = file->url().nativePath();
                ASSERT_EQ(0u, copies[core::to_utf8(name)].filename().string().rfind("k5tmp-", 0));
                if (std::find(c.held.begin(), c.held.end(), core::wstring_view(name)) != c.held.end())
                    held.push_back(file);
            }
            storage->reload();
            for (const char16_t* name : {u"A", u"B", u"C"}) {
                const bool isHeld = std::find(c.held.begin(), c.held.end(), core::wstring_view(name)) != c.held.end();
                EXPECT_EQ(isHeld, std::filesystem::exists(copies[core::to_utf8(name)])) << core::to_utf8(name);
                EXPECT_EQ("stored", read_all(storage->openEntry(relative(name)).get()));
            }
            for (const auto& file : held) EXPECT_EQ("changed", read_all(file.get()));
            held.clear();
        }
        EXPECT_EQ(before, temporaryFiles());
    }
}

TEST_F(ConfigEntriesTest, ContainerStreams) {
    auto storage = open(1);
    EXPECT_FALSE(storage->openStream(relative(u"s")));
    storage->writeStream(relative(u"s"), memory_file("stream").get());
    EXPECT_TRUE(storage->streamExists(relative(u"S")));
    EXPECT_EQ("stream", read_all(storage->openStream(relative(u"s")).get()));
    EXPECT_FALSE(core::is_null(storage->streamVersion(relative(u"s"))));
    storage->removeStream(relative(u"s"));
    EXPECT_FALSE(storage->streamExists(relative(u"s")));
    EXPECT_TRUE(core::is_null(storage->streamVersion(relative(u"s"))));
}

TEST_F(ConfigEntriesTest, MetadataEntryReadsAsTheOpenContainer) {
    {
        auto storage = open(2);
        root(storage.get());
        storage->saveAll(true);
        storage->commitNew();
    }
    for (int32_t mode : {0, 1}) {
        auto storage = open(mode);
        auto entry = storage->openEntry(relative(u"metadata"));
        ASSERT_TRUE(entry) << mode;
        auto copy = core::create_memory_file();
        core::copy_file(entry.get(), copy.get());
        copy->seek(0, core::seek_begin);
        auto container = core::create_container_file();
        container->attach(copy.get(), 1);
        EXPECT_GE(container->streamSize(u"root"), 0) << mode;
        // The storage goes on working with its container.
        EXPECT_TRUE(root(storage.get())) << mode;
    }
}

}  // namespace

namespace {

// The host's own texts for one test, so that an error is compared as a person reads it.
class HostTextsEntriesTest : public ConfigEntriesTest {
protected:
    void SetUp() override {
        ConfigEntriesTest::SetUp();
        language_ = core::current_language();
        core::set_current_language(0);
        host::install_message_table();
    }
    void TearDown() override {
        core::register_message_table(&korvane::testing::marked_message);
        core::set_current_language(language_);
        ConfigEntriesTest::TearDown();
    }
    // The raw bytes as the packed file of the name (an unpacked entry reads as it lies).
    void writeRaw(const std::string& name, const std::string& bytes) {
        std::ofstream(configPath() / name, std::ios::binary) << bytes;
    }
    int language_ = 0;
};

// A list entry that does not read names the entry and the configuration folder it is in, after the
// list reader's error, whichever list it is: the storage's versions, its format version, the "root"
// stream of the container (no rights record names a configuration here), an object kept in an
// entry (its list or the text beneath it).
TEST_F(HostTextsEntriesTest, ADamagedListNamesItsFile) {
    const std::string cut = " is damaged: Brace list error: an item was expected, the text ends (at position 3)";
    const struct {
        const char* what;
        std::function<void()> damage;
        std::function<void()> read;
        std::string message;  // after "The configuration file "
    } cases[] = {
        {"versions", [&] { writeRaw("versions", "{1,"); }, [&] { open(0); },
         core::to_utf8(configURL().text()) + "versions" + cut},
        {"version", [&] { writeRaw("version", "{{2,"); }, [&] { open(0)->version(); },
         core::to_utf8(configURL().text()) + "version" +
             " is damaged: Brace list error: an item was expected, the text ends (at position 4)"},
        {"an object's entry", [&] { writeRaw("parents", "{3,"); },
         [&] { open(0)->readObject(relative(u"parents"), CLSID_ObjectIdIndex); },
         core::to_utf8(configURL().text()) + "parents" + cut},
        // Bytes that are not UTF-8 (a damaged role's table, say) fail below the list reader.
        {"an object's entry that is not text", [&] { writeRaw("parents", "\xff{3,"); },
         [&] { open(0)->loadObject(relative(u"parents"), CLSID_ObjectIdIndex, nullptr); },
         core::to_utf8(configURL().text()) + "parents is damaged: invalid UTF-8 text at byte 0"},
        // An entry that begins with the packed form's mark but does not unpack (its file reads).
        {"a packed entry that does not unpack", [&] { writeRaw("versions", "\x89K5Z\r\n\x1a\nnot what was packed"); },
         [&] { open(0); },
         core::to_utf8(configURL().text()) + "versions is damaged: its packed content does not unpack"},
        {"the root stream",
         [&] {
             auto file = core::create_memory_file();
             auto container = core::create_container_file();
             container->create(file.get(), 1, 512);
             core::InterfacePtr<core::IFile> stream;
             container->openStream(stream, u"root", 26);
             stream->write("{1,", 3);
             stream->flush();
             stream = nullptr;
             container = nullptr;
             file->seek(0, core::seek_begin);
             ConfigFolder(configURL()).writePacked(u"metadata", file.get());
         },
         [&] { open(0); }, core::to_utf8(configURL().text()) + "metadata/root" + cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(configPath());
        std::filesystem::create_directories(configPath());
        c.damage();
        try {
            c.read();
            ADD_FAILURE() << "read";
        } catch (const core::Exception& e) {
            EXPECT_EQ(core::to_utf8(e.text()), "The configuration file " + c.message);
        }
    }
}

}  // namespace
