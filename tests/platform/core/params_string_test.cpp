// Parameter strings: reading connection and multilingual strings, writing them back.
#include "platform/core/params_string.h"

#include <gtest/gtest.h>

namespace {

using core::BasicParamsString;
using core::wstring;

// Parses parameter texts into name and value pairs, looks the values up by name and turns the
// pairs back into text. Names match without regard to case, the first of two equal names in a
// parsed text wins, and a quote inside a quoted value is written twice. Malformed text makes the
// constructor throw with the position of the trouble, and the writing side refuses names that
// could not be read back unchanged.
TEST(ParamsStringTest, Reads) {
    const struct {
        const char16_t* text;
        const char16_t* name;
        const char16_t* value;
    } cases[] = {
        {u"File=\"C:\\base\";", u"File", u"C:\\base"},
        {u"File=\"C:\\base\";", u"FILE", u"C:\\base"},
        {u"Srvr=host;Ref=db", u"ref", u"db"},
        {u"  Usr = \"Иванов\" ; Pwd = x ", u"Usr", u"Иванов"},
        {u"Usr=\"Ivan\"; Pwd=\"a\"\"b;c\"", u"Pwd", u"a\"b;c"},
        {u"Pwd=\"\"\"\"", u"Pwd", u"\""},
        {u"Pwd=\"\";", u"Pwd", u""},
        {u"Locale=", u"Locale", u""},
        {u"File=\"first\";File=\"second\"", u"File", u"first"},
        {u";;File=a;;", u"File", u"a"},
        {u"ru='Товары'; en='Goods'", u"en", u"Goods"},
        {u"ru='д''Артаньян'", u"ru", u"д'Артаньян"},
        {u"Flag;File=x", u"Flag", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        BasicParamsString p(c.text);
        // A bare name such as Flag and an empty value such as "Locale=" count as present, though
        // their value is empty.
        EXPECT_TRUE(p.has(c.name));
        EXPECT_EQ(p.param(wstring(c.name)), c.value);
    }
    BasicParamsString p(u"File=x");
    EXPECT_FALSE(p.has(u"Srvr"));
    // An absent name also yields an empty value, so only has and find tell it from a present but
    // empty one.
    EXPECT_EQ(p.param(u"Srvr"), u"");
    EXPECT_EQ(p.find(u"Srvr"), nullptr);
}

TEST(ParamsStringTest, MalformedTextIsAnError) {
    const struct {
        const char16_t* text;
        // Counted in characters from 0. An unterminated value is reported at its opening quote, 5
        // in the first case; text after a closing quote at its first character, 8 in the second; a
        // missing name at the equals sign.
        size_t position;
    } cases[] = {
        {u"File=\"unterminated", 5},
        {u"File=\"a\"b;", 8},
        {u"=value", 0},
        {u"File=x; = y", 8},
    };
    for (const auto& c : cases) {
        try {
            BasicParamsString p(c.text);
            ADD_FAILURE() << "no error for " << core::to_utf8(c.text);
        } catch (const core::ParamsStringException& e) {
            EXPECT_EQ(e.position(), c.position) << core::to_utf8(c.text);
        }
    }
}

TEST(ParamsStringTest, WriterEscapesAndRoundTrips) {
    BasicParamsString p;
    p.set(u"File", u"C:\\a \"quoted\" dir;x");
    p.set(u"Usr", u"Иванов");
    p.set(u"Pwd", u"");
    p.set(u"usr", u"Петров");  // same name in another case replaces the value in place
    // Usr keeps its first spelling and its second place while taking the later value. Backslashes
    // are written as they are.
    EXPECT_EQ(p.toString(), u"File=\"C:\\a \"\"quoted\"\" dir;x\";Usr=\"Петров\";Pwd=\"\";");
    BasicParamsString back(p.toString());
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back.name(i), p.name(i));
        EXPECT_EQ(back.value(i), p.value(i));
    }
    // Removal ignores case too.
    p.remove(u"PWD");
    EXPECT_FALSE(p.has(u"Pwd"));
}

TEST(ParamsStringTest, NamesThatWouldChangeTheTextAreRefused) {
    BasicParamsString p;
    for (const char16_t* name : {u"", u"a=b", u"a;b", u"a\"", u" File", u"File ", u"x'y"})
        EXPECT_THROW(p.set(name, u"v"), core::ParamsStringException) << core::to_utf8(name);
    // A refused name must leave nothing behind.
    EXPECT_TRUE(p.empty());
}

TEST(ParamsStringTest, MultilingualStrings) {
    BasicParamsString p(u"ru='Товары'; en='Goods'");
    EXPECT_EQ(p.param("ru"), u"Товары");
    EXPECT_EQ(p.param("EN"), u"Goods");
    // A language that is missing gives an empty text, not the text of another language.
    EXPECT_EQ(p.param("de"), u"");
    // The byte FF cannot occur in UTF-8; such a name is simply not found and does not raise.
    EXPECT_EQ(p.param(std::string_view("\xFF")), u"");
    // The quote character is the caller's choice, and the space after the semicolon in the source
    // text is not kept.
    EXPECT_EQ(p.toString(u'\''), u"ru='Товары';en='Goods';");
}

}  // namespace
