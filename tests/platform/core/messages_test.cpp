// Message texts by id: the installed table, the process language, absent ids and formats.
#include "platform/core/messages.h"

#include <gtest/gtest.h>

#include "platform/core/language.h"

namespace {

// Checks looking up message texts by id and language, filling in their arguments, and splitting a
// text at its first line feed. A small table stands in for the installed one; the table and the
// language are process-wide, so the fixture swaps both before a test and restores them after it.
// The table returns null for ids it does not have, which the lookups must turn into empty text.
const char16_t* fake_table(unsigned id, int language) {
    switch (id) {
        case 1: return language == 0 ? u"Configuration" : u"Конфигурация";
        case 252: return language == 0 ? u"MSG252 %s %s" : u"СООБЩ252 %s %s";
        case 423: return u"M423 %s %d %d";
        default: return nullptr;
    }
}

// Installs the fake table and English for one test, and puts everything back after it.
class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registering returns the table that was installed before, which is the only copy kept for
        // TearDown.
        previous_ = core::register_message_table(&fake_table);
        language_ = core::current_language();
        core::set_current_language(0);
    }
    void TearDown() override {
        core::register_message_table(previous_);
        core::set_current_language(language_);
    }

private:
    core::MessageLookup previous_ = nullptr;
    int language_ = 0;
};

TEST_F(MessagesTest, LanguageSwitchChangesTheText) {
    EXPECT_EQ(core::load_message(1), u"Configuration");
    core::set_current_language(1);
    EXPECT_EQ(core::load_message(1), u"Конфигурация");
    core::wstring out;
    core::load_message(out, 1);
    EXPECT_EQ(out, u"Конфигурация");
    EXPECT_EQ(core::load_message_in(1, 0), u"Configuration");
    // The fake table answers any language other than 0 in Russian, so the empty text for language
    // 2 has to come from load_message_in itself.
    EXPECT_EQ(core::load_message_in(1, 2), u"");
}

TEST_F(MessagesTest, AbsentIdsAndNoTableGiveEmptyText) {
    EXPECT_EQ(core::load_message(2), u"");
    EXPECT_EQ(core::internal_load_wstring(nullptr, 99999), u"");
    const core::MessageLookup mine = core::register_message_table(nullptr);
    EXPECT_EQ(mine, &fake_table);
    EXPECT_EQ(core::load_message(1), u"");
    core::register_message_table(mine);
}

TEST_F(MessagesTest, FormatsWithAnyArguments) {
    EXPECT_EQ(core::format_message(252, {u"a", u"b"}), u"MSG252 a b");
    // A missing argument is written as nothing, which leaves both spaces of the format; a surplus
    // one, like the 3 below, is dropped.
    EXPECT_EQ(core::format_message(252, {}), u"MSG252  ");
    EXPECT_EQ(core::format_message(252, {1, 2, 3}), u"MSG252 1 2");
    // The callers of 423 pass integers where the text has a string: written by value.
    EXPECT_EQ(core::format_message(423, {5, u"x", 7}), u"M423 5 x 7");
    EXPECT_EQ(core::format_message(99999, {1}), u"");
}

TEST(MessageTextTest, SplitAtFirstLineFeed) {
    const struct {
        const char16_t* text;
        const char16_t* presentation;
        const char16_t* description;
    } cases[] = {
        {u"Read\nReading data", u"Read", u"Reading data"}, {u"Read", u"Read", u""},     {u"", u"", u""},
        {u"\nonly description", u"", u"only description"}, {u"a\nb\nc", u"a", u"b\nc"},
    };
    // Only the first line feed separates the parts; later ones stay in the description, as in
    // "a\nb\nc".
    for (const auto& c : cases) {
        const auto parts = core::split_at_first_line_feed(c.text);
        EXPECT_EQ(parts.presentation, c.presentation);
        EXPECT_EQ(parts.description, c.description);
    }
}

}  // namespace
