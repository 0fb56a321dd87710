// Case-insensitive comparison, folding and hashing of names: one fold for the whole system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/wstring.h"

namespace core {

class Locale;

// The fold is ICU's simple case folding of each UTF-16 unit, which maps to lower case (Ё → ё,
// A → a). It does not depend on any locale, so a name compares, sorts and hashes the same way in
// every table, lexer and engine comparison of the system.
char16_t fold_char(char16_t c);
char16_t upper_char(char16_t c);
// The single-character lower case of the platform's table (the same fold).
inline char16_t lower_char(char16_t c) { return fold_char(c); }

wstring to_lower(wstring_view text);
wstring to_upper(wstring_view text);

// <0, 0, >0: compares the folded units as unsigned 16-bit numbers; a proper prefix sorts first.
// This is a total order, and the order in which every keyword table is sorted.
int compare_nocase(wstring_view a, wstring_view b);
// The locale forms give the same answer: the fold deliberately ignores the locale.
int compare_nocase(wstring_view a, wstring_view b, const Locale& locale);
int compare_nocase(wstring_view a, wstring_view b, std::string_view localeName);
int compare_nocase(const char16_t* first1, const char16_t* last1, const char16_t* first2, const char16_t* last2);
// Equal lengths and equal folds.
bool equals_nocase(wstring_view a, wstring_view b);
// The first `count` units of both texts are equal ignoring case (shorter texts compare whole).
bool equals_nocase_prefix(wstring_view a, wstring_view b, size_t count);
bool starts_with_nocase(wstring_view text, wstring_view prefix);

// Exact comparison: <0, 0, >0 by unsigned units (or bytes), a proper prefix first.
int compare(wstring_view a, wstring_view b);
int compare(std::string_view a, std::string_view b);

// The name hash: h = 5·h + c over the folded units, from 0, modulo 2^32 ("ab" and "AB" give 583).
uint32_t hash_nocase(wstring_view text);

// Bucket count of a hashed name table for a size hint: the smallest of 53, 97, 193, 389, 769, …
// that is at least the hint (100 → 193). A table grows before an insertion so that its elements
// never outnumber its buckets.
size_t bucket_count_for(size_t hint);

// Adapters for the standard containers.
struct NoCaseHash {
    size_t operator()(wstring_view s) const noexcept { return hash_nocase(s); }
};
struct NoCaseEqual {
    bool operator()(wstring_view a, wstring_view b) const noexcept { return equals_nocase(a, b); }
};
struct NoCaseLess {
    bool operator()(wstring_view a, wstring_view b) const noexcept { return compare_nocase(a, b) < 0; }
};

}  // namespace core
