// The list form of one infobase user: every form written so far, the SID item and its faults.
#include "interfaces/infobase_user.h"

#include <gtest/gtest.h>

#include "platform/core/list_in_stream.h"
#include "platform/core/list_stream_exception.h"
#include "users/users_file.h"
#include "users_test_support.h"

namespace {

using korvane::InfoBaseUser;
using users_test::guid_of;

// Text forms of guid_of(1), guid_of(101), guid_of(201) and guid_of(401), so the number can be read
// back from the first group in hexadecimal: 0x65 is 101 and 0xc9 is 201. The last group holds only
// the low byte, which is why 401 (0x191) ends in 91.
const char16_t* const id1 = u"10000001-1234-4567-8900-000000000001";
const char16_t* const aux = u"10000065-1234-4567-8900-000000000065";
const char16_t* const role1 = u"100000c9-1234-4567-8900-0000000000c9";
const char16_t* const lang = u"10000191-1234-4567-8900-000000000091";
const char16_t* const null_id = u"00000000-0000-0000-0000-000000000000";

// Joins the items with commas between braces and adds nothing for an empty item, so an empty SID
// comes out as two commas in a row.
core::wstring record_text(std::initializer_list<core::wstring> items) {
    core::wstring text = u"{";
    bool first = true;
    for (const core::wstring& item : items) {
        if (!first) text += u",";
        text += item;
        first = false;
    }
    return text + u"}";
}

// The items left empty are marked before the stream sees the text. The user starts out filled, so
// a field that a short record does not mention shows up as a left-over value if load fails to
// reset it.
InfoBaseUser load_record(const core::wstring& text) {
    core::ListInStream in(korvane::mark_empty_items(text));
    InfoBaseUser user = users_test::sample_user(7);  // load must reset every field first
    user.load(in);
    return user;
}

// Compares whole texts, so the order of the twelve items, their quoting and the spelling of the
// flags are all fixed here. A change in any of them changes the saved format.
TEST(InfoBaseUser, WritesTheCurrentForm) {
    struct Case {
        InfoBaseUser user;
        core::wstring expected;
    };
    // Shows the conversions a default user cannot: quotes inside the full name are doubled, the
    // roles become a nested list led by their count, and the SID bytes 01 AB 00 F0 become
    // upper-case pairs of digits with leading zeros kept.
    InfoBaseUser full;
    full.id = guid_of(1);
    full.name = u"Ivan";
    full.password = u"$argon2id$x";
    full.passwordForm = InfoBaseUser::password_argon2id;
    full.fullName = u"Ivan \"the\" Terrible";
    full.auxId = guid_of(101);
    full.roles = {guid_of(201)};
    full.languageId = guid_of(401);
    full.passwordLogin = false;
    full.listed = true;
    full.osAccountSid = {0x01, 0xAB, 0x00, 0xF0};
    full.osLogin = true;
    const Case cases[] = {
        {InfoBaseUser(), record_text({null_id, u"\"\"", u"\"\"", u"\"\"", null_id, u"{0}", null_id, u"true", u"true",
                                      u"", u"false", u"0"})},
        {full,
         record_text({id1, u"\"Ivan\"", u"\"$argon2id$x\"", u"\"Ivan \"\"the\"\" Terrible\"", aux,
                      core::wstring(u"{1,") + role1 + u"}", lang, u"false", u"true", u"01AB00F0", u"true", u"1"})},
    };
    // listText encloses the record in an outer list led by 1, hence the text put around the
    // expected record.
    for (const Case& c : cases) {
        core::wstring list = korvane::UsersFile::listText({c.user});
        EXPECT_EQ(u"{1," + c.expected + u"}", list);
    }
}

// Records ending after item 6, 7, 10, 11 or 12 must all load. Items that are missing take fixed
// values: a null language, both login flags true, an empty SID, osLogin false and password form 0.
TEST(InfoBaseUser, ReadsEveryEarlierForm) {
    const core::wstring head[] = {id1, u"\"n\"", u"\"p\"", u"\"f\"", aux};
    // Puts the five leading items in front of the given ones, so the first item of each row is
    // number 6, the role list, and a row with seven items of its own makes up the full twelve.
    auto with_head = [&](std::initializer_list<core::wstring> rest) {
        std::vector<core::wstring> items(std::begin(head), std::end(head));
        items.insert(items.end(), rest);
        core::wstring text = u"{";
        for (size_t i = 0; i < items.size(); ++i) text += (i ? u"," : u"") + items[i];
        return text + u"}";
    };
    const core::wstring roles = core::wstring(u"{1,") + role1 + u"}";
    struct Case {
        const char* what;
        core::wstring text;
        core::GUID language;
        bool passwordLogin, listed;
        core::SecurityId sid;
        bool osLogin;
        uint32_t form;
        size_t roleCount;
    };
    // Flags are read as words or as 1 and 0, and SID digits in either case: 0a0B gives the bytes
    // 0A 0B. The count in front of the roles does not decide how many are read: {5,role1} gives
    // one role, and {0,role1,role1} gives two, the repeated one included.
    const Case cases[] = {
        {"items 1-6", with_head({roles}), {}, true, true, {}, false, 0, 1},
        {"items 1-7", with_head({roles, lang}), guid_of(401), true, true, {}, false, 0, 1},
        {"items 1-10",
         with_head({roles, lang, u"false", u"false", u"0a0B"}),
         guid_of(401),
         false,
         false,
         {0x0A, 0x0B},
         false,
         0,
         1},
        {"items 1-10, empty SID last",
         with_head({roles, lang, u"false", u"0", u""}),
         guid_of(401),
         false,
         false,
         {},
         false,
         0,
         1},
        {"items 1-11",
         with_head({roles, lang, u"true", u"false", u"", u"true"}),
         guid_of(401),
         true,
         false,
         {},
         true,
         0,
         1},
        {"items 1-12",
         with_head({roles, lang, u"1", u"1", u"FF", u"0", u"1"}),
         guid_of(401),
         true,
         true,
         {0xFF},
         false,
         1,
         1},
        {"later items skipped",
         with_head({roles, lang, u"1", u"1", u"FF", u"0", u"1", u"\"later\"", u"{1,{2}}"}),
         guid_of(401),
         true,
         true,
         {0xFF},
         false,
         1,
         1},
        {"role count larger than the roles",
         with_head({u"{5," + core::wstring(role1) + u"}"}),
         {},
         true,
         true,
         {},
         false,
         0,
         1},
        {"role count smaller than the roles",
         with_head({u"{0," + core::wstring(role1) + u"," + role1 + u"}"}),
         {},
         true,
         true,
         {},
         false,
         0,
         2},
        {"blanks around the SID",
         with_head({roles, lang, u"1", u"1", u"  0102 ", u"0"}),
         guid_of(401),
         true,
         true,
         {0x01, 0x02},
         false,
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InfoBaseUser user = load_record(c.text);
        // The leading items are the same in every row, so these five expectations are constants.
        // They catch a later item being read into the wrong field.
        EXPECT_EQ(guid_of(1), user.id);
        EXPECT_EQ(u"n", user.name);
        EXPECT_EQ(u"p", user.password);
        EXPECT_EQ(u"f", user.fullName);
        EXPECT_EQ(guid_of(101), user.auxId);
        EXPECT_EQ(c.roleCount, user.roles.size());
        EXPECT_EQ(c.language, user.languageId);
        EXPECT_EQ(c.passwordLogin, user.passwordLogin);
        EXPECT_EQ(c.listed, user.listed);
        EXPECT_EQ(c.sid, user.osAccountSid);
        EXPECT_EQ(c.osLogin, user.osLogin);
        EXPECT_EQ(c.form, user.passwordForm);
    }
}

TEST(InfoBaseUser, RejectsMalformedRecords) {
    // Holds nine valid items, so what a row appends first is item 10, the SID, and the false after
    // it is osLogin. Only the SID can be at fault in those rows.
    const core::wstring head =
        core::wstring(u"{") + id1 + u",\"n\",\"p\",\"f\"," + aux + u",{0}," + lang + u",true,true,";
    // Besides the SID faults there is a record that ends after the name, one with the six items of
    // the shortest form but plain numbers where ids, strings and roles belong, and a text with no
    // list at all.
    const core::wstring texts[] = {
        head + u"ABC,false}",                    // odd number of digits
        head + u"A,false}",                      // one digit
        head + u"0G,false}",                     // a byte with a bad low digit
        head + u"01 02,false}",                  // a blank inside the item
        core::wstring(u"{") + id1 + u",\"n\"}",  // too few items
        u"{1,2,3,4,5,6}",
        u"",
    };
    for (const core::wstring& text : texts) {
        core::ListInStream in(korvane::mark_empty_items(text));
        InfoBaseUser user;
        EXPECT_THROW(user.load(in), core::ListStreamException) << core::to_utf8(text);
    }
}

// Letter case is ignored in Latin and Cyrillic alike, but a trailing blank counts, and an empty
// password matches only an empty one. Clear and hashed storage must give the same answers.
TEST(InfoBaseUser, PasswordIsComparedWithoutLetterCase) {
    struct Case {
        core::wstring stored, given;
        bool matches;
    };
    const Case cases[] = {
        {u"secret", u"SECRET", true}, {u"Пароль", u"пАРОЛЬ", true}, {u"secret", u"secret ", false}, {u"", u"", true},
        {u"", u"x", false},
    };
    for (const Case& c : cases) {
        InfoBaseUser clear;
        clear.setPassword(c.stored);
        EXPECT_EQ(c.matches, clear.passwordMatches(c.given)) << core::to_utf8(c.given);
        // The hashed copy must accept SECRET for secret too. A hash cannot be folded afterwards,
        // so the letters have to be brought to one case before hashing, both when storing and when
        // comparing.
        InfoBaseUser hashed = clear;
        hashed.hashPassword();
        EXPECT_TRUE(hashed.passwordIsHashed());
        // The clear text must not survive inside the hash. An empty text would be found at
        // position 0 of any string, so a character that the stored form does not contain takes its
        // place.
        EXPECT_EQ(hashed.password.find(c.stored.empty() ? u"\x01" : c.stored), core::wstring::npos);
        EXPECT_EQ(c.matches, hashed.passwordMatches(c.given)) << core::to_utf8(c.given);
    }
}

// The second call must notice that the password is already hashed. Hashing the hash would leave a
// value that the user's real password no longer matches.
TEST(InfoBaseUser, HashingTwiceKeepsTheFirstHash) {
    InfoBaseUser user;
    user.setPassword(u"abc");
    user.hashPassword();
    const core::wstring first = user.password;
    user.hashPassword();
    EXPECT_EQ(first, user.password);
}

// The given text equals the stored one, so only the unknown form 7 can make the comparison fail. A
// form that is not known must never be treated as clear text.
TEST(InfoBaseUser, UnknownPasswordFormMatchesNothing) {
    InfoBaseUser user;
    user.password = u"abc";
    user.passwordForm = 7;
    EXPECT_FALSE(user.passwordMatches(u"abc"));
    user.hashPassword();  // not clear text: left alone
    EXPECT_EQ(u"abc", user.password);
}

}  // namespace

namespace {

TEST(MarkEmptyItems, MarksOnlyEmptyItemsOutsideStrings) {
    struct Case {
        core::wstring text, expected;
    };
    // The mark goes directly behind the comma, before any blank or line feed. Commas inside a
    // string stay as they are, and a doubled quote does not end the string: in the sixth row only
    // the pair of commas after the closing quote is marked.
    const Case cases[] = {
        {u"{1,,2}", u"{1,~,2}"},
        {u"{1, ,2}", u"{1,~ ,2}"},
        {u"{1,}", u"{1,~}"},
        {u"{1,\n}", u"{1,~\n}"},
        {u"{\",,\",\",}\"}", u"{\",,\",\",}\"}"},
        {u"{\"a\"\",,\"\"\",,1}", u"{\"a\"\",,\"\"\",~,1}"},
        {u"{1,2}", u"{1,2}"},
        {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, korvane::mark_empty_items(c.text));
}

}  // namespace

namespace {

// A stored hash names its own cost. One from a damaged or hostile file that names a cost no save
// makes (passes enough to run for hours, memory the machine does not have, many lanes) matches
// nothing, and costs the log-in no more than a hash the system writes.
TEST(InfoBaseUser, StoredHashOfAnImpossibleCostMatchesNothing) {
    // The 43 characters are the length of a 32-byte hash in unpadded Base64. Salt and hash stay
    // the same in all rows, so only the cost parameters vary.
    const std::string salt_and_hash = "$c29tZXNhbHRzb21lc2FsdA$" + std::string(43, 'A');
    // Memory (m) is counted in KiB, so 2097152 is 2 GiB. The last row asks for 1 GiB shared by
    // 16777215 lanes.
    const char* const parameters[] = {
        "m=8,t=4294967295,p=1",  // four billion passes
        "m=4294967295,t=1,p=1",  // 4 TiB
        "m=2097152,t=1,p=1",     // 2 GiB
        "m=1048576,t=1,p=16777215",
    };
    for (const char* p : parameters) {
        SCOPED_TRACE(p);
        InfoBaseUser user;
        user.password = core::ascii_to_wide("$argon2id$v=19$" + std::string(p) + salt_and_hash);
        // Without this form the text would be compared as a clear password, and the false answer
        // would say nothing about the cost.
        user.passwordForm = InfoBaseUser::password_argon2id;
        EXPECT_FALSE(user.passwordMatches(u"a"));
    }
}

}  // namespace
