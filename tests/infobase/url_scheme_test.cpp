// The "k5srvr" scheme and the engine file storages mounted into it: the classes made by id, the
// storage ids and URLs, open modes and sharing, writing back at the last close, letter case of
// keys, two data files in one process, and the registration of the scheme only when none is.
#include "infobase/url_scheme.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "dataaccess/file_engine_storage.h"
#include "infobase/database_storage_mount.h"
#include "infobase/engine_file_storage.h"
#include "infobase/file_infobase.h"
#include "infobase/infobase_service.h"
#include "infobase/params_files.h"
#include "infobase/url_file_storage.h"
#include "infobase/url_scheme_file.h"
#include "infobase/url_scheme_iterator.h"
#include "infobase_test_support.h"
#include "module/module_instance.h"
#include "platform/core/case_fold.h"
#include "platform/core/container_scheme.h"
#include "platform/core/exception.h"
#include "platform/core/mutex.h"
#include "platform/core/temp_file.h"
#include "platform/engine/interfaces.h"
#include "platform/host/message_table.h"
#include "storage_test_data_file.h"
#include "support/file_failure.h"

using namespace korvane;

namespace {

// Failures arrive as exceptions from the file system, so callers get either an open file or a
// throw. The returned pointer keeps the file open, and letting go of the last one closes it, which
// is when changed bytes are written back. Tests therefore set the pointer to nullptr before they
// look at the stored result.
core::InterfacePtr<core::IFile> open_url(const core::URL& url, int mode) {
    core::InterfacePtr<core::IFile> file;
    core::current_file_system()->open(file, url, mode);
    return file;
}

// Rewinds first, so the result is the whole content wherever the position stood, and leaves the
// position at the end. The loop stops at the first read that returns 0 bytes, so an empty file
// gives an empty string.
std::string read_all(core::IFile& file) {
    file.seek(0, core::seek_begin);
    std::string text;
    char buffer[256];
    while (uint32_t n = file.read(buffer, sizeof buffer)) text.append(buffer, n);
    return text;
}

// Mode 18 creates the file when it is missing. The file is closed on return, because the local
// pointer is the only one, so the text has reached the files table by the time the caller goes on.
void write_url_text(const core::URL& url, const std::string& text, int mode = 18) {
    auto file = open_url(url, mode);
    file->write(text.data(), static_cast<uint32_t>(text.size()));
}

// 8 opens for reading and 256 lets others read meanwhile. The open grants no writing to others, so
// it conflicts with an open for writing that is still held; callers close their writers first.
std::string read_url_text(const core::URL& url) { return read_all(*open_url(url, 8 | 256)); }

// The storages "Params" and "Files" of one data file, mounted.
using infobase_test::DataFile;

// Gives each test a data file of its own with two storages mounted from it, so files written by
// one test are not met by the next. Tests that mount further storages must unmount them
// themselves, since TearDown knows only these two.
class MountedStorages : public ::testing::Test {
protected:
    void SetUp() override {
        params = mount_database_storage(data.adapter(), u"Params");
        files = mount_database_storage(data.adapter(), u"Files");
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so both storages are unmounted
        // while the data file and its adapter still exist.
        unmount_database_storage(params);
        unmount_database_storage(files);
    }

    DataFile data;
    core::URL params, files;
};

TEST(UrlSchemeClasses, MadeByClassIdAnsweringTheirInterfaces) {
    auto scheme = create_module_instance(CLSID_UrlScheme, core::IUnknown::iid);
    ASSERT_TRUE(scheme);
    // Raw pointers are used here so that the addresses handed out for the three interface ids can
    // be compared directly; a smart pointer query would hide which id was asked for.
    void* asScheme = nullptr;
    void* asAlias = nullptr;
    void* asFileSystemScheme = nullptr;
    ASSERT_EQ(scheme->queryInterface(IUrlScheme::iid, &asScheme), core::S_OK);
    ASSERT_EQ(scheme->queryInterface(IUrlScheme::iid_alias, &asAlias), core::S_OK);
    ASSERT_EQ(scheme->queryInterface(core::IFileSystemScheme::iid, &asFileSystemScheme), core::S_OK);
    EXPECT_EQ(asScheme, asAlias) << "one operation table";
    EXPECT_EQ(asScheme, asFileSystemScheme) << "one operation table";
    // A successful queryInterface hands over a reference, and nothing else owns these raw
    // pointers, so the three references are given back by hand. The cast from void* works because
    // a COM interface begins with the IUnknown operations.
    for (void* p : {asScheme, asAlias, asFileSystemScheme}) static_cast<core::IUnknown*>(p)->release();
    EXPECT_TRUE(scheme.query<core::IMutex>());
    EXPECT_EQ(scheme.query<IUrlScheme>()->schemeName(), u"k5srvr");

    auto storage = create_module_instance(CLSID_EngineFileStorage, core::IUnknown::iid);
    ASSERT_TRUE(storage);
    EXPECT_TRUE(storage.query<IEngineFileStorageInit>());
    ASSERT_TRUE(storage.query<IMountedStorage>());
    EXPECT_EQ(storage.query<IMountedStorage>()->key(), u"") << "empty until init";
}

// An engine file storage is initialised once, with a file provider and a storage name: an init
// without either, or a second one, is refused (code 8) and leaves the storage as it was; a remove,
// copy or move of an empty path is refused (code 3) before anything is asked of the provider.
TEST(UrlSchemeClasses, AnEngineStorageRefusesWhatItCannotServe) {
    // Declared before the storage so that it is destroyed after it: the storage is initialised
    // with this data file's adapter.
    DataFile data;
    auto storage = create_module_instance<IEngineFileStorageInit>(CLSID_EngineFileStorage);
    ASSERT_TRUE(storage);
    auto mounted = storage.query<IMountedStorage>();
    ASSERT_TRUE(mounted);
    // Turns the outcome of a call into a number: the code of a FileException, or 0 when nothing
    // was thrown. An exception of another type passes through and fails the test.
    auto code = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const core::FileException& e) {
            return e.code();
        }
        return 0;
    };
    // The rows run in order on one storage object and build on each other. The key stays empty
    // through the two refused inits, becomes Lodrix/F1/Params at the first good one, and must stay
    // so afterwards. The second init passes another id and storage name, F2 and Files, so that
    // even a partly applied init would show in the key.
    const struct {
        const char* name;
        std::function<void()> call;
        int code;
        const char16_t* key;  // the mount key afterwards
    } cases[] = {
        {"no provider", [&] { storage->init(u"Lodrix", u"F1", u"Params", nullptr); }, 8, u""},
        {"no storage name", [&] { storage->init(u"Lodrix", u"F1", u"", data.adapter()); }, 8, u""},
        {"first init", [&] { storage->init(u"Lodrix", u"F1", u"Params", data.adapter()); }, 0, u"Lodrix/F1/Params"},
        {"second init", [&] { storage->init(u"Lodrix", u"F2", u"Files", data.adapter()); }, 8, u"Lodrix/F1/Params"},
        {"remove of nothing", [&] { mounted->remove(u"", nullptr); }, 3, u"Lodrix/F1/Params"},
        {"copy from nothing", [&] { mounted->copy(u"", u"b.txt", u"Params"); }, 3, u"Lodrix/F1/Params"},
        {"copy to nothing", [&] { mounted->copy(u"a.txt", u"", u"Params"); }, 3, u"Lodrix/F1/Params"},
        {"move from nothing", [&] { mounted->move(u"", u"b.txt", u"Params"); }, 3, u"Lodrix/F1/Params"},
        {"move to nothing", [&] { mounted->move(u"a.txt", u"", u"Params"); }, 3, u"Lodrix/F1/Params"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(code(c.call), c.code);
        EXPECT_EQ(mounted->key(), c.key);
    }
}

TEST(UrlSchemeClasses, TheFileObjectAndTheIteratorHaveClassRecords) {
    // The ids are spelled out as literals so that a change to either constant fails here instead
    // of passing unnoticed.
    EXPECT_EQ(CLSID_UrlSchemeFile, core::make_guid("{460BD18E-4976-4D13-BE09-603F0A506A17}"));
    EXPECT_EQ(CLSID_UrlSchemeIterator, core::make_guid("{53F97B4F-EE7E-455E-B8BE-5E269A4C1902}"));
    auto file = create_module_instance(CLSID_UrlSchemeFile, core::IUnknown::iid);
    ASSERT_TRUE(file);
    void* asFile = nullptr;
    void* asAlias = nullptr;
    ASSERT_EQ(file->queryInterface(core::IFile::iid, &asFile), core::S_OK);
    ASSERT_EQ(file->queryInterface(core::IFile::iid_alias, &asAlias), core::S_OK);
    EXPECT_EQ(asFile, asAlias) << "one operation table";
    for (void* p : {asFile, asAlias}) static_cast<core::IUnknown*>(p)->release();
    char byte = 0;
    // An object made by class id alone has no file behind it, so even a read of one byte is
    // refused with code 8.
    EXPECT_EQ(test_support::file_failure_of([&] { file.query<core::IFile>()->read(&byte, 1); }).first, 8)
        << "opens nothing";

    auto iterator = create_module_instance<IUrlSchemeIteratorInit>(CLSID_UrlSchemeIterator);
    ASSERT_TRUE(iterator);
    auto asIterator = iterator.query<core::IFileIterator>();
    ASSERT_TRUE(asIterator);
    EXPECT_EQ(test_support::file_failure_of([&] { asIterator->url(); }).first, 1) << "no records before init";
    // The sizes differ, 3 and 4, so that the size read after next() tells which record the
    // iterator stands on.
    const std::vector<StorageFileRecord> records{{u"a.txt", {}, {}, 3, 0}, {u"b.txt", {}, {}, 4, 0}};
    // After init the iterator already stands on the first record: url() gives a.txt without a call
    // of next(). The first next() moves to b.txt with size 4, and the second returns false because
    // the two records are used up. A loop over an iterator must therefore handle the current
    // record before calling next().
    EXPECT_TRUE(iterator->init(u"lodrix/f1/params", nullptr, records));
    EXPECT_EQ(asIterator->url().text(), u"k5srvr://lodrix/f1/params/a.txt");
    EXPECT_TRUE(asIterator->next());
    EXPECT_EQ(asIterator->size(), 4u);
    EXPECT_FALSE(asIterator->next());
}

TEST(EngineStorageIds, TheLetterFAndSixteenHexadecimalDigitsOfANumber) {
    // The number is padded with zeros to sixteen upper-case digits, so 0x1A2B gets twelve zeros
    // before its four digits. The largest value fills all sixteen places, which makes the id
    // seventeen letters F with the prefix. The fixed length keeps ids of different numbers
    // distinct and easy to match.
    const struct {
        uint64_t number;
        const char16_t* id;
    } cases[] = {
        {0, u"F0000000000000000"},
        {0x1A2B, u"F0000000000001A2B"},
        {UINT64_MAX, u"FFFFFFFFFFFFFFFFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine_storage_id_text(c.number), c.id) << c.number;
}

TEST_F(MountedStorages, StoragesMountedOneAfterTheOtherGetIdsFromACounterNotTheirAddresses) {
    // Cuts the middle segment out of the path. For Lodrix/F0000000000000001/Params/ the first
    // slash is at 6, so the id starts at 7; the next slash is at 24, which gives 24 - 7 = 17
    // characters.
    const auto id_of = [](const core::URL& url) {
        const core::wstring path = url.path();  // Lodrix/<id>/<storage>/
        const size_t start = path.find(u'/') + 1;
        return path.substr(start, path.find(u'/', start) - start);
    };
    const core::wstring first = id_of(params), second = id_of(files);
    EXPECT_NE(first, second);
    for (const core::wstring& id : {first, second}) {
        EXPECT_TRUE(std::regex_match(core::to_utf8(id), std::regex("F[0-9A-F]{16}"))) << core::to_utf8(id);
    }
    // An id taken for a storage object does not print the object's address.
    auto storage = create_module_instance<IEngineFileStorageInit>(CLSID_EngineFileStorage);
    ASSERT_TRUE(storage);
    // Taken after both ids above were issued, so this extra draw from the counter does not disturb
    // the comparison of those two below.
    const core::wstring id = engine_storage_id();
    storage->init(u"Lodrix", id, u"Params", data.adapter());
    char address[32];
    // Printed in upper-case hexadecimal without leading zeros, so that an id made from the address
    // would contain this text whatever its padding.
    std::snprintf(address, sizeof address, "%llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(storage.query<core::IUnknown>().get())));
    EXPECT_EQ(core::to_utf8(id).find(address), std::string::npos) << core::to_utf8(id);
    // substr(1) drops the letter F and the rest is parsed in base 16. The difference is exactly 1
    // because SetUp mounts the two storages directly after one another; a mount added between them
    // would break this check.
    EXPECT_EQ(std::stoull(core::to_utf8(second.substr(1)), nullptr, 16),
              std::stoull(core::to_utf8(first.substr(1)), nullptr, 16) + 1)
        << "the next value of the counter";
}

TEST_F(MountedStorages, OpensAndFindsHandOutObjectsOfTheClassRecords) {
    write_url_text(params.combine(u"k.txt"), "k");
    auto file = open_url(params.combine(u"k.txt"), 8 | 256);
    // The cast to the concrete class shows what the interface pointer alone cannot: that the open
    // gave an object of the same class that is registered under the class id.
    EXPECT_NE(dynamic_cast<UrlSchemeFile*>(file.get()), nullptr);
    core::InterfacePtr<core::IFileIterator> found;
    core::current_file_system()->find(found, params, u"k*");
    ASSERT_TRUE(found);
    EXPECT_NE(dynamic_cast<UrlSchemeIterator*>(found.get()), nullptr);
    EXPECT_TRUE(found.query<IUrlSchemeIteratorInit>()) << "made by its class id";
}

TEST_F(MountedStorages, TheSharedCopyOfAnOpenFileIsAPlatformTemporaryFile) {
    // The file is kept open in this variable while the shared copy is looked up, since the copy
    // belongs to the opens of the file.
    auto file = open_url(params.combine(u"t.txt"), 18);
    // The lookup takes the adapter besides the file and storage names, because two data files may
    // each have a storage and a file of the same names.
    auto shared = url_file_storage()->findOpen(u"t.txt", u"Params", *data.adapter());
    ASSERT_TRUE(shared);
    // The lookup returns an interface, so the concrete type is needed to reach contents() and ask
    // it for the temporary file interface.
    auto* copy = dynamic_cast<SharedEngineFile*>(shared.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->contents().query<core::ITempFile>());
}

TEST_F(MountedStorages, FileNamesOfANewFilesTableIgnoreLetterCase) {
    write_url_text(files.combine(u"A.txt"), "bytes");
    EXPECT_EQ(read_url_text(files.combine(u"a.txt")), "bytes");
    // A third spelling of the same name must replace the content of the existing row, not add a
    // second row. The list below checks that there is one row and that it kept the first spelling,
    // A.txt.
    write_url_text(files.combine(u"a.TXT"), "again");
    EXPECT_EQ(data.stored(u"Files", u"A.TXT"), "again");
    std::vector<StoredFileEntry> rows;
    data.adapter()->listFiles(u"Files", u"*", rows);
    ASSERT_EQ(rows.size(), 1u) << "one row";
    EXPECT_EQ(rows[0].name, u"A.txt") << "the name as first written";
    core::InterfacePtr<core::IFileIterator> found;
    core::current_file_system()->find(found, files, u"a*");
    ASSERT_TRUE(found);
    // The two parts of the URL are treated differently: the storage key appears in lower case,
    // while the file name keeps the letters it was stored with. The pattern a* finds A.txt because
    // matching ignores case too.
    EXPECT_EQ(found->url().text(), u"k5srvr://" + core::to_lower(files.path()) + u"A.txt");
}

TEST_F(MountedStorages, EachMountIsAStorageObjectOfItsOwnUnderTheEngineName) {
    const std::string text = core::to_utf8(params.text());
    EXPECT_TRUE(std::regex_match(text, std::regex("k5srvr://Lodrix/F[0-9A-F]{16}/Params/"))) << text;
    // Mounting the same storage name again does not reuse the first object. It gives a second one
    // under its own id, and both work on the same files table, so a file written through one URL
    // is read through the other.
    const core::URL again = mount_database_storage(data.adapter(), u"Params");
    EXPECT_NE(again.text(), params.text()) << "a new storage object, a new id";
    write_url_text(params.combine(u"a.txt"), "one");
    EXPECT_EQ(read_url_text(again.combine(u"a.txt")), "one") << "the same files table";

    // Only this mount goes away. It is also the test's own duty to remove it, because TearDown
    // unmounts just the two URLs of the fixture.
    unmount_database_storage(again);
    const auto [code, url] = test_support::file_failure_of([&] { open_url(again.combine(u"a.txt"), 8); });
    EXPECT_EQ(code, 3) << "nothing is mounted there any more";
    EXPECT_EQ(url, core::to_utf8(again.combine(u"a.txt").text()));
    EXPECT_EQ(read_url_text(params.combine(u"a.txt")), "one") << "the first mount stays";
}

// A URL below a storage that is no longer mounted (its infobase closed the configuration or the
// data file while a caller still held the URL) fails with code 3 naming the URL, as before, and a
// text that says the storage is not open, for every operation that needs the storage; a URL of
// fewer than three segments says it names no storage.
TEST_F(MountedStorages, OperationsOnAStorageThatIsNoLongerMountedSayItIsNotOpen) {
    // The lookup of message texts is shared by the process, and the exact texts compared below
    // come from this table. The previous lookup is kept and put back after the loop, so the checks
    // in between are EXPECTs: an ASSERT would leave the test before the restore.
    const core::MessageLookup before = core::register_message_table(&host::message_text);
    // Mounting and unmounting at once yields a well-formed URL with a genuine id under which
    // nothing is mounted any more.
    const core::URL closed = mount_database_storage(data.adapter(), u"Config");
    unmount_database_storage(closed);
    const core::URL file = closed.combine(u"{A}.0");
    const core::URL open = params.combine(u"p.txt");
    // The source of the copy and move rows has to exist, so that the only reason for their failure
    // is the closed storage on the other side.
    write_url_text(open, "kept");
    const core::URL shortURL(u"k5srvr", u"Lodrix/F1");
    const std::string closedText = core::to_utf8(closed.text());
    const std::string notOpen = core::to_utf8(file.text()) + ": the storage " + closedText +
                                " is not open (it was closed, or never opened in this process)";
    auto scheme = InfoBaseService::urlScheme();
    // The third field is the URL the exception must carry, which is the one below the closed
    // storage, whether it was the source or the target of the call. The file of the open storage
    // is not blamed in any row.
    const struct {
        const char* name;
        std::function<void()> call;
        core::URL named;
        std::string text;
    } cases[] = {
        {"open for reading", [&] { open_url(file, 8); }, file, notOpen},
        {"open for writing", [&] { open_url(file, 18); }, file, notOpen},
        {"create a folder", [&] { scheme->createFolder(closed.combine(u"{A}")); }, closed.combine(u"{A}"),
         core::to_utf8(closed.combine(u"{A}").text()) + ": the storage " + closedText +
             " is not open (it was closed, or never opened in this process)"},
        {"remove", [&] { scheme->remove(file, u"*"); }, file, notOpen},
        {"copy from it", [&] { scheme->copy(file, params.combine(u"c.txt")); }, file, notOpen},
        {"copy into it", [&] { scheme->copy(open, file); }, file, notOpen},
        {"move from it", [&] { scheme->move(file, params.combine(u"c.txt")); }, file, notOpen},
        {"move into it", [&] { scheme->move(open, file); }, file, notOpen},
        {"a URL of two segments", [&] { open_url(shortURL, 8); }, shortURL,
         "k5srvr://Lodrix/F1: the address names no storage (it needs a name, an id and a storage name)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The values start as success, so a call that throws nothing is reported as code 0 with
        // empty texts instead of being skipped.
        int code = 0;
        std::string url, text;
        try {
            c.call();
        } catch (const core::FileException& e) {
            code = e.code();
            url = core::to_utf8(e.urlText());
            text = core::to_utf8(e.text());
        }
        EXPECT_EQ(code, 3);
        EXPECT_EQ(url, core::to_utf8(c.named.text()));
        EXPECT_EQ(text, c.text);
    }
    core::register_message_table(before);
    EXPECT_EQ(read_url_text(open), "kept") << "the file of the open storage stays where it was";
    // Code 1 means there is no such file: the refused copy and move out of the closed storage left
    // no empty c.txt behind in the open one.
    EXPECT_EQ(test_support::file_failure_of([&] { read_url_text(params.combine(u"c.txt")); }).first, 1)
        << "nothing was copied";
}

TEST_F(MountedStorages, MountingOneStorageTwiceCountsTheMounts) {
    auto storage = create_module_instance<IEngineFileStorageInit>(CLSID_EngineFileStorage);
    // The id is passed in by the caller, so a fixed one can be used and the expected URL written
    // out in full. It is not of the form the counter produces and cannot meet a counted id.
    storage->init(u"Lodrix", u"FX1", u"Params", data.adapter());
    auto scheme = InfoBaseService::urlScheme();
    core::URL first, second;
    // Both calls mount the same object under the same key, so they fill in the same URL and the
    // scheme counts two mounts. The first unmount leaves one and the file stays readable; the
    // second removes the storage, after which the URL fails with code 3.
    scheme->mount(first, storage.query<IMountedStorage>().get());
    scheme->mount(second, storage.query<IMountedStorage>().get());
    EXPECT_EQ(first.text(), u"k5srvr://Lodrix/FX1/Params/");
    EXPECT_EQ(second.text(), first.text());
    write_url_text(first.combine(u"b.txt"), "two");
    scheme->unmount(first);
    EXPECT_EQ(read_url_text(first.combine(u"b.txt")), "two") << "one unmount of two keeps it";
    scheme->unmount(first);
    EXPECT_EQ(test_support::file_failure_of([&] { read_url_text(first.combine(u"b.txt")); }).first, 3);
    scheme->unmount(first);  // nothing mounted: ignored
}

TEST_F(MountedStorages, OpenModes) {
    // Modes 8 and 24 need an existing file and give code 1 without one, while 17 and 18 create it.
    // 10 and 4 are refused with code 8 although the file is there. Writing xy over abc tells the
    // rest apart: 16 and 26 cut the file first and leave xy, 17 appends and leaves abcxy, and 24
    // overwrites from the start and leaves xyc.
    const struct {
        int mode;
        const char* before;  // nullptr: no such file
        int code;            // of the open
        const char* after;   // the file after writing "xy"
    } cases[] = {
        {8, nullptr, 1, nullptr}, {24, nullptr, 1, nullptr}, {10, "abc", 8, nullptr},     {4, "abc", 8, nullptr},
        {16, "abc", 0, "xy"},     {18, nullptr, 0, "xy"},    {26, "abc", 0, "xy"},        {17, "abc", 0, "abcxy"},
        {17, nullptr, 0, "xy"},   {24, "abc", 0, "xyc"},     {24 | 768, "abc", 0, "xyc"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name for each row, m0.bin, m1.bin and so on, keeps the file left by one row from
        // changing what the next row finds.
        const core::URL url = params.combine(u"m" + core::ascii_to_wide(std::to_string(n++)) + u".bin");
        if (c.before) write_url_text(url, c.before);
        core::InterfacePtr<core::IFile> file;
        const auto [code, text] = test_support::file_failure_of([&] { file = open_url(url, c.mode); });
        EXPECT_EQ(code, c.code) << c.mode;
        if (code != 0) {
            EXPECT_EQ(text, core::to_utf8(url.text())) << "errors name the caller's URL";
            continue;
        }
        file->write("xy", 2);
        // The close must come before the check: it writes the bytes back, and it also ends an open
        // that in most rows grants no sharing and would make the read fail with code 5.
        file = nullptr;
        EXPECT_EQ(read_url_text(url), c.after) << c.mode;
    }
}

// A file opened for reading refuses every change (code 4, naming the file) and stays as it was,
// also after the close that would write a changed copy back.
TEST_F(MountedStorages, AFileOpenedForReadingRefusesChanges) {
    const core::URL url = params.combine(u"read-only.txt");
    const struct {
        const char* name;
        std::function<void(core::IFile&)> change;
    } cases[] = {
        {"a write", [](core::IFile& file) { file.write("X", 1); }},
        {"a cut", [](core::IFile& file) { file.setEndOfFile(); }},
        {"a cut after a seek",
         [](core::IFile& file) {
             // Moving to 1 first means the cut would shorten abc to a, so a cut that slipped
             // through would be visible in the content.
             file.seek(1, core::seek_begin);
             file.setEndOfFile();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_url_text(url, "abc");
        auto file = open_url(url, 8 | 256);
        EXPECT_EQ(test_support::file_failure_of([&] { c.change(*file); }).first, 4);
        // Closing before the comparison matters, since a copy that was changed in spite of the
        // refusal would reach the files table only here.
        file = nullptr;
        EXPECT_EQ(read_url_text(url), "abc");
    }
}

// A position before the start of a file is refused (code 8, naming the file by its URL in the
// scheme's lower-case form) from each origin; the position stays, so the next write lands where it would have and the
// file stays whole.
TEST_F(MountedStorages, APositionBeforeTheStartOfAFileIsRefused) {
    const core::URL url = params.combine(u"seek.txt");
    write_url_text(url, "abc");
    // From position 1 in a file of 3 bytes, each row aims at the same place, one byte before the
    // start: -1 from the beginning, 1 - 2 from the current position, and 3 - 4 from the end.
    const struct {
        int64_t offset;
        int origin;
    } cases[] = {{-1, core::seek_begin}, {-2, core::seek_current}, {-4, core::seek_end}};
    for (const auto& c : cases) {
        auto file = open_url(url, 24);
        EXPECT_EQ(file->seek(1, core::seek_begin), 1u);
        const auto [code, text] = test_support::file_failure_of([&] { file->seek(c.offset, c.origin); });
        EXPECT_EQ(code, 8) << c.origin;
        EXPECT_EQ(text, core::to_utf8(core::to_lower(url.text()))) << c.origin;
        // A move by 0 from the current position changes nothing and returns where the file stands,
        // which must still be 1 after the refused seek.
        EXPECT_EQ(file->seek(0, core::seek_current), 1u) << c.origin;
        // With the position kept at 1, this replaces the middle letter and gives aBc. The original
        // text is written again at the end of the round for the next origin.
        file->write("B", 1);
        file = nullptr;
        EXPECT_EQ(read_url_text(url), "aBc") << c.origin;
        write_url_text(url, "abc");
    }
    auto file = open_url(url, 8 | 256);
    EXPECT_EQ(file->seek(-3, core::seek_end), 0u) << "the start itself is a position";
}

TEST_F(MountedStorages, OpensOfOneFileShareOneCopyUnderTheSharingRule) {
    const core::URL url = params.combine(u"shared.txt");
    write_url_text(url, "base");
    // 256 lets others read, 512 lets others write, and 768 is both. The check works in both
    // directions: what the second open wants must be granted by the first, and what the first is
    // doing must be granted by the second. With 8 | 256 followed by 8, the first would allow a
    // second reader, but the second tolerates no reader beside itself, hence code 5.
    const struct {
        int first, second;
        int code;
    } cases[] = {
        {24, 8 | 256, 5},              // the first forbids reading
        {8, 8 | 256, 5},               // the first forbids reading
        {8 | 256, 8 | 256, 0},         //
        {8 | 256, 8, 5},               // the second forbids what the first does
        {16 | 256, 16 | 256, 5},       // the first forbids writing
        {24 | 768, 8 | 256 | 512, 0},  //
        {8 | 256 | 512, 24 | 768, 0},  //
    };
    for (const auto& c : cases) {
        auto first = open_url(url, c.first);
        // The file from a successful second open is dropped at once, while the first stays open
        // until the end of the round, so the rows do not affect each other's sharing.
        EXPECT_EQ(test_support::file_failure_of([&] { open_url(url, c.second); }).first, c.code)
            << c.first << " " << c.second;
    }

    write_url_text(url, "base");  // the opens for writing above cut it
    // Changes through one open are seen at once through the other, and reach the files table
    // only when the last open closes.
    auto writer = open_url(url, 24 | 768);
    // The reader has to grant writing as well as reading, because the writer is already open; with
    // 8 | 256 this open would be refused.
    auto reader = open_url(url, 8 | 768);
    writer->write("BA", 2);
    EXPECT_EQ(read_all(*reader), "BAse");
    EXPECT_EQ(data.stored(u"Params", u"shared.txt"), "base");
    // Closing the writer is not enough to store its change. The shared copy lives on with the
    // reader, and the table keeps the old text until that is closed too.
    writer = nullptr;
    EXPECT_EQ(data.stored(u"Params", u"shared.txt"), "base") << "the reader is still open";
    reader = nullptr;
    EXPECT_EQ(data.stored(u"Params", u"shared.txt"), "BAse");

    // A flush writes at once.
    writer = open_url(url, 24);
    writer->write("xx", 2);
    // The file is still open at the check below, so the stored text can only come from the flush.
    // The two letters replace the start of BAse, which gives xxse.
    writer->flush();
    EXPECT_EQ(data.stored(u"Params", u"shared.txt"), "xxse");
}

TEST_F(MountedStorages, KeysIgnoreLetterCaseAndFilesAndListingsUseTheLowerCaseKey) {
    write_url_text(params.combine(u"Case.txt"), "c");
    // Upper-casing the path changes the engine name and the storage name in the key, so the lookup
    // succeeds only if the whole key is compared without regard to case.
    const core::wstring upper = core::to_upper(params.path());
    const core::URL shouted(u"k5srvr", upper + u"Case.txt");
    EXPECT_EQ(read_url_text(shouted), "c");
    // The file reports a URL built from the scheme's own key, not the one it was opened with. Code
    // that compares such URLs as text must allow for the lower-case key.
    EXPECT_EQ(open_url(shouted, 8 | 256)->url().text(), u"k5srvr://" + core::to_lower(params.path()) + u"Case.txt")
        << "a file's own URL has the lower-case key";

    core::InterfacePtr<core::IFileIterator> found;
    core::current_file_system()->find(found, core::URL(u"k5srvr", upper), u"*.txt");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->url().text(), u"k5srvr://" + core::to_lower(params.path()) + u"Case.txt");
    EXPECT_EQ(found->size(), 1u);
    EXPECT_FALSE(found->next());

    core::InterfacePtr<core::IFileIterator> none;
    core::current_file_system()->find(none, params, u"*.none");
    EXPECT_FALSE(none) << "no iterator rather than an empty one";
}

TEST_F(MountedStorages, FilesMoveBetweenTheStoragesOfOneDataFile) {
    write_url_text(params.combine(u"m.txt"), "moved");
    write_url_text(params.combine(u"c.txt"), "copied");
    core::IFileSystem* fs = core::current_file_system();
    fs->copy(params.combine(u"c.txt"), files.combine(u"c2.txt"));
    fs->move(params.combine(u"m.txt"), files.combine(u"m2.txt"));
    EXPECT_EQ(data.stored(u"Files", u"c2.txt"), "copied");
    EXPECT_EQ(data.stored(u"Params", u"c.txt"), "copied");
    EXPECT_EQ(data.stored(u"Files", u"m2.txt"), "moved");
    EXPECT_EQ(data.stored(u"Params", u"m.txt"), "<none>");

    {
        // The inner block holds the file open for the two refused calls and closes it at its end.
        // The same removal then succeeds, which shows that the open was the only obstacle.
        auto open = open_url(files.combine(u"m2.txt"), 8 | 256);
        const auto [code, url] =
            test_support::file_failure_of([&] { fs->move(files.combine(u"m2.txt"), params.combine(u"m.txt")); });
        EXPECT_EQ(code, 5) << "an open file is not renamed";
        EXPECT_EQ(url, core::to_utf8(files.combine(u"m2.txt").text()));
        EXPECT_EQ(test_support::file_failure_of([&] { fs->remove(files, u"m2*"); }).first, 4) << "nor removed";
    }
    fs->remove(files, u"m2*");
    EXPECT_EQ(data.stored(u"Files", u"m2.txt"), "<none>");
    // The id F0 is shorter than the seventeen characters of a counted id, so no mounted storage
    // can have this key by chance. The failure names the target, although the source of the copy
    // exists.
    const core::URL nowhere(u"k5srvr", u"Lodrix/F0/Nowhere/x.txt");
    EXPECT_EQ(test_support::file_failure_of([&] { fs->copy(params.combine(u"c.txt"), nowhere); }),
              std::make_pair(3, core::to_utf8(nowhere.text())));
    EXPECT_EQ(test_support::file_failure_of([&] { fs->createFolder(params.combine(u"sub/")); }).first, 8);
    EXPECT_EQ(test_support::file_failure_of([&] { open_url(params, 8); }).first, 3) << "the storage's root is no file";
}

// A move of a file that is not there, onto one that is, fails naming the missing file and leaves
// the other as it was (within one storage and between two).
TEST_F(MountedStorages, AMoveOfAMissingFileLeavesTheFileItWouldReplace) {
    core::IFileSystem* fs = core::current_file_system();
    // The first round moves within Params and the second from Files to Params, so both the rename
    // inside one storage and the move between two are covered.
    for (const core::URL* from : {&params, &files}) {
        write_url_text(params.combine(u"kept.txt"), "kept");
        const core::URL ghost = from->combine(u"ghost.txt");
        const auto [code, url] = test_support::file_failure_of([&] { fs->move(ghost, params.combine(u"kept.txt")); });
        EXPECT_EQ(code, 1);
        EXPECT_EQ(url, core::to_utf8(ghost.text()));
        EXPECT_EQ(data.stored(u"Params", u"kept.txt"), "kept");
    }
}

TEST(MountedStoragesOfTwoDataFiles, EachDataFileKeepsItsOwnFiles) {
    DataFile first, second;
    const core::URL a = mount_database_storage(first.adapter(), u"Params");
    const core::URL b = mount_database_storage(second.adapter(), u"Params");
    {
        // Both storages are "Params": an open of one must not meet the opens of the other.
        auto inFirst = open_url(a.combine(u"users.usr"), 26);
        // Not flushed, and the file stays open, so these bytes are so far only in the first data
        // file's shared copy while the second open is made.
        inFirst->write("first", 5);
        auto inSecond = open_url(b.combine(u"users.usr"), 26);
        // If open files were matched by storage and file name alone, the open above would have met
        // the first one and been refused or shown its text. Opens are kept apart by data file as
        // well.
        EXPECT_EQ(read_all(*inSecond), "") << "not the first data file's copy";
        inSecond->write("second", 6);
    }
    // Checked after the block, when both files are closed and written back, so each text must have
    // gone to its own data file.
    EXPECT_EQ(first.stored(u"Params", u"users.usr"), "first");
    EXPECT_EQ(second.stored(u"Params", u"users.usr"), "second");
    unmount_database_storage(a);
    unmount_database_storage(b);
}

TEST(MountedStoragesOfTwoDataFiles, TwoInfoBasesOfOneProcessEachHaveTheirOwnParams) {
    // Declared first so that the directory is removed only after both infobases, which keep their
    // data files in it, are gone.
    infobase_test::TempDir dir;
    auto english =
        InfoBaseService::connectFile(infobase_test::file_string(dir.file("en"), u"Locale=en_US"), 2, u"Config");
    auto russian =
        InfoBaseService::connectFile(infobase_test::file_string(dir.file("ru"), u"Locale=ru_RU"), 2, u"Config");
    // Both infobases use the same engine and storage names, so it is the id in the URL that keeps
    // their parameters apart.
    EXPECT_NE(english->paramsStorageURL().text(), russian->paramsStorageURL().text());
    EXPECT_EQ(ParamsFiles(english->paramsStorageURL()).readLocaleInfo(nullptr).localeName, "en_US");
    EXPECT_EQ(ParamsFiles(russian->paramsStorageURL()).readLocaleInfo(nullptr).localeName, "ru_RU");
    // The URL is kept in a variable because the infobase it is asked from is released on the next
    // line.
    const core::URL closedParams = english->paramsStorageURL();
    english = nullptr;
    EXPECT_EQ(test_support::file_failure_of([&] { read_url_text(closedParams.combine(u"locale.inf")); }).first, 3)
        << "a closed infobase's storage is unmounted";
    EXPECT_EQ(ParamsFiles(russian->paramsStorageURL()).readLocaleInfo(nullptr).localeName, "ru_RU");
}

// Puts back whatever was registered under "k5srvr" before the test.
class SchemeRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        // The pointer keeps the registered scheme alive while it is out of the registry, so
        // storages mounted in it are still there when TearDown registers it again.
        saved = core::current_file_system()->getScheme(u"k5srvr");
        core::current_file_system()->revokeScheme(u"k5srvr");
    }
    void TearDown() override {
        // Whatever the test left under the name is removed first. If nothing was registered at the
        // start, saved is empty and the name stays free.
        core::current_file_system()->revokeScheme(u"k5srvr");
        if (saved) core::current_file_system()->registerScheme(u"k5srvr", saved.get());
    }
    core::InterfacePtr<core::IFileSystemScheme> saved;
};

TEST_F(SchemeRegistration, MadeAndRegisteredOnlyWhenNoneIs) {
    core::IFileSystem* fs = core::current_file_system();
    auto made = InfoBaseService::urlScheme();
    ASSERT_TRUE(made);
    // The registry hands out the general scheme interface, so it is queried for IUrlScheme first
    // to compare pointers of the same interface.
    EXPECT_EQ(fs->getScheme(u"k5srvr").query<IUrlScheme>().get(), made.get());
    EXPECT_EQ(InfoBaseService::urlScheme().get(), made.get()) << "every call gives the same scheme";

    fs->revokeScheme(u"k5srvr");
    // A second instance, different from the one made above, is what lets the next check tell a
    // scheme taken from the registry from one remembered by the service.
    auto own = create_module_instance<IUrlScheme>(CLSID_UrlScheme);
    fs->registerScheme(u"k5srvr", own.get());
    EXPECT_EQ(InfoBaseService::urlScheme().get(), own.get()) << "the registered one is kept";

    // A scheme of another kind under the name is neither used nor replaced.
    fs->revokeScheme(u"k5srvr");
    auto foreign = core::create_container_scheme();
    fs->registerScheme(u"k5srvr", foreign.get());
    // The name is taken by a scheme without the IUrlScheme interface, so the call fails with code
    // 8. The next check confirms that the foreign scheme is still registered.
    EXPECT_EQ(test_support::file_failure_of([] { InfoBaseService::urlScheme(); }).first, 8);
    EXPECT_EQ(fs->getScheme(u"k5srvr").get(), static_cast<core::IFileSystemScheme*>(foreign.get()));
}

}  // namespace
