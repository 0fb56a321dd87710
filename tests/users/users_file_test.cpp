// The bytes of the users file: key, scrambling, round trips, hashed passwords and damaged files.
#include "users/users_file.h"

#include <gtest/gtest.h>

#include "platform/core/list_stream_exception.h"
#include "platform/core/password_hash.h"
#include "users_test_support.h"

namespace {

using korvane::InfoBaseUser;
using korvane::UsersFile;

// Checks the users file format from both ends: what encode writes is taken apart by hand, and
// decode is fed images built by hand, so a mistake shared by encode and decode does not hide. An
// image is one byte with the key length d, then d key bytes, then the list text XORed with the
// key, which repeats every d bytes. descramble undoes this and image_of does it, since XOR with
// the same key twice gives the text back. Both need a key of at least one byte.
std::string descramble(const std::string& image) {
    size_t d = static_cast<uint8_t>(image[0]);
    std::string payload = image.substr(1 + d);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] ^= image[1 + i % d];
    return payload;
}

// The key may have at most 255 bytes, because its size is cut to a single byte: 256 would be
// written as 0. With sixteen bytes of 0x5A as the key, "{0}" (7B 30 7D) becomes 10, the sixteen
// key bytes, then 21 6A 27.
std::string image_of(const std::string& text, const std::string& key) {
    std::string image(1, static_cast<char>(key.size()));
    image += key;
    for (size_t i = 0; i < text.size(); ++i) image += static_cast<char>(text[i] ^ key[i % key.size()]);
    return image;
}

TEST(UsersFile, EmptyListHasAnEvenKeyAndTheCountAlone) {
    for (uint32_t seed : {0u, 1u, 7u, 1700000000u, 1765550000u, 0xFFFFFFFFu}) {
        std::string image = UsersFile::encode({}, seed);
        ASSERT_FALSE(image.empty());
        size_t d = static_cast<uint8_t>(image[0]);
        EXPECT_GE(d, 16u) << seed;
        EXPECT_LE(d, 30u) << seed;
        EXPECT_EQ(0u, d % 2) << seed;
        // The text "{0}" takes three bytes and nothing may follow it, so a 16-byte key gives an
        // image of exactly 20 bytes.
        ASSERT_EQ(1 + d + 3, image.size()) << seed;
        EXPECT_EQ("{0}", descramble(image)) << seed;
        // Every key byte at an odd place is the high byte of a 15-bit draw.
        for (size_t i = 1; i < d; i += 2) EXPECT_LT(static_cast<uint8_t>(image[1 + i]), 0x80);
        EXPECT_TRUE(UsersFile::decode(image).empty());
    }
}

TEST(UsersFile, SameSecondSameBytes) {
    // The samples go through a save and a load first so that they already hold hashes. The two
    // encodes below then have no password to hash, and their bytes depend on the list and the seed
    // alone.
    std::vector<InfoBaseUser> users =
        UsersFile::decode(UsersFile::encode({users_test::sample_user(1), users_test::sample_user(2)}, 5));
    EXPECT_EQ(UsersFile::encode(users, 1765550000u), UsersFile::encode(users, 1765550000u));
    EXPECT_NE(UsersFile::encode(users, 1765550000u), UsersFile::encode(users, 1765550001u));
}

TEST(UsersFile, RoundTripKeepsEveryFieldAndHashesThePassword) {
    std::vector<InfoBaseUser> users;
    for (int n = 1; n <= 4; ++n) users.push_back(users_test::sample_user(n));
    InfoBaseUser plain;  // a default record, empty password
    plain.id = users_test::guid_of(9);
    users.push_back(plain);

    std::vector<InfoBaseUser> loaded = UsersFile::decode(UsersFile::encode(users, 42));
    // Stops the test on a wrong count, since the loop indexes `loaded` by the positions in
    // `users`.
    ASSERT_EQ(users.size(), loaded.size());
    for (size_t i = 0; i < users.size(); ++i) {
        SCOPED_TRACE(i);
        InfoBaseUser expected = users[i];
        const core::wstring clear = expected.password;
        EXPECT_TRUE(loaded[i].passwordIsHashed());
        EXPECT_TRUE(loaded[i].passwordMatches(clear));
        EXPECT_FALSE(loaded[i].passwordMatches(clear + u"x"));
        // The hash cannot be foretold, so it is copied from the loaded record after the password
        // checks above; the comparison then turns on the other fields.
        expected.password = loaded[i].password;
        expected.passwordForm = InfoBaseUser::password_argon2id;
        EXPECT_EQ(expected, loaded[i]);
    }
    // A record that already holds a hash keeps it.
    std::vector<InfoBaseUser> again = UsersFile::decode(UsersFile::encode(loaded, 43));
    EXPECT_EQ(loaded, again);
}

TEST(UsersFile, NoPasswordIsReadableInTheFile) {
    InfoBaseUser user = users_test::sample_user(1);
    user.setPassword(u"Correct Horse");
    std::string image = UsersFile::encode({user}, 11);
    std::string text = descramble(image);
    // Passwords match without regard to case, so a copy in upper or lower case would give the
    // password away as much as the typed form.
    for (std::string form : {"Correct Horse", "CORRECT HORSE", "correct horse"}) {
        EXPECT_EQ(std::string::npos, text.find(form));
        EXPECT_EQ(std::string::npos, image.find(form));
    }
    // Shows that the password was stored as a hash; the searches above would also find nothing if
    // it had been dropped.
    EXPECT_NE(std::string::npos, text.find("$argon2id$"));
}

TEST(UsersFile, OlderFilesWithClearPasswordsLoadAndAreHashedOnSave) {
    const std::string text =
        "{1,{10000001-1234-4567-8900-000000000001,\"ivan\",\"Secret\",\"\","
        "00000000-0000-0000-0000-000000000000,{0},00000000-0000-0000-0000-000000000000,true,true,,"
        "false}}";
    std::vector<InfoBaseUser> users = UsersFile::decode(image_of(text, std::string(16, 'k')));
    ASSERT_EQ(1u, users.size());
    EXPECT_FALSE(users[0].passwordIsHashed());
    // Case is ignored both for a clear password, here, and for the hash made from it, checked with
    // "secret" after the save.
    EXPECT_TRUE(users[0].passwordMatches(u"SECRET"));
    std::string saved = UsersFile::encode(users, 3);
    EXPECT_EQ(std::string::npos, descramble(saved).find("Secret"));
    std::vector<InfoBaseUser> again = UsersFile::decode(saved);
    EXPECT_TRUE(again[0].passwordIsHashed());
    EXPECT_TRUE(again[0].passwordMatches(u"secret"));
}

TEST(UsersFile, AcceptsAnyKeyLengthFrom1To255) {
    // The reader takes more than the even lengths from 16 to 30 that encode is held to. With
    // length 1 a single key byte covers all three text bytes; with 255 only the first three key
    // bytes are used, and the test is whether the text is found at offset 256.
    for (size_t d : {1u, 15u, 17u, 31u, 32u, 33u, 200u, 255u}) {
        std::string key;
        for (size_t i = 0; i < d; ++i) key += static_cast<char>(0xA0 + i);
        EXPECT_TRUE(UsersFile::decode(image_of("{0}", key)).empty()) << d;
    }
}

TEST(UsersFile, DamagedFilesRaiseAListStreamError) {
    const std::string key(16, '\x5A');
    const std::string good = image_of("{0}", key);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The cuts count on `good` having 20 bytes: 9 leave eight key bytes, 17 leave the whole key
    // and no text, 19 leave "{0". With key length 255, 45 bytes remain after the key, and each is
    // 'k' XOR 'k', so the text is all zero bytes. Changing the first key byte from 0x5A to 'Q'
    // spoils only the first character, and "{0}" reads as "p0}".
    const Case cases[] = {
        {"an emptied file (no users would admit anyone as the built-in user)", ""},
        {"key length 0", std::string(1, '\0') + "{0}"},
        {"key length 255", std::string(1, '\xFF') + std::string(300, 'k')},
        {"length byte alone", good.substr(0, 1)},
        {"cut inside the key", good.substr(0, 9)},
        {"key without text", good.substr(0, 17)},
        {"cut inside the text", good.substr(0, good.size() - 1)},
        {"text that is not UTF-8", image_of("{0,\"\xC3\"}", key)},
        {"scrambled with another key", image_of("{0}", key).replace(1, 1, "Q")},
        {"not a list", image_of("hello", key)},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(UsersFile::decode(c.bytes), core::ListStreamException) << c.what;
    }
}

}  // namespace

namespace {

// Texts a person may type into a name or a full name, among them the characters that matter to
// the list form and to the marking of empty items, survive a save whole: a name that changed the
// way the file reads would lock every user out.
TEST(UsersFile, NamesWithTheListFormsOwnCharactersSurvive) {
    const core::wstring texts[] = {
        u"",       u",",       u",,",        u"{,}",           u"\"",         u"\"\"", u"\",\"", u"~",    u",~,",
        u"#000A",  u"a\nb",    u"a\r\n,",    u"\t,",           u" ",          u"}",    u"{",     u"\x01", u"\uFFFF",
        u"\xD800", u"\xDC00,", u"\u0131van", u"Пароль, \"я\"", u"a\"\",,\"b", u"\\",
    };
    // Hashed beforehand, cheaply: the save has no password to hash.
    const core::wstring hash = core::ascii_to_wide(core::hash_password(u"", core::PasswordHashCost::minimum()));
    std::vector<InfoBaseUser> users;
    int n = 0;
    for (const core::wstring& text : texts) {
        InfoBaseUser user;
        user.id = users_test::guid_of(++n);
        user.password = hash;
        user.passwordForm = InfoBaseUser::password_argon2id;
        user.name = text;
        // Puts each text into a second item with a comma at its end, so the empty text also gives
        // a lone ",".
        user.fullName = text + u",";
        // Empty and filled identifiers alternate, starting with an empty one for n = 1, so both
        // kinds follow the odd names.
        user.osAccountSid = (n % 2) ? core::SecurityId{} : core::SecurityId{0xAB};
        users.push_back(user);
    }
    const std::vector<InfoBaseUser> loaded = UsersFile::decode(UsersFile::encode(users, 3));
    // A name that broke the list apart could change the number of records, which has to be ruled
    // out before indexing.
    ASSERT_EQ(users.size(), loaded.size());
    for (size_t i = 0; i < users.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(users[i].name, loaded[i].name);
        EXPECT_EQ(users[i].fullName, loaded[i].fullName);
        EXPECT_EQ(users[i].osAccountSid, loaded[i].osAccountSid);
        EXPECT_TRUE(loaded[i].passwordMatches(u""));
    }
}

}  // namespace
