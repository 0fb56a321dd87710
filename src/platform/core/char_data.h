// The wide character table: class bits and one-unit case mappings for every UTF-16 code unit.
#pragma once

#include <cstdint>

namespace core {

// The tables themselves, constant data written from ICU's properties when the library is built
// (char_tables/make_char_tables.cpp), so that a process does not make them when it starts.
namespace char_tables {
extern const uint8_t classes[65536];
extern const char16_t fold[65536];
extern const char16_t upper[65536];
}  // namespace char_tables

// One table shared by every text helper, so that classification, folding, comparison and hashing
// agree everywhere. Lookups are per UTF-16 unit: a surrogate unit is neither a letter nor a space
// and maps to itself, which keeps every mapping length-preserving.
class WideCharData {
public:
    enum Class : uint8_t {
        kSpace = 1,   // white space (Unicode White_Space)
        kDigit = 2,   // the decimal digits 0-9
        kLetter = 4,  // Latin, Latin-1, Cyrillic and every other alphabetic unit
        kUpper = 8,
        kLower = 16,
    };

    static const WideCharData& instance();

    bool is(uint8_t classes, char16_t c) const { return (char_tables::classes[c] & classes) != 0; }
    uint8_t classes(char16_t c) const { return char_tables::classes[c]; }
    // The simple case fold of one unit (to lower case); the single fold of all no-case operations.
    char16_t fold(char16_t c) const { return char_tables::fold[c]; }
    char16_t upper(char16_t c) const { return char_tables::upper[c]; }

    WideCharData(const WideCharData&) = delete;
    WideCharData& operator=(const WideCharData&) = delete;

private:
    WideCharData() = default;
};

// The table under the name the rest of the platform uses.
inline const WideCharData& g_wdata() { return WideCharData::instance(); }

}  // namespace core
