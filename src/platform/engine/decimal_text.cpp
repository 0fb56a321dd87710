// Decimal texts: parsing to the canonical form, rounding, and comparison without any binary
// floating point, so that stored values keep every digit.
#include "platform/engine/decimal_text.h"

#include <cassert>

#include "platform/engine/database_exception.h"
#include "platform/engine/values.h"

namespace lodrix {

namespace {

// An empty string passes, so split can take ".5", whose integer side is empty; split itself checks
// that at least one side has a digit.
bool all_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

struct Parts {
    bool negative = false;
    std::string integer;   // no leading zeros ("" for zero)
    std::string fraction;  // no trailing zeros
};

// Zero comes out as two empty strings with negative false, whatever its spelling: "0", "-0.00" and
// "+000" give the same Parts.
std::optional<Parts> split(std::string_view text) {
    Parts p;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        p.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Without a dot, find gives npos and substr takes the whole text as the integer side. A second
    // dot, as in "1.2.3", stays in frac, where all_digits refuses it.
    size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view frac = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (whole.empty() && frac.empty()) return std::nullopt;
    if (dot != std::string_view::npos && frac.empty() && whole.empty()) return std::nullopt;
    if (!all_digits(whole) || !all_digits(frac)) return std::nullopt;
    size_t lead = whole.find_first_not_of('0');
    p.integer = lead == std::string_view::npos ? std::string() : std::string(whole.substr(lead));
    size_t trail = frac.find_last_not_of('0');
    p.fraction = trail == std::string_view::npos ? std::string() : std::string(frac.substr(0, trail + 1));
    // The sign of zero is dropped so that join cannot write "-0".
    if (p.integer.empty() && p.fraction.empty()) p.negative = false;
    return p;
}

// Puts back the "0" that split left out: negative, "" and "5" give "-0.5".
std::string join(const Parts& p) {
    std::string out = p.negative ? "-" : "";
    out += p.integer.empty() ? "0" : p.integer;
    if (!p.fraction.empty()) out += "." + p.fraction;
    return out;
}

// Adds one unit in the last place of a digit string; true when it carried out of the front.
bool increment(std::string& digits) {
    // Works from the last digit: "199" becomes "200" and answers false, "99" becomes "00" and
    // answers true, leaving the caller to put the "1" in front. An empty string also answers true,
    // which fit_decimal needs to round "0.5" to "1" at scale 0.
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// The parts of a decimal text as views into it (leading and trailing zeros left out).
struct PartViews {
    bool negative = false;
    // Both views point into the text given to split_views and are valid only as long as it is.
    std::string_view integer;
    std::string_view fraction;
};

// One pass over the text, without library calls: this runs for every comparison of stored numbers.
std::optional<PartViews> split_views(std::string_view text) {
    PartViews p;
    const char* s = text.data();
    const char* const e = s + text.size();
    // Steps over either sign, but only "-" sets the flag.
    if (s < e && (*s == '-' || *s == '+')) p.negative = *s++ == '-';
    const char* intBegin = s;
    while (s < e && *s >= '0' && *s <= '9') ++s;
    const char* intEnd = s;
    const char* fracBegin = s;
    const char* fracEnd = s;
    if (s < e && *s == '.') {
        fracBegin = ++s;
        while (s < e && *s >= '0' && *s <= '9') ++s;
        fracEnd = s;
    }
    // A stray character, a second dot included, stops the scan before the end. Two empty ranges
    // mean that there was no digit at all, as in "", "-" or ".".
    if (s != e || (intBegin == intEnd && fracBegin == fracEnd)) return std::nullopt;
    while (intBegin < intEnd && *intBegin == '0') ++intBegin;
    while (fracEnd > fracBegin && fracEnd[-1] == '0') --fracEnd;
    p.integer = std::string_view(intBegin, size_t(intEnd - intBegin));
    p.fraction = std::string_view(fracBegin, size_t(fracEnd - fracBegin));
    // compare_decimal looks at the signs first, so a negative zero would order before zero if the
    // flag stayed.
    if (p.integer.empty() && p.fraction.empty()) p.negative = false;
    return p;
}

// Compares without the signs. It needs parts whose leading zeros are cut, because the longer
// integer is taken as the larger: "10" beats "9" by length alone.
template <typename P>
int compare_magnitude(const P& a, const P& b) {
    if (a.integer.size() != b.integer.size()) return a.integer.size() < b.integer.size() ? -1 : 1;
    if (int c = a.integer.compare(b.integer)) return c < 0 ? -1 : 1;
    size_t n = a.fraction.size() > b.fraction.size() ? a.fraction.size() : b.fraction.size();
    // Missing places count as '0', so 1.5 against 1.45 is decided at the first place and 2 against
    // 2.05 at the second.
    for (size_t i = 0; i < n; ++i) {
        char x = i < a.fraction.size() ? a.fraction[i] : '0';
        char y = i < b.fraction.size() ? b.fraction[i] : '0';
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace

std::optional<std::string> canonical_decimal(std::string_view text) {
    std::optional<Parts> p = split(text);
    if (!p) return std::nullopt;
    return join(*p);
}

// Rounds on the digit string, integer and kept fraction joined, so a carry runs across the point.
// With precision 5 and scale 2, "12.345" keeps "1234", rounds up to "1235" and is split again into
// "12.35".
std::optional<std::string> fit_decimal(const std::string& canonical, int precision, int scale) {
    std::optional<Parts> p = split(canonical);
    assert(p.has_value());
    if (!p) return std::nullopt;
    // Precision 0 means neither rounding nor a limit; the scale is not looked at.
    if (precision <= 0) return join(*p);
    assert(scale >= 0 && scale <= precision);
    if (p->fraction.size() > static_cast<size_t>(scale)) {
        // The first dropped digit alone decides. Only the magnitude is rounded, so a half moves
        // away from zero for both signs.
        bool roundUp = p->fraction[static_cast<size_t>(scale)] >= '5';
        std::string digits = p->integer + p->fraction.substr(0, static_cast<size_t>(scale));
        // "9.99" at scale 1 keeps "99", which carries to "00" and then "100". The last digit is
        // the fraction again, so the result is "10".
        if (roundUp && increment(digits)) digits.insert(digits.begin(), '1');
        size_t intLength = digits.size() - static_cast<size_t>(scale);
        std::string integer = digits.substr(0, intLength);
        std::string fraction = digits.substr(intLength);
        // For an empty integer the search gives npos; the min turns it into the size, since substr
        // throws for a start beyond the end.
        p->integer = integer.substr(std::min(integer.find_first_not_of('0'), integer.size()));
        // Rounding can leave new trailing zeros: "1.296" at scale 2 becomes "1.30", which must be
        // stored as "1.3".
        size_t trail = fraction.find_last_not_of('0');
        p->fraction = trail == std::string::npos ? std::string() : fraction.substr(0, trail + 1);
        // A small negative value can round to zero: "-0.004" at scale 2 becomes "0".
        if (p->integer.empty() && p->fraction.empty()) p->negative = false;
    }
    // Checked after rounding because a carry can add an integer digit: "99.95" with precision 3
    // and scale 1 becomes "100", three digits where two are allowed.
    if (p->integer.size() > static_cast<size_t>(precision - scale)) return std::nullopt;
    return join(*p);
}

bool is_fitting_canonical_decimal(std::string_view text, int precision, int scale) {
    std::optional<PartViews> p = split_views(text);
    if (!p) return false;
    // Canonical: the text is "-"? integer-or-"0" ("." fraction)? exactly, so every piece is where
    // the parts put it ("+5", "-0", "007", ".5", "5." and "1.50" are not).
    size_t at = 0;
    // A "-" with the flag unset is a negative zero, refused by the next branch. Reading text[0]
    // there is within bounds because split_views has already refused an empty text.
    if (p->negative) at = 1;
    else if (text[0] == '-' || text[0] == '+') return false;
    // split_views cuts a lone "0" to nothing, so it is put back for the comparison. For "007" the
    // part is "7" but the text starts with "0", hence false.
    const std::string_view integer = p->integer.empty() ? std::string_view("0") : p->integer;
    if (text.substr(at, integer.size()) != integer) return false;
    at += integer.size();
    // A dot with nothing after it fails here: "5." has two characters and only one is accounted
    // for.
    if (p->fraction.empty()) {
        if (at != text.size()) return false;
    } else if (text.size() != at + 1 + p->fraction.size() || text[at] != '.' || text.substr(at + 1) != p->fraction) {
        return false;
    }
    if (precision <= 0) return true;
    if (scale < 0 || scale > precision) return false;
    return p->fraction.size() <= static_cast<size_t>(scale) &&
           p->integer.size() <= static_cast<size_t>(precision - scale);
}

// Both sides are read in full before the signs, then the magnitudes, are compared.
int compare_decimal(std::string_view a, std::string_view b) {
    // Runs for every comparison of stored numbers (joins, ranges, sorts): no allocation.
    std::optional<PartViews> x = split_views(a);
    std::optional<PartViews> y = split_views(b);
    // Only one side being a decimal puts that side first; with neither, the plain string order
    // decides.
    if (!x || !y) {
        if (x) return -1;
        if (y) return 1;
        int c = a.compare(b);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (x->negative != y->negative) return x->negative ? -1 : 1;
    int c = compare_magnitude(*x, *y);
    // Between two negatives the larger magnitude is the smaller number: "-2" against "-10" gives
    // -1 by magnitude, turned into 1.
    return x->negative ? -c : c;
}

std::string numeric_to_text(const Numeric& value) { return value.toAscii(); }

// Turns the number class's own exception into the engine's error_bad_value, quoting the text, so
// that callers can handle it by its engine code.
Numeric numeric_from_text(const std::string& text) {
    try {
        return Numeric::fromAscii(text);
    } catch (const core::NumericException&) {
        raise(error_bad_value, text + " is beyond the range of an exact decimal");
    }
}

}  // namespace lodrix
