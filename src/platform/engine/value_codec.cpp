// Conversions between exchanged values and stored values, one column type at a time.
#include "platform/engine/value_codec.h"

#include <climits>

#include "platform/core/utf8_append.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/decimal_text.h"
#include "platform/engine/interfaces.h"

namespace lodrix {

namespace {

// 10000-01-01 00:00:00 in 1/10000 s from 0001-01-01: the first date after the last one.
constexpr int64_t date_limit = 3652059LL * 86400LL * 10000LL;

// Refusals in this file go through here, so their messages name the column. Being noreturn, it can
// stand as the last statement of a function that returns a value.
[[noreturn]] void refuse(const ColumnDefinition& column, const std::string& why) {
    raise(error_bad_value, "column " + core::to_utf8(column.name) + ": " + why);
}

// NUMERIC is stored as text too but is not counted here, so callers test for it separately.
bool is_string(const ColumnDefinition& c) {
    return c.kind == kind_nchar || c.kind == kind_nvarchar || c.kind == kind_ntext;
}
// A row version is exchanged as bytes but stored as an integer, so it is not counted here and
// callers handle it first.
bool is_binary(const ColumnDefinition& c) {
    return c.kind == kind_binary || c.kind == kind_varbinary || c.kind == kind_image;
}

// Writes the most significant byte first: 258 becomes 00 00 00 00 00 00 01 02. This is the inverse
// of the row version branch of encode_bytes_into.
std::string eight_bytes_of(int64_t v) {
    std::string out(8, '\0');
    for (int i = 7; i >= 0; --i) {
        out[static_cast<size_t>(i)] = static_cast<char>(v & 0xFF);
        // Shifted as unsigned so that zeros come in at the top whatever the sign.
        v = static_cast<int64_t>(static_cast<uint64_t>(v) >> 8);
    }
    return out;
}

}  // namespace

SqlValue default_value(const ColumnDefinition& column) {
    // Decided before the type: a nullable NUMERIC starts as null, not as 0.
    if (column.nullable) return SqlValue{};
    switch (column.kind) {
        case kind_numeric: return SqlValue::ofText("0");
        // Already padded, just as encode_string would store an empty string: five spaces for
        // NCHAR(5).
        case kind_nchar: return SqlValue::ofText(std::string(static_cast<size_t>(column.length), ' '));
        case kind_nvarchar:
        case kind_ntext: return SqlValue::ofText("");
        case kind_binary: return SqlValue::ofBlob(std::string(static_cast<size_t>(column.length), '\0'));
        case kind_varbinary:
        case kind_image: return SqlValue::ofBlob("");
        // The integer 0 stands for false, for 0001-01-01 00:00:00 and for a row version of eight
        // zero bytes.
        case kind_logical:
        case kind_datetime:
        case kind_rowversion: return SqlValue::ofInteger(0);
    }
    return SqlValue{};
}

SqlValue encode_null(const ColumnDefinition& column) {
    // A row version column lets a null through even when it is not nullable.
    if (!column.nullable && column.kind != kind_rowversion) refuse(column, "a null in a column without NULL");
    return SqlValue{};
}

SqlValue encode_string(const ColumnDefinition& column, const core::wstring& value) {
    SqlValue out;
    encode_string_into(column, value, out);
    return out;
}

void encode_string_into(const ColumnDefinition& column, core::wstring_view value, SqlValue& out) {
    // Text for a NUMERIC column is read as a decimal number and follows the rules of
    // encode_numeric_into.
    if (column.kind == kind_numeric) return encode_numeric_into(column, core::to_utf8(value), out);
    if (!is_string(column)) refuse(column, "a string for a column of another type");
    // The length counts UTF-16 units, not stored bytes: four Cyrillic letters fill NCHAR(4)
    // although they take 8 bytes in UTF-8. The check also keeps the subtraction for the padding
    // below from wrapping around. NTEXT has no limit.
    if (column.kind != kind_ntext && value.size() > static_cast<size_t>(column.length))
        refuse(column, "a string longer than " + std::to_string(column.length) + " characters");
    // Writing to out starts only after the checks, which is what leaves it unchanged on a refusal.
    out.type = SqlValue::text;
    // Clears what an earlier integer value may have left in a reused out.
    out.number = 0;
    out.bytes.clear();
    core::append_utf8(value, out.bytes);
    // A fixed-length string is padded with spaces to its length in UTF-16 units.
    if (column.kind == kind_nchar) out.bytes.append(static_cast<size_t>(column.length) - value.size(), ' ');
}

SqlValue encode_bytes(const ColumnDefinition& column, const ByteString& value) {
    SqlValue out;
    encode_bytes_into(column, value, out);
    return out;
}

void encode_bytes_into(const ColumnDefinition& column, std::string_view value, SqlValue& out) {
    if (column.kind == kind_rowversion) {
        if (value.size() != 8) refuse(column, "a row version is 8 bytes");
        int64_t v = 0;
        // The first byte is the most significant: 00 00 00 00 00 00 01 02 gives 1 * 256 + 2 = 258.
        // Reading each byte as unsigned char keeps FF at 255; a sign-extended -1 would set all the
        // higher bits.
        for (unsigned char b : value) v = static_cast<int64_t>((static_cast<uint64_t>(v) << 8) | b);
        out = SqlValue::ofInteger(v);
        return;
    }
    if (!is_binary(column)) refuse(column, "bytes for a column of another type");
    // IMAGE has no limit. For BINARY this check also means that the resize below can only add
    // bytes and never cut any off.
    if (column.kind != kind_image && value.size() > static_cast<size_t>(column.length))
        refuse(column, "more than " + std::to_string(column.length) + " bytes");
    out.type = SqlValue::blob;
    out.number = 0;
    out.bytes.assign(value);
    // Two bytes in BINARY(4) get two zero bytes behind them, and decode_bytes returns all four.
    if (column.kind == kind_binary) out.bytes.resize(static_cast<size_t>(column.length), '\0');
}

SqlValue encode_bool(const ColumnDefinition& column, bool value) {
    if (column.kind == kind_logical) return SqlValue::ofInteger(value ? 1 : 0);
    // Goes the way of any decimal, so the column's precision and scale apply to the 1 as well.
    if (column.kind == kind_numeric) return encode_numeric(column, value ? "1" : "0");
    refuse(column, "a boolean for a column of another type");
}

SqlValue encode_numeric(const ColumnDefinition& column, const std::string& decimalText) {
    SqlValue out;
    encode_numeric_into(column, decimalText, out);
    return out;
}

void encode_numeric_into(const ColumnDefinition& column, std::string_view decimalText, SqlValue& out) {
    // Most numbers come canonical and within the column (a Numeric's own text): stored as they are.
    if (column.kind == kind_numeric && is_fitting_canonical_decimal(decimalText, column.length, column.scale)) {
        out.type = SqlValue::text;
        out.number = 0;
        out.bytes.assign(decimalText);
        return;
    }
    // Logical columns come here too, since the short path above is for NUMERIC only. No result
    // means that the text is not a decimal number.
    std::optional<std::string> canonical = canonical_decimal(decimalText);
    if (!canonical) refuse(column, "not a decimal number: " + std::string(decimalText));
    if (column.kind == kind_logical) {
        // Relies on the canonical form writing zero as "0"; any other number, such as 0.5 or -1,
        // is stored as 1.
        out = SqlValue::ofInteger(*canonical == "0" ? 0 : 1);
        return;
    }
    if (column.kind != kind_numeric) refuse(column, "a number for a column of another type");
    // No result means that the number does not fit the column; the message then quotes the
    // canonical form, not the text as it came in.
    std::optional<std::string> fitted = fit_decimal(*canonical, column.length, column.scale);
    if (!fitted)
        refuse(column, *canonical + " does not fit NUMERIC(" + std::to_string(column.length) + "," +
                           std::to_string(column.scale) + ")");
    out = SqlValue::ofText(std::move(*fitted));
}

SqlValue encode_int32(const ColumnDefinition& column, int32_t value) {
    // Through the decimal path a logical column takes integers as well: 7 is stored as 1.
    return encode_numeric(column, std::to_string(value));
}

SqlValue encode_date(const ColumnDefinition& column, const Date& value) {
    if (column.kind != kind_datetime) refuse(column, "a date for a column of another type");
    return SqlValue::ofInteger(static_cast<int64_t>(value.ticks()));
}

core::wstring decode_string(const ColumnDefinition& column, const SqlValue& value) {
    // A NUMERIC is stored as its decimal text, so it needs no conversion of its own. NCHAR values
    // keep their padding spaces.
    if (is_string(column) || column.kind == kind_numeric) return core::from_utf8(value.bytes);
    refuse(column, "read as a string");
}

ByteString decode_bytes(const ColumnDefinition& column, const SqlValue& value) {
    if (column.kind == kind_rowversion) return eight_bytes_of(value.number);
    if (!is_binary(column)) refuse(column, "read as bytes");
    return value.bytes;
}

bool decode_bool(const ColumnDefinition& column, const SqlValue& value) {
    if (column.kind == kind_logical) return value.number != 0;
    // Compared as numbers, not as texts.
    if (column.kind == kind_numeric) return compare_decimal(value.bytes, "0") != 0;
    refuse(column, "read as a boolean");
}

std::string decode_numeric(const ColumnDefinition& column, const SqlValue& value) {
    if (column.kind == kind_numeric) return value.bytes;
    if (column.kind == kind_logical) return value.number ? "1" : "0";
    refuse(column, "read as a number");
}

int32_t decode_int32(const ColumnDefinition& column, const SqlValue& value) {
    if (column.kind == kind_logical) return value.number ? 1 : 0;
    if (column.kind != kind_numeric) refuse(column, "read as an integer");
    const std::string& text = value.bytes;
    // Looks only for a point, so it relies on whole numbers being stored without one: 12 passes,
    // 12.5 is refused.
    if (text.find('.') != std::string::npos) refuse(column, text + " is not an integer");
    // The range is tested on the text, because a NUMERIC can have more digits than an integer type
    // holds: 2147483647 passes, 2147483648 is refused. After this stol cannot overflow, even where
    // long has 32 bits.
    if (compare_decimal(text, std::to_string(INT32_MIN)) < 0 || compare_decimal(text, std::to_string(INT32_MAX)) > 0)
        refuse(column, text + " does not fit 32 bits");
    return static_cast<int32_t>(std::stol(text));
}

Date decode_date(const ColumnDefinition& column, const SqlValue& value) {
    if (column.kind != kind_datetime) refuse(column, "read as a date");
    // The limit itself is already outside: the last value accepted is one tick below it, at the
    // end of year 9999. Negative numbers must be refused before the cast to unsigned below, which
    // would turn them into huge tick counts.
    if (value.number < 0 || value.number >= date_limit) refuse(column, "a stored date outside years 1-9999");
    return Date::fromTicks(static_cast<uint64_t>(value.number));
}

}  // namespace lodrix
