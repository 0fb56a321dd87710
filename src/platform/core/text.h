// String helpers: names, replacing, splitting, trimming, and 8-bit text of the system code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/wstring.h"

namespace core {

// A name of the system: a letter or '_' first, then letters, digits and '_' (letters of any
// script, Cyrillic included). The empty text is not a name.
bool is_valid_name(wstring_view text);

// Every occurrence of `from` replaced by `to`, left to right, without rescanning what was put in.
// An empty `from` changes nothing.
wstring replace_all(wstring_view text, wstring_view from, wstring_view to);

// Splits at each occurrence of the separator text and keeps empty pieces: "a,,b" → a, "", b;
// "" → one empty piece. An empty separator gives the whole text as one piece.
std::vector<wstring> string_split(wstring_view text, wstring_view separator);
// As string_split, with each piece trimmed of white space.
std::vector<wstring> string_split_trimmed(wstring_view text, wstring_view separator);
// Splits at any of the delimiter characters and drops empty tokens: " a  b " with " " → a, b.
std::vector<wstring> string_tokenize(wstring_view text, wstring_view delimiters);

// A whole text of decimal digits 0-9 as a number; none for the empty text, any other character
// or a value above UINT64_MAX.
std::optional<uint64_t> parse_unsigned(wstring_view text);
// Where the run of decimal digits at the end of the text begins ("Name12" → 4; "Name" → 4).
size_t trailing_digits_start(wstring_view text);

// A copy without leading and trailing white space.
wstring trim_whitespace(wstring_view text);
// True when the text has no character other than white space (also for the empty text).
bool is_blank(wstring_view text);

// 8-bit text of the system code page. On Linux the code page is UTF-8: `narrow` writes UTF-8 and
// `widen` reads it (invalid input raises core::Exception). The locale name is accepted for the
// callers that pass one and does not change the encoding.
std::string narrow(wstring_view text);
std::string narrow(wstring_view text, std::string_view localeName);
wstring widen(std::string_view text);

}  // namespace core
