// The disk side of the file system: open modes, sharing within the process and with other processes,
// the file lock, folders, removal by mask, copy and move.
#include "platform/core/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "file_test_support.h"
#include "platform/core/date.h"
#include "platform/core/disk_file.h"
#include "platform/core/exception.h"
#include "platform/core/file_share_lock.h"
#include "platform/core/step_points.h"
#include "support/child_process.h"
#include "support/watched_threads.h"

namespace {

using core::FileException;
using core::IFile;
using core::InterfacePtr;
using core::URL;
using core_test::FileChild;
using core_test::TempFolder;

class FileSystemTest : public ::testing::Test {
protected:
    URL url(const std::string& name) const { return URL::fromNativePath(folder.file(name)); }

    InterfacePtr<IFile> open(const std::string& name, int mode) {
        InterfacePtr<IFile> file;
        core::current_file_system()->open(file, url(name), mode);
        return file;
    }

    // The FileException code of opening the file, or 0 when it opens.
    int openError(const std::string& name, int mode) {
        try {
            open(name, mode);
            return 0;
        } catch (const FileException& e) {
            return e.code();
        }
    }

    void writeText(const std::string& name, const std::string& text) {
        std::ofstream(folder.file(name), std::ios::binary) << text;
    }

    std::string readText(const std::string& name) {
        std::ifstream in(folder.file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    bool exists(const std::string& name) { return std::filesystem::exists(folder.file(name)); }

    TempFolder folder;
};

TEST_F(FileSystemTest, OpenModesCreateButNeverTruncate) {
    struct Case {
        int mode;
        bool createsMissing;
    } cases[] = {{264, false}, {24, false}, {8, false}, {26, true}, {18, true}, {16, true}, {794, true}, {792, false}};
    for (const Case& c : cases) {
        std::string name = "missing" + std::to_string(c.mode);
        EXPECT_EQ(openError(name, c.mode), c.createsMissing ? 0 : 1) << c.mode;
        EXPECT_EQ(exists(name), c.createsMissing) << c.mode;

        std::string kept = "kept" + std::to_string(c.mode);
        writeText(kept, "contents");
        auto file = open(kept, c.mode);
        EXPECT_EQ(file->size(), 8u) << "mode " << c.mode << " must not truncate";
    }
}

TEST_F(FileSystemTest, ErrorsForMissingFolderEmptyPathAndFolders) {
    EXPECT_EQ(openError("no/such/file", 264), 2);
    EXPECT_EQ(openError("no/such/file", 26), 2);
    std::filesystem::create_directory(folder.file("sub"));
    EXPECT_EQ(openError("sub", 264), 4);
    InterfacePtr<IFile> file;
    try {
        core::current_file_system()->open(file, URL(u"file", u""), 264);
        ADD_FAILURE();
    } catch (const FileException& e) {
        EXPECT_EQ(e.code(), 3);
    }
}

TEST_F(FileSystemTest, ReadWriteSeekAndSetEnd) {
    auto file = open("data", 26);
    file->write("hello world", 11);
    EXPECT_EQ(file->position(), 11u);
    EXPECT_EQ(file->seek(-5, core::seek_end), 6u);
    EXPECT_EQ(file->seek(100, 3), 6u) << "an unknown origin leaves the position";
    char buffer[16] = {};
    EXPECT_EQ(file->read(buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(file->read(buffer, sizeof buffer), 0u);
    file->seek(5, core::seek_begin);
    file->setEndOfFile();
    file->flush();
    EXPECT_EQ(readText("data"), "hello");
    EXPECT_EQ(file->url(), url("data"));

    file = nullptr;
    auto reader = open("data", 264);
    EXPECT_THROW(reader->write("x", 1), FileException);
    EXPECT_THROW(reader->setEndOfFile(), FileException);
}

// Each row: a first open, a second open of the same file, and whether the second is refused.
TEST_F(FileSystemTest, SharingBetweenOpensOfOneProcess) {
    struct Case {
        int first;
        int second;
        bool refused;
    } cases[] = {
        {264, 264, false},                     // readers share
        {24, 264, true},                       // exclusive holder refuses readers
        {264, 24, true},                       // an exclusive open is refused while a reader has it
        {24, 24, true},    {792, 792, false},  // shared read-write holders
        {794, 26, true},                       // the lock-file test fails while a holder keeps the file
        {264, 16, true},                       // a reader that does not share writing keeps writers out
        {776, 272, false},                     // a reader sharing both lets in a writer that shares reading
        {776, 16, true},                       // but not a writer that refuses readers
        {16, 264, true},                       // a writer that does not share reading keeps readers out
    };
    writeText("shared", "x");
    for (const Case& c : cases) {
        auto first = open("shared", c.first);
        EXPECT_EQ(openError("shared", c.second), c.refused ? 5 : 0) << c.first << " then " << c.second;
    }
    EXPECT_EQ(openError("shared", 24), 0) << "every open was released";
}

// Every child runs with a temporary folder of its own: the locks live on the files and folders.
TEST_F(FileSystemTest, LocksHoldBetweenProcessesWhoseTemporaryFoldersDiffer) {
    writeText("data", "");
    const struct Case {
        const char* name;
        FileChild::Action action;
        int childMode;
        std::function<bool()> refused;  // whether this process is kept out
    } cases[] = {
        {"an exclusive open", FileChild::Action::open, 26, [&] { return openError("data", 264) == 5; }},
        {"a reader keeps writers out", FileChild::Action::open, 264, [&] { return openError("data", 24) == 5; }},
        {"a file lock", FileChild::Action::lock, 792,
         [&] {
             auto lock = open("data", 792).query<core::IFileLock>();
             try {
                 lock->lock(0xFFFF, 0, 1);
                 return false;
             } catch (const FileException& e) {
                 return e.code() == 6;
             }
         }},
        {"a folder lock", FileChild::Action::lockFolder, 0,
         [&] {
             core::FolderLock lock;
             return !lock.tryAcquire(URL::fromNativePath(folder.path() + "/"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            FileChild child(c.action, c.action == FileChild::Action::lockFolder ? folder.path() : folder.file("data"),
                            c.childMode);
            ASSERT_EQ(child.report(), "ok");
            EXPECT_TRUE(c.refused());
        }
        EXPECT_FALSE(c.refused()) << "the child's end let go";
    }
}

// Threads of one process opening one file: an exclusive open is never held twice, and opens that
// share go on beside each other; every open lets go at the end.
TEST_F(FileSystemTest, OpensInManyThreadsKeepTheirSharing) {
    writeText("data", "");
    std::atomic<int> exclusiveHolders{0}, overlaps{0}, exclusiveOpens{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 150; ++i) {
                const bool exclusive = (t + i) % 3 == 0;
                try {
                    auto file = open("data", exclusive ? 24 : 792);
                    if (exclusive) {
                        ++exclusiveOpens;
                        if (exclusiveHolders.fetch_add(1) != 0) ++overlaps;
                        std::this_thread::yield();
                        --exclusiveHolders;
                    }
                } catch (const FileException& e) {
                    if (e.code() != 5) ++overlaps;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(0, overlaps.load());
    EXPECT_GT(exclusiveOpens.load(), 0);
    EXPECT_FALSE(core::FileShareLock::inUse(folder.file("data")));
    EXPECT_EQ(openError("data", 24), 0);
}

// Another program that flocks the file (a backup or a copy tool) and keeps it makes an open wait a
// bounded time, then answer "in use" naming the file, whatever the open's mode; once it lets go
// the file opens.
TEST_F(FileSystemTest, AnOpenWaitsForAnotherProgramsFlockOnlyABoundedTime) {
    writeText("data", "x");
    const std::string path = folder.file("data");
    test_support::ChildProcess tool([&] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
        test_support::child_say("held");
        test_support::child_wait_for_end();
        _exit(0);
    });
    ASSERT_EQ("held", tool.readLine());
    // The open runs on a thread of its own: a wait without bound fails the test instead of
    // stopping it.
    auto answer = std::async(std::launch::async, [&] {
        try {
            open("data", core::open_read | core::open_share_read | core::open_share_write);
            return std::string("opened");
        } catch (const FileException& e) {
            return core::to_utf8(e.text());
        }
    });
    const bool answered = test_support::wait_while_progressing(answer, std::chrono::seconds(120));
    if (!answered) tool.kill();  // lets the open go, so that the test ends
    ASSERT_TRUE(answered) << "the open waits on";
    EXPECT_EQ("file is in use: " + core::to_utf8(url("data").text()), answer.get());
    tool.finish();
    EXPECT_EQ(0, openError("data", core::open_read | core::open_share_read));
}

// A copy killed part way (in a child process) leaves the destination as it was, whole; the next
// copy leaves nothing beside it.
TEST_F(FileSystemTest, ACopyKilledPartWayLeavesTheOldDestination) {
    writeText("source", std::string(1 << 20, 's'));
    writeText("target", "old");
    test_support::ChildProcess copier([&] {
        core::set_step_observer([](const char* step) {
            if (std::string(step) == "file.write.part") ::raise(SIGKILL);
        });
        core::current_file_system()->copy(url("source"), url("target"));
        test_support::child_say("copied");
        _exit(0);
    });
    EXPECT_EQ("", copier.readLine()) << "the copy ran to its end";
    EXPECT_EQ("old", readText("target"));
    core::current_file_system()->copy(url("source"), url("target"));
    EXPECT_EQ(std::string(1 << 20, 's'), readText("target"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"source", "target"}), names);
}

TEST_F(FileSystemTest, ExclusiveOpenByAnotherProcess) {
    writeText("Z7k5.lck", "");
    FileChild child(FileChild::Action::open, folder.file("Z7k5.lck"), 26);
    ASSERT_EQ(child.report(), "ok");
    EXPECT_EQ(openError("Z7k5.lck", 26), 5);
    EXPECT_EQ(openError("Z7k5.lck", 264), 5);
    child.finish();
    EXPECT_EQ(openError("Z7k5.lck", 26), 0);
}

TEST_F(FileSystemTest, AnotherProcessIsRefusedWhileThisOneHoldsTheFile) {
    writeText("users.usr", "");
    auto holder = open("users.usr", 24);
    FileChild child(FileChild::Action::open, folder.file("users.usr"), 264);
    EXPECT_EQ(child.report(), "error 5");
}

TEST_F(FileSystemTest, SharedHoldersInTwoProcesses) {
    writeText("Z7k5.lck", "");
    FileChild child(FileChild::Action::open, folder.file("Z7k5.lck"), 794);
    ASSERT_EQ(child.report(), "ok");
    EXPECT_EQ(openError("Z7k5.lck", 794), 0);
    EXPECT_EQ(openError("Z7k5.lck", 26), 5);
}

TEST_F(FileSystemTest, FileLockBetweenOpensAndReleasedWhenItsHolderDies) {
    writeText("Z7k5.log", "");
    auto mine = open("Z7k5.log", 792);
    auto lock = mine.query<core::IFileLock>();
    ASSERT_TRUE(lock);

    FileChild child(FileChild::Action::lock, folder.file("Z7k5.log"), 792);
    ASSERT_EQ(child.report(), "ok");
    try {
        lock->lock(0xFFFF, 0, 1);
        ADD_FAILURE() << "the child holds the lock";
    } catch (const FileException& e) {
        EXPECT_EQ(e.code(), 6);
    }
    child.kill();
    lock->lock(0xFFFF, 0, 1);

    // Another open in this process is refused until the lock is given back.
    auto other = open("Z7k5.log", 792);
    auto otherLock = other.query<core::IFileLock>();
    EXPECT_THROW(otherLock->lock(0xFFFF, 0, 1), FileException);
    lock->unlock(0xFFFF, 0, 1);
    otherLock->lock(0xFFFF, 0, 1);
    otherLock->unlock(0xFFFF, 0, 1);
}

TEST_F(FileSystemTest, RemoveByMaskRemovesOnlyMatchingFiles) {
    for (const char* name : {"Z7k5tmp.z7d", "z7k5TMP.z7l", "Z7k5tmp", "Z7k5.z7d", "Z7k5tmp2.z7d", "xZ7k5tmp.a"})
        writeText(name, "x");
    std::filesystem::create_directory(folder.file("Z7k5tmp.dir"));
    core::current_file_system()->remove(URL::fromNativePath(folder.path() + "/"), u"Z7k5tmp.*");
    EXPECT_FALSE(exists("Z7k5tmp.z7d"));
    EXPECT_FALSE(exists("z7k5TMP.z7l"));
    for (const char* name : {"Z7k5tmp", "Z7k5.z7d", "Z7k5tmp2.z7d", "xZ7k5tmp.a", "Z7k5tmp.dir"})
        EXPECT_TRUE(exists(name)) << name;
}

TEST_F(FileSystemTest, RemoveKeepsFilesThatAreOpen) {
    writeText("Z7k5tmp.z7d", "x");
    writeText("Z7k5tmp.z7j", "x");
    auto open_ = open("Z7k5tmp.z7d", 264);
    try {
        core::current_file_system()->remove(URL::fromNativePath(folder.path()), u"Z7k5tmp.*");
        ADD_FAILURE();
    } catch (const FileException& e) {
        EXPECT_EQ(e.code(), 4);
    }
    EXPECT_TRUE(exists("Z7k5tmp.z7d"));
    EXPECT_FALSE(exists("Z7k5tmp.z7j"));
    EXPECT_THROW(core::current_file_system()->remove(url("Z7k5tmp.z7d"), nullptr), FileException);
    open_ = nullptr;
    core::current_file_system()->remove(url("Z7k5tmp.z7d"), nullptr);
    EXPECT_FALSE(exists("Z7k5tmp.z7d"));
}

// A process that cannot open the file to look at its locks (here: no descriptor left) takes a file
// that another process holds as held, so that a removal keeps it, as it keeps one it sees held.
TEST_F(FileSystemTest, AFileThatCannotBeLookedAtIsTakenAsHeld) {
    writeText("Z7k5tmp.z7d", "x");
    FileChild holder(FileChild::Action::open, folder.file("Z7k5tmp.z7d"), 264);
    ASSERT_EQ(holder.report(), "ok");
    const std::string held = folder.file("Z7k5tmp.z7d");
    const std::string missing = folder.file("missing.z7d");
    test_support::ChildProcess looker([&] {
        const rlimit few{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(1);
        while (::dup(STDIN_FILENO) >= 0) {
        }
        const bool heldInUse = core::FileShareLock::inUse(held);
        const bool missingInUse = core::FileShareLock::inUse(missing);
        test_support::child_say(std::string(heldInUse ? "held" : "free") + (missingInUse ? " held" : " free"));
        _exit(0);
    });
    EXPECT_EQ(looker.readLine(), "held free");
    holder.finish();
}

// While one open of a file stays, the descriptors of the file's other opens that closed are kept
// (closing one would drop a database library's locks), and the next open takes one again: 200
// opens and closes of the file under a limit of 40 descriptors beyond those open at the start.
TEST_F(FileSystemTest, OpensOfAHeldFileTakeTheirKeptDescriptorsAgain) {
    writeText("Z7k5.log", "x");
    const std::string path = folder.file("Z7k5.log");
    // In a child (whose limit the test may lower), which holds the one open that stays.
    test_support::ChildProcess churn([&] {
        auto held =
            open("Z7k5.log", core::open_read | core::open_write | core::open_share_read | core::open_share_write);
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            count += entry.path().empty() ? 0 : 1;
        const rlimit few{static_cast<rlim_t>(count + 40), static_cast<rlim_t>(count + 40)};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(1);
        for (int i = 0; i < 200; ++i) {
            try {
                core::InterfacePtr<core::IFile> again;
                core::current_file_system()->open(
                    again, URL::fromNativePath(path),
                    i % 2 == 0 ? core::open_read | core::open_share_read | core::open_share_write
                               : core::open_read | core::open_write | core::open_share_read | core::open_share_write);
            } catch (const core::Exception& e) {
                test_support::child_say("failed at open " + std::to_string(i + 1) + ": " + core::to_utf8(e.text()));
                _exit(0);
            }
        }
        test_support::child_say("ok");
        _exit(0);
    });
    EXPECT_EQ(churn.readLine(), "ok");
}

TEST_F(FileSystemTest, RemoveFileFolderAndNothing) {
    auto* fs = core::current_file_system();
    fs->createFolder(URL::fromNativePath(folder.file("a/b/c/")));
    fs->createFolder(URL::fromNativePath(folder.file("a/b/c")));  // exists: no error
    writeText("a/b/c/f", "x");
    writeText("a/g", "x");
    EXPECT_THROW(fs->createFolder(url("a/g")), FileException);
    fs->remove(url("a/g"), nullptr);
    EXPECT_FALSE(exists("a/g"));
    fs->remove(url("a"), nullptr);
    EXPECT_FALSE(exists("a"));
    fs->remove(url("a"), nullptr);  // already gone
}

TEST_F(FileSystemTest, MoveReplacesAnExistingDestination) {
    writeText("DBNames.New", "new list");
    writeText("DBNames", "old list");
    auto* fs = core::current_file_system();
    fs->move(url("DBNames.New"), url("DBNames"));
    EXPECT_FALSE(exists("DBNames.New"));
    EXPECT_EQ(readText("DBNames"), "new list");

    try {
        fs->move(url("DBNames.New"), url("DBNames"));
        ADD_FAILURE();
    } catch (const FileException& e) {
        EXPECT_EQ(e.code(), 1);
    }

    writeText("next", "next");
    auto holder = open("DBNames", 264);
    try {
        fs->move(url("next"), url("DBNames"));
        ADD_FAILURE() << "replaced a file that is open";
    } catch (const FileException& e) {
        EXPECT_EQ(e.code(), 5);
    }
    EXPECT_EQ(readText("DBNames"), "new list");
}

TEST_F(FileSystemTest, CopyReplacesTheDestinationWhole) {
    writeText("from", "short");
    writeText("to", "a much longer text");
    core::current_file_system()->copy(url("from"), url("to"));
    EXPECT_EQ(readText("to"), "short");
    EXPECT_EQ(readText("from"), "short");

    // Copying a file onto itself must not cut it to nothing before reading it.
    try {
        core::current_file_system()->copy(url("from"), url("from"));
        ADD_FAILURE();
    } catch (const FileException& e) {
        EXPECT_EQ(e.code(), 5);
    }
    EXPECT_EQ(readText("from"), "short");
}

TEST_F(FileSystemTest, FindByMaskOrTheUrlItself) {
    for (const char* name : {"b.cf", "A.CF", "c.txt", "cf"}) writeText(name, "xyz");
    std::filesystem::create_directory(folder.file("d.cf"));
    auto* fs = core::current_file_system();
    struct Case {
        const char16_t* mask;
        std::vector<std::string> names;
    } cases[] = {
        {u"*.cf", {"A.CF", "b.cf", "d.cf"}},
        {u"?.txt", {"c.txt"}},
        {u"*", {"A.CF", "b.cf", "c.txt", "cf", "d.cf"}},
        {u"*.none", {}},
    };
    for (const Case& c : cases) {
        InterfacePtr<core::IFileIterator> it;
        fs->find(it, URL::fromNativePath(folder.path()), c.mask);
        std::vector<std::string> found;
        if (it) {
            do {
                URL entry = it->url();
                found.push_back(core::to_utf8(entry.baseName()));
                EXPECT_EQ(entry.folder().nativePath(), folder.path() + "/");
            } while (it->next());
            EXPECT_FALSE(it->next());
        }
        EXPECT_EQ(found, c.names) << core::to_utf8(c.mask);
        EXPECT_EQ(static_cast<bool>(it), !c.names.empty()) << "null when nothing matches";
    }

    InterfacePtr<core::IFileIterator> it;
    fs->find(it, url("c.txt"), nullptr);
    ASSERT_TRUE(it);
    EXPECT_EQ(it->url(), url("c.txt"));
    EXPECT_EQ(it->size(), 3u);
    EXPECT_EQ(it->attributes() & core::file_attribute_directory, 0u);
    EXPECT_FALSE(it->modificationTime().isEmpty());
    EXPECT_TRUE(it->setModificationTime(core::Date(2004, 2, 29, 12, 30, 15)));
    EXPECT_EQ(it->modificationTime(), core::Date(2004, 2, 29, 12, 30, 15));
    fs->find(it, url("c.txt"), nullptr);
    EXPECT_EQ(it->modificationTime(), core::Date(2004, 2, 29, 12, 30, 15));
    EXPECT_TRUE(it->setAttributes(core::file_attribute_readonly));
    fs->find(it, url("c.txt"), nullptr);
    EXPECT_NE(it->attributes() & core::file_attribute_readonly, 0u);
    EXPECT_FALSE(it->next());
    fs->find(it, url("missing"), nullptr);
    EXPECT_FALSE(it);
}

// Listing a folder that is not there finds nothing; a folder that cannot be read (here a loop of
// links) is an error, never an empty folder that a caller would take for "nothing to move".
TEST_F(FileSystemTest, AFolderThatCannotBeReadIsNoEmptyFolder) {
    std::filesystem::create_directory_symlink(folder.file("loop"), folder.file("loop"));
    auto* fs = core::current_file_system();
    InterfacePtr<core::IFileIterator> it;
    fs->find(it, URL::fromNativePath(folder.file("missing") + "/"), u"*");
    EXPECT_FALSE(it);
    const URL loop = URL::fromNativePath(folder.file("loop") + "/");
    try {
        fs->find(it, loop, u"*.new");
        ADD_FAILURE() << "listed";
    } catch (const core::FileException& e) {
        EXPECT_EQ(e.code(), 4);
        EXPECT_EQ(e.text(), core::FileException(4, loop.text()).text());
    }
}

TEST_F(FileSystemTest, CopyFileFromCurrentPositions) {
    struct Case {
        int64_t count;
        uint64_t copied;
        const char* result;
    } cases[] = {{-1, 7, "ab3456789"}, {2, 2, "ab34"}, {0, 0, "ab"}, {100, 7, "ab3456789"}};
    for (const Case& c : cases) {
        auto src = core::create_memory_file();
        src->write("0123456789", 10);
        auto dst = core::create_memory_file();
        dst->write("ab", 2);
        // The destination grows from its position; the source is read from its position.
        dst->seek(2, core::seek_begin);
        src->seek(-7, core::seek_end);
        EXPECT_EQ(core::copy_file(src.get(), dst.get(), c.count), c.copied);
        std::string text(dst->size(), '\0');
        dst->seek(0, core::seek_begin);
        dst->read(text.data(), static_cast<uint32_t>(text.size()));
        EXPECT_EQ(text, c.result) << c.count;
    }
}

TEST(FolderLockTest, OneHolderAtATimeAndNothingInTheFolder) {
    TempFolder folder;
    const URL url = URL::fromNativePath(folder.path() + "/");
    core::FolderLock first, second;
    EXPECT_TRUE(first.tryAcquire(url));
    EXPECT_FALSE(second.tryAcquire(url)) << "two holders in one process conflict too";
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    first.release();
    EXPECT_TRUE(second.tryAcquire(url));
    core::FolderLock missing;
    try {
        missing.tryAcquire(URL::fromNativePath(folder.file("none")));
        ADD_FAILURE() << "a missing folder was locked";
    } catch (const FileException& e) {
        EXPECT_EQ(1, e.code());
    }
}

}  // namespace
