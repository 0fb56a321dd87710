// Parameter marks: replaced by "?" outside string literals, in text order, names handed over.
#include "stmttext/parameter_marks.h"

#include <gtest/gtest.h>

#include <vector>

#include "schema/database_exception.h"

using namespace korvane;

namespace {

// Builds the mark through appendParameterMark, so the cases never spell out its format and keep
// working if that format changes.
core::wstring mark(core::wstring_view name) {
    core::wstring out;
    appendParameterMark(name, out);
    return out;
}

TEST(ParameterMarks, MarksBecomeQuestionMarksInTheirOrder) {
    struct Case {
        core::wstring text;
        core::wstring sent;
        std::vector<core::wstring> names;
    };
    // P2 stands twice in the second case and is reported twice, so names come one per mark, in
    // text order, without merging duplicates. In the literal cases the mark of P stays in the text
    // and only Q reaches the callback.
    const Case cases[] = {
        {u"SELECT 1", u"SELECT 1", {}},
        {u"A = " + mark(u"P2") + u" AND B = " + mark(u"P1") + u" OR C = " + mark(u"P2"),
         u"A = ? AND B = ? OR C = ?",
         {u"P2", u"P1", u"P2"}},
        // A string literal's characters are its own, a doubled quote included.
        {u"N'" + mark(u"P") + u"' = " + mark(u"Q"), u"N'" + mark(u"P") + u"' = ?", {u"Q"}},
        {u"'it''s " + mark(u"P") + u"' + " + mark(u"Q") + u" + ''''",
         u"'it''s " + mark(u"P") + u"' + ? + ''''",
         {u"Q"}},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that each case starts with no names; the callback below
        // appends to it while the text is being replaced.
        std::vector<core::wstring> names;
        EXPECT_EQ(replaceParameterMarks(c.text,
                                        [&](core::wstring_view name) {
                                            names.emplace_back(name);
                                            return core::wstring(u"?");
                                        }),
                  c.sent);
        EXPECT_EQ(names, c.names);
    }
}

// The check only looks for a mark and does not parse literals or need a complete mark, so true
// does not promise that a replacement will happen or succeed.
TEST(ParameterMarks, TextsWithMarksAreKnownWithoutReplacing) {
    const struct {
        core::wstring text;
        bool marked;
    } cases[] = {
        {u"", false},
        {u"SELECT 1", false},
        {u"A = " + mark(u"P"), true},
        {u"N'" + mark(u"P") + u"'", true},  // inside a literal: replaced by nothing, yet held
        {u"A = " + mark(u"P").substr(0, 2), true},
    };
    for (const auto& c : cases) EXPECT_EQ(hasParameterMarks(c.text), c.marked) << core::to_utf8(c.text);
}

TEST(ParameterMarks, AMarkWithoutItsEndIsRefused) {
    // Keeping only the first two characters leaves the start of a mark without its end.
    // hasParameterMarks answers true for this same text, while the replacement throws.
    const core::wstring text = u"A = " + mark(u"P").substr(0, 2);
    EXPECT_THROW(replaceParameterMarks(text, [](core::wstring_view) { return core::wstring(u"?"); }),
                 DataBaseException);
}

}  // namespace
