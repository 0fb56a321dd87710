// Case folding with ICU, one UTF-16 unit at a time, so that Latin and Cyrillic fold alike
// everywhere the engine compares names and NOCASE strings.
#include "platform/engine/text_compare.h"

#include <unicode/uchar.h>

namespace lodrix {

namespace {
char16_t fold_unit(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xD800 && c <= 0xDFFF) return c;  // surrogates fold as themselves
    UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    return folded <= 0xFFFF ? static_cast<char16_t>(folded) : c;
}
}  // namespace

core::wstring fold_case(core::wstring_view text) {
    core::wstring out(text);
    for (char16_t& c : out) c = fold_unit(c);
    return out;
}

int compare_nocase(std::u16string_view a, std::u16string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char16_t x = fold_unit(a[i]);
        char16_t y = fold_unit(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool same_name(core::wstring_view a, core::wstring_view b) {
    return a.size() == b.size() && compare_nocase(a, b) == 0;
}

std::string utf8_prefix(std::string_view text, size_t units) {
    size_t i = 0;
    size_t counted = 0;
    while (i < text.size() && counted < units) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        size_t width = length == 4 ? 2 : 1;  // four-byte sequences are two UTF-16 units
        if (counted + width > units) break;
        counted += width;
        i += length;
    }
    if (i > text.size()) i = text.size();
    return std::string(text.substr(0, i));
}

}  // namespace lodrix
