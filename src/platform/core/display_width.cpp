// Terminal column widths from ICU's character properties, so that tables line up for Cyrillic,
// accented and East Asian text alike.
#include "platform/core/display_width.h"

#include <unicode/uchar.h>

namespace core {

int display_width(char32_t codePoint) {
    const auto c = static_cast<UChar32>(codePoint);
    if (c == 0) return 0;
    // Zero width space and the Hangul medial vowels and final consonants join the character before.
    if (c == 0x200B || (c >= 0x1160 && c <= 0x11FF)) return 0;
    const int8_t type = u_charType(c);
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR) return 0;
    const int32_t eastAsian = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    if (eastAsian == U_EA_WIDE || eastAsian == U_EA_FULLWIDTH) return 2;
    return 1;
}

size_t display_width(wstring_view text) {
    size_t width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        const bool pair =
            c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (pair) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        width += static_cast<size_t>(display_width(c));
    }
    return width;
}

}  // namespace core
