// The wide character table: class bits and one-unit case mappings for every UTF-16 code unit.
#pragma once

#include <cstdint>

namespace core {

// Built once from ICU data and shared by every text helper, so that classification, folding,
// comparison and hashing agree everywhere. Lookups are per UTF-16 unit: a surrogate unit is neither
// a letter nor a space and maps to itself, which keeps every mapping length-preserving.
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

    bool is(uint8_t classes, char16_t c) const { return (classes_[c] & classes) != 0; }
    uint8_t classes(char16_t c) const { return classes_[c]; }
    // The simple case fold of one unit (to lower case); the single fold of all no-case operations.
    char16_t fold(char16_t c) const { return fold_[c]; }
    char16_t upper(char16_t c) const { return upper_[c]; }

    WideCharData(const WideCharData&) = delete;
    WideCharData& operator=(const WideCharData&) = delete;

  private:
    WideCharData();

    uint8_t classes_[65536];
    char16_t fold_[65536];
    char16_t upper_[65536];
};

// The table under the name the rest of the platform uses.
inline const WideCharData& g_wdata() {
    return WideCharData::instance();
}

}  // namespace core
