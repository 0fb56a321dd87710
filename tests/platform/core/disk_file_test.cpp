// Files replaced whole (core::replace_whole) with several writers, other opens, killed writers and
// what the new file carries; each case runs real child processes.
#include "platform/core/disk_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "file_test_support.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/object.h"
#include "platform/core/step_points.h"
#include "support/child_process.h"

namespace {

using core::URL;
using test_support::child_say;
using test_support::ChildProcess;

std::string text_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> image_of(char letter, size_t size) {
    std::vector<uint8_t> bytes(size, static_cast<uint8_t>(letter));
    bytes.front() = '<';
    bytes.back() = '>';
    return bytes;
}

std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The names beside `path` that replacements are written under.
std::vector<std::string> images_beside(const std::string& path) {
    std::vector<std::string> found;
    const std::string prefix = std::filesystem::path(path).filename().string() + ".k5w~";
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path().string());
    return found;
}

// What a child writer does at the steps of its write: says so, and at the named step waits
// until the parent makes the file `goFile` (a sibling child holds a copy of the parent's end of
// every child's input, so closing it would not reach the child) or kills it.
struct StepPlan {
    const char* pauseAt = nullptr;
    std::string goFile;
    bool saidWaiting = false;
};
StepPlan* step_plan = nullptr;

void follow_step_plan(const char* step) {
    if (step_plan == nullptr) return;
    if (std::strcmp(step, "replace_whole.waiting") == 0 && !step_plan->saidWaiting) {
        step_plan->saidWaiting = true;
        child_say("waiting");
    }
    if (step_plan->pauseAt != nullptr && std::strcmp(step, step_plan->pauseAt) == 0) {
        step_plan->pauseAt = nullptr;
        child_say("paused");
        while (::access(step_plan->goFile.c_str(), F_OK) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A writer in a child process (with a temporary folder of its own) that replaces the file once,
// pausing at a step when asked, and reports "true", or "error <code>" for a file error.
std::unique_ptr<ChildProcess> start_writer(const std::string& path, const std::vector<uint8_t>& image,
                                           const std::string& tmp, const char* pauseAt = nullptr,
                                           const std::string& goFile = {}) {
    return std::make_unique<ChildProcess>([=] {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        static StepPlan plan;
        plan.pauseAt = pauseAt;
        plan.goFile = goFile;
        step_plan = &plan;
        core::set_step_observer(&follow_step_plan);
        try {
            child_say(core::replace_whole(path, URL::fromNativePath(path), image) ? "true" : "false");
        } catch (const core::FileException& e) {
            child_say("error " + std::to_string(e.code()));
        }
        _exit(0);
    });
}

// Two processes replacing one file (one through a symbolic link, each with its own temporary
// folder) take turns: every answer is true and the file is never seen other than whole.
TEST(ReplaceWholeTest, TwoWritersTakeTurnsAndTheFileIsAlwaysWhole) {
    core_test::TempFolder folder, tmpA, tmpB;
    const std::string path = folder.file("value.txt");
    const std::string link = folder.file("link.txt");
    std::filesystem::create_symlink("value.txt", link);
    const std::vector<uint8_t> a = image_of('a', 1 << 20), b = image_of('b', 1 << 20);
    ASSERT_TRUE(core::replace_whole(path, URL::fromNativePath(path), a));
    constexpr int rounds = 25;
    auto writer = [&](const std::string& name, const std::vector<uint8_t>& image, const std::string& tmp) {
        return std::make_unique<ChildProcess>([=] {
            ::setenv("TMPDIR", tmp.c_str(), 1);
            int answered = 0;
            for (int i = 0; i < rounds; ++i) {
                try {
                    if (core::replace_whole(name, URL::fromNativePath(name), image)) ++answered;
                } catch (const core::Exception&) {
                }
            }
            child_say(std::to_string(answered));
            _exit(0);
        });
    };
    std::atomic<bool> writing{true};
    int cut = 0;
    std::thread watcher([&] {
        while (writing) {
            const std::string seen = text_of(path);
            if (seen != as_text(a) && seen != as_text(b)) ++cut;
        }
    });
    auto first = writer(path, a, tmpA.path());
    auto second = writer(link, b, tmpB.path());
    const std::string firstAnswers = first->readLine(), secondAnswers = second->readLine();
    writing = false;
    watcher.join();
    EXPECT_EQ(std::to_string(rounds), firstAnswers);
    EXPECT_EQ(std::to_string(rounds), secondAnswers);
    EXPECT_EQ(0, cut) << "reads that met a cut file";
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(images_beside(path).empty());
    EXPECT_FALSE(std::filesystem::exists(path + ".k5w.lck"));
}

// A writer that starts while another is inside its write waits for it; the second writer killed
// after the first returned leaves the first one's file whole.
TEST(ReplaceWholeTest, AWriterKilledAfterAnotherReturnedLeavesItsFileWhole) {
    core_test::TempFolder folder, tmpA, tmpB;
    const std::string path = folder.file("value.txt");
    const std::vector<uint8_t> old = image_of('o', 300000), a = image_of('a', 1 << 20), b = image_of('b', 1 << 20);
    ASSERT_TRUE(core::replace_whole(path, URL::fromNativePath(path), old));
    const std::string goFirst = tmpA.file("go"), goSecond = tmpB.file("go");
    auto first = start_writer(path, a, tmpA.path(), "file.write.part", goFirst);
    ASSERT_EQ("paused", first->readLine());
    auto second = start_writer(path, b, tmpB.path(), "file.write.part", goSecond);
    EXPECT_EQ("waiting", second->readLine());
    std::ofstream(goFirst) << "go";  // lets the first writer go on
    EXPECT_EQ("true", first->readLine());
    const std::string afterFirst = text_of(path);
    EXPECT_TRUE(afterFirst == as_text(a)) << "the first writer answered true but the file is not its image";
    second->kill();
    const std::string left = text_of(path);
    EXPECT_TRUE(left == as_text(a) || left == as_text(b)) << "the file was left cut (" << left.size() << " bytes)";
    // The image of the killed writer goes with the next write.
    ASSERT_TRUE(core::replace_whole(path, URL::fromNativePath(path), old));
    EXPECT_TRUE(images_beside(path).empty());
    EXPECT_EQ(as_text(old), text_of(path));
}

// An open that refuses writers, made while a writer writes its image, keeps its file: the sharing
// is tested again at the rename, and the writer answers "in use".
TEST(ReplaceWholeTest, AnOpenMadeDuringTheWriteKeepsItsFile) {
    core_test::TempFolder folder, tmp;
    const std::string path = folder.file("value.txt");
    const std::vector<uint8_t> old = image_of('o', 1000), next = image_of('n', 1 << 20);
    ASSERT_TRUE(core::replace_whole(path, URL::fromNativePath(path), old));
    const std::string go = tmp.file("go");
    auto writer = start_writer(path, next, tmp.path(), "file.write.part", go);
    ASSERT_EQ("paused", writer->readLine());
    core_test::FileChild reader(core_test::FileChild::Action::open, path, core::open_read);
    ASSERT_EQ("ok", reader.report());
    std::ofstream(go) << "go";
    EXPECT_EQ("error 5", writer->readLine());
    EXPECT_TRUE(as_text(old) == text_of(path)) << "the file was replaced under the open";
    EXPECT_TRUE(images_beside(path).empty());
    reader.finish();
}

// A file that another process holds open without sharing writing is not replaced under it (the
// sharing an open for writing meets); one that shares writing is, and so is a file whose holder
// is gone.
// The folder is read for images left by killed writers only where the sign of one is there: the
// writers' lock file, which a writer killed while it held it leaves and any writer that lets go
// removes. Without it a file named like an image is not looked for (a write in a folder of many
// files read the whole listing at every write before).
TEST(ReplaceWholeTest, LeftImagesAreLookedForWhereAKilledWritersLockFileWasLeft) {
    const struct {
        const char* name;
        bool lockFileLeft;
        bool imageStays;
    } cases[] = {
        {"a writer killed with its image left its lock file", true, false},
        {"no lock file: no writer was killed, the folder is not read", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core_test::TempFolder folder;
        const std::string path = folder.file("value.txt");
        ASSERT_TRUE(core::replace_whole(path, URL::fromNativePath(path), image_of('o', 100)));
        const std::string image = path + ".k5w~0123456789ab";
        std::ofstream(image) << "cut";
        if (c.lockFileLeft) std::ofstream(path + ".k5w.lck").flush();
        ASSERT_TRUE(core::replace_whole(path, URL::fromNativePath(path), image_of('n', 100)));
        EXPECT_EQ(as_text(image_of('n', 100)), text_of(path));
        EXPECT_EQ(c.imageStays, std::filesystem::exists(image));
        EXPECT_FALSE(std::filesystem::exists(path + ".k5w.lck")) << "the lock file goes with its holder";
    }
}

// A copy whose source fails part way leaves the destination as it was and nothing beside it: its
// image is removed and its descriptor closed.
TEST(ReplaceWholeTest, ACopyWhoseSourceFailsLeavesNoImageAndNoDescriptor) {
    class FailingSource final : public core::Implements<core::IFile> {
    public:
        URL url() override { return URL(); }
        uint32_t read(void* buffer, uint32_t count) override {
            if (given_ > 0) throw core::FileException(8, u"source");
            std::memset(buffer, 'x', count);
            given_ += count;
            return count;
        }
        void write(const void*, uint32_t) override {}
        void flush() override {}
        uint64_t seek(int64_t, int) override { return 0; }
        void setEndOfFile() override {}

    private:
        uint64_t given_ = 0;
    };
    core_test::TempFolder folder;
    const std::string path = folder.file("copy.bin");
    std::ofstream(path) << "old";
    const auto descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator{});
    };
    const auto before = descriptors();
    core::InterfacePtr<core::IFile> source(new FailingSource());
    EXPECT_THROW(core::copy_whole(source.get(), path, URL::fromNativePath(path)), core::FileException);
    EXPECT_EQ("old", text_of(path));
    EXPECT_TRUE(images_beside(path).empty());
    EXPECT_FALSE(std::filesystem::exists(path + ".k5w.lck"));
    EXPECT_EQ(before, descriptors());
}

TEST(ReplaceWholeTest, AFileAnotherProcessHoldsWithoutSharingWritingIsNotReplaced) {
    core_test::TempFolder folder;
    const std::string path = folder.file("value.txt");
    struct Case {
        int mode;
        bool replaced;
    };
    for (const Case& c : {Case{core::open_read | core::open_share_read, false},
                          Case{core::open_read | core::open_write | core::open_share_read, false},
                          Case{core::open_read | core::open_share_read | core::open_share_write, true}}) {
        SCOPED_TRACE(c.mode);
        std::ofstream(path) << "old";
        core_test::FileChild holder(core_test::FileChild::Action::open, path, c.mode);
        ASSERT_EQ("ok", holder.report());
        std::string answer = "true";
        try {
            core::replace_whole(path, URL::fromNativePath(path), {'n', 'e', 'w'});
        } catch (const core::FileException& e) {
            answer = core::to_utf8(e.text());
        }
        EXPECT_EQ(c.replaced ? "true" : "file is in use: file://" + path, answer);
        EXPECT_EQ(c.replaced ? "new" : "old", text_of(path));
        holder.finish();
        if (c.replaced) continue;
        EXPECT_TRUE(core::replace_whole(path, URL::fromNativePath(path), {'n', 'e', 'w'}));
        EXPECT_EQ("new", text_of(path));
    }
}

// The open that replaces its own file (a container, a list held while it is rewritten) is not
// counted as another holder.
TEST(ReplaceWholeTest, TheCallersOwnOpenIsNotAnotherHolder) {
    core_test::TempFolder folder;
    const std::string path = folder.file("value.txt");
    std::ofstream(path) << "old";
    core::InterfacePtr<core::IFile> own;
    core::current_file_system()->open(own, URL::fromNativePath(path), core::open_read | core::open_write);
    EXPECT_TRUE(core::replace_whole(path, URL::fromNativePath(path), {'n', 'e', 'w'}, own.get()));
    EXPECT_EQ("new", text_of(path));
}

// What the new file is made with: a new file the mode the umask allows, a replaced one its
// extended attributes; a path that names no regular file is refused and left as it was.
TEST(ReplaceWholeTest, TheNewFileCarriesWhatTheOldOneHadAndTheUmaskAllows) {
    core_test::TempFolder folder;
    {
        SCOPED_TRACE("a new file under the umask (in a child, whose umask is its own)");
        const std::string path = folder.file("fresh.txt");
        ChildProcess child([&] {
            ::umask(027);
            core::replace_whole(path, URL::fromNativePath(path), {'n'});
            child_say("done");
            _exit(0);
        });
        ASSERT_EQ("done", child.readLine());
        struct stat st = {};
        ASSERT_EQ(0, ::stat(path.c_str(), &st));
        EXPECT_EQ(0640u, st.st_mode & 07777);
    }
    {
        SCOPED_TRACE("extended attributes");
        const std::string path = folder.file("marked.txt");
        std::ofstream(path) << "old";
        ASSERT_EQ(0, ::setxattr(path.c_str(), "user.korvane.mark", "kept", 4, 0));
        ASSERT_TRUE(core::replace_whole(path, URL::fromNativePath(path), {'n', 'e', 'w'}));
        char value[16] = {};
        EXPECT_EQ(4, ::getxattr(path.c_str(), "user.korvane.mark", value, sizeof value));
        EXPECT_EQ("kept", std::string(value));
        EXPECT_EQ("new", text_of(path));
    }
}

TEST(ReplaceWholeTest, APathThatNamesNoRegularFileIsRefused) {
    core_test::TempFolder folder;
    struct Case {
        const char* name;
        mode_t type;
    };
    for (const Case& c : {Case{"pipe", S_IFIFO}, Case{"device", S_IFCHR}}) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        if (::mknod(path.c_str(), c.type | 0644, c.type == S_IFCHR ? makedev(1, 3) : 0) != 0) {
            ASSERT_EQ(S_IFCHR, c.type) << "mkfifo failed";
            continue;  // device nodes need root
        }
        try {
            core::replace_whole(path, URL::fromNativePath(path), {'n', 'e', 'w'});
            ADD_FAILURE() << "replaced";
        } catch (const core::FileException& e) {
            ADD_FAILURE() << core::to_utf8(e.text());
        } catch (const core::Exception& e) {
            EXPECT_EQ(
                "file://" + path + " is not a regular file (a named pipe, a device or a socket): it is not replaced",
                core::to_utf8(e.text()));
        }
        struct stat st = {};
        ASSERT_EQ(0, ::lstat(path.c_str(), &st));
        EXPECT_EQ(c.type, st.st_mode & S_IFMT);
        EXPECT_TRUE(images_beside(path).empty());
    }
}

}  // namespace

namespace {

// A child process that runs as another account (an unprivileged uid of its own) and reports what
// `body` answers; it waits for its end when asked to hold on.
std::unique_ptr<ChildProcess> start_as(uid_t uid, const std::function<std::string()>& body, bool hold = false) {
    return std::make_unique<ChildProcess>([=] {
        if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) {
            child_say("cannot change the account");
            _exit(1);
        }
        std::string answer;
        try {
            answer = body();
        } catch (const core::Exception& e) {
            answer = core::to_utf8(e.text());
        }
        child_say(answer);
        if (hold) test_support::child_wait_for_end();
        _exit(0);
    });
}

// A path lock whose lock file another account made (readable, not writable for this one) is
// taken all the same (an flock needs no write access): kept out while its writer lives, let in
// once that writer is killed. A lock file that cannot be made is named in the message.
TEST(PathLockTest, ALockFileOfAnotherAccountKeepsOutWhileItsWriterLivesAndNoLonger) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account needs root to run under";
    core_test::TempFolder folder;
    ASSERT_EQ(0, ::chmod(folder.path().c_str(), 0777));
    const std::string path = folder.file("one.cf");
    std::ofstream(path) << "file";
    const uid_t other = 65534;
    auto takeExclusive = [path] {
        core::PathLock lock;
        return std::string(lock.tryAcquire(path, true, URL::fromNativePath(path)) ? "held" : "busy");
    };
    auto writer = start_as(
        0,
        [path] {
            ::umask(022);
            static core::PathLock lock;
            return std::string(lock.tryAcquire(path, true, URL::fromNativePath(path)) ? "held" : "busy");
        },
        true);
    ASSERT_EQ("held", writer->readLine());
    struct stat st = {};
    ASSERT_EQ(0, ::stat((path + ".lck").c_str(), &st));
    // The folder's read and write bits (0777: everyone's), whatever the maker's umask.
    EXPECT_EQ(0666u, st.st_mode & 07777);
    EXPECT_EQ("busy", start_as(other, takeExclusive)->readLine());
    writer->kill();
    ASSERT_TRUE(std::filesystem::exists(path + ".lck")) << "the killed writer's lock file stays";
    EXPECT_EQ("held", start_as(other, takeExclusive)->readLine());

    // A folder where the other account may make no lock file.
    ASSERT_EQ(0, ::chmod(folder.path().c_str(), 0755));
    std::filesystem::remove(path + ".lck");
    EXPECT_EQ("access denied: file://" + path + ".lck", start_as(other, takeExclusive)->readLine());
}

// Through a symbolic link the path lock is the one of the file the link names.
TEST(PathLockTest, ALinkAndItsFileShareOneLock) {
    core_test::TempFolder folder;
    std::filesystem::create_directory(folder.file("real"));
    const std::string target = folder.file("real/one.cf");
    const std::string link = folder.file("one.cf");
    std::ofstream(target) << "file";
    std::filesystem::create_symlink("real/one.cf", link);
    core::PathLock first;
    ASSERT_TRUE(first.tryAcquire(target, true, URL::fromNativePath(target)));
    EXPECT_EQ(target + ".lck", first.lockPath());
    EXPECT_EQ(target + ".lck", core::PathLock::lockPathOf(link));
    auto other = std::make_unique<ChildProcess>([link] {
        core::PathLock second;
        child_say(second.tryAcquire(link, true, URL::fromNativePath(link)) ? "held" : "busy");
        _exit(0);
    });
    EXPECT_EQ("busy", other->readLine());
    EXPECT_FALSE(std::filesystem::exists(link + ".lck"));
}

}  // namespace

namespace {

// A reader in a child process with a temporary folder of its own: opens the file in `mode` until
// the file `done` exists, asks each open isCurrent 2000 times, and reports the answers that were
// wrong: "current" after the same open had answered "not current" (its file never comes back to
// the path, since every new file is renamed over it).
std::unique_ptr<ChildProcess> start_current_reader(const std::string& path, int mode, const std::string& done,
                                                   const std::string& tmp) {
    return std::make_unique<ChildProcess>([=] {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        int wrong = 0;
        while (::access(done.c_str(), F_OK) != 0) {
            core::InterfacePtr<core::IFile> file;
            try {
                file = core::open_disk_file(URL::fromNativePath(path), mode);
            } catch (const core::FileException&) {
                continue;
            }
            auto disk = file.query<core::IDiskFileInfo>();
            bool replaced = false;
            for (int i = 0; i < 2000; ++i) {
                const bool current = disk->isCurrent();
                if (current && replaced) ++wrong;
                replaced = replaced || !current;
            }
        }
        child_say(std::to_string(wrong));
        _exit(0);
    });
}

// An open never answers that its path names it once the path has named another file, nor when
// the path cannot be looked at: a writer replaces the file in a loop, now and then through a
// symbolic link that names itself (a path no lookup resolves), while readers in other processes
// (each with its own temporary folder) ask.
TEST(DiskFileCurrentTest, AReplacedFileIsNeverCurrentAgain) {
    core_test::TempFolder folder, tmpWriter, tmpReader, tmpSharer;
    const std::string path = folder.file("one.cf");
    const std::string done = folder.file("done");
    ASSERT_TRUE(core::replace_whole(path, URL::fromNativePath(path), image_of('a', 4096)));
    auto reader = start_current_reader(path, core::open_read | core::open_share_read | core::open_share_write, done,
                                       tmpReader.path());
    auto sharer = start_current_reader(path, core::open_read | core::open_share_read, done, tmpSharer.path());
    ChildProcess writer([&] {
        ::setenv("TMPDIR", tmpWriter.path().c_str(), 1);
        int failed = 0;
        for (int i = 0; i < 400; ++i) {
            try {
                if (i % 10 == 5) {
                    std::filesystem::create_symlink("one.cf", path + ".loop");
                    std::filesystem::rename(path + ".loop", path);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    std::ofstream(path + ".next") << "after the loop";
                    std::filesystem::rename(path + ".next", path);
                } else {
                    core::replace_whole(path, URL::fromNativePath(path),
                                        image_of(static_cast<char>('a' + i % 26), 4096));
                }
            } catch (const core::FileException& e) {
                if (e.code() != 5) ++failed;  // the reader that shares no writing refuses some
            } catch (const std::exception&) {
                ++failed;
            }
        }
        std::ofstream(done) << "done";
        child_say(std::to_string(failed));
        _exit(0);
    });
    EXPECT_EQ("0", writer.readLine()) << "replacements that failed";
    EXPECT_EQ("0", reader->readLine()) << "wrong answers of the reader that shares writing";
    EXPECT_EQ("0", sharer->readLine()) << "wrong answers of the reader that shares no writing";
}

}  // namespace
