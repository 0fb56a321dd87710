// Letters of type kinds and cell kinds in lists, and the small number readers of record sets.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/wstring.h"

namespace korvane {

// "U" "E" "L" "N" "T" "S" "B" "V" "R" "A" for the type kinds 0-9, "?" for any other.
void typeKindLetter(int32_t code, core::wstring& out);
// The type kind of the first letter: A 9, B 6, E 1, N 3, R 8, S 5, T 4, U 0, V 7, any other 2.
int32_t typeKindFromLetter(core::wstring_view text);
// The list letter of a cell kind ("?" for a kind without one) and back (0 for an unknown letter).
void valueKindLetter(int32_t kind, core::wstring& out);
int32_t valueKindFromLetter(core::wstring_view text);
// The type kind of a cell kind.
int32_t typeKindOfValueKind(int32_t kind);

// An optional "-", then decimal digits up to the first other character; no digits give 0. The
// value wraps modulo 2^32 as the stored texts never exceed it.
int32_t parseLeadingInt(std::string_view text);
// Decimal digits up to the first other character, no sign ("-5" gives 0).
int32_t parseLeadingDigits(std::string_view text);

// Writes the decimal digits of value right-aligned into the 10-character buffer and answers the
// index of the first digit ("0" for zero).
int32_t formatUnsignedDigits(uint32_t value, char (&buffer)[10]);

}  // namespace korvane
