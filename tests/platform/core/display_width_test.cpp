// Terminal column widths of texts in several scripts.
#include "platform/core/display_width.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayWidthTest, CountsColumnsNotCodeUnits) {
    struct Case {
        const char16_t* text;
        size_t width;
    };
    const Case cases[] = {
        {u"", 0},
        {u"Apple", 5},
        {u"Яблоко", 6},        // Cyrillic: one column each
        {u"e\u0301te", 3},     // e + combining acute: the mark takes no column
        {u"\u6F22\u5B57", 4},  // two CJK ideographs, two columns each
        {u"\uFF21", 2},        // fullwidth Latin A
        {u"a\u200Bb", 2},      // zero width space
        {u"\U0001F600", 2},    // an emoji outside the BMP: one code point, wide
        {u"\U00010348", 1},    // Gothic letter outside the BMP, narrow
        {u"x\xD800y", 3},      // a lone surrogate prints as one replacement character
    };
    for (const Case& c : cases) EXPECT_EQ(core::display_width(c.text), c.width) << core::wstring(c.text).size();
}

}  // namespace
