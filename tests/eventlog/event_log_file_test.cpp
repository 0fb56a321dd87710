// The paged log file: header, open modes, pages, streams, emptying and the lock between opens.
#include "eventlog/event_log_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "eventlog/log_mngr_exception.h"
#include "eventlog_test_support.h"
#include "fakes/marked_messages.h"
#include "platform/core/file_system.h"

namespace korvane::testing {
namespace {

constexpr uint64_t page = 65536;

// The header page of a new log of `id`.
std::vector<uint8_t> new_header(const core::GUID& id) {
    std::vector<uint8_t> expected(page, 0);
    std::memcpy(expected.data(), "Z7K5LOG_", 8);
    expected[16] = 1;
    std::memcpy(expected.data() + 112, &id, 16);
    return expected;
}

uint64_t descriptor_u64(const std::string& path, unsigned stream, unsigned field) {
    auto bytes = file_bytes(path);
    uint64_t v;
    std::memcpy(&v, bytes.data() + stream * 128 + field * 8, 8);
    return v;
}

TEST(EventLogFile, EmptyFileBecomesAOnePageLogInWritingModes) {
    for (int mode : {log_open_shared, log_open_exclusive}) {
        TempFolder dir;
        std::string path = dir.file("Z7k5.log");
        write_bytes(path, "");
        auto log = open_log(path, id_a, mode);
        EXPECT_EQ(new_header(id_a), file_bytes(path)) << mode;
        core::GUID id;
        log->infobaseId(id);
        EXPECT_EQ(id_a, id);
    }
}

TEST(EventLogFile, MissingFileIsCreatedInEveryMode) {
    TempFolder dir;
    std::string path = dir.file("Z7k5.log");
    auto log = open_log(path, id_a, log_open_shared);
    EXPECT_EQ(page, file_size(path));

    // Read-only: the file is made, then found to be no log; a writing open makes it one.
    std::string other = dir.file("missing.log");
    EXPECT_THROW(open_log(other, id_a, log_open_read_only), LogMngrException);
    ASSERT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(0u, file_size(other));
    open_log(other, id_a, log_open_shared);
    EXPECT_EQ(page, file_size(other));
}

TEST(EventLogFile, ReadOnlyRefusesWhatIsNotALogOfThisInfobase) {
    const struct {
        const char* name;
        bool makeLogOfB;
        std::string content;
    } cases[] = {
        {"empty", false, ""},
        {"short", false, "Z7K5LOG_"},
        {"other text", false, std::string(200, 'x')},
        {"another infobase", true, ""},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        std::string path = dir.file("Z7k5.log");
        if (c.makeLogOfB) open_log(path, id_b, log_open_exclusive);
        else write_bytes(path, c.content);
        auto before = file_bytes(path);
        try {
            open_log(path, id_a, log_open_read_only);
            FAIL() << c.name;
        } catch (const LogMngrException& e) {
            EXPECT_EQ(1, e.code()) << c.name;
            EXPECT_EQ(u"M600", e.text()) << c.name;
        }
        EXPECT_EQ(before, file_bytes(path)) << c.name;
    }
}

TEST(EventLogFile, IdsDecideWhetherAnExistingLogIsKept) {
    const struct {
        core::GUID stored;
        core::GUID given;
        bool kept;
    } cases[] = {
        {{}, id_a, true},  // a log bound to no infobase serves any
        {id_a, {}, true},  // an object opened for no infobase takes any log
        {id_a, id_a, true},
        {id_b, id_a, false},  // another infobase's log is emptied and stamped
    };
    for (const auto& c : cases) {
        TempFolder dir;
        std::string path = dir.file("Z7k5.log");
        {
            auto log = open_log(path, c.stored, log_open_exclusive);
            auto s = stream_of(log.get(), 1);
            write_string(s.get(), "abc");
        }
        auto log = open_log(path, c.given, log_open_shared);
        EXPECT_EQ(c.kept ? "abc" : "", read_all(stream_of(log.get(), 1).get()));
        core::GUID id;
        log->infobaseId(id);
        EXPECT_EQ(c.kept ? core::GUID{} : c.given, id);
        auto bytes = file_bytes(path);
        core::GUID stamped;
        std::memcpy(&stamped, bytes.data() + 112, 16);
        EXPECT_EQ(c.kept ? c.stored : c.given, stamped);
    }
}

TEST(EventLogFile, StreamNumbersOutsideOneTo496GiveNoStream) {
    TempFolder dir;
    auto log = open_log(dir.file("Z7k5.log"), id_a, log_open_shared);
    const struct {
        unsigned number;
        bool stream;
    } cases[] = {{0, false}, {1, true}, {496, true}, {497, false}, {100000, false}};
    for (const auto& c : cases) EXPECT_EQ(c.stream, bool(stream_of(log.get(), c.number))) << c.number;
}

TEST(EventLogFile, StreamsGrowAndShrinkByPages) {
    TempFolder dir;
    std::string path = dir.file("Z7k5.log");
    auto log = open_log(path, id_a, log_open_shared);
    auto s = stream_of(log.get(), 1);
    std::string data(page + 1, 'd');
    write_string(s.get(), data);
    // Header, one index page, two data pages.
    EXPECT_EQ(4 * page, file_size(path));
    EXPECT_EQ(0u, descriptor_u64(path, 1, 1));

    s->seek(static_cast<int64_t>(page), core::seek_begin);
    s->setEndOfFile();
    EXPECT_EQ(3 * page, file_size(path));
    EXPECT_EQ(page, descriptor_u64(path, 1, 0));
    EXPECT_EQ(1u, descriptor_u64(path, 1, 1));
    EXPECT_EQ(std::string(page, 'd'), read_all(s.get()));

    // Within the last page only the length changes.
    s->seek(100, core::seek_begin);
    s->setEndOfFile();
    EXPECT_EQ(3 * page, file_size(path));
    EXPECT_EQ(1u, descriptor_u64(path, 1, 1));
}

TEST(EventLogFile, PagesReleasedInTheMiddleAreReusedLastReleasedFirst) {
    TempFolder dir;
    std::string path = dir.file("Z7k5.log");
    auto log = open_log(path, id_a, log_open_shared);
    auto one = stream_of(log.get(), 1);
    auto two = stream_of(log.get(), 2);
    write_string(one.get(), std::string(2 * page, '1'));  // pages 1 (index), 2, 3
    write_string(two.get(), "2");                         // pages 4 (index), 5
    EXPECT_EQ(6 * page, file_size(path));
    one->seek(0, core::seek_begin);
    one->setEndOfFile();  // pages 1, 2, 3 go to the free list; the file keeps its size
    EXPECT_EQ(6 * page, file_size(path));
    auto three = stream_of(log.get(), 3);
    write_string(three.get(), "3");  // takes pages 1 and 2, lowest first
    EXPECT_EQ(6 * page, file_size(path));
    auto bytes = file_bytes(path);
    uint32_t index;
    std::memcpy(&index, bytes.data() + 3 * 128 + 16, 4);
    EXPECT_EQ(1u, index);
    uint32_t freeHead;
    std::memcpy(&freeHead, bytes.data() + 20, 4);
    EXPECT_EQ(3u, freeHead);
    EXPECT_EQ("2", read_all(two.get()));
    EXPECT_EQ("3", read_all(three.get()));
}

TEST(EventLogFile, ClearLeavesOnePageAndRaisesGenerationsOfNonEmptyStreams) {
    for (int mode : {log_open_shared, log_open_exclusive}) {
        TempFolder dir;
        std::string path = dir.file("Z7k5.log");
        auto log = open_log(path, id_a, mode);
        auto one = stream_of(log.get(), 1);
        write_string(one.get(), "records");
        stream_of(log.get(), 2);  // empty
        log->clear();
        EXPECT_EQ(page, file_size(path)) << mode;
        EXPECT_EQ(mode == log_open_shared ? 1u : 0u, descriptor_u64(path, 1, 1)) << mode;
        EXPECT_EQ(0u, descriptor_u64(path, 2, 1)) << mode;
        EXPECT_EQ("", read_all(one.get())) << mode;
        write_string(one.get(), "again");
        EXPECT_EQ("again", read_all(one.get())) << mode;
    }
}

TEST(EventLogStream, ReadsWritesAndSeeksAtTheEdges) {
    TempFolder dir;
    auto log = open_log(dir.file("Z7k5.log"), id_a, log_open_exclusive);
    auto s = stream_of(log.get(), 7);
    write_string(s.get(), "0123456789");
    char buffer[32];
    const struct {
        int64_t at;
        uint32_t want;
        std::string got;
    } reads[] = {{0, 4, "0123"}, {8, 10, "89"}, {10, 5, ""}, {50, 5, ""}};
    for (const auto& r : reads) {
        s->seek(r.at, core::seek_begin);
        uint32_t n = s->read(buffer, r.want);
        EXPECT_EQ(r.got, std::string(buffer, n)) << r.at;
    }
    // A write of no bytes sets the length to the position, shorter or longer.
    s->seek(4, core::seek_begin);
    s->write("", 0);
    EXPECT_EQ("0123", read_all(s.get()));
    s->seek(6, core::seek_begin);
    s->write("", 0);
    EXPECT_EQ(std::string("0123\0\0", 6), read_all(s.get()));

    const struct {
        int64_t offset;
        int origin;
        uint64_t position;
    } seeks[] = {{-5, core::seek_begin, 0}, {3, core::seek_begin, 3}, {-10, core::seek_current, 0},
                 {-100, core::seek_end, 0}, {-2, core::seek_end, 4},  {7, 99, 4}};
    for (const auto& c : seeks) EXPECT_EQ(c.position, s->seek(c.offset, c.origin)) << c.offset;
}

// The stream is one table: its first operations are the platform file's own, so every interface it
// answers (the file under both ids, the stream) is the same pointer, and the stream goes wherever a
// file does.
TEST(EventLogStream, AnswersTheFileInterfacesAtOneAddress) {
    TempFolder dir;
    auto log = open_log(dir.file("Z7k5.log"), id_a, log_open_exclusive);
    auto s = stream_of(log.get(), 3);
    void* answers[3] = {};
    const core::GUID ids[3] = {core::IFile::iid, core::IFile::iid_alias, IEventLogStream::iid};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(core::S_OK, s->queryInterface(ids[i], &answers[i])) << i;
        EXPECT_EQ(static_cast<void*>(static_cast<core::IFile*>(s.get())), answers[i]) << i;
        static_cast<core::IUnknown*>(answers[i])->release();
    }
    EXPECT_TRUE(s->url().empty());
    write_string(s.get(), "0123");
    s->seek(2, core::seek_begin);
    s->setEndOfFile();
    EXPECT_EQ(2u, s->position());
    EXPECT_EQ("01", read_all(s.get()));
}

TEST(EventLogStream, ReadOnlyLogRefusesWrites) {
    TempFolder dir;
    std::string path = dir.file("Z7k5.log");
    {
        auto log = open_log(path, id_a, log_open_exclusive);
        write_string(stream_of(log.get(), 1).get(), "kept");
    }
    auto before = file_bytes(path);
    auto log = open_log(path, id_a, log_open_read_only);
    auto s = stream_of(log.get(), 1);
    EXPECT_EQ("kept", read_all(s.get()));
    for (int op = 0; op < 3; ++op) {
        try {
            if (op == 0) write_string(s.get(), "x");
            if (op == 1) s->setEndOfFile();
            if (op == 2) s->flush();
            FAIL() << op;
        } catch (const core::FileException& e) {
            EXPECT_EQ(4, e.code()) << op;
        }
    }
    EXPECT_EQ(before, file_bytes(path));
}

TEST(EventLogStream, DamagedDescriptorIsReportedNotFollowed) {
    TempFolder dir;
    std::string path = dir.file("Z7k5.log");
    { open_log(path, id_a, log_open_exclusive); }
    // Stream 1 claims a length but names no index page.
    auto bytes = file_bytes(path);
    bytes[128] = 10;
    write_bytes(path, std::string(bytes.begin(), bytes.end()));
    auto log = open_log(path, id_a, log_open_shared);
    auto s = stream_of(log.get(), 1);
    char buffer[10];
    EXPECT_THROW(s->read(buffer, 10), LogMngrException);
}

TEST(EventLogFile, DamagedPageCountsAreRefusedInEveryMode) {
    const struct {
        const char* name;
        uint32_t pageCount;
        uint32_t freeHead;
    } cases[] = {{"no pages", 0, 0}, {"past the last page", 70000, 0}, {"free list past the end", 1, 5}};
    for (const auto& c : cases) {
        for (int mode : {log_open_shared, log_open_exclusive}) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            TempFolder dir;
            std::string path = dir.file("Z7k5.log");
            { open_log(path, id_a, log_open_exclusive); }
            auto bytes = file_bytes(path);
            for (int i = 0; i < 4; ++i) {
                bytes[16 + i] = static_cast<uint8_t>(c.pageCount >> (8 * i));
                bytes[20 + i] = static_cast<uint8_t>(c.freeHead >> (8 * i));
            }
            write_bytes(path, std::string(bytes.begin(), bytes.end()));
            EXPECT_THROW(
                {
                    auto log = open_log(path, id_a, mode);
                    auto s = stream_of(log.get(), 1);
                    LogLock lock(log.get());
                    s->seek(0, core::seek_end);
                    write_string(s.get(), "record");
                },
                LogMngrException);
        }
    }
}

// A log whose header counts every page its 32-bit page numbers can place (the file made that long
// without writing it: the pages read as zeros) refuses a page more with "file full", and the header
// and the records already written stay as they were.
TEST(EventLogFile, ALogOfEveryPageItsOffsetsReachRefusesOneMore) {
    TempFolder dir;
    std::string path = dir.file("Z7k5.log");
    {
        auto log = open_log(path, id_a, log_open_exclusive);
        write_string(stream_of(log.get(), 1).get(), "kept");  // pages 1 (index) and 2 (data)
    }
    auto bytes = file_bytes(path);
    const uint32_t pages = 65536;
    for (int i = 0; i < 4; ++i) bytes[16 + i] = static_cast<uint8_t>(pages >> (8 * i));
    write_bytes(path, std::string(bytes.begin(), bytes.end()));
    std::filesystem::resize_file(path, uint64_t{pages} * page);
    const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + page);
    try {
        auto log = open_log(path, id_a, log_open_shared);
        auto s = stream_of(log.get(), 2);
        LogLock lock(log.get());
        write_string(s.get(), "one page more");
        ADD_FAILURE() << "a page past the last that 32-bit page numbers reach was given out";
    } catch (const core::FileException& e) {
        EXPECT_EQ(e.code(), 8);
    }
    std::vector<uint8_t> after(page);
    {
        std::ifstream in(path, std::ios::binary);
        in.read(reinterpret_cast<char*>(after.data()), static_cast<std::streamsize>(page));
    }
    EXPECT_EQ(after, header) << "the header was written over";
    auto log = open_log(path, id_a, log_open_read_only);
    EXPECT_EQ(read_all(stream_of(log.get(), 1).get()), "kept");
}

// Appends `text` to stream 1 under the lock, then answers what the stream holds.
std::string append_and_read(IEventLogFile* log, const std::string& text) {
    LogLock lock(log);
    auto s = stream_of(log, 1);
    s->seek(0, core::seek_end);
    write_string(s.get(), text);
    return read_all(s.get());
}

TEST(EventLogFile, TwoOpensOfOneProcessSeeEachOthersAppends) {
    TempFolder dir;
    std::string path = dir.file("Z7k5.log");
    auto first = open_log(path, id_a, log_open_shared);
    auto second = open_log(path, id_a, log_open_shared);
    std::string expected;
    for (int i = 0; i < 6; ++i) {
        std::string piece = std::string(1, char('a' + i)) + std::string(i * 30000, '.');
        expected += piece;
        EXPECT_EQ(expected, append_and_read(i % 2 == 0 ? first.get() : second.get(), piece)) << i;
    }
}

TEST(EventLogFile, AChildProcessAndThisOneAppendInTurn) {
    TempFolder dir;
    std::string path = dir.file("Z7k5.log");
    auto log = open_log(path, id_a, log_open_shared);
    int toChild[2], toParent[2];
    ASSERT_EQ(0, pipe(toChild));
    ASSERT_EQ(0, pipe(toParent));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        try {
            auto own = open_log(path, id_a, log_open_shared);
            char turn;
            for (int i = 0; i < 3; ++i) {
                if (read(toChild[0], &turn, 1) != 1) _exit(3);
                std::string seen = append_and_read(own.get(), "C" + std::to_string(i) + ";");
                char ok = seen.size() == size_t(6 * (i + 1)) ? 'y' : 'n';
                if (write(toParent[1], &ok, 1) != 1) _exit(3);
            }
        } catch (...) {
            status = 2;
        }
        _exit(status);
    }
    std::string expected;
    for (int i = 0; i < 3; ++i) {
        expected += "P" + std::to_string(i) + ";";
        EXPECT_EQ(expected, append_and_read(log.get(), "P" + std::to_string(i) + ";"));
        char go = 'g', ok = 0;
        ASSERT_EQ(1, write(toChild[1], &go, 1));
        ASSERT_EQ(1, read(toParent[0], &ok, 1));
        EXPECT_EQ('y', ok);
        expected += "C" + std::to_string(i) + ";";
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(expected, read_all(stream_of(log.get(), 1).get()));
}

// A lock that another open holds is waited for, however long its holder keeps it: the waiter gets
// in once it is let go, never with an error.
TEST(EventLogFile, LockHeldByAnotherOpenIsWaitedForUntilItIsLetGo) {
    TempFolder dir;
    std::string path = dir.file("Z7k5.log");
    auto holder = open_log(path, id_a, log_open_shared);
    auto opener = core::make_object<EventLogFile, IEventLogFileOpen>();
    opener->open(url_of(path), id_a, log_open_shared);
    auto waiter = opener.query<IEventLogFile>();
    std::atomic<bool> released{false};
    std::atomic<bool> entered{false};
    std::string failure;
    auto held = std::make_unique<LogLock>(holder.get());
    std::thread thread([&] {
        try {
            waiter->lock();
            entered = true;
            EXPECT_TRUE(released.load()) << "the lock was taken while another open held it";
            waiter->unlock();
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(entered.load());
    released = true;
    held.reset();
    thread.join();
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(entered.load());
}

// A disk file of the log that counts the tries of its lock.
class CountingLockFile final : public PassThroughLogFile {
public:
    explicit CountingLockFile(const std::string& path) : PassThroughLogFile(path) {}
    std::atomic<int> tries{0};

    void lock(uint32_t offset, uint32_t high, uint32_t length) override {
        ++tries;
        PassThroughLogFile::lock(offset, high, length);
    }
};

// A child process that opens the log in `mode` (and takes its lock when `locked`), says so, and
// lets it go when told.
class HoldingChild {
public:
    HoldingChild(const std::string& path, int mode, bool locked) {
        if (::pipe(toChild_) != 0 || ::pipe(toParent_) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ != 0) return;
        int status = 0;
        try {
            auto held = open_log(path, id_a, mode);
            std::unique_ptr<LogLock> lock;
            if (locked) lock = std::make_unique<LogLock>(held.get());
            char c = 'h';
            if (::write(toParent_[1], &c, 1) != 1 || ::read(toChild_[0], &c, 1) != 1) status = 3;
        } catch (...) {
            status = 2;
        }
        _exit(status);
    }
    ~HoldingChild() { finish(); }
    // Whether the child holds what it was to hold.
    bool holds() {
        char c = 0;
        return ::read(toParent_[0], &c, 1) == 1 && c == 'h';
    }
    // Lets it go; the child's exit status (0: it held and let go).
    int finish() {
        if (pid_ <= 0) return status_;
        char c = 'g';
        if (::write(toChild_[1], &c, 1) != 1) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
        for (int fd : {toChild_[0], toChild_[1], toParent_[0], toParent_[1]}) ::close(fd);
        return status_;
    }

private:
    int toChild_[2] = {-1, -1};
    int toParent_[2] = {-1, -1};
    pid_t pid_ = 0;
    int status_ = 0;
};

// Another process's hold of the log is waited for without burning the processor and without a
// refusal: its lock byte (the lock is tried again after a pause, never in a busy loop: at most one
// try per millisecond of the wait), a reader's open beside a session's, and a session's open
// beside a reader's. The holder lets go only once the waiter is seen waiting (its first try of
// the lock) or has had time to try its open.
TEST(EventLogFile, AnotherProcesssHoldIsWaitedForWithoutSpinningOrRefusing) {
    struct Row {
        const char* name;
        int holderMode;
        bool holderLocks;
        int waiterMode;
    };
    for (const Row& row : {Row{"lock byte held", log_open_shared, true, log_open_shared},
                           Row{"a session opens beside a reader", log_open_read_only, false, log_open_shared},
                           Row{"a reader opens beside a session", log_open_shared, false, log_open_read_only}}) {
        SCOPED_TRACE(row.name);
        TempFolder dir;
        const std::string path = dir.file("Z7k5.log");
        open_log(path, id_a, log_open_shared);  // a log exists
        HoldingChild holder(path, row.holderMode, row.holderLocks);
        ASSERT_TRUE(holder.holds());
        std::string failure;
        std::atomic<bool> done{false};
        core::InterfacePtr<CountingLockFile> counted(row.holderLocks ? new CountingLockFile(path) : nullptr);
        std::chrono::steady_clock::duration waited{};
        std::thread waiter([&] {
            const auto start = std::chrono::steady_clock::now();
            try {
                if (row.holderLocks) {
                    auto opener = core::make_object<EventLogFile, IEventLogFileOpen>();
                    // The open takes the lock once to read the header: the wait is that one.
                    opener->openFile(counted.get(), id_a, row.waiterMode);
                } else {
                    open_log(path, id_a, row.waiterMode);
                }
            } catch (const std::exception& e) {
                failure = e.what();
            } catch (...) {
                failure = "an error";
            }
            waited = std::chrono::steady_clock::now() - start;
            done = true;
        });
        if (row.holderLocks) {
            while (!done && counted->tries == 0) std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the holder keeps it a while
        EXPECT_EQ(holder.finish(), 0);
        waiter.join();
        EXPECT_EQ(failure, "") << "the waiter was refused instead of waiting";
        if (row.holderLocks) {
            const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
            EXPECT_LE(counted->tries.load(), waitedMs + 2) << "tries of the lock while another process held it";
        }
    }
}

}  // namespace
}  // namespace korvane::testing
