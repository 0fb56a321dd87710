// The wide rope and the wide input streams with an out-of-band end.
#include <gtest/gtest.h>

#include "platform/core/wide_stream.h"

namespace {

using core::wstring;
using core::wstring_view;

wstring read_all(core::WideInputStream& in) {
    wstring out;
    // The character stays an int until it has been compared with kEnd; narrowing it to char16_t
    // first could make the end look like a real character.
    for (int c = in.get(); c != core::WideInputStream::kEnd; c = in.get()) out.push_back(static_cast<char16_t>(c));
    return out;
}

TEST(WideRopeTest, AppendIterateJoin) {
    core::WideRope rope;
    EXPECT_TRUE(rope.empty());
    EXPECT_TRUE(rope.begin() == rope.end());
    const wstring big(1000, u'x');
    rope.append(u"SELECT ").append(u"").append(u'*').append(big).append(u" FROM Т");
    // The source grows while it is being read, so append must stop at the original end: 1015
    // characters become 2030.
    rope.append(rope);  // appending itself doubles the text
    const wstring expected = u"SELECT *" + big + u" FROM Т";
    EXPECT_EQ(rope.str(), expected + expected);
    EXPECT_EQ(rope.size(), 2 * expected.size());
    wstring iterated;
    for (auto it = rope.begin(); it != rope.end(); ++it) iterated.push_back(*it);
    EXPECT_EQ(iterated, rope.str());
    rope.clear();
    EXPECT_EQ(rope.str(), u"");
}

TEST(WideStreamTest, EndIsOutOfBand) {
    // U+FFFF and U+0000 are text, not the end.
    const wstring text(u"a\xFFFF\0b", 4);
    core::WideStringStream in(text);
    EXPECT_EQ(in.peek(), u'a');
    // The earlier peek consumed nothing, so the text read here still starts with 'a'.
    EXPECT_EQ(read_all(in), text);
    // Reading past the end is repeatable: get keeps returning kEnd after read_all has already
    // received it once.
    EXPECT_EQ(in.get(), core::WideInputStream::kEnd);
    EXPECT_EQ(in.peek(), core::WideInputStream::kEnd);
    EXPECT_TRUE(in.atEnd());

    core::WideRope rope(text);
    rope.append(wstring(500, u'y'));
    core::WideRopeStream ropeIn(rope);
    EXPECT_EQ(read_all(ropeIn), rope.str());
}

TEST(WideStreamTest, ViewStreamReadsTheTextItIsGiven) {
    // The explicit length 6 is needed because the literal contains U+0000, where a length taken
    // from the terminator would stop.
    const wstring text(u"ab\0\xFFFF c", 6);
    // substr(1, 3) covers b, U+0000 and U+FFFF; the stream must stop there by length, although the
    // underlying text goes on. The last view is empty and ends at once.
    for (const wstring_view view : {wstring_view(text), wstring_view(text).substr(1, 3), wstring_view()}) {
        core::WideViewStream in(view);
        EXPECT_EQ(read_all(in), wstring(view));
        EXPECT_EQ(in.get(), core::WideInputStream::kEnd);
        EXPECT_TRUE(in.atEnd());
    }
}

TEST(WideStreamTest, SkipSpaces) {
    core::WideStringStream in(u" \t\n\xA0 x y");
    // Tab, newline and the no-break space U+00A0 count as blanks, and the first other character is
    // left unread for get.
    core::skip_spaces(in);
    EXPECT_EQ(in.get(), u'x');
    core::skip_spaces(in);
    EXPECT_EQ(in.get(), u'y');
    // With nothing left to skip, the call must return at the end and not wait for a non-blank.
    core::skip_spaces(in);
    EXPECT_TRUE(in.atEnd());
    core::WideStringStream empty(u"");
    core::skip_spaces(empty);
    EXPECT_TRUE(empty.atEnd());
}

}  // namespace
