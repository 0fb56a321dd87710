// The temporary database: connection numbers, rows of connections that are gone, operative
// timestamps and code locks, between engine instances and with a real child process.
#include "infobase/temp_database.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "infobase/code_lock_object.h"
#include "infobase/function_binders.h"
#include "infobase_child.h"
#include "infobase_test_support.h"
#include "platform/core/exception.h"
#include "platform/core/settings.h"
#include "platform/core/value.h"
#include "platform/engine/interfaces.h"
#include "support/child_process.h"
#include "support/strace.h"

using namespace korvane;

namespace {

std::unique_ptr<TempDatabase> connect(const infobase_test::TempDir& dir, const char16_t* host) {
    auto temp = std::make_unique<TempDatabase>(dir.url());
    temp->open("en_US");
    temp->registerSession({0, host, u"Z7K5"});
    return temp;
}

std::vector<int32_t> ids_of(const std::vector<ActiveUser>& users) {
    std::vector<int32_t> ids;
    for (const ActiveUser& user : users) ids.push_back(user.connectId);
    return ids;
}

// The engine's lock wait made short for the life of the object (set before the files are opened).
struct ShortLockWait {
    ShortLockWait() { core::current_settings()->set(u"Engine/LockWait", core::null_guid, core::Value(100)); }
    ~ShortLockWait() { core::current_settings()->remove(u"Engine/LockWait", core::null_guid); }
};

constexpr core::GUID object_id = core::make_guid("{11111111-2222-3333-4444-555555555555}");

// Two connections to one temporary database, each with its code lock object.
struct TwoLockers {
    std::unique_ptr<TempDatabase> first, second;
    core::InterfacePtr<CodeLockObject> mine, theirs;
};
TwoLockers two_lockers(const infobase_test::TempDir& dir) {
    TwoLockers made{connect(dir, u"one"), connect(dir, u"two"),
                    core::InterfacePtr<CodeLockObject>(new CodeLockObject()),
                    core::InterfacePtr<CodeLockObject>(new CodeLockObject())};
    made.mine->init(nullptr, made.first.get());
    made.theirs->init(nullptr, made.second.get());
    return made;
}

}  // namespace

TEST(TempDatabase, ConnectIdsAreReusedAndFilesGoWithTheLast) {
    infobase_test::TempDir dir;
    auto first = connect(dir, u"one");
    auto second = connect(dir, u"two");
    EXPECT_EQ(1, first->connectionId());
    EXPECT_EQ(2, second->connectionId());
    EXPECT_TRUE(std::filesystem::exists(dir.file("Z7k5tmp.z7d")));

    first.reset();
    auto third = connect(dir, u"three");
    EXPECT_EQ(1, third->connectionId());

    const std::vector<ActiveUser> users = third->activeUsers();
    ASSERT_EQ((std::vector<int32_t>{2, 1}), ids_of(users));
    EXPECT_EQ(u"two", users[0].hostName);
    EXPECT_EQ(u"Z7K5", users[0].appId);
    EXPECT_FALSE(users[0].dbModeSet);
    EXPECT_EQ(1, users[0].dbMode);

    third->updateSession(object_id, u"Иванов", u"Иван Иванов", 0);
    const std::vector<ActiveUser> updated = second->activeUsers();
    ASSERT_EQ(2u, updated.size());
    EXPECT_EQ(object_id, updated[1].userId);
    EXPECT_EQ(u"Иванов", updated[1].userName);
    EXPECT_EQ(u"three", updated[1].hostName);
    EXPECT_TRUE(updated[1].dbModeSet);
    EXPECT_EQ(0, updated[1].dbMode);

    second.reset();
    third.reset();
    EXPECT_FALSE(std::filesystem::exists(dir.file("Z7k5tmp.z7d")));
}

TEST(TempDatabase, TextsLongerThanTheirColumnsAreKeptCut) {
    // The row of a connection shows its user, host and application; a longer text is cut to its
    // column, never between the two halves of one character, rather than refused.
    const core::wstring clef = u"\U0001D11E";  // one character, two UTF-16 units
    const struct {
        const char* what;
        core::wstring name, fullName, host, app;
        core::wstring shownName, shownFullName, shownHost, shownApp;
    } cases[] = {
        {"as long as the columns", core::wstring(48, u'n'), core::wstring(96, u'f'), core::wstring(64, u'h'),
         core::wstring(64, u'a'), core::wstring(48, u'n'), core::wstring(96, u'f'), core::wstring(64, u'h'),
         core::wstring(64, u'a')},
        {"one longer", core::wstring(49, u'n'), core::wstring(97, u'f'), core::wstring(65, u'h'),
         core::wstring(65, u'a'), core::wstring(48, u'n'), core::wstring(96, u'f'), core::wstring(64, u'h'),
         core::wstring(64, u'a')},
        {"a character across the limit", core::wstring(47, u'n') + clef, core::wstring(95, u'f') + clef,
         core::wstring(63, u'h') + clef, core::wstring(63, u'a') + clef, core::wstring(47, u'n'),
         core::wstring(95, u'f'), core::wstring(63, u'h'), core::wstring(63, u'a')},
    };
    for (const auto& c : cases) {
        infobase_test::TempDir dir;
        TempDatabase temp(dir.url());
        temp.open("en_US");
        temp.registerSession({0, c.host, c.app});
        temp.updateSession(object_id, c.name, c.fullName, std::nullopt);
        const std::vector<ActiveUser> users = temp.activeUsers();
        ASSERT_EQ(1u, users.size()) << c.what;
        EXPECT_EQ(object_id, users[0].userId) << c.what;
        EXPECT_EQ(c.shownName, users[0].userName) << c.what;
        EXPECT_EQ(c.shownFullName, users[0].userFullName) << c.what;
        EXPECT_EQ(c.shownHost, users[0].hostName) << c.what;
        EXPECT_EQ(c.shownApp, users[0].appId) << c.what;
    }
}

TEST(TempDatabase, RowOfAKilledProcessIsRemoved) {
    infobase_test::TempDir dir;
    infobase_test::InfoBaseChild child(infobase_test::InfoBaseChild::Action::temp_session, dir.path().string());
    ASSERT_EQ("ok 1", child.readLine());
    auto own = connect(dir, u"parent");
    EXPECT_EQ(2, own->connectionId());
    EXPECT_EQ((std::vector<int32_t>{1, 2}), ids_of(own->activeUsers()));

    child.kill();
    EXPECT_EQ((std::vector<int32_t>{2}), ids_of(own->activeUsers()));
    // The row is gone, not only unreported: the next connection takes its number.
    auto next = connect(dir, u"next");
    EXPECT_EQ(1, next->connectionId());
}

// Connections of several processes that open and close at the same moments never remove each
// other's new files (or a journal in use), and the files go with the last of them.
TEST(TempDatabase, ProcessesOpeningAndClosingTogetherKeepEachOthersFiles) {
    infobase_test::TempDir dir;
    using infobase_test::InfoBaseChild;
    std::vector<std::unique_ptr<InfoBaseChild>> children;
    for (int i = 0; i < 3; ++i)
        children.push_back(std::make_unique<InfoBaseChild>(InfoBaseChild::Action::temp_churn, dir.path().string()));
    for (int i = 0; i < InfoBaseChild::churn_rounds; ++i) {
        auto own = connect(dir, u"parent");
        EXPECT_FALSE(own->activeUsers().empty());
        own->operativeTimestamp();
    }
    for (auto& child : children) EXPECT_EQ("ok", child->readLine());
    EXPECT_FALSE(std::filesystem::exists(dir.file("Z7k5tmp.z7d")));
}

// A connection killed at a moment of its writes (its first journal write, pages half written, the
// journal about to go at a commit) leaves the temporary database, which makes no sync calls,
// usable by the next connection and by the one that keeps it open. The kill points are strace's,
// at the n-th call of a kind in the killed process, each of them reached.
TEST(TempDatabase, AConnectionKilledInTheMiddleOfItsWritesLeavesTheSharedFileUsable) {
    const std::string strace = test_support::strace_path();
    if (strace.empty()) GTEST_SKIP() << "strace is not installed: a process cannot be killed at a chosen call";
    using infobase_test::InfoBaseChild;
    struct Kill {
        const char* call;
        int n;
    };
    const Kill kills[] = {{"pwrite64", 1},  {"pwrite64", 2}, {"pwrite64", 5}, {"pwrite64", 12},
                          {"pwrite64", 24}, {"unlink", 1},   {"unlink", 3}};
    infobase_test::TempDir dir;
    InfoBaseChild holder(InfoBaseChild::Action::temp_session, dir.path().string());
    ASSERT_EQ("ok 1", holder.readLine());
    for (const Kill& kill : kills) {
        const std::string point = std::string(kill.call) + " " + std::to_string(kill.n);
        const std::string when = std::string(kill.call) + ":signal=KILL:when=" + std::to_string(kill.n);
        InfoBaseChild killed(InfoBaseChild::Action::temp_whole_session, dir.path().string(),
                             {strace, "-f", "-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
                              std::string("trace=") + kill.call, "-e", "inject=" + when});
        EXPECT_EQ("", killed.readLine()) << point << ": the session ended before the call";
        killed.kill();
        // The next connection opens first (its open removes only files no connection holds; it
        // takes number 3 when the killed one's row was committed and is not cleared yet), then the
        // one that stayed: both see each other, the killed one's row gone, and the file whole.
        auto next = connect(dir, u"next");
        const int32_t id = next->connectionId();
        EXPECT_TRUE(id == 2 || id == 3) << point << ": " << id;
        holder.writeLine("work");
        EXPECT_EQ("ok 1 " + std::to_string(id), holder.readLine()) << point;
        EXPECT_EQ((std::vector<int32_t>{1, id}), ids_of(next->activeUsers())) << point;
        EXPECT_NO_THROW(next->database()->maintenance(1)) << point << ": the file is damaged";
        next->operativeTimestamp();
        core::InterfacePtr<lodrix::ILockHandle> handle;
        EXPECT_TRUE(next->lockCode(object_id, u"code", handle)) << point;
        next->unlockCode(object_id, u"code", handle.get());
    }
}

// The second of a stamp: stamps are told apart by the second.
uint64_t second_of(const core::Date& stamp) { return stamp.ticks() / core::Date::ticks_per_second; }

// Writes the stored stamp of the temporary database.
void store_stamp(TempDatabase& temp, const core::Date& stamp) {
    core::InterfacePtr<lodrix::ITable> table;
    temp.database()->openTable(table, u"OperativeTS");
    core::InterfacePtr<lodrix::ICursor> cursor;
    table->openCursor(cursor);
    core::Date value = stamp;
    cursor->setBinder(
        core::InterfacePtr<lodrix::IRowBinder>(new FunctionRowBinder([&](lodrix::IRecordExchange* x, bool) {
            x->date(0, value, nullptr);
        })).get());
    ASSERT_TRUE(cursor->first());
    value = stamp;
    cursor->post(nullptr);
}

TEST(TempDatabase, OperativeTimestamps) {
    infobase_test::TempDir dir;
    auto first = connect(dir, u"one");
    auto second = connect(dir, u"two");
    // The first stamp is the clock's time, never a time before it was asked for.
    const core::Date before = core::Date::getCurrentDate();
    const core::Date a = first->operativeTimestamp();
    const core::Date after = core::Date::getCurrentDate();
    const core::Date b = second->operativeTimestamp();
    const core::Date c = first->operativeTimestamp();
    const core::Date last = core::Date::getCurrentDate();
    EXPECT_GE(a, before);
    EXPECT_LE(a, after);
    // Each later stamp is the clock's time when the clock has passed the last one's second, else
    // one second after it: they never repeat, never go back and never share a second.
    EXPECT_GT(b, a);
    EXPECT_GT(c, b);
    EXPECT_GT(second_of(b), second_of(a));
    EXPECT_GT(second_of(c), second_of(b));
    EXPECT_LE(b, std::max(core::Date::getCurrentDate(), a + core::DateSpan(core::Date::ticks_per_second)));
    // Asked within one second of the clock: now, now + 1 s, now + 2 s.
    if (second_of(before) == second_of(last)) {
        EXPECT_EQ(a + core::DateSpan(core::Date::ticks_per_second), b);
        EXPECT_EQ(a + core::DateSpan(2 * core::Date::ticks_per_second), c);
    }

    // A stored stamp ahead of the clock (a clock that went back) still moves on by one second.
    const core::Date ahead = core::Date::fromTicks(a.ticks() + 3600 * core::Date::ticks_per_second);
    store_stamp(*first, ahead);
    EXPECT_EQ(ahead + core::DateSpan(core::Date::ticks_per_second), second->operativeTimestamp());
}

// Three stamps asked of two connections within one second of the clock are the clock's time, one
// second later and two seconds later, whatever the fraction of the second the first was asked in.
// Rounds whose calls the clock's second does not hold all are checked for stamps a second apart.
TEST(TempDatabase, StampsAskedWithinOneSecondAreOneSecondApart) {
    infobase_test::TempDir dir;
    auto first = connect(dir, u"one");
    auto second = connect(dir, u"two");
    const core::Date long_ago(2000, 1, 1, 0, 0, 0);
    first->operativeTimestamp();  // the row of the stored stamp
    int withinOneSecond = 0;
    for (int round = 0; round < 50 && withinOneSecond < 5; ++round) {
        SCOPED_TRACE(round);
        store_stamp(*first, long_ago);
        const core::Date before = core::Date::getCurrentDate();
        const core::Date a = first->operativeTimestamp();
        const core::Date b = second->operativeTimestamp();
        const core::Date c = first->operativeTimestamp();
        const core::Date after = core::Date::getCurrentDate();
        EXPECT_GE(a, before);
        EXPECT_LE(a, after);
        EXPECT_GT(second_of(b), second_of(a));
        EXPECT_GT(second_of(c), second_of(b));
        if (second_of(before) != second_of(after)) continue;
        ++withinOneSecond;
        EXPECT_EQ((std::vector<core::Date>{a + core::DateSpan(core::Date::ticks_per_second),
                                           a + core::DateSpan(2 * core::Date::ticks_per_second)}),
                  (std::vector<core::Date>{b, c}));
    }
}

// Connections of several processes asking for stamps at the same moment, round after round, are
// handed stamps that never share a second: the stamp they share through the file moves on by a
// second for each, and each process sees its own stamps go forward.
TEST(TempDatabase, StampsOfSeveralProcessesAtOnceNeverShareASecond) {
    using infobase_test::InfoBaseChild;
    infobase_test::TempDir dir;
    auto mine = connect(dir, u"parent");
    std::vector<std::unique_ptr<InfoBaseChild>> children;
    for (int i = 0; i < 4; ++i) {
        children.push_back(std::make_unique<InfoBaseChild>(InfoBaseChild::Action::temp_stamps, dir.path().string()));
        ASSERT_EQ("ready", children.back()->readLine());
    }
    std::vector<uint64_t> seconds;
    for (int round = 0; round < 4; ++round) {
        for (auto& child : children) child->writeLine("go");  // every child waits for its line
        for (int i = 0; i < 3; ++i) seconds.push_back(second_of(mine->operativeTimestamp()));
        for (auto& child : children) {
            const std::string line = child->readLine();
            ASSERT_EQ(0u, line.rfind("stamps", 0)) << line;
            std::vector<uint64_t> own;
            for (size_t at = line.find(' '); at != std::string::npos; at = line.find(' ', at + 1))
                own.push_back(std::stoull(line.substr(at + 1)) / core::Date::ticks_per_second);
            ASSERT_EQ(static_cast<size_t>(InfoBaseChild::stamps_per_line), own.size()) << line;
            EXPECT_TRUE(std::is_sorted(own.begin(), own.end())) << line;
            seconds.insert(seconds.end(), own.begin(), own.end());
        }
    }
    const std::set<uint64_t> distinct(seconds.begin(), seconds.end());
    EXPECT_EQ(seconds.size(), distinct.size()) << "stamps share a second";
    EXPECT_EQ(4u * (3 + 4 * InfoBaseChild::stamps_per_line), seconds.size());
}

TEST(TempDatabase, CodeLocksBetweenConnections) {
    infobase_test::TempDir dir;
    auto [first, second, mine, theirs] = two_lockers(dir);

    EXPECT_TRUE(mine->lockCode(object_id, u"A-1"));
    EXPECT_FALSE(mine->lockCode(object_id, u"A-1"));  // already held here
    EXPECT_FALSE(theirs->lockCode(object_id, u"A-1"));
    // Another letter case is another key of the object, but the same row of the engine, which
    // compares codes without regard to case: it stays locked until both are released.
    EXPECT_TRUE(mine->lockCode(object_id, u"a-1"));
    EXPECT_FALSE(theirs->lockCode(object_id, u"a-1"));
    EXPECT_EQ(2u, mine->heldCount());
    mine->unlockCode(object_id, u"a-1");
    EXPECT_FALSE(theirs->lockCode(object_id, u"A-1"));

    theirs->unlockCode(object_id, u"A-1");  // not held there: nothing happens
    mine->unlockCode(object_id, u"A-1");
    EXPECT_EQ(0u, mine->heldCount());
    EXPECT_TRUE(theirs->lockCode(object_id, u"A-1"));

    // An object that ends lets its locks go.
    theirs = nullptr;
    EXPECT_TRUE(mine->lockCode(object_id, u"A-1"));
}

// Codes of one id that share a row of CodeLocks (another letter case, or the same first 256
// units): releasing one of them while the other is held keeps the row locked for the holder.
TEST(TempDatabase, ARowSharedByTwoHeldCodesStaysLockedUntilBothAreReleased) {
    const core::wstring prefix(256, u'x');
    const struct {
        const char* name;
        core::wstring one, other;
    } cases[] = {
        {"letter case", u"B-1", u"b-1"},
        {"beyond the width", prefix + u"1", prefix + u"2"},
        {"both", prefix + u"tail", core::wstring(256, u'X') + u"TAIL-2"},
    };
    for (const auto& c : cases) {
        infobase_test::TempDir dir;
        auto lockers = two_lockers(dir);
        EXPECT_TRUE(lockers.mine->lockCode(object_id, c.one)) << c.name;
        EXPECT_TRUE(lockers.mine->lockCode(object_id, c.other)) << c.name;
        lockers.mine->unlockCode(object_id, c.one);
        EXPECT_FALSE(lockers.theirs->lockCode(object_id, c.other)) << c.name << ": held here";
        EXPECT_FALSE(lockers.theirs->lockCode(object_id, c.one)) << c.name << ": held here";
        lockers.mine->unlockCode(object_id, c.other);
        EXPECT_TRUE(lockers.theirs->lockCode(object_id, c.other)) << c.name;
    }
}

// A reader keeps the temporary database's shared lock past the engine's lock wait: the commit of
// a code lock is refused, the caller is told it did not get the lock, and the object holds nothing
// of it, so that the code is locked once the reader has gone.
TEST(TempDatabase, ACodeLockWhoseCommitAReaderHoldsOffIsNotHeld) {
    const ShortLockWait wait;
    infobase_test::TempDir dir;
    auto lockers = two_lockers(dir);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.file("Z7k5tmp.z7d").c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(lockers.mine->lockCode(object_id, u"R-1"));
    EXPECT_EQ(0u, lockers.mine->heldCount());
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_TRUE(lockers.mine->lockCode(object_id, u"R-1"));
    EXPECT_FALSE(lockers.theirs->lockCode(object_id, u"R-1"));
}

// Another connection holds the temporary database past the engine's lock wait: the work of an open
// connection fails with the temporary database's error, which names the file and says what
// happened (the engine's own error names the file alone).
TEST(TempDatabase, WorkOnAFileHeldElsewhereSaysSoAndNamesTheFile) {
    const ShortLockWait wait;
    infobase_test::TempDir dir;
    auto first = connect(dir, u"one");
    core::InterfacePtr<lodrix::IDatabase> holder = lodrix::create_database();
    holder->open(core::from_utf8(dir.file("Z7k5tmp.z7d")), 3, 0);
    holder->begin();
    const std::string expected =
        "M90\n" + dir.file("Z7k5tmp.z7d") + ": another connection kept the file locked longer than the lock wait";
    const struct {
        const char* what;
        std::function<void()> work;
    } cases[] = {
        {"operativeTimestamp", [&] { first->operativeTimestamp(); }},
        {"activeUsers", [&] { first->activeUsers(); }},
        {"updateSession", [&] { first->updateSession(object_id, u"a", u"b", 1); }},
    };
    for (const auto& c : cases) {
        try {
            c.work();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const InfoBaseException& e) {
            EXPECT_EQ(e.code(), 26) << c.what;
            EXPECT_EQ(core::to_utf8(e.text()), expected) << c.what;
        } catch (const lodrix::DatabaseException8& e) {
            ADD_FAILURE() << c.what << ": the engine's error " << core::to_utf8(e.text());
        }
    }
    holder->rollback();
    holder->close();
    EXPECT_NO_THROW(first->operativeTimestamp());
}

TEST(TempDatabase, CodesLongerThanTheirColumnAreLockedToo) {
    // A code longer than the CodeLocks column is locked under its first 256 characters: between
    // connections it is locked as any code, never answered "locked elsewhere" because the engine
    // refused its row.
    infobase_test::TempDir dir;
    auto lockers = two_lockers(dir);
    auto& mine = lockers.mine;
    auto& theirs = lockers.theirs;
    for (const core::wstring& code : {core::wstring(256, u'c'), core::wstring(257, u'c'), core::wstring(1000, u'c')}) {
        EXPECT_TRUE(mine->lockCode(object_id, code)) << code.size();
        EXPECT_FALSE(theirs->lockCode(object_id, code)) << code.size();
        mine->unlockCode(object_id, code);
        EXPECT_TRUE(theirs->lockCode(object_id, code)) << code.size();
        theirs->unlockCode(object_id, code);
    }
}

// A temporary database that is not open says so and names its file, whatever is asked of it.
TEST(TempDatabase, WorkOnAClosedDatabaseNamesTheFile) {
    infobase_test::TempDir dir;
    TempDatabase temp(dir.url());
    const std::string expected = "M90\n" + dir.file("Z7k5tmp.z7d") + ": the file is not open";
    const std::function<void()> works[] = {
        [&] {
            temp.registerSession({0, u"one", u"Z7K5"});
        },
        [&] { temp.activeUsers(); },
        [&] { temp.operativeTimestamp(); },
    };
    for (const auto& work : works) {
        try {
            work();
            ADD_FAILURE() << "no error";
        } catch (const InfoBaseException& e) {
            EXPECT_EQ(e.code(), 26);
            EXPECT_EQ(core::to_utf8(e.text()), expected);
        }
    }
}

// A turn file that this account may not open (another account made it, readable only) is named
// as what stopped the open, not taken for other connections keeping the turn.
TEST(TempDatabase, ATurnFileThatCannotBeOpenedIsSaidToBeSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account needs root to run under";
    infobase_test::TempDir dir;
    ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0777));
    const std::string turn = dir.file("Z7k5tmpt.lck");
    std::ofstream(turn) << "";
    ASSERT_EQ(0, ::chmod(turn.c_str(), 0644));
    test_support::ChildProcess other([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(1);
        try {
            TempDatabase temp(dir.url());
            temp.open("en_US");
            test_support::child_say("opened");
        } catch (const core::Exception& e) {
            std::string text = core::to_utf8(e.text());
            std::replace(text.begin(), text.end(), '\n', '|');
            test_support::child_say(text);
        }
        _exit(0);
    });
    EXPECT_EQ("M90|M581 " + dir.file("Z7k5tmp.z7d") + " access denied: file://" + turn, other.readLine());
}

// A session of root (with the tool's umask, 077) in the folder of another account that ends
// without closing (a killed run) leaves files the folder's owner opens at its next session: the
// lock files, the turn file and the temporary database are given to the owner, so the owner's
// next session removes the leftover and works.
TEST(TempDatabase, ALeftoverOfAnotherAccountIsNoObstacleToTheNextSession) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account needs root to run under";
    infobase_test::TempDir dir;
    ASSERT_EQ(0, ::chown(dir.path().c_str(), 65534, 65534));
    ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0700));
    {
        test_support::ChildProcess root([&] {
            ::umask(077);
            try {
                auto temp = connect(dir, u"root");
                test_support::child_say("ok " + std::to_string(temp->connectionId()));
                test_support::child_wait_for_end();  // killed here, its connection open
            } catch (const core::Exception& e) {
                test_support::child_say(core::to_utf8(e.text()));
            }
            _exit(0);
        });
        ASSERT_EQ("ok 1", root.readLine());
        root.kill();
    }
    ASSERT_TRUE(std::filesystem::exists(dir.file("Z7k5tmp.z7d")));
    test_support::ChildProcess owner([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(1);
        try {
            auto temp = connect(dir, u"owner");
            temp->operativeTimestamp();
            test_support::child_say("ok " + std::to_string(temp->connectionId()));
        } catch (const core::Exception& e) {
            std::string text = core::to_utf8(e.text());
            std::replace(text.begin(), text.end(), '\n', '|');
            test_support::child_say(text);
        }
        _exit(0);
    });
    EXPECT_EQ("ok 1", owner.readLine());
}
