// Kind letters and leading-number readers.
#include "schema/kind_letters.h"

namespace korvane {

namespace {
// Translates kind numbers to list letters and back, and reads and writes small decimal numbers.
// Type kinds and cell kinds have separate alphabets, indexed by kind: T is type kind 4 but cell
// kind 9, so a letter must be read back with the function of its own alphabet. Unknown codes,
// letters and texts give a fallback value instead of an error.
constexpr char16_t type_letters[] = u"UELNTSBVRA";
constexpr char16_t value_letters[] = u"UELNDSBVRTIKA?CGPFH";  // kinds 0-18; 13 has none
}  // namespace

void typeKindLetter(int32_t code, core::wstring& out) { out += code >= 0 && code <= 9 ? type_letters[code] : u'?'; }

int32_t typeKindFromLetter(core::wstring_view text) {
    if (text.empty()) return 2;
    switch (text[0]) {
        case u'A': return 9;
        case u'B': return 6;
        case u'E': return 1;
        case u'N': return 3;
        case u'R': return 8;
        case u'S': return 5;
        case u'T': return 4;
        case u'U': return 0;
        case u'V': return 7;
        // L, the letter of kind 2, has no case of its own and is answered here.
        default: return 2;
    }
}

void valueKindLetter(int32_t kind, core::wstring& out) { out += kind >= 0 && kind <= 18 ? value_letters[kind] : u'?'; }

int32_t valueKindFromLetter(core::wstring_view text) {
    // The question mark is answered first because it fills position 13 of the table, and the loop
    // would return 13 for it.
    if (text.empty() || text[0] == u'?') return 0;
    for (int32_t kind = 0; kind <= 18; ++kind)
        if (value_letters[kind] == text[0]) return kind;
    return 0;
}

int32_t typeKindOfValueKind(int32_t kind) {
    switch (kind) {
        case 1: return 1;
        case 2: return 2;
        case 3:
        case 17: return 3;
        case 4: return 4;
        case 5: return 5;
        case 6:
        case 16:
        case 18: return 6;
        case 7: return 7;
        case 8: return 8;
        case 9: return 9;
        default: return 0;
    }
}

int32_t parseLeadingDigits(std::string_view text) {
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return static_cast<int32_t>(value);
}

int32_t parseLeadingInt(std::string_view text) {
    // Negating as unsigned lets "-2147483648" give the lowest int32 without signed overflow.
    if (!text.empty() && text[0] == '-')
        return static_cast<int32_t>(0u - static_cast<uint32_t>(parseLeadingDigits(text.substr(1))));
    return parseLeadingDigits(text);
}

int32_t formatUnsignedDigits(uint32_t value, char (&buffer)[10]) {
    int32_t at = 10;
    do {
        // 305 puts 5, 0 and 3 at positions 9, 8 and 7 and answers 7. The largest value has ten
        // digits, which fill the buffer with no room for a terminator.
        buffer[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return at;
}

}  // namespace korvane
