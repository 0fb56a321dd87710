// Log-in against the users list: by name and password, as the built-in user, as the account that
// runs the process; and the names offered.
#include "users/user_login.h"

#include <gtest/gtest.h>

#include "platform/core/password_hash.h"
#include "users_test_support.h"

namespace {

using korvane::InfoBaseUser;
using users_test::guid_of;

const core::SecurityId account = {0x01, 0x02, 0x03, 0x04};

InfoBaseUser user(int n, const char16_t* name, const char16_t* upperPassword) {
    InfoBaseUser u;
    u.id = guid_of(n);
    u.name = name;
    // Stored as the file stores it: the hash of the upper-cased password (cheap for tests).
    u.password = core::ascii_to_wide(core::hash_password(upperPassword, core::PasswordHashCost::minimum()));
    u.passwordForm = InfoBaseUser::password_argon2id;
    return u;
}

std::vector<InfoBaseUser> sample_users() {
    std::vector<InfoBaseUser> users;
    users.push_back(user(1, u"ivan", u"SECRET"));
    users.push_back(user(2, u"Пётр", u"ПАРОЛЬ"));
    users.back().passwordLogin = false;
    users.push_back(user(3, u"ivan", u"OTHER"));  // a file may repeat a name
    users.push_back(user(4, u"olga", u""));
    users.back().osAccountSid = account;
    users.back().osLogin = true;
    users.back().listed = false;
    users.push_back(user(5, u"anna", u"X"));
    users.back().osAccountSid = account;  // bound to the account but not allowed to use it
    return users;
}

TEST(UserLogin, FindsTheUserALogInNames) {
    const std::vector<InfoBaseUser> users = sample_users();
    struct Case {
        const char16_t* name;
        const char16_t* password;
        core::SecurityId account;
        int expected;  // the user's number, 0 for nobody
    };
    const Case cases[] = {
        {u"IVAN", u"secret", account, 1},                                    // letter case ignored on both
        {u"Ivan", u"Other", account, 3},                                     // the first whose password matches
        {u"ivan", u"wrong", account, 0},  {u"ПЁТР", u"пароль", account, 0},  // password log-in not allowed
        {u"olga", u"", account, 4},                                          // an empty password is a password
        {u"nobody", u"", account, 0},     {u"", u"secret", account, 0},      // no name, ordinary password: nobody
        {u"", u"#oslogon#", account, 4},                                     // the account, letter case ignored
        {u"", u"#OSLOGON#", {9, 9}, 0},                                      // another account
        {u"", u"#OSLOGON#", {}, 0},                                          // no account known
    };
    for (const Case& c : cases) {
        std::optional<InfoBaseUser> found = korvane::find_login_user(users, c.name, c.password, c.account);
        SCOPED_TRACE(core::to_utf8(core::wstring(c.name) + u"/" + c.password));
        if (c.expected == 0) {
            EXPECT_FALSE(found);
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(guid_of(c.expected), found->id);
        }
    }
}

TEST(UserLogin, AnInfobaseWithoutUsersAdmitsTheBuiltInUserOnly) {
    std::optional<InfoBaseUser> builtin = korvane::find_login_user({}, u"", u"anything", account);
    ASSERT_TRUE(builtin);
    InfoBaseUser expected;
    expected.id = korvane::builtin_user_id;
    EXPECT_EQ(expected, *builtin);
    EXPECT_FALSE(korvane::find_login_user({}, u"admin", u"", account));

    // A stored record with the built-in user's id would be taken for it: it is admitted by no
    // log-in, and a list holding it makes no built-in user either.
    InfoBaseUser impostor = user(1, u"root", u"PW");
    impostor.id = korvane::builtin_user_id;
    impostor.osLogin = true;
    impostor.osAccountSid = account;
    struct Case {
        const char16_t* name;
        const char16_t* password;
    };
    for (const Case& c : {Case{u"root", u"pw"}, Case{u"", u"#OSLOGON#"}, Case{u"", u""}}) {
        SCOPED_TRACE(core::to_utf8(core::wstring(c.name) + u"/" + c.password));
        EXPECT_FALSE(korvane::find_login_user({impostor}, c.name, c.password, account));
    }
}

// A name that finds nobody pays for one hash check, as a wrong password does: the hash checked is
// a well-formed one of the cost every save uses, which nothing matches.
TEST(UserLogin, AnUnknownNameChecksAHashOfTheSavesCost) {
    const std::string hash = korvane::unknown_user_password_hash();
    EXPECT_TRUE(core::is_password_hash(hash));
    EXPECT_FALSE(core::password_hash_needs_renewal(hash));
    for (const char16_t* password : {u"", u"SECRET", u"NO USER HAS THIS PASSWORD"})
        EXPECT_FALSE(core::verify_password(hash, password));
    EXPECT_FALSE(korvane::find_login_user(sample_users(), u"nobody", u"secret", account));
}

TEST(UserLogin, RecordsOfOlderFilesWithClearPasswordsStillLogIn) {
    InfoBaseUser old;
    old.id = guid_of(1);
    old.name = u"ivan";
    old.password = u"Secret";  // read from a file written before passwords were hashed
    EXPECT_TRUE(korvane::find_login_user({old}, u"IVAN", u"SECRET", {}));
    EXPECT_FALSE(korvane::find_login_user({old}, u"IVAN", u"SECRE", {}));
}

TEST(UserLogin, OffersTheListedNamesInFileOrder) {
    EXPECT_EQ((std::vector<core::wstring>{u"ivan", u"Пётр", u"ivan", u"anna"}),
              korvane::listed_user_names(sample_users()));
}

}  // namespace
