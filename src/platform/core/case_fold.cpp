// The system's one case fold, and the comparisons and hashes built on it.
#include "platform/core/case_fold.h"

#include <algorithm>
#include <iterator>

#include "platform/core/char_data.h"

namespace core {

// Every case-insensitive function here takes its mapping from the one shared character table, one
// unit at a time. Comparison, equality and hashing therefore agree: texts that are equal without
// case have the same hash, as hashed tables require. The mappings never change a text's length.
// The exact comparisons further down skip the table and use raw unit or byte values.
char16_t fold_char(char16_t c) { return WideCharData::instance().fold(c); }

char16_t upper_char(char16_t c) { return WideCharData::instance().upper(c); }

wstring to_lower(wstring_view text) {
    const WideCharData& data = WideCharData::instance();
    wstring out(text);
    for (char16_t& c : out) c = data.fold(c);
    return out;
}

wstring to_upper(wstring_view text) {
    const WideCharData& data = WideCharData::instance();
    wstring out(text);
    for (char16_t& c : out) c = data.upper(c);
    return out;
}

// The first differing folded pair decides: "Ab" against "aC" passes a = a, then b < c gives -1.
// Length counts only when one range runs out.
int compare_nocase(const char16_t* first1, const char16_t* last1, const char16_t* first2, const char16_t* last2) {
    const WideCharData& data = WideCharData::instance();
    for (; first1 != last1 && first2 != last2; ++first1, ++first2) {
        const char16_t a = data.fold(*first1);
        const char16_t b = data.fold(*first2);
        if (a != b) return a < b ? -1 : 1;
    }
    if (first1 != last1) return 1;
    return first2 != last2 ? -1 : 0;
}

int compare_nocase(wstring_view a, wstring_view b) {
    return compare_nocase(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

int compare_nocase(wstring_view a, wstring_view b, const Locale&) { return compare_nocase(a, b); }

int compare_nocase(wstring_view a, wstring_view b, std::string_view) { return compare_nocase(a, b); }

// Folding keeps the length, so texts of different sizes cannot be equal and the table lookups are
// skipped.
bool equals_nocase(wstring_view a, wstring_view b) { return a.size() == b.size() && compare_nocase(a, b) == 0; }

// substr clips at the end of a short text, so with count 3 "ab" and "ABC" differ, while with count
// 2 they match.
bool equals_nocase_prefix(wstring_view a, wstring_view b, size_t count) {
    return compare_nocase(a.substr(0, count), b.substr(0, count)) == 0;
}

bool starts_with_nocase(wstring_view text, wstring_view prefix) {
    return text.size() >= prefix.size() && equals_nocase(text.substr(0, prefix.size()), prefix);
}

int compare(wstring_view a, wstring_view b) {
    // The library promises only the sign of its result, so it is reduced to -1, 0 or 1.
    const int r = a.compare(b);  // char_traits<char16_t> compares units as unsigned values
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int compare(std::string_view a, std::string_view b) {
    // char may be signed: compare as unsigned bytes, as binary values must.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Without the cast, byte 0x80 would be negative where char is signed and would sort before
        // 0x7F.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

uint32_t hash_nocase(wstring_view text) {
    const WideCharData& data = WideCharData::instance();
    uint32_t h = 0;
    // Unit order matters: "ab" gives 5 * 97 + 98 = 583, "ba" gives 5 * 98 + 97 = 587. Long texts
    // wrap around in unsigned arithmetic, which is well defined.
    for (char16_t c : text) h = 5 * h + data.fold(c);
    return h;
}

size_t bucket_count_for(size_t hint) {
    static constexpr size_t primes[] = {53ul,        97ul,         193ul,        389ul,       769ul,       1543ul,
                                        3079ul,      6151ul,       12289ul,      24593ul,     49157ul,     98317ul,
                                        196613ul,    393241ul,     786433ul,     1572869ul,   3145739ul,   6291469ul,
                                        12582917ul,  25165843ul,   50331653ul,   100663319ul, 201326611ul, 402653189ul,
                                        805306457ul, 1610612741ul, 3221225473ul, 4294967291ul};
    // The binary search needs the table in ascending order. A hint of 0 or 53 gives 53, and 54
    // gives 97; a hint above the last entry gets that last entry, so the result can then be
    // smaller than the hint.
    const auto it = std::lower_bound(std::begin(primes), std::end(primes), hint);
    return it == std::end(primes) ? primes[std::size(primes) - 1] : *it;
}

}  // namespace core
