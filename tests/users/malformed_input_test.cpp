// Readers of the users folder under damaged input: every truncation and many single-character
// changes of valid saved texts either load or raise the platform's error; none may crash or read
// out of bounds.
#include <gtest/gtest.h>

#include <random>

#include "platform/core/exception.h"
#include "platform/core/list_in_stream.h"
#include "users/role_rights.h"
#include "users/users_file.h"
#include "users_test_support.h"

namespace {

using korvane::RoleRights;
using korvane::UsersFile;

// Every prefix, and single-character replacements by characters that matter to the list form.
std::vector<std::string> damaged(const std::string& valid) {
    std::vector<std::string> variants;
    for (size_t n = 0; n < valid.size(); ++n) variants.push_back(valid.substr(0, n));
    const char replacements[] = "{},\"0-9AZaf: ~";
    std::mt19937 random(11);
    for (int i = 0; i < 3000; ++i) {
        std::string changed = valid;
        changed[random() % changed.size()] = replacements[random() % (sizeof replacements - 1)];
        variants.push_back(changed);
    }
    return variants;
}

std::string scrambled(const std::string& text) {
    const std::string key = "0123456789abcdef";
    std::string image(1, static_cast<char>(key.size()));
    image += key;
    for (size_t i = 0; i < text.size(); ++i) image += static_cast<char>(text[i] ^ key[i % key.size()]);
    return image;
}

TEST(UsersMalformedInput, UsersFileRaisesOnlyPlatformErrors) {
    std::vector<korvane::InfoBaseUser> users = {users_test::sample_user(1), users_test::sample_user(2)};
    users[1].osAccountSid.clear();  // an empty SID item too
    for (auto& user : users) user.passwordForm = korvane::InfoBaseUser::password_argon2id;
    const std::string text = core::to_utf8(UsersFile::listText(users));
    int loaded = 0;
    for (const std::string& variant : damaged(text)) {
        try {
            UsersFile::decode(scrambled(variant));
            ++loaded;
        } catch (const core::Exception&) {
        }
    }
    EXPECT_GT(loaded, 0);  // some changes leave a valid list (inside strings, for one)
}

TEST(UsersMalformedInput, RoleRightsRaiseOnlyPlatformErrors) {
    const std::string text =
        "{1,{2,{1000000b-1234-4567-8900-00000000000b,{0,1c87578f-9e09-4ec0-a991-5629c87b1588,-1,"
        "aa6448f2-be0f-42ea-ba26-1af7f52b5b65,1}},{1000000c-1234-4567-8900-00000000000c,{0}}}}";
    for (const std::string& variant : damaged(text)) {
        try {
            core::InterfacePtr<RoleRights> table(new RoleRights());
            core::ListInStream in(core::from_utf8(variant));
            table->loadFrom(in);
        } catch (const core::Exception&) {
        }
    }
}

}  // namespace
