// Character tests on UTF-16 units: white space, digits, letters (Latin, Latin-1, Cyrillic, …), hex.
#pragma once

#include "platform/core/char_data.h"

namespace core {

// Unicode white space (blank, tab, line ends, no-break space, the wide spaces, …).
inline bool is_space(char16_t c) { return WideCharData::instance().is(WideCharData::kSpace, c); }
// The test that trimming and blank checks use: true for every unit that is not white space.
inline bool is_nonspace(char16_t c) { return !is_space(c); }
// The ten decimal digits 0-9 only: number literals never take other scripts' digits.
inline bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Alphabetic units: A-Z, a-z, the Latin-1 and Cyrillic letters and every other Unicode letter.
inline bool is_letter(char16_t c) { return WideCharData::instance().is(WideCharData::kLetter, c); }
inline bool is_letter_or_digit(char16_t c) { return is_digit(c) || is_letter(c); }

// White space of 8-bit text: blank, tab, line feed, vertical tab, form feed, carriage return.
inline bool is_space_narrow(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The value 0-15 of a hexadecimal digit (either case), else -1. Takes an int so that a stream's
// end marker (-1) may be passed as it is.
inline int xdigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A space, tab, carriage return or line feed (the blanks around brace-list items and numbers in
// text); an int, like `xdigit`, so that a stream's end marker (-1) may be passed as it is.
inline bool is_ascii_blank(int c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace core
