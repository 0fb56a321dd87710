// String helpers on UTF-16 text.
#include "platform/core/text.h"

#include "platform/core/char_class.h"

namespace core {

// Helpers that scan UTF-16 text unit by unit or by substring search and return fresh strings or
// positions, keeping no state. Splitting and replacing share one pattern: find the next hit, copy
// what lies before it, continue after it, then add the tail. Character classes come from
// char_class.h, and the 8-bit conversions go straight to the UTF-8 functions.
bool is_valid_name(wstring_view text) {
    if (text.empty()) return false;
    if (text[0] != u'_' && !is_letter(text[0])) return false;
    for (char16_t c : text.substr(1))
        if (c != u'_' && !is_letter_or_digit(c)) return false;
    return true;
}

wstring replace_all(wstring_view text, wstring_view from, wstring_view to) {
    // An empty pattern is found at every position without advancing it, so the loop below would
    // never end.
    if (from.empty()) return wstring(text);
    wstring out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(from, pos);
        if (hit == wstring_view::npos) break;
        out.append(text.substr(pos, hit - pos)).append(to);
        // Continues in the source text, not in the output, so "a" replaced by "aa" ends.
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::vector<wstring> string_split(wstring_view text, wstring_view separator) {
    std::vector<wstring> pieces;
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(separator, pos);
        if (hit == wstring_view::npos) break;
        pieces.emplace_back(text.substr(pos, hit - pos));
        pos = hit + separator.size();
    }
    // The tail is added even when empty: "a," gives "a" and an empty piece.
    pieces.emplace_back(text.substr(pos));
    return pieces;
}

std::vector<wstring> string_split_trimmed(wstring_view text, wstring_view separator) {
    std::vector<wstring> pieces = string_split(text, separator);
    for (wstring& piece : pieces) piece = trim_whitespace(piece);
    return pieces;
}

std::vector<wstring> string_tokenize(wstring_view text, wstring_view delimiters) {
    std::vector<wstring> tokens;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(delimiters, pos);
        // Only delimiters are left, so trailing ones make no token.
        if (start == wstring_view::npos) break;
        size_t end = text.find_first_of(delimiters, start);
        if (end == wstring_view::npos) end = text.size();
        tokens.emplace_back(text.substr(start, end - start));
        pos = end;
    }
    return tokens;
}

std::optional<uint64_t> parse_unsigned(wstring_view text) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char16_t c : text) {
        if (!is_digit(c)) return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - u'0');
        // Tests before multiplying, since unsigned overflow would wrap silently. With value
        // 1844674407370955161, digit 5 passes and gives exactly UINT64_MAX, while digit 6 lowers
        // the limit to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

size_t trailing_digits_start(wstring_view text) {
    size_t start = text.size();
    while (start > 0 && is_digit(text[start - 1])) --start;
    return start;
}

wstring trim_whitespace(wstring_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && !is_nonspace(text[begin])) ++begin;
    while (end > begin && !is_nonspace(text[end - 1])) --end;
    // For blank text begin has reached end, so the result is empty.
    return wstring(text.substr(begin, end - begin));
}

bool is_blank(wstring_view text) {
    for (char16_t c : text)
        if (is_nonspace(c)) return false;
    return true;
}

std::string narrow(wstring_view text) { return to_utf8(text); }

std::string narrow(wstring_view text, std::string_view) { return to_utf8(text); }

wstring widen(std::string_view text) { return from_utf8(text); }

}  // namespace core
