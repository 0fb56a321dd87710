// Schemes of the file system: SchemeBase text rules, the "file" scheme, routing of other schemes to
// their registered objects, and the file system as a process service.
#include "platform/core/file_scheme.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/class_record.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/object.h"
#include "platform/core/scheme_base.h"
#include "platform/core/scom_process.h"

namespace {

using core::InterfacePtr;
using core::SchemeBase;
using core::URL;
using core::wstring;

// A scheme whose authority is part of its path, as mounted-storage schemes have it.
class KeyScheme : public SchemeBase {
public:
    KeyScheme() : SchemeBase(u"k5srvr") {}

protected:
    bool parseAuthority(core::wstring_view, size_t& pos, PartBoundaries& parts) const override {
        for (size_t i = authority_begin; i < part_count; ++i) parts[i] = pos;
        return true;
    }
};

TEST(SchemeBaseTest, ParsesTextsOfItsScheme) {
    // The path counts only for rows that parse. Leading spaces and the case of the scheme are
    // ignored while the path keeps its case; a single slash or another scheme is refused, and
    // "?x=1#frag" stays within the path of the URL.
    struct Case {
        const char16_t* text;
        bool parsed;
        const char16_t* path;
    } cases[] = {
        {u"  K5SRVR://Key/Id/Config/root", true, u"Key/Id/Config/root"},
        {u"k5srvr://", true, u""},
        {u"k5srvr:/x", false, u""},
        {u"file:///x", false, u""},
        {u"k5srvr://a/b?x=1#frag", true, u"a/b?x=1#frag"},
    };
    KeyScheme scheme;
    for (const Case& c : cases) {
        URL url;
        EXPECT_EQ(scheme.parseURL(c.text, url), c.parsed) << core::to_utf8(c.text);
        if (!c.parsed) continue;
        EXPECT_EQ(url.scheme(), u"k5srvr");
        EXPECT_EQ(url.path(), c.path);
    }
    SchemeBase::PartBoundaries parts{};
    ASSERT_TRUE(scheme.parseParts(u"k5srvr://a/b?x=1#frag", parts));
    EXPECT_EQ(parts[SchemeBase::path_begin], 9u);
    EXPECT_EQ(parts[SchemeBase::parameters_begin], 13u);
    EXPECT_EQ(parts[SchemeBase::fragment_begin], 17u);
    EXPECT_EQ(scheme.createURLString(u"key/"), u"k5srvr://key/");
}

TEST(SchemeBaseTest, EqualEscapeAndSpaces) {
    SchemeBase scheme(u"File");
    EXPECT_EQ(scheme.schemeName(), u"file");
    // Both sides come down to /a/c: case is ignored, "b/.." cancels out and backslashes count as
    // slashes.
    EXPECT_TRUE(scheme.equal(URL(u"file", u"/A/b/../C"), URL(u"file", u"\\a\\c")));
    EXPECT_FALSE(scheme.equal(URL(u"file", u"/a"), URL(u"k5srvr", u"/a")));
    // The question mark, hash, percent sign and control character become percent codes, while the
    // space and the non-ASCII letter stay as they are.
    EXPECT_EQ(scheme.escape(u"a b?c#%\x01я"), u"a b%3Fc%23%25%01я");
    // The result is the index of the first character that is no space or tab, or the text's length
    // when there is none, as in the next check.
    EXPECT_EQ(SchemeBase::skipSpaces(u" \t x", 0), 3u);
    EXPECT_EQ(SchemeBase::skipSpaces(u"  ", 0), 2u);
}

TEST(FileSchemeTest, TheFileSchemeIsRegisteredFromTheStart) {
    auto scheme = core::current_file_system()->getScheme(u"FILE");
    ASSERT_TRUE(scheme);
    URL url;
    EXPECT_TRUE(scheme->parseURL(u"file:///home/ib/", url));
    EXPECT_EQ(url, URL(u"file", u"/home/ib/"));
    EXPECT_EQ(scheme->createURLString(u"/x"), u"file:///x");
}

// A scheme that serves every URL from one memory file, counting what it is asked.
class MemoryScheme final : public core::Implements<core::IFileSystemScheme> {
public:
    wstring schemeName() override { return u"mem"; }
    wstring createURLString(const wstring& path) override { return u"mem://" + path; }
    // Refuses every text. The tests build their URLs with URL::parse, and requests still have to
    // reach this object by scheme name.
    bool parseURL(const wstring&, URL&) override { return false; }
    void normalizeURL(URL&) override {}
    bool equal(const URL& a, const URL& b) override { return a == b; }
    wstring escape(const wstring& text) override { return text; }
    // Ignores the URL and hands out the one shared file, so a test can recognise it by identity
    // and see which mode arrived.
    void open(InterfacePtr<core::IFile>& out, const URL&, int mode) override {
        lastMode = mode;
        out = file;
    }
    // A null iterator is how a search says that nothing matched.
    void find(InterfacePtr<core::IFileIterator>& out, const URL&, const char16_t*) override { out = nullptr; }
    void createFolder(const URL&) override { ++folders; }
    void remove(const URL&, const char16_t*) override { ++removals; }
    void copy(const URL&, const URL&) override { ++copies; }
    void move(const URL&, const URL&) override { ++moves; }

    InterfacePtr<core::IFile> file = core::create_memory_file();
    int lastMode = 0, folders = 0, removals = 0, copies = 0, moves = 0;
};

TEST(FileSchemeTest, OtherSchemesGoToTheirRegisteredObjects) {
    auto* fs = core::current_file_system();
    auto scheme = core::make_object<MemoryScheme, core::IFileSystemScheme>();
    // A plain pointer for reading the counters; it is good only as long as scheme holds the
    // object.
    auto* mem = static_cast<MemoryScheme*>(scheme.get());
    // The name is registered as "Mem", looked up as "mem" and revoked as "MEM", so all three
    // operations must ignore case.
    fs->registerScheme(u"Mem", scheme.get());
    EXPECT_EQ(fs->getScheme(u"mem"), scheme);

    InterfacePtr<core::IFile> file;
    fs->open(file, URL::parse(u"mem://x"), 264);
    EXPECT_EQ(file, mem->file);
    EXPECT_EQ(mem->lastMode, 264);
    fs->createFolder(URL::parse(u"mem://d/"));
    fs->remove(URL::parse(u"mem://d/"), u"*");
    fs->copy(URL::parse(u"mem://a"), URL::parse(u"mem://b"));
    fs->move(URL::parse(u"mem://a"), URL::parse(u"mem://b"));
    EXPECT_EQ(mem->folders, 1);
    EXPECT_EQ(mem->removals, 1);
    EXPECT_EQ(mem->copies, 1);
    EXPECT_EQ(mem->moves, 1);

    // The file system outlives this test, so the scheme has to be taken out again; doing so also
    // sets up the check that an unregistered scheme raises code 8.
    fs->revokeScheme(u"MEM");
    EXPECT_FALSE(fs->getScheme(u"mem"));
    try {
        fs->open(file, URL::parse(u"mem://x"), 264);
        ADD_FAILURE() << "a scheme nobody registered";
    } catch (const core::FileException& e) {
        EXPECT_EQ(e.code(), 8);
    }
}

TEST(FileSchemeTest, TheProcessServiceSharesTheSchemes) {
    static const core::SCOM_ClassRecord record = core::make_class_record(
        core::CLSID_FileSystem, &core::create_file_system_instance, core::class_kind_service, &core::IFileSystem::iid);
    // Fetched before a process is set, to have the object used without one for comparison.
    core::IFileSystem* standalone = core::current_file_system();
    auto process = core::SCOM_Process::create();
    ASSERT_EQ(process->registerClass(record), core::S_OK);
    core::set_current_process(process.get());

    core::IFileSystem* service = core::current_file_system();
    EXPECT_NE(service, standalone);
    EXPECT_TRUE(process->hasServiceInstance(core::IFileSystem::iid));
    EXPECT_EQ(core::current_file_system(), service) << "one instance per process";
    auto scheme = core::make_object<MemoryScheme, core::IFileSystemScheme>();
    service->registerScheme(u"shared", scheme.get());
    // Registered through the service yet found through the standalone object, so the instances
    // share one table of schemes. For the same reason the scheme is revoked explicitly and not
    // left to go with the process.
    EXPECT_EQ(standalone->getScheme(u"shared"), scheme);
    service->revokeScheme(u"shared");

    process->releaseServices();
    // The process is local to this test, so it must stop being the current one before it goes out
    // of scope. Lookups then fall back to the same standalone object as before.
    core::set_current_process(nullptr);
    EXPECT_EQ(core::current_file_system(), standalone);
}

}  // namespace
