// The engine's comparisons of names and strings rest on the system's one case fold.
#include "platform/engine/text_compare.h"

#include "platform/core/case_fold.h"

namespace lodrix {

core::wstring fold_case(core::wstring_view text) { return core::to_lower(text); }

int compare_nocase(std::u16string_view a, std::u16string_view b) {
    int r = core::compare_nocase(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

bool same_name(core::wstring_view a, core::wstring_view b) { return core::equals_nocase(a, b); }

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
