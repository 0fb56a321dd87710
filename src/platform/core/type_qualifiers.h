// The qualifiers of a type description: the digits of numbers, the length of strings, the parts of dates.
#pragma once

#include <cstdint>

namespace core {

// digits: the total number of digits, 0 = unspecified; fractionDigits: how many of them follow
// the point; nonNegative: negative numbers are not allowed.
struct NumericQualifiers {
    uint32_t digits = 0;
    uint32_t fractionDigits = 0;
    bool nonNegative = false;

    NumericQualifiers() = default;
    NumericQualifiers(uint32_t d, uint32_t f, bool n) : digits(d), fractionDigits(f), nonNegative(n) {}
    // Within the 38 digits of a number, and the fraction within the digits when they are given.
    bool isValid() const { return digits <= 38 && fractionDigits <= 38 && (digits == 0 || fractionDigits <= digits); }
    friend bool operator==(const NumericQualifiers&, const NumericQualifiers&) = default;
};

// length: the number of characters, 0 = unlimited; variable: the length is a maximum (true) or
// the exact length (false). A string of unlimited length is always variable.
struct StringQualifiers {
    uint32_t length = 0;
    bool variable = true;

    StringQualifiers() = default;
    StringQualifiers(uint32_t l, bool v) : length(l), variable(v) {}
    friend bool operator==(const StringQualifiers&, const StringQualifiers&) = default;
};

// The parts a date holds: bit 1 the date, bit 2 the time; 3 (and 0, the same) both.
struct DateQualifiers {
    enum Parts : uint32_t { date = 1, time = 2, date_time = 3 };
    uint32_t parts = date_time;

    DateQualifiers() = default;
    explicit DateQualifiers(uint32_t p) : parts(p) {}
    bool isValid() const { return parts <= date_time; }
    bool hasDate() const { return parts != time; }
    bool hasTime() const { return parts != date; }
    friend bool operator==(const DateQualifiers&, const DateQualifiers&) = default;
};

}  // namespace core
