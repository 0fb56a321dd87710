// Exact decimals as text: the canonical form the engine stores, rounding to a column's scale, and
// the numeric order of the stored texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lodrix {

// The canonical form of a decimal text ("-12.5", "0", "3"): no "+", no leading zeros, no trailing
// fractional zeros, no "-0". Empty when the text is not [+|-]digits[.digits] or [+|-].digits.
std::optional<std::string> canonical_decimal(std::string_view text);

// Rounds a canonical decimal half away from zero to `scale` fractional digits and checks that it
// has at most precision - scale integer digits (precision 0: no limit). Empty when it does not fit.
std::optional<std::string> fit_decimal(const std::string& canonical, int precision, int scale);

// Whether `text` is a canonical decimal that fit_decimal gives back unchanged for that precision
// and scale (no rounding, the integer digits within the limit): such a text is stored as it is,
// without being read into parts first. False says only that the full way must be taken.
bool is_fitting_canonical_decimal(std::string_view text, int precision, int scale);

// Numeric order of two canonical decimals: <0, 0 or >0. Texts that are not canonical decimals
// order after every decimal, by their bytes, so that the order stays total.
int compare_decimal(std::string_view a, std::string_view b);

}  // namespace lodrix
