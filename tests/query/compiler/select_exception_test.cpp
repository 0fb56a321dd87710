// The compile error: its code -> message table, the quoted token, its exception object and its
// saved form.
#include "query/compiler/select_exception.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/marked_messages.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"

namespace korvane {
namespace {

// Follows a compile error from its code to the message text, then to the thrown exception and its
// saved form. The message source is replaced by one that answers with M and the message number, so
// the expected texts show which message was picked. One test checks texts with and without a
// token, another the numbers for codes 0 to 64, and the last a round trip through the list
// streams.
TEST(SelectExceptionTest, MessageOfEachCodeWithItsToken) {
    struct Case {
        SelectErrorCode code;
        core::wstring token;
        core::wstring text;
    };
    // A token is added in quotes after a space, and an empty one adds nothing. Codes outside the
    // table, such as 66, 70 and -1, have no message, so with a token x just the space and "x"
    // remain.
    const Case cases[] = {
        {0, u"", u"M4969"},
        {1, u"}", u"M4969 \"}\""},
        {2, u"", u"M4970"},
        {19, u"", u"M4987"},
        {20, u"", u"M4991"},
        {30, u"", u"M5029"},
        {37, u"Period", u"M5040 \"Period\""},
        {40, u"", u"M501"},
        {41, u"Catalog.Goods", u"M503 \"Catalog.Goods\""},
        {56, u"", u"M601"},
        {57, u"", u"M602"},
        {64, u"", u"M568"},
        // too complex: the statements' message with the nesting limit
        {65, u"", u"M358 1000"},
        {66, u"x", u" \"x\""},
        {70, u"x", u" \"x\""},
        {70, u"", u""},
        {-1, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(select_error_text(c.code, c.token), c.text);
        try {
            throw_select_exception(c.code, c.token);
        } catch (const SelectException& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.text(), c.text);
            EXPECT_EQ(e.kind(), SelectException::kind_id);
        }
    }
}

// The whole code -> message table of the compile errors, code by code.
TEST(SelectExceptionTest, EveryCodeHasItsMessage) {
    const std::vector<unsigned> expected = {
        4969, 4969, 4970, 4971, 4972, 4973, 4974, 4975, 4976, 4977,  // 0-9
        4978, 4979, 4980, 4981, 4982, 4983, 4984, 4985, 4986, 4987,  // 10-19
        4991, 5001, 5002, 5009, 5010, 5012, 5013, 5022, 5023, 5024,  // 20-29
        5029, 5030, 5031, 5032, 5033, 5038, 5039, 5040, 5042, 5043,  // 30-39
        501,  503,  504,  505,  506,  507,  5060, 480,  479,  478,   // 40-49
        476,  477,  481,  482,  409,  410,  601,  602,  5118, 5120,  // 50-59
        561,  565,  566,  567,  568,                                 // 60-64
    };
    std::vector<unsigned> actual;
    // The position in the list is the code, so an entry added or removed in the middle shifts all
    // later ones.
    for (SelectErrorCode code = 0; code < static_cast<SelectErrorCode>(expected.size()); ++code)
        actual.push_back(select_error_message_id(code));
    EXPECT_EQ(actual, expected);
}

TEST(SelectExceptionTest, EmptyExceptionAndSavedForm) {
    const SelectException empty;
    EXPECT_EQ(empty.code(), 0);
    EXPECT_TRUE(empty.text().empty());
    EXPECT_EQ(empty.kind(), SelectException::kind_id);

    const SelectException error(41, u"text");
    core::ListOutStream out;
    error.serialize(out);
    // Reading back the text just written checks that both directions agree on the order of code
    // and text.
    core::ListInStream in(out.text());
    SelectException loaded;
    loaded.deserialize(in);
    EXPECT_EQ(loaded.code(), 41);
    EXPECT_EQ(loaded.text(), u"text");
}

}  // namespace
}  // namespace korvane
