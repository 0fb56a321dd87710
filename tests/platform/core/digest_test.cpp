// The digest: fixed results (stored data depends on them), framing of texts, running results.
#include "platform/core/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using core::DigestResult;
using core::wstring;

// Each byte gives two digits, high half first, so 0xe3 becomes "e3" and 0x0a keeps its leading
// zero as "0a".
std::string digest_hex(const DigestResult& r) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : r) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Feeds the texts in order to one new digest; an empty list makes no update, so the result is that
// of no input.
std::string digest_of(std::initializer_list<const char16_t*> texts) {
    auto digest = core::create_digest();
    for (const char16_t* t : texts) digest->update(t);
    return digest_hex(digest->result());
}

TEST(DigestTest, ResultsAreFixed) {
    struct Case {
        std::initializer_list<const char16_t*> texts;
        const char* expected;
    } cases[] = {
        {{}, "e3b0c44298fc1c149afbf4c8996fb924"},
        {{u"a"}, "f412657f330524fe41f96a52aea3d506"},
        {{u"пароль", u"соль"}, "be872ba97fc379856462f42acaff1b5b"},
    };
    for (const Case& c : cases) EXPECT_EQ(digest_of(c.texts), c.expected);
}

TEST(DigestTest, EachTextIsFramed) {
    // Both sides join to "abc", so they differ only if the digest also takes in where each text
    // ends.
    EXPECT_NE(digest_of({u"ab", u"c"}), digest_of({u"a", u"bc"}));
    EXPECT_NE(digest_of({u"abc"}), digest_of({u"ab", u"c"}));
    // An empty text still counts as a text: one update with nothing in it differs from no update.
    EXPECT_NE(digest_of({u""}), digest_of({}));
}

TEST(DigestTest, ResultDoesNotReset) {
    auto digest = core::create_digest();
    digest->update(u"password");
    const DigestResult first = digest->result();
    EXPECT_EQ(digest->result(), first);
    digest->update(u"text");
    // Asking for a result leaves the state open, so a later update continues from "password"
    // instead of starting afresh.
    EXPECT_EQ(digest_hex(digest->result()), digest_of({u"password", u"text"}));
    EXPECT_NE(digest->result(), first);
}

TEST(DigestTest, LongTextsCrossTheInnerBuffer) {
    const wstring text(1000, u'ж');
    auto whole = core::create_digest();
    whole->update(text);
    auto other = core::create_digest();
    // The texts differ only in their 1000th character, so a digest that lost the tail of a long
    // text would give equal results.
    other->update(wstring(999, u'ж') + u'з');
    EXPECT_NE(whole->result(), other->result());
}

}  // namespace
