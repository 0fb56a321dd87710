// The compile error: its code -> message table, the quoted token, its exception object and its
// saved form.
#include "query/compiler/select_exception.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"

namespace korvane {
namespace {

TEST(SelectExceptionTest, MessageOfEachCodeWithItsToken) {
    struct Case {
        SelectErrorCode code;
        core::wstring token;
        core::wstring text;
    };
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

TEST(SelectExceptionTest, EmptyExceptionAndSavedForm) {
    const SelectException empty;
    EXPECT_EQ(empty.code(), 0);
    EXPECT_TRUE(empty.text().empty());
    EXPECT_EQ(empty.kind(), SelectException::kind_id);

    const SelectException error(41, u"text");
    core::ListOutStream out;
    error.serialize(out);
    core::ListInStream in(out.text());
    SelectException loaded;
    loaded.deserialize(in);
    EXPECT_EQ(loaded.code(), 41);
    EXPECT_EQ(loaded.text(), u"text");
}

}  // namespace
}  // namespace korvane
