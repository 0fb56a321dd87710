// core::Locale: a named locale with its number and date conventions, day and month names, and the
// collator that orders text by the locale, all from ICU data.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/locale_exception.h"
#include "platform/core/wstring.h"

namespace core {

// How a negative number is written (the platform's numbering): 0 "(1.1)", 1 "-1.1", 2 "- 1.1",
// 3 "1.1-", 4 "1.1 -".
enum NegNumericOrder : int {
    neg_parentheses = 0,
    neg_sign_before = 1,
    neg_sign_space_before = 2,
    neg_sign_after = 3,
    neg_space_sign_after = 4,
};

// Number conventions of a locale.
struct NumericPunct {
    friend bool operator==(const NumericPunct&, const NumericPunct&) = default;
    char16_t decimalSeparator = u'.';
    char16_t groupSeparator = u',';
    // Digit grouping in the platform's text form: group sizes from the right, separated by ";",
    // a final 0 repeating the last size ("3;0": thousands).
    std::string grouping = "3;0";
    NegNumericOrder negativeOrder = neg_sign_before;
    wstring falseName;
    wstring trueName;
};

// Date and time patterns of a locale (ICU pattern letters: "dd.MM.y", "H:mm:ss").
struct DatePunct {
    friend bool operator==(const DatePunct&, const DatePunct&) = default;
    wstring dateFormat;
    wstring timeFormat;
};

// The group sizes of a grouping text ("3;2;0" → {3, 2} repeating the 2; "3" → one group of 3) in
// the form of std::numpunct::grouping(). Malformed text gives no grouping.
std::string parse_numeric_digit_grouping(std::string_view text);

// A date or time pattern as the conventions keep it: the letters d, M, y, H, h, m, s, a and S,
// other text in single quotes ('' for a quote), and the separators " .,:/-". Anything else gives
// the empty pattern, which callers treat as "not set".
wstring parse_date_format_pattern(wstring_view text);

class Locale {
public:
    // The global locale.
    Locale();
    // A locale by name ("ru_RU", "en_US", "ru"; letter case and "-" for "_" do not matter);
    // an unknown name raises LocaleException.
    explicit Locale(std::string_view name);

    // The locale of the environment (LC_ALL, LC_MESSAGES... LANG), "en_US" when it names none.
    static Locale system();
    // The process's default locale (the system locale until set).
    static Locale global();
    static void setGlobal(const Locale& locale);

    // The name as the locale data spells it ("ru_RU").
    const std::string& name() const;
    // The name in English, e.g. "Russian (Russia)".
    const wstring& description() const;

    const NumericPunct& numericPunct() const;
    const DatePunct& datePunct() const;
    // A copy of this locale with other number or date conventions (an infobase may keep its own);
    // names, collation and the rest stay.
    Locale withNumericPunct(const NumericPunct& punct) const;
    Locale withDatePunct(const DatePunct& punct) const;

    // Day names, 1 = Monday … 7 = Sunday; month names 1 … 12 (as a calendar heads a month).
    wstring dayName(int day) const;
    wstring shortDayName(int day) const;
    wstring monthName(int month) const;

    // The locale's order of texts: <0, 0, >0. With ignoreCase, texts that differ only in letter
    // case compare equal.
    int collate(wstring_view a, wstring_view b, bool ignoreCase) const;
    // Bytes whose plain byte order is the collate order (for indexes and sorting).
    std::string sortKey(wstring_view text, bool ignoreCase) const;

    // The same name and the same conventions.
    friend bool operator==(const Locale& a, const Locale& b);

    struct Data;

private:
    explicit Locale(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    std::shared_ptr<const Data> data_;
    std::shared_ptr<const NumericPunct> numeric_;  // set when the conventions were replaced
    std::shared_ptr<const DatePunct> date_;
};

}  // namespace core
