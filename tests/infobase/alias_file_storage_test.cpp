// Alias file storages over a temporary folder: shared real files, open modes, listings, paths kept
// under the base folder, copies and moves within alias storages and between storage kinds.
#include "infobase/alias_file_storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "dataaccess/file_engine_storage.h"
#include "infobase/database_storage_mount.h"
#include "infobase/file_infobase.h"
#include "infobase/infobase_service.h"
#include "infobase/url_file_storage_aliases.h"
#include "infobase_test_support.h"
#include "interfaces/engine_file_storage.h"
#include "interfaces/url_scheme.h"
#include "module/module_instance.h"
#include "platform/core/case_fold.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/engine/interfaces.h"
#include "schema/database_exception.h"
#include "storage_test_data_file.h"
#include "support/file_failure.h"
#include "support/watched_threads.h"

using namespace korvane;

namespace {

// Drives alias storages directly through their handles or through mounted URLs, then looks at the
// same bytes from the other side: straight on disk, or by a fresh open. Refusals are compared as
// numbers, where 0 means that no FileException came; an exception of another type passes through
// and fails the test. The URL scheme and the registry of storage names are shared by the tests, so
// each test takes storage names of its own and unmounts what it mounted. Handles and iterators are
// scoped or set to null on purpose, because an open still held changes what the next open, copy or
// move may do.
int code_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const core::FileException& e) {
        return e.code();
    }
    return 0;
}

// Reads past the storage, directly from disk. A file that cannot be opened also gives an empty
// string, so a test that must tell a missing file from an empty one asks std::filesystem::exists.
std::string disk_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
// the text is on disk before the next call looks for it.
void put_disk_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Sets the size after writing so that no tail of a longer text survives: "ab" written over "wxyz"
// would otherwise read back as "abyz".
void write_handle(IStorageFileHandle& handle, const std::string& text) {
    handle.writeAt(0, text.data(), static_cast<uint32_t>(text.size()));
    handle.setSize(text.size());
}

// The buffer is sized from the handle and then cut to the count that readAt returned, so a short
// read shows as a shorter text and not as trailing zero bytes.
std::string read_handle(IStorageFileHandle& handle) {
    std::string text(static_cast<size_t>(handle.size()), '\0');
    text.resize(handle.readAt(0, text.data(), static_cast<uint32_t>(text.size())));
    return text;
}

// An alias storage of its own name over a temporary folder, mounted into "k5srvr".
class AliasFolder {
public:
    // Without `base` the storage lies over the object's own temporary folder. With one, file() and
    // dir() still name that own folder, so a test that passes a base has to look for its files in
    // the other folder itself. The mount fills url_, which the destructor needs to take the
    // storage out again.
    explicit AliasFolder(const core::wstring& storageName, const core::URL* base = nullptr) {
        storage_ = create_module_instance<IAliasFileStorageInit>(CLSID_AliasFileStorage);
        storage_->init(u"Alias", u"A1", storageName, base != nullptr ? *base : dir_.url());
        mounted_ = storage_.query<IMountedStorage>();
        InfoBaseService::urlScheme()->mount(url_, mounted_.get());
    }
    // Runs before the members are destroyed, so the mount goes while the storage and its folder
    // still exist.
    ~AliasFolder() { InfoBaseService::urlScheme()->unmount(url_); }

    IMountedStorage& storage() { return *mounted_; }
    const core::URL& url() const { return url_; }
    std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }
    const infobase_test::TempDir& dir() const { return dir_; }

    // The returned handle is what keeps the file open. A call whose result is dropped opens and
    // releases the file within one statement, which the tests of open modes and error codes rely
    // on.
    core::InterfacePtr<IStorageFileHandle> open(const core::wstring& path, int32_t mode) {
        core::InterfacePtr<IStorageFileHandle> handle;
        mounted_->open(handle, path, mode);
        return handle;
    }

private:
    // Declared first and so destroyed last: the folder outlives both references to the storage
    // that works over it.
    infobase_test::TempDir dir_;
    core::InterfacePtr<IAliasFileStorageInit> storage_;
    core::InterfacePtr<IMountedStorage> mounted_;
    core::URL url_;
};

TEST(AliasFileStorage, MadeByClassIdAnsweringItsInterfaces) {
    auto storage = create_module_instance(CLSID_AliasFileStorage, core::IUnknown::iid);
    ASSERT_TRUE(storage);
    EXPECT_TRUE(storage.query<IAliasFileStorageInit>());
    ASSERT_TRUE(storage.query<IMountedStorage>());
    // No init has run here, so the storage has no key to give and answers with an empty one.
    EXPECT_EQ(storage.query<IMountedStorage>()->key(), u"");
}

// The opens of one path are served by one real file whose own mode follows them: reading for the
// first handle, writing once the second joins, reading again when that one leaves. The test sees
// this from outside, through direct opens of the same disk file that either collide or succeed.
TEST(AliasFileStorage, OpensOfOnePathShareOneRealFileReopenedAsTheOpensChange) {
    AliasFolder alias(u"AliasShare");
    put_disk_text(alias.file("s.txt"), "");
    // Reading and reading-writing opens that share with each other (264 and 280 alone forbid each
    // other's writing under the sharing rule: 5).
    EXPECT_EQ(code_of([&] {
                  // Held in a variable so that it is still open when the second open comes; an
                  // unnamed result would be released at once and there would be no conflict.
                  auto first = alias.open(u"s.txt", 264);
                  alias.open(u"s.txt", 280);
              }),
              5);
    // 776 is 264 + 512 and 792 is 280 + 512. With the 512 in both modes the two opens that
    // collided above can stand side by side.
    auto reader = alias.open(u"s.txt", 776);
    auto writer = alias.open(u"s.txt", 792);
    write_handle(*writer, "shared");
    EXPECT_EQ(read_handle(*reader), "shared");
    const core::URL real = core::URL::fromNativePath(alias.file("s.txt").string());
    // The registry is asked by the URL of the real file on disk, not by the path inside the
    // storage.
    EXPECT_TRUE(url_file_storage_aliases()->findOpen(real));
    core::InterfacePtr<core::IFile> other;
    // 8 | 256 is 264, the mode that collided with a writer above, now used on the real file
    // without the storage between.
    EXPECT_EQ(code_of([&] { core::current_file_system()->open(other, real, 8 | 256); }), 5)
        << "the real file is open for writing";
    writer = nullptr;
    EXPECT_EQ(disk_text(alias.file("s.txt")), "shared");
    EXPECT_EQ(code_of([&] { core::current_file_system()->open(other, real, 8 | 256); }), 0)
        << "closing the writer reopened the real file for reading only";
    other = nullptr;
    EXPECT_EQ(read_handle(*reader), "shared");
    reader = nullptr;
    // The entry lasts as long as some handle is open; releasing the last one takes it out.
    EXPECT_FALSE(url_file_storage_aliases()->findOpen(real));
}

// The "file" scheme under another name, whose opens for writing fail while `refuseWrites` is set.
class WriteRefusingScheme final : public core::Implements<core::IFileSystemScheme> {
public:
    static constexpr const char16_t* name = u"k5refuse";
    // Read by open() alone, at the moment of each call. The test can therefore flip it between two
    // opens of one storage, while find, copy, move and remove go on working.
    bool refuseWrites = false;

    core::wstring schemeName() override { return name; }
    core::wstring createURLString(const core::wstring& path) override { return core::wstring(name) + u"://" + path; }
    bool parseURL(const core::wstring& text, core::URL& out) override {
        out = core::URL::parse(text);
        return out.scheme() == name;
    }
    void normalizeURL(core::URL& url) override { url.normalize(); }
    bool equal(const core::URL& a, const core::URL& b) override { return a.foldedText() == b.foldedText(); }
    core::wstring escape(const core::wstring& text) override { return text; }
    void open(core::InterfacePtr<core::IFile>& out, const core::URL& url, int mode) override {
        // Thrown before the disk is reached, so a refused open changes nothing there. An open
        // without the write bit passes even while the flag is set.
        if (refuseWrites && (mode & core::open_write)) throw core::FileException(5, url.text());
        disk()->open(out, onDisk(url), mode);
    }
    void find(core::InterfacePtr<core::IFileIterator>& out, const core::URL& folder, const char16_t* mask) override {
        disk()->find(out, onDisk(folder), mask);
    }
    void createFolder(const core::URL& url) override { disk()->createFolder(onDisk(url)); }
    void remove(const core::URL& url, const char16_t* mask) override { disk()->remove(onDisk(url), mask); }
    void copy(const core::URL& from, const core::URL& to) override { disk()->copy(onDisk(from), onDisk(to)); }
    void move(const core::URL& from, const core::URL& to) override { disk()->move(onDisk(from), onDisk(to)); }

private:
    static core::IFileSystem* disk() { return core::current_file_system(); }
    // Keeps the path and swaps the scheme for "file". Handing the URL on unchanged would lead the
    // file system back to this scheme instead of to the disk.
    static core::URL onDisk(const core::URL& url) { return core::URL(u"file", url.path()); }
};

// A writing open that joins a reading one makes the storage reopen the real file. When that reopen
// fails, the newcomer gets the error and the handles already given out must go on working.
TEST(AliasFileStorage, AReopenThatFailsKeepsTheOpensWithTheirPreviousState) {
    // The test keeps its own reference so that it can switch the flag after the scheme has been
    // registered.
    core::InterfacePtr<WriteRefusingScheme> scheme(new WriteRefusingScheme);
    core::current_file_system()->registerScheme(WriteRefusingScheme::name, scheme.get());
    {
        // The block ends the handles, the storage and the folder before the scheme is revoked
        // below, since the storage reaches its files through that scheme.
        infobase_test::TempDir dir;
        // The same folder under the other scheme's name: texts put on disk directly are the ones
        // the storage opens, but its opens pass through the refusing scheme.
        const core::URL base(WriteRefusingScheme::name, dir.url().path());
        AliasFolder alias(u"AliasRefusing", &base);
        put_disk_text(dir.path() / "r.txt", "kept");
        auto reader = alias.open(u"r.txt", 776);
        scheme->refuseWrites = true;
        // This 5 comes from the flag and not from sharing: the same pair of modes, 776 and 792,
        // succeeds further down once the flag is cleared.
        EXPECT_EQ(code_of([&] { alias.open(u"r.txt", 792); }), 5) << "the platform's error";
        EXPECT_EQ(read_handle(*reader), "kept") << "the real file is open again as it was";
        // A writer still counted from the failed open would call for a writing reopen here, and
        // the flag, which is still set, would refuse it.
        auto second = alias.open(u"r.txt", 776);
        EXPECT_EQ(read_handle(*second), "kept") << "the failed open left no count behind";
        second = nullptr;
        scheme->refuseWrites = false;
        auto writer = alias.open(u"r.txt", 792);
        write_handle(*writer, "changed");
        EXPECT_EQ(read_handle(*reader), "changed");
        // Set again before the writer goes, so the reopen that follows its release is proved to
        // ask for reading only.
        scheme->refuseWrites = true;
        writer = nullptr;  // back to reading only: a reading open succeeds
        EXPECT_EQ(read_handle(*reader), "changed");
        scheme->refuseWrites = false;
    }
    core::current_file_system()->revokeScheme(WriteRefusingScheme::name);
}

// Each row opens the same file once and checks both the error and what is left in it. The outcome
// belongs to the combination: 24 keeps the text while 16 alone empties it, and 26, which is 24 +
// 2, empties it again. For the refused modes the unchanged "old" shows that the refusal came
// before the file was touched.
TEST(AliasFileStorage, OpenModes) {
    AliasFolder alias(u"AliasModes");
    const struct {
        int32_t mode;
        int code;
        const char* after;  // the file's text after the open ("old" before it)
    } cases[] = {
        {8, 0, "old"},  {24, 0, "old"}, {16, 0, ""},   {18, 0, ""},   {26, 0, ""},
        {17, 0, "old"}, {1, 8, "old"},  {2, 8, "old"}, {9, 8, "old"}, {25, 8, "old"},
    };
    for (const auto& c : cases) {
        // Written anew for each row, because some modes empty the file and the next row would
        // start from the wrong text.
        put_disk_text(alias.file("m.txt"), "old");
        EXPECT_EQ(code_of([&] { alias.open(u"m.txt", c.mode); }), c.code) << c.mode;
        EXPECT_EQ(disk_text(alias.file("m.txt")), c.after) << c.mode;
    }
    // An empty path names no file and has a code of its own, 3, apart from the 1 for a file that
    // does not exist.
    EXPECT_EQ(code_of([&] { alias.open(u"", 8); }), 3);
    EXPECT_EQ(code_of([&] { alias.open(u"missing.txt", 8); }), 1);
    alias.open(u"new.txt", 18);
    EXPECT_TRUE(std::filesystem::exists(alias.file("new.txt"))) << "created by a writing open";
}

TEST(AliasFileStorage, ListingsNameFilesInsideTheStorageAndSkipDotEntries) {
    AliasFolder alias(u"AliasList");
    put_disk_text(alias.file("one.txt"), "1");
    put_disk_text(alias.file("two.txt"), "22");
    std::vector<StorageFileRecord> records;
    core::InterfacePtr<IStorageAttributeSetter> setter;
    // One call gives both results: the records of the entries found, and a setter that is present
    // only when something matched.
    alias.storage().find(setter, u"", u"*", records);
    ASSERT_TRUE(setter);
    std::vector<std::string> names;
    for (const auto& r : records) names.push_back(core::to_utf8(r.name) + ":" + std::to_string(r.size));
    // Sorted before comparing, so the test does not depend on the order in which the folder is
    // listed.
    std::sort(names.begin(), names.end());
    // The comparison is exact, so a "." or ".." entry would fail it, and so would a name that
    // carried the folder's path.
    EXPECT_EQ(names, (std::vector<std::string>{"one.txt:1", "two.txt:2"}));
    records.clear();
    alias.storage().find(setter, u"", u"*.none", records);
    // The setter still holds the object of the first search, so it is empty here only if a search
    // without matches clears it.
    EXPECT_FALSE(setter);
    EXPECT_TRUE(records.empty());
}

TEST(AliasFileStorage, PathsStayUnderTheBaseFolder) {
    AliasFolder alias(u"AliasConfine");
    std::filesystem::create_directory(alias.file("a"));
    put_disk_text(alias.file("b.txt"), "bee");
    // Going up is allowed as long as the result stays inside: a/../b.txt enters a, returns to the
    // base and names b.txt.
    EXPECT_EQ(read_handle(*alias.open(u"a/../b.txt", 8)), "bee") << "the platform's combination";
    // A sibling of the base folder, one level above anything the storage may reach.
    const std::filesystem::path outside = alias.dir().path().parent_path() / "alias-outside.txt";
    const std::string outsideUrl = core::to_utf8(core::URL::fromNativePath(outside.string()).text());
    // Four ways to the same outside file: one step up; down into a and then two steps up, which
    // ends one level above the base; an absolute disk path; and a complete URL.
    const struct {
        std::string path;
    } cases[] = {{"../alias-outside.txt"}, {"a/../../alias-outside.txt"}, {outside.string()}, {outsideUrl}};
    // Each path goes through each operation that could change something outside, and each must
    // answer 4. The file's absence is checked afterwards, since mode 18 creates a file that is
    // missing.
    for (const auto& c : cases) {
        const core::wstring path = core::from_utf8(c.path);
        EXPECT_EQ(code_of([&] { alias.open(path, 18); }), 4) << c.path;
        EXPECT_EQ(code_of([&] { alias.storage().remove(path, nullptr); }), 4) << c.path;
        EXPECT_EQ(code_of([&] { alias.storage().createFolder(path + u"/"); }), 4) << c.path;
        // The storage is named as its own destination, which puts the outside path on the
        // receiving side of a copy.
        EXPECT_EQ(code_of([&] { alias.storage().copy(u"b.txt", path, u"AliasConfine"); }), 4) << c.path;
        EXPECT_FALSE(std::filesystem::exists(outside)) << c.path;
    }
}

TEST(AliasFileStorage, CopiesAndMovesWithinAliasStoragesRespectOpenFiles) {
    AliasFolder from(u"AliasFrom"), to(u"AliasTo");
    put_disk_text(from.file("f.txt"), "data");
    put_disk_text(to.file("t.txt"), "old");
    {
        auto target = to.open(u"t.txt", 264);  // open without write sharing
        // The copy has to write its target, and the handle above does not share writing.
        EXPECT_EQ(code_of([&] { from.storage().copy(u"f.txt", u"t.txt", u"AliasTo"); }), 5);
    }
    // The same copy succeeds once the block has released the handle, and it replaces the old text.
    from.storage().copy(u"f.txt", u"t.txt", u"AliasTo");
    EXPECT_EQ(disk_text(to.file("t.txt")), "data");
    {
        // Even an open that shares writing holds its file in place: a move takes the source away,
        // which this kind of sharing does not permit.
        auto source = from.open(u"f.txt", 776);
        EXPECT_EQ(code_of([&] { from.storage().move(u"f.txt", u"m.txt", u"AliasTo"); }), 5);
    }
    {
        // The same holds at the other end, where the file about to be replaced is open.
        auto target = to.open(u"t.txt", 776);
        EXPECT_EQ(code_of([&] { from.storage().move(u"f.txt", u"t.txt", u"AliasTo"); }), 5);
    }
    from.storage().move(u"f.txt", u"m.txt", u"AliasTo");
    EXPECT_EQ(disk_text(to.file("m.txt")), "data");
    EXPECT_FALSE(std::filesystem::exists(from.file("f.txt")));
}

TEST(AliasFileStorage, ANameRegisteredTwiceKeepsItsFirstBaseUrl) {
    AliasFolder first(u"AliasTwin");
    infobase_test::TempDir otherDir;
    const core::URL otherBase = otherDir.url();
    // The second storage is set up without an error and gets its own mount, but the name goes on
    // leading to the first base.
    AliasFolder second(u"AliasTwin", &otherBase);
    AliasFolder source(u"AliasSource");
    put_disk_text(source.file("x.txt"), "x");
    // The destination is given by name only, so this copy shows which of the two bases the
    // registry answers with.
    source.storage().copy(u"x.txt", u"x.txt", u"AliasTwin");
    EXPECT_EQ(disk_text(first.file("x.txt")), "x");
    EXPECT_FALSE(std::filesystem::exists(otherDir.path() / "x.txt"));
}

// The registry keeps the base URL as the storage was given it (a folder's URL without its closing
// separator, a relative URL), and copies between names still reach the folder itself.
TEST(AliasFileStorage, TheBaseIsRegisteredAsGiven) {
    AliasFolder source(u"AliasGivenSource");
    put_disk_text(source.file("x.txt"), "x");
    infobase_test::TempDir dir;
    const core::wstring text = dir.url().text();
    // Drops the last character, the closing separator: a URL ending in "x/" becomes one ending in
    // "x".
    const core::URL bare = core::URL::parse(text.substr(0, text.size() - 1), false);
    const struct {
        const char* name;
        const char16_t* storageName;
        core::URL base;
    } cases[] = {
        {"a folder without its separator", u"AliasGivenBare", bare},
        {"a relative folder", u"AliasGivenRelative", core::URL::parse(u"relative-alias/", false)},
    };
    // Keeps the storages alive past the loop. A registration ends with its storage, and the copy
    // below still has to find the name.
    std::vector<core::InterfacePtr<IAliasFileStorageInit>> storages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto storage = create_module_instance<IAliasFileStorageInit>(CLSID_AliasFileStorage);
        EXPECT_EQ(test_support::file_failure_of([&] { storage->init(u"Alias", u"A1", c.storageName, c.base); }).first,
                  0);
        // Compares the texts, so a base that was completed or made absolute on its way into the
        // registry would fail.
        EXPECT_EQ(infobase_test::storage_base(*url_file_storage_aliases(), c.storageName).text(), c.base.text());
        storages.push_back(storage);
    }
    // If the last part of the bare URL were taken for a file name, the copy would land beside the
    // folder and not in it.
    source.storage().copy(u"x.txt", u"x.txt", u"AliasGivenBare");
    EXPECT_EQ(disk_text(dir.path() / "x.txt"), "x");
}

// A registration that the storage's end could not take out again is refused (FileException 8):
// a second init, or one under no name. Once the storage goes, no name of it is registered.
TEST(AliasFileStorage, AnInitTheStoragesEndCouldNotUndoIsRefused) {
    infobase_test::TempDir dir;
    const struct {
        const char* name;
        const char16_t* first;  // nullptr: no first init
        const char16_t* second;
    } cases[] = {
        {"a second init", u"AliasFirstName", u"AliasSecondName"},
        {"no storage name", nullptr, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto storage = create_module_instance<IAliasFileStorageInit>(CLSID_AliasFileStorage);
        // The first init succeeds and registers its name, which makes the next call a second one
        // on the same object. The row without a first name leaves the storage fresh, so there the
        // empty name alone is the cause of the refusal.
        if (c.first != nullptr) storage->init(u"Alias", u"A1", c.first, dir.url());
        EXPECT_EQ(test_support::file_failure_of([&] { storage->init(u"Alias", u"A1", c.second, dir.url()); }).first, 8);
        // Releases the only reference. The checks below need the storage gone, as they ask what
        // its end has left in the registry.
        storage = nullptr;
        if (c.first != nullptr) {
            EXPECT_FALSE(url_file_storage_aliases()->storageByName(c.first));
        }
        EXPECT_FALSE(url_file_storage_aliases()->storageByName(c.second));
        // A name that is not registered has an empty base.
        EXPECT_EQ(infobase_test::storage_base(*url_file_storage_aliases(), c.second).text(), u"");
    }
}

// Gives each test a data file of its own with its "Files" storage mounted, so engine files can be
// reached by URL in the same way as alias files.
class StorageTransfers : public ::testing::Test {
protected:
    void SetUp() override { files = mount_database_storage(data.adapter(), u"Files"); }
    // Runs before the fixture's members are destroyed, so the mount is gone before the data file
    // it leads to.
    void TearDown() override { unmount_database_storage(files); }

    infobase_test::DataFile data;
    core::URL files;
};

// Four directions run through the same steps: write the source, stamp its times and attributes,
// transfer it, then compare content and stamps at the target and see whether the source is still
// there.
TEST_F(StorageTransfers, BetweenEngineAndAliasStoragesFileToFile) {
    const struct {
        const char* name;
        bool fromEngine;
        bool moving;
    } cases[] = {
        {"engine to alias, copy", true, false},
        {"engine to alias, move", true, true},
        {"alias to engine, copy", false, false},
        {"alias to engine, move", false, true},
    };
    // 9000 letters running a to z again and again; 9000 is 346 * 26 + 4, so the text ends in "d".
    // A missing or misplaced piece shifts the letters unless its length is a multiple of 26.
    const std::string payload = [] {
        std::string text;
        for (int i = 0; i < 9000; ++i) text += static_cast<char>('a' + i % 26);
        return text;
    }();
    // Two different moments in the past, so a target stamped with the time of the transfer, or
    // with the two values swapped, does not match.
    const core::Date created(2020, 1, 2, 3, 4, 5), modified(2021, 6, 7, 8, 9, 10);
    core::IFileSystem* fs = core::current_file_system();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AliasFolder alias(u"AliasTransfer");
        const core::URL engineFile = files.combine(u"T.bin"), aliasFile = alias.url().combine(u"t.bin");
        const core::URL source = c.fromEngine ? engineFile : aliasFile;
        const core::URL target = c.fromEngine ? aliasFile : engineFile;
        {
            core::InterfacePtr<core::IFile> file;
            fs->open(file, source, 18);
            file->write(payload.data(), static_cast<uint32_t>(payload.size()));
        }
        core::InterfacePtr<core::IFileIterator> entry;
        // With a file's own URL and no mask the search gives that one file, and its times and
        // attributes are set through the entry found.
        fs->find(entry, source, nullptr);
        ASSERT_TRUE(entry);
        entry->setCreationTime(created);
        entry->setModificationTime(modified);
        entry->setAttributes(core::file_attribute_normal);  // what a plain disk file reports
        entry = nullptr;
        fs->find(entry, source, nullptr);
        // Read back through a fresh search and not assumed to equal `created`: the target is
        // compared with what the source storage really reports.
        const core::Date sourceCreated = entry->creationTime();
        const uint32_t sourceAttributes = entry->attributes();
        EXPECT_EQ(entry->modificationTime(), modified);
        entry = nullptr;

        if (c.moving) fs->move(source, target);
        else fs->copy(source, target);

        core::InterfacePtr<core::IFile> copied;
        fs->open(copied, target, 8 | 256);
        // Ten bytes more than the payload, so a target that is too long gives a longer text
        // instead of being cut to a match.
        std::string text(payload.size() + 10, '\0');
        text.resize(copied->read(text.data(), static_cast<uint32_t>(text.size())));
        copied = nullptr;
        EXPECT_EQ(text, payload);
        core::InterfacePtr<core::IFileIterator> result;
        fs->find(result, target, nullptr);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->modificationTime(), modified);
        EXPECT_EQ(result->attributes(), sourceAttributes);
        // Creation time is compared only where the engine storage receives the file.
        if (!c.fromEngine) {
            EXPECT_EQ(result->creationTime(), sourceCreated) << "the engine keeps it";
        }
        result = nullptr;
        core::InterfacePtr<core::IFileIterator> left;
        fs->find(left, source, nullptr);
        // After a copy the source is still found; after a move the search comes back empty.
        EXPECT_EQ(static_cast<bool>(left), !c.moving);
        left = nullptr;
        // The engine storage serves all four rows, so its files are cleared here; the alias folder
        // is made anew for each row.
        fs->remove(files, u"*");
    }
}

TEST_F(StorageTransfers, AStorageNameNoRegistryKnowsNamesTheDestinationPath) {
    AliasFolder alias(u"AliasUnknown");
    put_disk_text(alias.file("a.txt"), "a");
    for (const bool moving : {false, true}) {
        // Caught by hand and not through code_of, because the path carried by the error is checked
        // as well as its code.
        try {
            if (moving) alias.storage().move(u"a.txt", u"dest.txt", u"NoSuchStorage");
            else alias.storage().copy(u"a.txt", u"dest.txt", u"NoSuchStorage");
            ADD_FAILURE() << "no error";
        } catch (const core::FileException& e) {
            EXPECT_EQ(e.code(), 2);
            // The path is reported just as the caller gave it, relative and without a storage URL.
            EXPECT_EQ(e.urlText(), u"dest.txt");
        }
    }
    // The failed move must not have taken the source away.
    EXPECT_TRUE(std::filesystem::exists(alias.file("a.txt")));
}

TEST(StorageTransfersOfTwoDataFiles, TheDestinationIsTheStorageTheUrlNames) {
    for (const bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "move" : "copy");
        infobase_test::DataFile first, second;
        const core::URL firstFiles = mount_database_storage(first.adapter(), u"Files");
        // Mounted as the wrong answer: both data files have a "Params" storage, and a destination
        // found by its name alone could land in this one.
        const core::URL firstParams = mount_database_storage(first.adapter(), u"Params");
        const core::URL secondParams = mount_database_storage(second.adapter(), u"Params");
        core::IFileSystem* fs = core::current_file_system();
        {
            core::InterfacePtr<core::IFile> file;
            fs->open(file, firstFiles.combine(u"f.txt"), 18);
            file->write("first", 5);
        }
        if (moving) fs->move(firstFiles.combine(u"f.txt"), secondParams.combine(u"g.txt"));
        else fs->copy(firstFiles.combine(u"f.txt"), secondParams.combine(u"g.txt"));
        // The three checks together place the file: it is in the second data file, not in the
        // storage of the same name in the first, and its source is gone only after a move.
        EXPECT_EQ(second.stored(u"Params", u"g.txt"), "first");
        EXPECT_EQ(first.stored(u"Params", u"g.txt"), "<none>");
        EXPECT_EQ(first.stored(u"Files", u"f.txt"), moving ? "<none>" : "first");
        for (const core::URL* url : {&firstFiles, &firstParams, &secondParams}) unmount_database_storage(*url);
    }
}

// Eight threads write whole patterns into shared and separate files of two engine storages and an
// alias storage through URLs, and copy and move files between them.
TEST(StorageThreads, EightWritersCopiersAndMoversEndWithWholePatterns) {
    infobase_test::DataFile data;
    const core::URL params = mount_database_storage(data.adapter(), u"Params");
    const core::URL files = mount_database_storage(data.adapter(), u"Files");
    AliasFolder alias(u"AliasThreads");
    const core::URL* storages[] = {&params, &files, &alias.url()};
    // Thread number and content are tied by both letter and length: thread 3 writes 5003 times
    // "D". A file cut short, or mixed from two writers, equals none of the eight patterns.
    const auto pattern = [](int thread) { return std::string(5000 + thread, static_cast<char>('A' + thread)); };
    const auto whole = [&](const std::string& text) {
        for (int t = 0; t < 8; ++t)
            if (text == pattern(t)) return true;
        return false;
    };
    core::IFileSystem* fs = core::current_file_system();
    std::vector<std::thread> threads;
    std::atomic<int> unexpected{0};
    for (int t = 0; t < 8; ++t) {
        // `t` is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and outlives them, as they are joined before the function goes on.
        threads.emplace_back([&, t] {
            const std::string mine = pattern(t);
            for (int round = 0; round < 6; ++round) {
                // Thread and round pick two neighbours in the ring of three storages: t = 2 in
                // round 0 works in the alias storage and sends to "Params". The two are never the
                // same storage.
                const core::URL& here = *storages[(t + round) % 3];
                const core::URL& there = *storages[(t + round + 1) % 3];
                const core::wstring own = u"own" + core::from_utf8(std::to_string(t)) + u".bin";
                try {
                    // All threads contend for shared.bin, while the second file has the thread's
                    // number in its name. An exception anywhere leaves the rest of this round
                    // undone, and the next round goes on.
                    for (const core::URL& url : {here.combine(u"shared.bin"), here.combine(own)}) {
                        // A whole pattern in one write, under exclusive access.
                        core::InterfacePtr<core::IFile> file;
                        fs->open(file, url, 18);
                        file->write(mine.data(), static_cast<uint32_t>(mine.size()));
                    }
                    fs->copy(here.combine(own), there.combine(own));
                    fs->move(here.combine(own), there.combine(u"moved" + own));
                } catch (const core::FileException& e) {
                    // Another thread holds the file: a sharing conflict is expected, nothing else.
                    if (e.code() != 5 && e.code() != 4) ++unexpected;
                } catch (const DataBaseException& e) {
                    // Two transactions of the data file that both want to write: the engine refuses
                    // one of them at once rather than let both wait for ever; a lock refusal, nothing else.
                    if (e.code() != db_error_lock) ++unexpected;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(unexpected.load(), 0);
    for (const core::URL* storage : storages) {
        core::InterfacePtr<core::IFileIterator> found;
        fs->find(found, *storage, u"*.bin");
        ASSERT_TRUE(found);
        // The URLs are collected first and the search is released, so no iterator is held while
        // the files are opened.
        std::vector<core::URL> urls;
        // A search that found something already stands on its first entry, so that entry is taken
        // before next() is called.
        for (bool more = true; more; more = found->next()) urls.push_back(found->url());
        found = nullptr;
        for (const core::URL& url : urls) {
            core::InterfacePtr<core::IFile> file;
            fs->open(file, url, 8 | 256);
            // Far above the longest pattern, 5007 bytes, so surplus bytes would be read and would
            // spoil the match.
            std::string text(20000, '\0');
            text.resize(file->read(text.data(), static_cast<uint32_t>(text.size())));
            EXPECT_TRUE(whole(text)) << core::to_utf8(url.text()) << " holds " << text.size() << " bytes";
        }
    }
    unmount_database_storage(params);
    unmount_database_storage(files);
}

// Storages of one name come and go on some threads (made, registered, released for good) while
// others copy into them by name: a storage found by name is held until the copy ends, and one
// whose last reference has gone is never handed out (the sanitizer build sees no use after free).
TEST(StorageThreads, CopiesByNameIntoStoragesThatComeAndGo) {
    infobase_test::DataFile data, churned;
    auto engine = create_module_instance<IEngineFileStorageInit>(CLSID_EngineFileStorage);
    // These steady storages are the sources and live through the whole run; only the destinations
    // come and go.
    engine->init(u"Lodrix", u"Steady", u"Params", data.adapter());
    const auto engineStorage = engine.query<IMountedStorage>();
    AliasFolder alias(u"SteadyAlias");
    infobase_test::TempDir churnFolder;
    const std::string payload(3000, 'p');
    {
        core::InterfacePtr<IStorageFileHandle> source;
        engineStorage->open(source, u"source.txt", storage_mode_write | storage_mode_create);
        write_handle(*source, payload);
        source->flush();
    }
    put_disk_text(alias.file("source.txt"), payload);

    constexpr int rounds = 3000;
    // Counts the churning threads still at work. The copying threads run until it reaches 0, so
    // copies are attempted for as long as storages are being made and released.
    std::atomic<int> churning{4}, copied{0}, unexpected{0};
    const auto churn = [&](bool engines, int n) {
        // `engines` and `n` are copied into the task because they are parameters that end when
        // churn returns, before the task runs.
        return [&, engines, n] {
            for (int round = 0; round < rounds; ++round) {
                // Thread and round make the identifier unique, "2-17" for example, while the
                // storage name stays the same. Two threads can thus have storages of one name
                // registered at once.
                const core::wstring id = core::from_utf8(std::to_string(n) + "-" + std::to_string(round));
                if (engines) {
                    // The reference ends with this scope, so each round registers a storage and
                    // lets it go again while copies may be looking it up.
                    auto storage = create_module_instance<IEngineFileStorageInit>(CLSID_EngineFileStorage);
                    storage->init(u"Lodrix", id, u"Files", churned.adapter());
                } else {
                    auto storage = create_module_instance<IAliasFileStorageInit>(CLSID_AliasFileStorage);
                    storage->init(u"Alias", id, u"ChurnAlias", churnFolder.url());
                }
            }
            --churning;
        };
    };
    const auto copy = [&](IMountedStorage& from, const char16_t* target, int n) {
        // The storage behind `from` belongs to the test and outlives the run; the target name and
        // the number are copied in for the same reason as in churn.
        return [&, target, n] {
            const core::wstring to = u"copy" + core::from_utf8(std::to_string(n)) + u".txt";
            while (churning > 0) {
                try {
                    from.copy(u"source.txt", to, target);
                    ++copied;
                } catch (const core::FileException& e) {
                    // No storage of the name just now (2), or another copy holds the file (5).
                    if (e.code() != 2 && e.code() != 5) ++unexpected;
                } catch (const DataBaseException& e) {
                    if (e.code() != db_error_lock) ++unexpected;
                }
            }
        };
    };
    // Two threads churn each kind of storage and two copy into it, the engine source feeding the
    // alias name and the alias source the engine name.
    test_support::run_on_threads({churn(false, 0), churn(false, 1), churn(true, 2), churn(true, 3),
                                  copy(*engineStorage, u"ChurnAlias", 0), copy(*engineStorage, u"ChurnAlias", 1),
                                  copy(alias.storage(), u"Files", 2), copy(alias.storage(), u"Files", 3)},
                                 std::chrono::seconds(300));
    EXPECT_EQ(unexpected.load(), 0);
    // Without one completed copy the run would have met nothing but missing names and shown
    // nothing about storages found by name.
    EXPECT_GT(copied.load(), 0);
    // Only the total number of copies is required, so a single target may be absent. One that
    // exists must hold the full 3000 bytes.
    for (const char* name : {"copy0.txt", "copy1.txt"})
        if (std::filesystem::exists(churnFolder.path() / name)) {
            EXPECT_EQ(disk_text(churnFolder.path() / name), payload) << name;
        }
    for (const char16_t* name : {u"copy2.txt", u"copy3.txt"}) {
        const std::string stored = churned.stored(u"Files", name);
        if (stored != "<none>") {
            EXPECT_EQ(stored, payload) << core::to_utf8(name);
        }
    }
}

// A real file infobase: a file of its "Files" storage goes to an alias folder and comes back.
TEST(StorageEndToEnd, AFileOfTheInfoBaseVisitsAnAliasFolderAndComesBack) {
    infobase_test::TempDir dir;
    const core::wstring created = infobase_test::file_string(dir.file("ib"), u"Locale=en_US");
    // Assigning null to the returned reference releases it at once, so the new infobase is closed
    // before it is connected again below.
    InfoBaseService::connectFile(created, 2, u"Config") = nullptr;
    core::IFileSystem* fs = core::current_file_system();
    AliasFolder alias(u"AliasVisit");
    const std::string first = "first bytes", second = "second, longer bytes";
    {
        auto infoBase = InfoBaseService::connectFile(infobase_test::file_string(dir.file("ib")), 0, u"");
        infoBase->mountFilesStorage();
        const core::URL files = infoBase->filesStorageURL();
        ASSERT_FALSE(files.empty());
        {
            core::InterfacePtr<core::IFile> file;
            // Written as "Report.TXT" and copied below as "report.txt": the engine storage finds a
            // file whatever the letter case.
            fs->open(file, files.combine(u"Report.TXT"), 18);
            file->write(first.data(), static_cast<uint32_t>(first.size()));
        }
        fs->copy(files.combine(u"report.txt"), alias.url().combine(u"report.txt"));
        EXPECT_EQ(disk_text(alias.file("report.txt")), first) << "a plain file";
        core::InterfacePtr<core::IFileIterator> stored, plain;
        fs->find(stored, files.combine(u"Report.TXT"), nullptr);
        fs->find(plain, alias.url().combine(u"report.txt"), nullptr);
        ASSERT_TRUE(stored && plain);
        // Disk times keep the platform's precision; the second is the same.
        EXPECT_EQ(plain->modificationTime().ticks() / core::Date::ticks_per_second,
                  stored->modificationTime().ticks() / core::Date::ticks_per_second);
        // Both searches are released before the disk file is rewritten and moved away.
        stored = plain = nullptr;

        // A different and longer text, so a leftover of the first content could not pass for the
        // result.
        put_disk_text(alias.file("report.txt"), second);
        // A third spelling of the same name: the move has to replace the stored file and not add
        // another beside it.
        fs->move(alias.url().combine(u"report.txt"), files.combine(u"REPORT.txt"));
        EXPECT_FALSE(std::filesystem::exists(alias.file("report.txt")));
    }
    // The block above has released the infobase, so the text is read through a new connection.
    auto infoBase = InfoBaseService::connectFile(infobase_test::file_string(dir.file("ib")), 0, u"");
    infoBase->mountFilesStorage();
    const core::URL files = infoBase->filesStorageURL();
    core::InterfacePtr<core::IFile> file;
    fs->open(file, files.combine(u"report.TXT"), 8 | 256);
    std::string text(100, '\0');
    text.resize(file->read(text.data(), static_cast<uint32_t>(text.size())));
    file = nullptr;
    EXPECT_EQ(text, second);
    core::InterfacePtr<core::IFileIterator> rows;
    fs->find(rows, files, u"*");
    ASSERT_TRUE(rows);
    int count = 0;
    // Names are compared without regard to case and each match adds 1, so rows for both
    // "Report.TXT" and "REPORT.txt" would count 2.
    for (bool more = true; more; more = rows->next())
        count += core::equals_nocase(rows->url().baseName(), u"report.txt");
    EXPECT_EQ(count, 1) << "one row whatever the letter case";
}

// The "Files" storage of an infobase that closed is no longer reached through its URL: the mount
// went with the infobase (it would keep the storage adapter, and with it the data file).
TEST(StorageEndToEnd, TheFilesOfAClosedInfoBaseAreNoLongerReachedByTheirUrl) {
    infobase_test::TempDir dir;
    InfoBaseService::connectFile(infobase_test::file_string(dir.file("ib"), u"Locale=en_US"), 2, u"Config") = nullptr;
    core::IFileSystem* fs = core::current_file_system();
    // Declared outside the block so that the URL outlives the infobase that gave it.
    core::URL files;
    {
        auto infoBase = InfoBaseService::connectFile(infobase_test::file_string(dir.file("ib")), 0, u"");
        infoBase->mountFilesStorage();
        files = infoBase->filesStorageURL();
        ASSERT_FALSE(files.empty());
        core::InterfacePtr<core::IFile> file;
        // The file is really created, so the failure below comes from the lost mount and not from
        // a name that never existed.
        fs->open(file, files.combine(u"Kept.txt"), 18);
        file->write("x", 1);
    }
    core::InterfacePtr<core::IFile> file;
    EXPECT_THROW(fs->open(file, files.combine(u"Kept.txt"), 8 | 256), core::Exception);
    // The failed open leaves the reference empty.
    EXPECT_FALSE(file);
}

}  // namespace
