// The users manager on a plain directory: list, find, add, rename, remove, locks and busy files.
#include "users/user_mngr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fakes/fake_infobase_write_lock.h"
#include "fakes/marked_messages.h"
#include "platform/core/file_system.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/password_hash.h"
#include "users/user_login.h"
#include "users/user_mngr_exception.h"
#include "users_test_support.h"

namespace {

using korvane::InfoBaseUser;
using korvane::UserMngr;
using korvane::UserMngrException;
using users_test::guid_of;

// Runs the users manager in one process over a temporary directory and checks both the list it
// returns and the file it leaves. The fixture gives each test its own directory and a manager
// without an infobase; the lock tests call init again with a fake one. A change reads the stored
// list, applies itself and saves the result, so refused changes are checked by comparing the
// file's bytes or the directory's entries. The last test calls the load and save routines directly
// on a file in memory.
InfoBaseUser named(int id, const core::wstring& name) {
    InfoBaseUser user;
    user.id = guid_of(id);
    user.name = name;
    return user;
}

std::vector<core::wstring> names_of(const std::vector<InfoBaseUser>& users) {
    std::vector<core::wstring> names;
    for (const InfoBaseUser& user : users) names.push_back(user.name);
    return names;
}

// Gives 0 when the file cannot be examined. Comparing two results tells a file that was replaced
// from one that was rewritten in place, which its content cannot show.
ino_t inode_of(const std::filesystem::path& path) {
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Shared ground of the manager tests: a fresh directory and a manager whose retries do not sleep,
// so that tests with a held file end quickly.
class UserMngrTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager_ = core::make_object<UserMngr, korvane::IUserMngr>();
        manager_->init(dir_.url(), nullptr);
        own().setBusyFileRetry({3, std::chrono::milliseconds(0)});
    }
    // The retry setting belongs to the class and not to the interface. The cast is valid because
    // SetUp makes the object as a UserMngr.
    UserMngr& own() { return static_cast<UserMngr&>(*manager_); }
    void writeNames(std::initializer_list<std::pair<int, core::wstring>> users) {
        for (const auto& [id, name] : users) manager_->write(named(id, name));
    }
    std::filesystem::path usersFile() const { return dir_.file("users.usr"); }

    // Declared before the manager, so the manager is released first and the directory object
    // outlives it.
    users_test::TempDir dir_;
    core::InterfacePtr<korvane::IUserMngr> manager_;
};

TEST_F(UserMngrTest, DirectoryWithoutUsersFileReadsEmptyAndCreatesNothing) {
    EXPECT_TRUE(manager_->readAll().empty());
    EXPECT_TRUE(core::is_null(manager_->findByName(u"").id));
    EXPECT_TRUE(core::is_null(manager_->findById(guid_of(1)).id));
    // Looking into an empty directory must not make a users file or a lock file.
    EXPECT_TRUE(dir_.entries().empty());
}

TEST_F(UserMngrTest, FileLandsInsideTheDirectoryWithOrWithoutSeparator) {
    // Built from the bare path, while the fixture's manager uses dir_.url(). The write through one
    // must be visible through the other, so both forms have to lead to the same users.usr.
    core::URL bare = core::URL::fromNativePath(dir_.path().string());
    auto other = core::make_object<UserMngr, korvane::IUserMngr>();
    other->init(bare, nullptr);
    other->write(named(1, u"a"));
    EXPECT_TRUE(std::filesystem::exists(usersFile()));
    EXPECT_EQ(std::vector<core::wstring>{u"a"}, names_of(manager_->readAll()));
}

TEST_F(UserMngrTest, NewUsersAreAppendedInOrder) {
    writeNames({{1, u"a"}, {2, u"b"}, {3, u"c"}});
    EXPECT_EQ((std::vector<core::wstring>{u"a", u"b", u"c"}), names_of(manager_->readAll()));
}

TEST_F(UserMngrTest, NameOfAnotherUserInOtherCaseIsRefused) {
    writeNames({{1, u"a"}, {2, u"IVAN"}});
    const std::string before = users_test::read_bytes(usersFile());
    try {
        manager_->write(named(3, u"ivan"));
        FAIL() << "no error";
    } catch (const UserMngrException& e) {
        EXPECT_EQ(1, e.code());
        // The text carries the name as it was asked for, ivan, not the stored IVAN it clashes
        // with.
        EXPECT_EQ(u"M294\n'ivan'", e.text());
        EXPECT_EQ(UserMngrException::kind_id, e.kind());
    }
    EXPECT_EQ(before, users_test::read_bytes(usersFile()));
}

// Log-in finds a user by the upper case of the name, the manager by its fold: a name that either
// takes for another user's is refused, so that one log-in name never fits two users.
TEST_F(UserMngrTest, NameThatLogInWouldTakeForAnotherUsersIsRefused) {
    struct Case {
        const char16_t* present;
        const char16_t* added;
    };
    const Case cases[] = {
        {u"ivan", u"\u0131van"},  // dotless i: upper case I, fold itself
        {u"\u0131van", u"IVAN"},
        {u"kate", u"\u212Aate"},           // Kelvin sign: fold k, upper case itself
        {u"stra\u00DFe", u"STRA\u1E9EE"},  // sharp s and its capital: fold alike
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.added));
        // A directory for each case, so that names left by an earlier case cannot cause the
        // refusal.
        users_test::TempDir dir;
        auto manager = core::make_object<UserMngr, korvane::IUserMngr>();
        manager->init(dir.url(), nullptr);
        manager->write(named(1, c.present));
        const std::string before = users_test::read_bytes(dir.file("users.usr"));
        try {
            manager->write(named(2, c.added));
            ADD_FAILURE() << "no error";
        } catch (const UserMngrException& e) {
            EXPECT_EQ(1, e.code());
            EXPECT_EQ(u"M294\n'" + core::wstring(c.added) + u"'", e.text());
        }
        EXPECT_TRUE(before == users_test::read_bytes(dir.file("users.usr"))) << "the file changed";
        // The same user may take such a name.
        manager->write(named(1, c.added));
        EXPECT_EQ(std::vector<core::wstring>{c.added}, names_of(manager->readAll()));
    }
}

TEST_F(UserMngrTest, TheBuiltInUsersIdIsRefused) {
    InfoBaseUser builtin = named(9, u"root");
    builtin.id = korvane::builtin_user_id;
    // Returns the error's code, or 0 when the write goes through, so a missing refusal shows up as
    // 3 against 0.
    auto refused = [&] {
        try {
            manager_->write(builtin);
        } catch (const UserMngrException& e) {
            EXPECT_EQ(korvane::user_mngr_error_text(3, {}), e.text());
            return e.code();
        }
        return 0;
    };
    EXPECT_EQ(3, refused()) << "into an empty list";
    // The id is refused before anything is created, not after an empty list has been saved.
    EXPECT_TRUE(dir_.entries().empty()) << "no file made";
    writeNames({{1, u"a"}});
    const std::string before = users_test::read_bytes(usersFile());
    EXPECT_EQ(3, refused()) << "beside other users";
    EXPECT_EQ(before, users_test::read_bytes(usersFile()));
}

TEST_F(UserMngrTest, SameIdRenamesInPlace) {
    writeNames({{1, u"a"}, {2, u"IVAN"}, {3, u"c"}});
    // The record's own old name does not count as a clash, so a change of case alone is allowed.
    // The user keeps the second place instead of moving to the end.
    manager_->write(named(2, u"ivan"));
    EXPECT_EQ((std::vector<core::wstring>{u"a", u"ivan", u"c"}), names_of(manager_->readAll()));
}

TEST_F(UserMngrTest, RemoveTakesTheFirstMatchAndAlwaysRewrites) {
    writeNames({{1, u"a"}, {2, u"b"}, {3, u"c"}});
    manager_->remove(guid_of(2));
    EXPECT_EQ((std::vector<core::wstring>{u"a", u"c"}), names_of(manager_->readAll()));

    const ino_t before = inode_of(usersFile());
    // An unknown id is not an error, and the list is saved all the same. The names stay as they
    // were, so the new inode is the evidence of that save.
    manager_->remove(guid_of(99));
    EXPECT_NE(before, inode_of(usersFile()));  // replaced by a new file
    EXPECT_EQ((std::vector<core::wstring>{u"a", u"c"}), names_of(manager_->readAll()));
}

TEST_F(UserMngrTest, FindByNameIgnoresCaseAndGivesDefaultsWhenAbsent) {
    writeNames({{1, u"Anna"}, {2, u""}, {3, u"ПЁТР"}});
    struct Case {
        core::wstring name;
        int id;  // 0: none
    };
    // An empty name is looked up like any other and finds user 2. Spaces are not trimmed: "anna "
    // with its trailing space matches nobody.
    const Case cases[] = {{u"anna", 1}, {u"ANNA", 1}, {u"", 2}, {u"пётр", 3}, {u"anna ", 0}, {u"Bob", 0}};
    for (const Case& c : cases) {
        InfoBaseUser found = manager_->findByName(c.name);
        EXPECT_EQ(c.id == 0 ? core::null_guid : guid_of(c.id), found.id) << core::to_utf8(c.name);
        if (c.id == 0) {
            // The whole record has default values, not just a null id, so nothing of another user
            // leaks into the answer for an absent one.
            EXPECT_EQ(InfoBaseUser(), found);
        }
    }
    EXPECT_EQ(u"ПЁТР", manager_->findById(guid_of(3)).name);
}

TEST_F(UserMngrTest, PasswordsAreStoredAsHashes) {
    InfoBaseUser user = named(1, u"ivan");
    user.setPassword(u"Secret-Word");
    manager_->write(user);
    EXPECT_EQ(std::string::npos, users_test::read_bytes(usersFile()).find("Secret"));
    InfoBaseUser stored = manager_->findById(guid_of(1));
    EXPECT_TRUE(stored.passwordIsHashed());
    // Matching ignores case: the password was set as Secret-Word and is accepted as SECRET-WORD.
    EXPECT_TRUE(stored.passwordMatches(u"SECRET-WORD"));
    // Writing the record back without a new password keeps its hash.
    stored.fullName = u"Ivan";
    manager_->write(stored);
    // If the write hashed the stored hash once more, this comparison would fail and the user's
    // password would no longer match.
    EXPECT_EQ(stored.password, manager_->findById(guid_of(1)).password);
}

TEST_F(UserMngrTest, DamagedFileIsNeitherReadAsEmptyNorOverwritten) {
    const std::string damaged = std::string(1, '\x10') + "short";
    users_test::write_bytes(usersFile(), damaged);
    EXPECT_THROW(manager_->readAll(), core::ListStreamException);
    // A change has to read the old list first, and it stops there. Taking unreadable content for
    // an empty list would let this write replace the stored users with a single one.
    EXPECT_THROW(manager_->write(named(1, u"a")), core::ListStreamException);
    EXPECT_THROW(manager_->remove(guid_of(1)), core::ListStreamException);
    EXPECT_EQ(damaged, users_test::read_bytes(usersFile()));
}

TEST_F(UserMngrTest, LeftoverOfAnInterruptedSaveIsHarmless) {
    writeNames({{1, u"a"}});
    // Readers go by users.usr alone, so half a list under the companion name does not reach them.
    users_test::write_bytes(dir_.file("users.usr.tmp"), "\x10half a fi");
    EXPECT_EQ(std::vector<core::wstring>{u"a"}, names_of(manager_->readAll()));
    writeNames({{2, u"b"}});
    EXPECT_EQ((std::vector<core::wstring>{u"a", u"b"}), names_of(manager_->readAll()));
    // The next save used the companion name itself and left none behind, so leftovers do not pile
    // up.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("users.usr.tmp")));
}

TEST_F(UserMngrTest, FileHeldExclusivelyIsWaitedForUpToTheBound) {
    writeNames({{1, u"a"}});
    // While this handle is open the manager cannot open the file. Reading and changing are both
    // tried and must end in the same file error once the retries run out.
    core::InterfacePtr<core::IFile> holder;
    core::current_file_system()->open(holder, core::URL::fromNativePath(usersFile().string()),
                                      core::open_read | core::open_write);
    for (int kind = 0; kind < 2; ++kind) {
        try {
            if (kind == 0) manager_->readAll();
            if (kind == 1) manager_->write(named(2, u"b"));
            FAIL() << kind;
        } catch (const core::FileException& e) {
            EXPECT_EQ(5, e.code()) << kind;
        }
    }
    // Giving up the handle frees the file. The list still holds a alone, so the write that timed
    // out stored nothing.
    holder = nullptr;
    EXPECT_EQ(std::vector<core::wstring>{u"a"}, names_of(manager_->readAll()));
}

TEST_F(UserMngrTest, ChangesRunUnderTheInfobaseWriteLock) {
    auto lock = core::make_object<korvane::testing::FakeInfoBaseWriteLock, korvane::IInfoBase>();
    auto& fake = static_cast<korvane::testing::FakeInfoBaseWriteLock&>(*lock);
    // A second init replaces the fixture's setting without an infobase, and from here on changes
    // go through the fake's lock.
    manager_->init(dir_.url(), lock.get());
    manager_->write(named(1, u"a"));
    manager_->remove(guid_of(7));
    EXPECT_THROW(manager_->write(named(2, u"A")), UserMngrException);
    // Two finished changes and one refused: the name A clashes with a after the lock is taken. The
    // equal number of unlocks shows that the lock is given back when an exception leaves the write
    // as well.
    EXPECT_EQ(3, fake.locks);
    EXPECT_EQ(3, fake.unlocks);
    manager_->readAll();
    EXPECT_EQ(3, fake.locks);  // readers take no lock
    // With the infobase's lock the directory needs no lock file of its own.
    EXPECT_EQ(std::vector<std::string>{"users.usr"}, dir_.entries());
}

TEST_F(UserMngrTest, RefusedWriteLockGivesCodeTwoAndTouchesNothing) {
    auto lock = core::make_object<korvane::testing::FakeInfoBaseWriteLock, korvane::IInfoBase>();
    static_cast<korvane::testing::FakeInfoBaseWriteLock&>(*lock).refuse = true;
    manager_->init(dir_.url(), lock.get());
    for (int op = 0; op < 2; ++op) {
        try {
            if (op == 0) manager_->write(named(1, u"a"));
            if (op == 1) manager_->remove(guid_of(1));
            FAIL() << op;
        } catch (const UserMngrException& e) {
            EXPECT_EQ(2, e.code());
            EXPECT_EQ(u"M295", e.text());
            // The infobase's own refusal travels inside the manager's error, so a caller can still
            // raise it and learn the cause. The check is fatal because the next line uses the
            // object.
            ASSERT_TRUE(e.inner());
            EXPECT_THROW(e.inner()->raise(), korvane::InfoBaseException);
        }
    }
    // The lock is asked for before any file is touched, so a refusal leaves the directory as empty
    // as it was.
    EXPECT_TRUE(dir_.entries().empty());
}

TEST_F(UserMngrTest, ManagersSeeEachOthersChanges) {
    auto other = core::make_object<UserMngr, korvane::IUserMngr>();
    // Set up before the first write, so it can see the new user only by reading the file again. A
    // list kept in memory by either manager would fail here.
    other->init(dir_.url(), nullptr);
    manager_->write(named(1, u"a"));
    EXPECT_EQ(std::vector<core::wstring>{u"a"}, names_of(other->readAll()));
    other->remove(guid_of(1));
    EXPECT_TRUE(manager_->readAll().empty());
}

}  // namespace

namespace {

// The two routines over a file the caller opened: the whole content replaced, the list read anew.
TEST(UserMngrRoutines, SaveReplacesTheFileAndLoadFillsTheListAnew) {
    core::InterfacePtr<core::IFile> file = core::create_memory_file();
    // A save that wrote over the start without cutting the file would leave its length at 4000 and
    // the tail of x characters behind the list.
    const std::string leftover(4000, 'x');  // longer than what the save writes
    file->write(leftover.data(), static_cast<uint32_t>(leftover.size()));
    InfoBaseUser user = named(1, u"a");
    // The record already holds a hash, so the loaded one can be compared with it whole. The
    // minimum cost keeps the hashing quick.
    user.password = core::ascii_to_wide(core::hash_password(u"", core::PasswordHashCost::minimum()));
    user.passwordForm = InfoBaseUser::password_argon2id;
    UserMngr::saveUsers(file.get(), {user});
    EXPECT_LT(file->seek(0, core::seek_end), leftover.size());

    // The stale user must be gone after the load: the routine replaces the caller's list and does
    // not append to it.
    std::vector<InfoBaseUser> users = {named(7, u"stale")};
    UserMngr::loadUsers(file.get(), users);
    EXPECT_EQ(std::vector<InfoBaseUser>{user}, users);
    // A null file stands for an empty list, and the caller's vector is cleared in that case too.
    UserMngr::loadUsers(nullptr, users);
    EXPECT_TRUE(users.empty());
}

}  // namespace
