// Fills the wide character table from ICU's properties, once per process.
#include "platform/core/char_data.h"

#include <unicode/uchar.h>

namespace core {

namespace {

char16_t bmp_or_self(UChar32 mapped, char16_t self) {
    // A mapping that leaves the BMP cannot be one unit; keep the unit as it is.
    return mapped >= 0 && mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : self;
}

}  // namespace

WideCharData::WideCharData() {
    for (uint32_t u = 0; u < 65536; ++u) {
        const char16_t c = static_cast<char16_t>(u);
        const bool surrogate = u >= 0xD800 && u <= 0xDFFF;
        uint8_t bits = 0;
        if (!surrogate) {
            if (u_isUWhiteSpace(static_cast<UChar32>(u))) bits |= kSpace;
            if (u >= '0' && u <= '9') bits |= kDigit;
            if (u_isUAlphabetic(static_cast<UChar32>(u))) bits |= kLetter;
            if (u_isUUppercase(static_cast<UChar32>(u))) bits |= kUpper;
            if (u_isULowercase(static_cast<UChar32>(u))) bits |= kLower;
        }
        classes_[u] = bits;
        fold_[u] = surrogate
                       ? c
                       : bmp_or_self(u_foldCase(static_cast<UChar32>(u), U_FOLD_CASE_DEFAULT), c);
        upper_[u] = surrogate ? c : bmp_or_self(u_toupper(static_cast<UChar32>(u)), c);
    }
}

const WideCharData& WideCharData::instance() {
    static const WideCharData table;
    return table;
}

}  // namespace core
