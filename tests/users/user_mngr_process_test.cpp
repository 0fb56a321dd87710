// The users manager across processes: a writer killed in the middle of a save, and the writers'
// lock of a plain directory held by another process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "fakes/marked_messages.h"
#include "infobase/file_infobase.h"
#include "infobase/infobase_service.h"
#include "platform/core/exception.h"
#include "support/child_process.h"
#include "support/strace.h"
#include "users/user_mngr.h"
#include "users_child.h"
#include "users_test_support.h"

namespace {

using korvane::InfoBaseUser;
using users_test::guid_of;

// Sets the manager in this process against writers in child processes that are killed while
// saving, hold the writers' lock or add users at the same moment. A child reports its progress in
// lines of text, and reading them tells the parent how far the child has come before it is killed
// or released. The list is then read back here and compared with the state before. Both places of
// the users file are covered: a plain directory, where init gets no infobase, and the Params
// storage, where init gets the open infobase too.
core::InterfacePtr<korvane::IUserMngr> manager_for(const users_test::TempDir& dir) {
    auto manager = core::make_object<korvane::UserMngr, korvane::IUserMngr>();
    manager->init(dir.url(), nullptr);
    return manager;
}

TEST(UserMngrProcess, WriterKilledDuringSavesLeavesACompleteList) {
    users_test::TempDir dir;
    auto manager = manager_for(dir);
    for (int n = 1; n <= 4; ++n) manager->write(users_test::sample_user(n));
    // Taken by reading back, not from the sample records, so the later comparisons are between
    // records that have both been through the file.
    const std::vector<InfoBaseUser> before = manager->readAll();

    // The kill lands after a different number of finished saves each time, at whatever step of
    // the next save the child has reached.
    for (int saves = 1; saves <= 12; ++saves) {
        SCOPED_TRACE(saves);
        users_test::UsersChild child(users_test::UsersChild::Action::save_loop, dir.path());
        int reported = 0;
        for (int i = 0; i < saves; ++i) {
            std::string line = child.readLine();
            // The child numbers its finished saves from 1. With saves equal to 3 the parent reads
            // 1, 2 and 3, and the child may be well into a further save by the time the kill
            // arrives.
            ASSERT_EQ(std::to_string(i + 1), line);
            reported = i + 1;
        }
        child.kill();

        std::vector<InfoBaseUser> after = manager->readAll();
        // Fatal, because the loop below indexes both lists by the size of the first. It starts at
        // 1 since the child's loop changes the user at index 0.
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 1; i < before.size(); ++i) EXPECT_EQ(before[i], after[i]);
        InfoBaseUser changed = after[0];
        // rfind with position 0 is a test for the prefix. It must stop the test on failure, as the
        // next line cuts six characters off and parses the rest as a number.
        ASSERT_EQ(0u, changed.fullName.rfind(u"round ", 0));
        // Not an equality: the child may finish more saves after the last line read here. With 3
        // reported, "round 5" is fine, while "round 2" would mean that a reported save was lost.
        EXPECT_GE(std::stoi(core::to_utf8(changed.fullName.substr(6))), reported);
        // With the one changed field put back, the whole record can be compared, which shows that
        // no other field was touched.
        changed.fullName = before[0].fullName;
        EXPECT_EQ(before[0], changed);
    }
    // The dead writer's lock went with it: the next save goes through.
    InfoBaseUser user = manager->findById(guid_of(1));
    user.fullName = u"parent";
    manager->write(user);
    EXPECT_EQ(u"parent", manager->findById(guid_of(1)).fullName);
}

// A writer killed at its n-th write to the users file or its companion, for every n a save that
// shortens the list makes (strace sends the kill as the call starts): the list reads as before or
// as after, never empty or cut, and the next save goes through.
TEST(UserMngrProcess, WriterKilledAtEachWriteLeavesTheOldOrTheNewList) {
    const std::string strace = test_support::strace_path();
    if (strace.empty()) GTEST_SKIP() << "strace is not installed: no system call can be stopped";
    users_test::TempDir dir;
    const std::string folder = dir.path().string();
    const std::string file = folder + "/users.usr";
    // Resolved here because strace has to start this same test program: the link itself, handed to
    // strace, would lead to strace's own executable.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto manager = manager_for(dir);
    for (int n = 1; n <= 4; ++n) manager->write(users_test::sample_user(n));
    const std::vector<InfoBaseUser> before = manager->readAll();
    const std::vector<InfoBaseUser> after(before.begin(), before.begin() + 3);
    const std::string saved = folder + "/saved.usr";
    // Each round starts from this copy of four users. Without it a round whose save took effect
    // before the kill would leave three, and the next child would have another list to shorten.
    std::filesystem::copy_file(file, saved);
    int killed = 0;
    // Round n stops the child at its n-th matching write. If a save made three writes, rounds 1 to
    // 3 would kill it and round 4 would answer "removed" and end the sweep.
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        std::filesystem::copy_file(saved, file, std::filesystem::copy_options::overwrite_existing);
        std::string answer;
        {
            // The function runs in the child process, so the variables it sets and the exec do not
            // touch the parent. The variables tell the restarted program which action to run and
            // where. The enclosing block destroys the child object before the list is read.
            test_support::ChildProcess child([&] {
                ::setenv(users_test::UsersChild::action_variable,
                         users_test::UsersChild::actionName(users_test::UsersChild::Action::remove_last), 1);
                ::setenv(users_test::UsersChild::directory_variable, folder.c_str(), 1);
                const std::string inject = "inject=write:signal=KILL:when=" + std::to_string(n);
                const std::string temporary = file + ".tmp";
                // The two -P options limit the count to writes on the users file and its .tmp
                // companion, so the answer line sent to the parent is not counted. Leak detection
                // is off because it does not work under a tracer. The null pointer ends the list,
                // as execv requires.
                const char* args[] = {strace.c_str(),
                                      "-f",
                                      "-qq",
                                      "-o",
                                      "/dev/null",
                                      "-E",
                                      "ASAN_OPTIONS=detect_leaks=0",
                                      "-P",
                                      file.c_str(),
                                      "-P",
                                      temporary.c_str(),
                                      "-e",
                                      "trace=write",
                                      "-e",
                                      inject.c_str(),
                                      self.c_str(),
                                      nullptr};
                ::execv(args[0], const_cast<char* const*>(args));
            });
            answer = child.readLine();
        }
        std::vector<InfoBaseUser> read;
        try {
            read = manager->readAll();
        } catch (const core::Exception& e) {
            ADD_FAILURE() << "the list does not read: " << core::to_utf8(e.text());
            // The failure is recorded without ending the test, so the remaining write positions
            // are still tried.
            continue;
        }
        if (answer == "removed") {
            // No n-th write: the save went through, and every smaller n was swept.
            EXPECT_EQ(read, after);
            break;
        }
        ++killed;
        // Either list is right, as the kill may come before or after the step that puts the new
        // list in place. Anything between the two is a torn save.
        EXPECT_TRUE(read == before || read == after) << read.size() << " users";
    }
    // If the filter matched no write, the first round would answer "removed" and the sweep would
    // pass without having killed anything.
    EXPECT_GT(killed, 0) << "the save made no write";
    // After a sweep that ended on a finished removal user 4 is already gone. The call still saves,
    // which shows that the kills left nothing that blocks a writer.
    manager->remove(guid_of(4));
    EXPECT_EQ(manager->readAll(), after);
}

TEST(UserMngrProcess, WriterKilledDuringSavesInTheParamsStorageLeavesACompleteList) {
    users_test::TempDir dir;
    const core::wstring connection = u"File=\"" + core::from_utf8(dir.path().string()) + u"\"";
    std::vector<InfoBaseUser> before;
    {
        // The block releases this infobase and its manager before the first child opens the same
        // directory.
        auto created = korvane::InfoBaseService::connectFile(connection + u";Locale=en_US", 2, u"");
        auto manager = core::make_object<korvane::UserMngr, korvane::IUserMngr>();
        manager->init(created->paramsStorageURL(), static_cast<korvane::IInfoBase*>(created.get()));
        for (int n = 1; n <= 4; ++n) manager->write(users_test::sample_user(n));
        before = manager->readAll();
    }
    for (int saves = 1; saves <= 4; ++saves) {
        SCOPED_TRACE(saves);
        users_test::UsersChild child(users_test::UsersChild::Action::save_loop_params, dir.path());
        int reported = 0;
        for (int i = 0; i < saves; ++i) {
            std::string line = child.readLine();
            ASSERT_EQ(std::to_string(i + 1), line);
            reported = i + 1;
        }
        child.kill();

        // The infobase is opened anew after each kill, so the check also covers connecting to what
        // the dead process left behind.
        auto infoBase = korvane::InfoBaseService::connectFile(connection, 0, u"");
        auto manager = core::make_object<korvane::UserMngr, korvane::IUserMngr>();
        manager->init(infoBase->paramsStorageURL(), static_cast<korvane::IInfoBase*>(infoBase.get()));
        std::vector<InfoBaseUser> after = manager->readAll();
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 1; i < before.size(); ++i) EXPECT_EQ(before[i], after[i]);
        InfoBaseUser changed = after[0];
        ASSERT_EQ(0u, changed.fullName.rfind(u"round ", 0));
        EXPECT_GE(std::stoi(core::to_utf8(changed.fullName.substr(6))), reported);
        changed.fullName = before[0].fullName;
        EXPECT_EQ(before[0], changed);
        // The dead writer's lock went with it.
        changed.fullName = u"parent";
        // This name also prepares the next round: a later "round " prefix can then come only from
        // that round's child, not from an earlier one.
        manager->write(changed);
        EXPECT_EQ(u"parent", manager->findById(guid_of(1)).fullName);
    }
}

TEST(UserMngrProcess, WritersOfAPlainDirectoryWaitForEachOther) {
    users_test::TempDir dir;
    auto manager = manager_for(dir);
    // The zero delay lets the refused write below fail at once instead of sleeping between tries.
    static_cast<korvane::UserMngr&>(*manager).setBusyFileRetry({2, std::chrono::milliseconds(0)});
    manager->write(users_test::sample_user(1));

    users_test::UsersChild child(users_test::UsersChild::Action::hold_lock, dir.path());
    // The write may start only once the child has said that it holds the lock; otherwise the
    // parent could get there first and succeed.
    ASSERT_EQ("ok", child.readLine());
    try {
        manager->write(users_test::sample_user(2));
        FAIL() << "the write did not wait for the lock";
    } catch (const core::FileException& e) {
        EXPECT_EQ(5, e.code());
    }
    EXPECT_EQ(1u, manager->readAll().size());  // readers do not wait for writers
    child.kill();
    // The write that was refused now goes through, since the lock ended with its holder. The count
    // of 2 also shows that the refused attempt added nothing.
    manager->write(users_test::sample_user(2));
    EXPECT_EQ(2u, manager->readAll().size());
}

// Writers in several processes adding users at the same moment, each under the writers' lock of
// where the file lies: every user each of them added is in the list, the first one kept.
TEST(UserMngrProcess, WritersAddingAtOnceLoseNoUser) {
    using Action = users_test::UsersChild::Action;
    constexpr int adders = 3;
    for (const Action action : {Action::add_users, Action::add_users_params}) {
        const bool params = action == Action::add_users_params;
        SCOPED_TRACE(params ? "in the Params storage" : "in a plain directory");
        users_test::TempDir dir;
        const core::wstring connection = u"File=\"" + core::from_utf8(dir.path().string()) + u"\"";
        // Declared ahead of the manager and outside the branch, so the infobase stays open while
        // the children work and is released after the manager. It stays null for the plain
        // directory.
        core::InterfacePtr<korvane::FileInfoBase> infoBase;
        core::InterfacePtr<korvane::IUserMngr> manager;
        if (params) {
            infoBase = korvane::InfoBaseService::connectFile(connection + u";Locale=en_US", 2, u"");
            manager = core::make_object<korvane::UserMngr, korvane::IUserMngr>();
            manager->init(infoBase->paramsStorageURL(), static_cast<korvane::IInfoBase*>(infoBase.get()));
        } else {
            manager = manager_for(dir);
        }
        manager->write(users_test::sample_user(1));

        std::vector<std::unique_ptr<users_test::UsersChild>> children;
        for (int i = 0; i < adders; ++i) {
            children.push_back(std::make_unique<users_test::UsersChild>(action, dir.path()));
            // Waiting for "ready" keeps the start of the processes out of the race: no child is
            // told to go before the last one is up.
            ASSERT_EQ("ready", children.back()->readLine());
        }
        // Two separate loops are needed. Releasing a child and awaiting its answer in one loop
        // would make the children run one after another.
        for (auto& child : children) child->writeLine("go");
        for (auto& child : children) EXPECT_EQ("added", child->readLine());

        const std::vector<InfoBaseUser> users = manager->readAll();
        // A writer that read the list before another's save and wrote it back afterwards would
        // drop users and lower this sum of the first user and the users of three adders.
        ASSERT_EQ(static_cast<size_t>(1 + adders * users_test::UsersChild::users_per_adder), users.size());
        EXPECT_EQ(users_test::sample_user(1).id, users[0].id);
        std::set<core::wstring> names;
        for (const InfoBaseUser& user : users) names.insert(user.name);
        // The set folds equal names together, so equal sizes mean that no user was stored twice in
        // place of another.
        EXPECT_EQ(users.size(), names.size());
    }
}

}  // namespace
