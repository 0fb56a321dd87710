// The container file and the "k5stg" scheme that mounts it as a folder of the file system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "platform/core/container_file.h"
#include "platform/core/container_scheme.h"
#include "platform/core/disk_file.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/storage_exception.h"
#include "platform/core/wstring.h"
#include "support/child_process.h"

namespace {

using core::IContainerFile;
using core::IFile;
using core::InterfacePtr;
using core::URL;
using core::wstring;

// Rewinds first, so a stream that was already written is overwritten and not appended to.
// setEndOfFile then cuts the file where the write stopped: "new" put over a longer text leaves
// three bytes and no tail of the old one.
void write_text(IFile* file, const std::string& text) {
    file->seek(0, core::seek_begin);
    file->write(text.data(), static_cast<uint32_t>(text.size()));
    file->setEndOfFile();
}

// The string is given its full length before the read, because read fills a buffer and does not
// grow it. The seek is needed as well: after write_text the position stands behind the last byte.
// The count returned by read is dropped, so a short read would show as trailing NUL characters in
// the comparison.
std::string read_text(IFile* file) {
    std::string text(file->size(), '\0');
    file->seek(0, core::seek_begin);
    file->read(text.data(), static_cast<uint32_t>(text.size()));
    return text;
}

// Opens the stream anew for each call, so the text comes from what the container holds at that
// moment. Nothing here makes a missing stream: the open throws a StorageException, which
// storage_error turns into code 3 after the removal in StreamsByNameIgnoringCase.
std::string stream_text(IContainerFile* container, const wstring& name) {
    InterfacePtr<IFile> stream;
    container->openStream(stream, name, 264);
    return read_text(stream.get());
}

// Turns the outcome of an action into a number that can sit in a table of cases: 0 when it
// returns, else the code of the StorageException. Exceptions of an unrelated type are not caught
// and end the test as a failure.
int storage_error(const std::function<void()>& action) {
    try {
        action();
        return 0;
    } catch (const core::StorageException& e) {
        return e.code();
    }
}

// A memory file whose next `failures` writes fail, nothing of them reaching it.
class FailingWrites final : public core::Implements<IFile> {
public:
    explicit FailingWrites(InterfacePtr<IFile> inner) : inner_(std::move(inner)) {}
    // Starts at zero so that a container can be created and filled through this file first; a test
    // sets it just before the step that has to fail.
    int failures = 0;
    URL url() override { return inner_->url(); }
    uint32_t read(void* buffer, uint32_t count) override { return inner_->read(buffer, count); }
    // The count drops before the throw, so with failures = 1 the first write fails and the second
    // goes through to inner_. Seek, flush and setEndOfFile are passed on unconditionally, so a
    // failure comes from a write alone.
    void write(const void* buffer, uint32_t count) override {
        if (failures > 0) {
            --failures;
            throw core::FileException(8, u"failing");
        }
        inner_->write(buffer, count);
    }
    void flush() override { inner_->flush(); }
    uint64_t seek(int64_t offset, int origin) override { return inner_->seek(offset, origin); }
    void setEndOfFile() override { inner_->setEndOfFile(); }

protected:
    // Queries for IFile must be answered with this wrapper. Handing out inner_ instead would let a
    // caller write past the failure counter.
    void* findInterface(const core::GUID& riid) override {
        if (riid == IFile::iid_alias) return static_cast<IFile*>(this);
        return Implements::findInterface(riid);
    }

private:
    InterfacePtr<IFile> inner_;
};

// A write-back into the container that failed, and was reported so, is not made behind the
// caller's back when the stream is released: a stream whose making by its open failed is not
// there (a configuration's "commit" marker whose making was reported failed was there after all,
// and every reader read the commit as made), and a change whose flush failed is not there.
TEST(ContainerFileTest, AWriteBackReportedFailedIsNotMadeAtTheStreamsRelease) {
    const int create = core::open_read | core::open_write | core::open_create;
    const struct {
        const char* name;
        bool existing;  // the stream is there before, "old"
    } cases[] = {
        {"a stream made by its open", false},
        {"a stream changed and flushed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InterfacePtr<FailingWrites> backing(new FailingWrites(core::create_memory_file()));
        auto container = core::create_container_file();
        container->create(backing.get(), 1, 512);
        // The inner scope releases the stream, which puts "old" into the container before the
        // failure is armed below.
        if (c.existing) {
            InterfacePtr<IFile> stream;
            container->openStream(stream, u"marker", create);
            write_text(stream.get(), "old");
        }
        // One failure and no more: if the container tried the same write again at the stream's
        // release, that second attempt would succeed and the checks after the catch would see its
        // result.
        backing->failures = 1;
        bool failed = false;
        try {
            // The stream lives inside the try block, so it is released while the exception
            // unwinds, before the catch body runs. That release is the moment under test. Whether
            // the open, the write or the flush throws is left open, since the failing write may be
            // reached from any of them.
            InterfacePtr<IFile> stream;
            container->openStream(stream, u"marker", create);
            write_text(stream.get(), "new");
            stream->flush();
        } catch (const core::FileException& e) {
            failed = true;
            // "failing" is the text FailingWrites throws with, which tells the planned failure
            // from some other file error.
            EXPECT_EQ("failing", core::to_utf8(e.urlText()));
        }
        EXPECT_TRUE(failed);
        // Zero shows that the armed write was really attempted. From then on the backing file
        // accepts writes, so an unchanged container is not the result of further failures.
        EXPECT_EQ(backing->failures, 0);
        EXPECT_EQ(container->findStreams(u"*"), c.existing ? std::vector<wstring>{u"marker"} : std::vector<wstring>{});
        if (c.existing) {
            EXPECT_EQ("old", stream_text(container.get(), u"marker"));
        }
    }
}

TEST(ContainerFileTest, StreamsByNameIgnoringCase) {
    auto backing = core::create_memory_file();
    auto container = core::create_container_file();
    container->create(backing.get(), 1, 512);
    {
        InterfacePtr<IFile> stream;
        container->openStream(stream, u"Root", 26);
        write_text(stream.get(), "root block");
    }  // written back on release
    InterfacePtr<IFile> info;
    container->openStream(info, u"info", 16);
    write_text(info.get(), "{2,1,0}");
    // This stream stays open, so the flush is what puts its seven bytes into the container; the
    // block above relied on release instead.
    info->flush();

    EXPECT_EQ(stream_text(container.get(), u"ROOT"), "root block");
    EXPECT_EQ(container->streamSize(u"info"), 7);
    // Asking for the size of a missing stream gives -1 and does not throw, unlike opening it.
    EXPECT_EQ(container->streamSize(u"missing"), -1);
    // The list is sorted without regard to case: by character codes "Root" would come first, as
    // 'R' is lower than 'i'. The names keep the spelling they were created with.
    EXPECT_EQ(container->findStreams(u"*"), (std::vector<wstring>{u"info", u"Root"}));
    EXPECT_EQ(container->findStreams(u"r*"), (std::vector<wstring>{u"Root"}));

    // The target matches "Root" despite the case, so one stream is left: it has the new spelling
    // "root" and the seven bytes that were in "info". Renaming "info" again returns false, as that
    // name is gone.
    EXPECT_TRUE(container->renameStream(u"info", u"root"));  // replaces "Root"
    EXPECT_EQ(container->findStreams(u"*"), (std::vector<wstring>{u"root"}));
    EXPECT_EQ(stream_text(container.get(), u"root"), "{2,1,0}");
    EXPECT_FALSE(container->renameStream(u"info", u"x"));
    EXPECT_TRUE(container->removeStream(u"ROOT"));
    EXPECT_FALSE(container->removeStream(u"root"));
    EXPECT_EQ(storage_error([&] { stream_text(container.get(), u"root"); }), 3);

    InterfacePtr<IFile> reader;
    container->openStream(reader, u"new", 26);
    // Released before the pointer is used for the next open, so that the new, empty stream is
    // finished by its creator and then opened again with the reading mode.
    reader = nullptr;
    container->openStream(reader, u"new", 264);
    EXPECT_THROW(reader->write("x", 1), core::FileException) << "opened for reading only";
}

TEST(ContainerFileTest, SavedContainerAttachesAndBadFilesAreRefused) {
    auto container = core::create_container_file();
    // The memory file is a temporary whose pointer is gone at the end of this statement. The
    // container has to keep its own hold on it, since streams are still written after that.
    container->create(core::create_memory_file().get(), 1, 512);
    {
        InterfacePtr<IFile> stream;
        container->openStream(stream, u"text", 26);
        write_text(stream.get(), "привет");
    }
    auto saved = core::create_memory_file();
    container->saveTo(saved.get(), 512);

    auto reopened = core::create_container_file();
    reopened->attach(saved.get(), 1);
    EXPECT_EQ(stream_text(reopened.get(), u"text"), "привет");

    // Code 1 goes with bytes that do not begin as a container, the empty file among them. Code 2
    // goes with bytes that begin as one but whose contents do not add up, whether too short, too
    // long or with a count that the 12 bytes cannot hold.
    struct Case {
        std::string bytes;
        int code;
    } cases[] = {
        {"", 1},
        {"plain text that is not a container", 1},
        {read_text(saved.get()).substr(0, read_text(saved.get()).size() - 3), 2},  // cut short
        {read_text(saved.get()) + "x", 2},                                         // trailing bytes
        {std::string("K5CNTNR1\xff\xff\xff\xff", 12), 2},                          // huge count
    };
    for (const Case& c : cases) {
        auto file = core::create_memory_file();
        write_text(file.get(), c.bytes);
        auto other = core::create_container_file();
        // The message gives the length of the bytes and not the bytes themselves, which are partly
        // binary. The lengths differ between the cases, so the number identifies the row.
        EXPECT_EQ(storage_error([&] { other->attach(file.get(), 0); }), c.code) << c.bytes.size();
    }
}

// One disk file opened twice: a container made on the first open and another attached to the
// second, each keeping its open.
struct TwoOpens {
    InterfacePtr<IFile> first, second;
    // Declared after the files, so the containers are destroyed first, while the files they work
    // on are still held by this struct.
    InterfacePtr<IContainerFile> a, b;
    explicit TwoOpens(const URL& url) {
        auto* fs = core::current_file_system();
        fs->open(first, url, 794);
        fs->open(second, url, 794);
        a = core::create_container_file();
        // Has to come before the attach through the second open: the file starts empty, and
        // attaching an empty file is refused with code 1.
        a->create(first.get(), 1, 512);
        b = core::create_container_file();
        b->attach(second.get(), 1);
    }
};

TEST(ContainerFileTest, TwoOpensOfOneFileKeepEachOthersStreams) {
    core_test::TempFolder folder;
    URL url = URL::fromNativePath(folder.file("Z7k5.pfl"));
    TwoOpens opens(url);
    auto& a = opens.a;
    auto& b = opens.b;
    InterfacePtr<IFile> sa, sb;
    a->openStream(sa, u"ib.pfl", 26);
    b->openStream(sb, u"user.pfl", 26);
    write_text(sa.get(), "infobase");
    write_text(sb.get(), "user");
    // Both streams were opened before either was written back. The release of sb must therefore
    // add "user.pfl" to what the file holds now; writing out the view b had at its open would lose
    // "ib.pfl".
    sa = nullptr;
    sb = nullptr;
    EXPECT_EQ(stream_text(a.get(), u"user.pfl"), "user");
    EXPECT_EQ(stream_text(b.get(), u"ib.pfl"), "infobase");
}

// The inode of a path, 0 when there is none.
ino_t inode_of(const std::string& path) {
    struct stat st = {};
    // A failed stat of whatever kind gives 0. The inode number is used because the content cannot
    // tell a rewrite in place from a new file renamed over the path: the two leave the same bytes
    // but not the same inode.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(ContainerFileTest, ChangesReplaceTheDiskFileWhole) {
    core_test::TempFolder folder;
    const std::string path = folder.file("one.cf");
    URL url = URL::fromNativePath(path);
    TwoOpens opens(url);
    auto& a = opens.a;
    auto& b = opens.b;
    auto* fs = core::current_file_system();
    // A cut image left beside the file by a killed writer is no part of the container (the writer
    // died holding the writers' lock file, which it leaves too).
    std::ofstream(path + ".k5w~") << "K5CN";
    std::ofstream(path + ".k5w.lck").flush();

    const ino_t before = inode_of(path);
    InterfacePtr<IFile> stream;
    a->openStream(stream, u"root", 26);
    write_text(stream.get(), "first");
    stream = nullptr;
    EXPECT_NE(before, inode_of(path)) << "a change is a new file renamed over the old one";
    EXPECT_FALSE(std::filesystem::exists(path + ".k5w~"));
    // Listing the whole folder, and not asking for known names, also catches the left lock file
    // and a leftover under a name the test does not know of.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(std::vector<std::string>{"one.cf"}, names);

    // The other open held the replaced file: it reads and changes the new one.
    EXPECT_EQ(stream_text(b.get(), u"root"), "first");
    b->openStream(stream, u"other", 26);
    write_text(stream.get(), "second");
    stream = nullptr;
    EXPECT_EQ(stream_text(a.get(), u"other"), "second");
    EXPECT_EQ(a->findStreams(u"*"), (std::vector<wstring>{u"other", u"root"}));

    // A file opened read only is never written: the container only reads it.
    InterfacePtr<IFile> reader;
    fs->open(reader, url, 264 | 512);
    auto c = core::create_container_file();
    c->attach(reader.get(), 1);
    EXPECT_EQ(stream_text(c.get(), u"root"), "first");
}

// A container file at `path` holding the stream "root" with `text`.
void make_container(const std::string& path, const std::string& text) {
    // Locals are destroyed in reverse order: the stream is released first and written back while
    // the container and the file still exist. The file must therefore stay declared above the
    // container, and the container above the stream.
    InterfacePtr<IFile> file;
    core::current_file_system()->open(file, URL::fromNativePath(path), 26);
    auto container = core::create_container_file();
    container->create(file.get(), 1, 512);
    InterfacePtr<IFile> stream;
    container->openStream(stream, u"root", 26);
    write_text(stream.get(), text);
}

// Opens the container at `path` for writing and sets its stream "root" to `text`.
void change_container(const std::string& path, const std::string& text) {
    InterfacePtr<IFile> file;
    core::current_file_system()->open(file, URL::fromNativePath(path), 24);
    auto container = core::create_container_file();
    container->attach(file.get(), 1);
    InterfacePtr<IFile> stream;
    container->openStream(stream, u"root", 24);
    write_text(stream.get(), text);
    // An explicit flush makes the write-back happen inside this function, so that its error
    // reaches the caller as an exception. The tests of refused changes depend on that.
    stream->flush();
}

// Goes through a new open and a new container, so the text comes from the file under the path and
// not from a container that a test still holds.
std::string root_text(const std::string& path) {
    InterfacePtr<IFile> file;
    core::current_file_system()->open(file, URL::fromNativePath(path), 264);
    auto container = core::create_container_file();
    container->attach(file.get(), 1);
    return stream_text(container.get(), u"root");
}

TEST(ContainerFileTest, AReplacedFileKeepsItsOwnerAndGroup) {
    core_test::TempFolder folder;
    const std::string path = folder.file("one.cf");
    make_container(path, "old");
    // Giving a file to another owner normally needs a privileged account, hence the skip. A
    // replacement file made by the test's own account would not have the ids 4242 and 4343 by
    // itself, so finding them afterwards means they were carried over.
    if (::chown(path.c_str(), 4242, 4343) != 0) GTEST_SKIP() << "this account may not give files to another owner";
    ::chmod(path.c_str(), 0640);
    change_container(path, "new");
    struct stat st = {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(4242u, st.st_uid);
    EXPECT_EQ(4343u, st.st_gid);
    // The mask drops the file type bits that st_mode also carries: a regular file with these
    // permissions has 0100640, and 0100640 & 07777 is 0640.
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ("new", root_text(path));
}

TEST(ContainerFileTest, AChangeThroughASymbolicLinkReplacesItsTarget) {
    core_test::TempFolder folder;
    std::filesystem::create_directory(folder.file("real"));
    const std::string target = folder.file("real/one.cf");
    const std::string link = folder.file("one.cf");
    make_container(target, "old");
    // A relative target is resolved from the folder of the link, so "real/one.cf" is right here
    // whatever the current directory is.
    std::filesystem::create_symlink("real/one.cf", link);
    change_container(link, "new");
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ("new", root_text(target));
    // Neither folder may keep an image: the one with the real file, where the rename takes effect,
    // nor the one with the link.
    EXPECT_FALSE(std::filesystem::exists(target + ".k5w~"));
    EXPECT_FALSE(std::filesystem::exists(link + ".k5w~"));
}

TEST(ReplaceWholeTest, ALinkLeftUnderTheReplacementsNameIsNeverWrittenThrough) {
    core_test::TempFolder folder;
    const std::string path = folder.file("list.txt");
    std::ofstream(path) << "old";
    std::ofstream(folder.file("other")) << "other";
    // The leftover name shares its inode with "other". Opening it for writing would put the new
    // bytes into "other" too, so the replacement has to drop that name and create a fresh file
    // under it.
    std::filesystem::create_hard_link(folder.file("other"), path + ".k5w~");
    std::ofstream(path + ".k5w.lck").flush();  // left by the writer killed with that image
    EXPECT_TRUE(core::replace_whole(path, URL::fromNativePath(path), {'n', 'e', 'w'}));
    auto text_of = [](const std::string& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ("new", text_of(path));
    EXPECT_EQ("other", text_of(folder.file("other")));
    EXPECT_FALSE(std::filesystem::exists(path + ".k5w~"));
}

// A file that cannot be replaced whole is refused and left as it was, never written in place.
TEST(ContainerFileTest, AFileThatCannotBeReplacedWholeIsRefusedAndLeftAsItWas) {
    core_test::TempFolder folder;
    {
        SCOPED_TRACE("a file with another hard link");
        const std::string path = folder.file("one.cf");
        make_container(path, "old");
        // A rename changes one name only: "one.cf" would get the new file while "other.cf" kept
        // the old inode, and the two names would no longer be one file. The change is refused for
        // that reason, and both names are read back below.
        std::filesystem::create_hard_link(path, folder.file("other.cf"));
        try {
            change_container(path, "new");
            ADD_FAILURE() << "the change went through";
        } catch (const core::Exception& e) {
            EXPECT_EQ("the file has other hard links and cannot be replaced whole: file://" + path,
                      core::to_utf8(e.text()));
        }
        EXPECT_EQ("old", root_text(path));
        EXPECT_EQ("old", root_text(folder.file("other.cf")));
    }
    {
        SCOPED_TRACE("a folder the writer may not create files in");
        std::filesystem::create_directory(folder.file("closed"));
        const std::string path = folder.file("closed/one.cf");
        make_container(path, "old");
        ::chmod(path.c_str(), 0666);
        ::chmod(folder.path().c_str(), 0755);
        ::chmod(folder.file("closed").c_str(), 0555);
        // Another account, where this one would pass the folder's permissions.
        test_support::ChildProcess child([&] {
            // Root is not held back by the folder's 0555, so the child gives up that identity
            // first. Without root it stays as it is, because 0555 denies writing to the owner too.
            // The file itself has mode 0666, which leaves the folder as the cause of the error.
            if (::geteuid() == 0 && ::setuid(65534) != 0) {
                test_support::child_say("setuid failed");
                return;
            }
            try {
                change_container(path, "new");
                test_support::child_say("changed");
            } catch (const core::FileException& e) {
                test_support::child_say("error " + std::to_string(e.code()));
            }
        });
        // The child reports through a line of text, since an expectation failing in another
        // process would not reach this one. "changed" or "setuid failed" would show here as a
        // mismatch.
        EXPECT_EQ("error 4", child.readLine());
        child.finish();
        ::chmod(folder.file("closed").c_str(), 0755);
        EXPECT_EQ("old", root_text(path));
    }
}

// The scheme is registered in the file system that core::current_file_system() returns, which
// outlives a single test. SetUp therefore puts a new scheme object under the name and TearDown
// takes it away, so that mounts do not carry over from one test to the next.
class ContainerSchemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        scheme = core::create_container_scheme();
        // The object is queried for its IFileSystemScheme side, so the file system resolves URLs
        // with the same object on which the tests call mount.
        core::current_file_system()->registerScheme(core::container_scheme_name,
                                                    scheme.query<core::IFileSystemScheme>().get());
    }
    void TearDown() override { core::current_file_system()->revokeScheme(core::container_scheme_name); }

    InterfacePtr<core::IContainerScheme> scheme;
};

TEST_F(ContainerSchemeTest, AMountedFileIsAFolder) {
    auto* fs = core::current_file_system();
    auto file = core::create_memory_file();
    // An empty file is accepted here and becomes a container, whereas a file with other content
    // gives an empty URL, as the next test shows.
    URL root = scheme->mount(file.get(), 512, 0);
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root.scheme(), u"k5stg");
    EXPECT_TRUE(root.endsWithSeparator());

    InterfacePtr<IFile> stream;
    try {
        // 792 is 794 without the bit of value 2. With it the missing stream is made; without it
        // the open fails with code 1.
        fs->open(stream, root.combine(u"ib.pfl"), 792);
        ADD_FAILURE();
    } catch (const core::FileException& e) {
        EXPECT_EQ(e.code(), 1);
    }
    fs->open(stream, root.combine(u"ib.pfl"), 794);
    write_text(stream.get(), "profile");
    stream = nullptr;
    fs->open(stream, root.combine(u"Z.pfl"), 18);
    stream = nullptr;

    InterfacePtr<core::IFileIterator> it;
    fs->find(it, root, u"*.pfl");
    ASSERT_TRUE(it);
    std::vector<wstring> names;
    // find leaves the iterator on its first match, so the entry is read before next() is called.
    // With no match the pointer stays null, which is why it is asserted before the loop.
    do {
        names.push_back(it->url().baseName());
        EXPECT_TRUE(it->modificationTime().isEmpty());
        EXPECT_FALSE(it->setAttributes(core::file_attribute_readonly)) << "nothing on disk to change";
    } while (it->next());
    EXPECT_EQ(names, (std::vector<wstring>{u"ib.pfl", u"Z.pfl"}));
    fs->find(it, root.combine(u"ib.pfl"), nullptr);
    ASSERT_TRUE(it);
    EXPECT_EQ(it->size(), 7u);
    fs->find(it, root, u"*.none");
    EXPECT_FALSE(it);

    // The target differs from the existing "Z.pfl" in case alone, so that empty stream is
    // replaced. The read through "Z.PFL" gives "profile" and not an empty text.
    fs->move(root.combine(u"ib.pfl"), root.combine(u"z.pfl"));
    fs->open(stream, root.combine(u"Z.PFL"), 264);
    EXPECT_EQ(read_text(stream.get()), "profile");
    stream = nullptr;
    fs->copy(root.combine(u"z.pfl"), root.combine(u"copy"));
    fs->remove(root, u"*.pfl");
    fs->find(it, root, u"*");
    ASSERT_TRUE(it);
    EXPECT_EQ(it->url().baseName(), u"copy");
    EXPECT_FALSE(it->next());

    // The mounted file holds what was written, as a container.
    auto check = core::create_container_file();
    // The attach is itself the check: it throws when the bytes are not a whole container. It runs
    // before the unmount, so the changes must already be in the file by then.
    check->attach(file.get(), 0);
    scheme->unmount(root);
    try {
        fs->open(stream, root.combine(u"copy"), 264);
        ADD_FAILURE();
    } catch (const core::FileException& e) {
        // An unmounted folder gives code 2, where a missing stream in a mounted one gave code 1.
        EXPECT_EQ(e.code(), 2);
    }
}

TEST_F(ContainerSchemeTest, FilesThatAreNotContainersDoNotMount) {
    auto file = core::create_memory_file();
    write_text(file.get(), "not a container");
    EXPECT_TRUE(scheme->mount(file.get(), 512, 0).empty());
    EXPECT_TRUE(scheme->mount(nullptr, 512, 0).empty());
    scheme->unmount(URL::parse(u"k5stg://unknown/"));  // ignored
    EXPECT_FALSE(scheme->mountedContainer(URL::parse(u"k5stg://unknown/x")));
}

}  // namespace

namespace {

// A container file that one process holds for writing stays its own across each replacement:
// while another process keeps trying to open it (with its own temporary folder), the writer never
// meets "file is in use" from its own file.
TEST(ContainerFileTest, NoOtherOpenGetsInBetweenAWritersReplacements) {
    core_test::TempFolder folder, tmpWriter, tmpOpener;
    const std::string path = folder.file("one.cf");
    const std::string done = folder.file("done");
    make_container(path, "old");
    constexpr int changes = 150;
    test_support::ChildProcess writer([&] {
        ::setenv("TMPDIR", tmpWriter.path().c_str(), 1);
        int failed = 0;
        try {
            InterfacePtr<IFile> file;
            core::current_file_system()->open(file, URL::fromNativePath(path), 24);
            auto container = core::create_container_file();
            container->attach(file.get(), 1);
            test_support::child_say("holding");
            for (int i = 0; i < changes; ++i) {
                // The inner catch counts a failed change and lets the loop go on. The outer one
                // sets -1 when the open or the attach fails, so "0" is reported only if the file
                // was held and the 150 changes went through.
                try {
                    InterfacePtr<IFile> stream;
                    container->openStream(stream, u"root", 24);
                    write_text(stream.get(), "change " + std::to_string(i));
                    stream->flush();
                } catch (const core::Exception&) {
                    ++failed;
                }
            }
        } catch (const core::Exception&) {
            failed = -1;
        }
        // Written after failures too, because the opener's loop ends on this file and would
        // otherwise run on without end.
        std::ofstream(done) << "done";
        test_support::child_say(std::to_string(failed));
        test_support::child_wait_for_end();
        _exit(0);
    });
    ASSERT_EQ("holding", writer.readLine());
    test_support::ChildProcess opener([&] {
        ::setenv("TMPDIR", tmpOpener.path().c_str(), 1);
        while (!std::filesystem::exists(done)) {
            // Tries a reading open and a writing one in turn. Being refused is expected and
            // ignored, and an open that succeeds is released at the end of the inner block.
            for (int mode : {264, 24}) {
                try {
                    InterfacePtr<IFile> file;
                    core::current_file_system()->open(file, URL::fromNativePath(path), mode);
                } catch (const core::FileException&) {
                }
            }
        }
        test_support::child_say("done");
        _exit(0);
    });
    EXPECT_EQ("0", writer.readLine()) << "changes of the writer that failed";
    EXPECT_EQ("done", opener.readLine());
    writer.finish();
    // The last change has the number 149, so an earlier number here would mean that a change
    // reported as made was lost.
    EXPECT_EQ("change " + std::to_string(changes - 1), root_text(path));
}

}  // namespace

namespace {

// What another process does to the container's path while this one holds it open: the holder's
// next read gives the path's new container, its own where the path names nothing, and a file
// error where the path cannot be looked at; the old content is never served as current.
TEST(ContainerFileTest, AHolderReadsThePathsFileOrFailsNeverAStaleOne) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;  // run in a child process
        // What isCurrent must answer after the change. It stays true for a removed path: no other
        // file has taken the name, and the open file still has its content.
        bool current;
        std::string read;  // the text of "root", or "error N"
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, true, "old"},
        {"replaced",
         [](const std::string& path) {
             InterfacePtr<IFile> file;
             // The parent keeps the file open meanwhile. These bits add up to 792, which is the
             // value TwoOpens uses for its two simultaneous opens, less the bit of value 2.
             core::current_file_system()->open(file, URL::fromNativePath(path), 8 | 16 | 256 | 512);
             auto container = core::create_container_file();
             container->attach(file.get(), 1);
             InterfacePtr<IFile> stream;
             container->openStream(stream, u"root", 24);
             write_text(stream.get(), "new");
             stream->flush();
         },
         false, "new"},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }, true, "old"},
        {"a loop of links",
         [](const std::string& path) {
             // The link's target is the bare name "one.cf". Renamed to that name it points at
             // itself, so resolving the path fails. It is made under another name first because
             // create_symlink does not replace an existing file, while rename does.
             std::filesystem::create_symlink(std::filesystem::path(path).filename(), path + ".link");
             std::filesystem::rename(path + ".link", path);
         },
         false, "error 4"},
    };
    for (const Case& c : cases) {
        core_test::TempFolder folder, tmpChild;
        const std::string path = folder.file("one.cf");
        make_container(path, "old");
        InterfacePtr<IFile> file;
        core::current_file_system()->open(file, URL::fromNativePath(path), 264 | 512);
        auto container = core::create_container_file();
        container->attach(file.get(), 1);
        // This read comes before the change on purpose: the container has now seen "old" and could
        // serve it again from what it knows.
        ASSERT_EQ(stream_text(container.get(), u"root"), "old");
        test_support::ChildProcess child([&] {
            ::setenv("TMPDIR", tmpChild.path().c_str(), 1);
            c.change(path);
            test_support::child_say("changed");
            _exit(0);
        });
        ASSERT_EQ(child.readLine(), "changed") << c.name;
        child.finish();
        // Asked before the next read, when the holder has not yet gone back to the path since the
        // change.
        EXPECT_EQ(file.query<core::IDiskFileInfo>()->isCurrent(), c.current) << c.name;
        std::string read;
        try {
            read = stream_text(container.get(), u"root");
        } catch (const core::FileException& e) {
            // Errors and texts share one string, so a row states a single expected result for both
            // kinds of outcome.
            read = "error " + std::to_string(e.code());
        }
        EXPECT_EQ(read, c.read) << c.name;
    }
}

}  // namespace
