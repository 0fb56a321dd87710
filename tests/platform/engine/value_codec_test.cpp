// Values written over the stored value a record held before: the same stored value as a new one,
// and a refused value leaving the stored one as it was.
#include "platform/engine/value_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/engine/database_exception.h"
#include "platform/engine/interfaces.h"

namespace lodrix {
namespace {

// Checks how strings, numbers and bytes are turned into stored values for a column's kind, length
// and scale. Each accepted input is encoded twice, once over a SqlValue that already holds a long
// text and once as a new value, and both must match the same expected type, bytes and number. The
// last test feeds inputs the column must refuse and checks the error code and that the earlier
// value is still there. Overwriting is the harder path, since anything left from the old text
// would show in the comparison.
ColumnDefinition column(int32_t kind, int32_t length, int32_t scale = 0) {
    ColumnDefinition c;
    c.name = u"C";
    c.kind = kind;
    c.length = length;
    c.scale = scale;
    return c;
}

// What the value held before each write: a long text, so that a shorter one must not keep its tail.
SqlValue previous() { return SqlValue::ofText("a stored value longer than any of the new ones here"); }

// All three fields are compared, also those the type does not use: an integer must have empty
// bytes, so the earlier text has to be cleared, and a text must have the number 0.
void expect_value(const SqlValue& got, SqlValue::Type type, const std::string& bytes, int64_t number = 0) {
    EXPECT_EQ(got.type, type);
    EXPECT_EQ(got.bytes, bytes);
    EXPECT_EQ(got.number, number);
}

TEST(ValueCodecInPlace, StringsAsStored) {
    struct Case {
        int32_t kind, length, scale;
        core::wstring_view value;
        SqlValue::Type type;
        // The expected bytes are UTF-8 although the width counts UTF-16 units. U+1F600 is two
        // units, so a width of 3 adds one blank; counted by its four bytes it would get none.
        const char* stored;
    } cases[] = {
        {kind_nvarchar, 10, 0, u"Item 1", SqlValue::text, "Item 1"},
        {kind_nvarchar, 10, 0, u"", SqlValue::text, ""},
        {kind_nchar, 8, 0, u"Item 1", SqlValue::text, "Item 1  "},
        {kind_nchar, 4, 0, u"", SqlValue::text, "    "},
        // Padding counts UTF-16 units, not bytes.
        {kind_nchar, 4, 0, u"\u0416\u20AC", SqlValue::text, "\xD0\x96\xE2\x82\xAC  "},
        {kind_nchar, 3, 0, u"\U0001F600", SqlValue::text, "\xF0\x9F\x98\x80 "},
        {kind_ntext, 0, 0, u"any length at all", SqlValue::text, "any length at all"},
        // A string for a NUMERIC column is read as a decimal.
        {kind_numeric, 10, 2, u"007.50", SqlValue::text, "7.5"},
        {kind_numeric, 10, 2, u"12.5", SqlValue::text, "12.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.value));
        const ColumnDefinition def = column(c.kind, c.length, c.scale);
        SqlValue value = previous();
        encode_string_into(def, c.value, value);
        expect_value(value, c.type, c.stored);
        // encode_string returns a new value and must agree with the overwriting form.
        const SqlValue fresh = encode_string(def, core::wstring(c.value));
        expect_value(fresh, c.type, c.stored);
    }
}

TEST(ValueCodecInPlace, NumbersAsStored) {
    struct Case {
        // Length and scale 0 leave a NUMERIC unlimited here: all nine decimals of
        // 123456789.123456789 are kept.
        int32_t kind, length, scale;
        const char* text;
        SqlValue::Type type;
        // Rounding goes half away from zero, so 1.005 at scale 2 is stored as 1.01. A negative
        // that rounds to zero loses its sign: -0.004 becomes "0".
        const char* stored;
        // For a LOGICAL column any value but zero is 1; 0.5 gives 1, so it is not cut to an
        // integer first.
        int64_t number;
    } cases[] = {
        {kind_numeric, 15, 2, "12345.67", SqlValue::text, "12345.67", 0},
        {kind_numeric, 15, 2, "0", SqlValue::text, "0", 0},
        {kind_numeric, 15, 2, "-0.05", SqlValue::text, "-0.05", 0},
        // Not canonical, or more digits than the scale: the canonical, rounded text.
        {kind_numeric, 15, 2, "+007.500", SqlValue::text, "7.5", 0},
        {kind_numeric, 15, 2, "-0", SqlValue::text, "0", 0},
        {kind_numeric, 15, 2, "1.005", SqlValue::text, "1.01", 0},
        {kind_numeric, 15, 2, "-0.004", SqlValue::text, "0", 0},
        {kind_numeric, 0, 0, "123456789.123456789", SqlValue::text, "123456789.123456789", 0},
        {kind_logical, 0, 0, "0", SqlValue::integer, "", 0},
        {kind_logical, 0, 0, "0.5", SqlValue::integer, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ColumnDefinition def = column(c.kind, c.length, c.scale);
        SqlValue value = previous();
        encode_numeric_into(def, c.text, value);
        expect_value(value, c.type, c.stored, c.number);
        expect_value(encode_numeric(def, c.text), c.type, c.stored, c.number);
    }
}

TEST(ValueCodecInPlace, BytesAsStored) {
    struct Case {
        int32_t kind, length;
        // Values with zero bytes are built with an explicit length, because a string made from the
        // bare literal would end at the first zero.
        std::string value;
        SqlValue::Type type;
        // A fixed binary column is filled with zero bytes at the end, so two bytes at length 4
        // become four; a varbinary one keeps its length.
        std::string stored;
        // A row version is read with the highest byte first: the last two bytes 01 and 02 give 1 *
        // 256 + 2 = 258.
        int64_t number;
    } cases[] = {
        {kind_varbinary, 16, std::string("\x01\x00\x02", 3), SqlValue::blob, std::string("\x01\x00\x02", 3), 0},
        {kind_binary, 4, std::string("\x01\x02", 2), SqlValue::blob, std::string("\x01\x02\x00\x00", 4), 0},
        {kind_binary, 16, std::string(16, '\x7F'), SqlValue::blob, std::string(16, '\x7F'), 0},
        {kind_image, 0, std::string(5000, 'x'), SqlValue::blob, std::string(5000, 'x'), 0},
        {kind_rowversion, 0, std::string("\x00\x00\x00\x00\x00\x00\x01\x02", 8), SqlValue::integer, "", 258},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ColumnDefinition def = column(c.kind, c.length);
        SqlValue value = previous();
        encode_bytes_into(def, c.value, value);
        expect_value(value, c.type, c.stored, c.number);
        expect_value(encode_bytes(def, c.value), c.type, c.stored, c.number);
    }
}

TEST(ValueCodecInPlace, ARefusedValueLeavesTheStoredOne) {
    struct Case {
        const char* what;
        // The limits are tight on purpose. NUMERIC(4,2) leaves two integer digits, so 123 is
        // refused, and 99.995 fits only until it is rounded to 100.00, so the range has to be
        // checked after rounding.
        ColumnDefinition def;
        std::function<void(const ColumnDefinition&, SqlValue&)> write;
    } cases[] = {
        {"string too long", column(kind_nvarchar, 3),
         [](const ColumnDefinition& d, SqlValue& v) { encode_string_into(d, u"abcd", v); }},
        {"fixed string too long", column(kind_nchar, 3),
         [](const ColumnDefinition& d, SqlValue& v) { encode_string_into(d, u"abcd", v); }},
        {"string for a binary column", column(kind_varbinary, 10),
         [](const ColumnDefinition& d, SqlValue& v) { encode_string_into(d, u"ab", v); }},
        {"not a number", column(kind_numeric, 10, 2),
         [](const ColumnDefinition& d, SqlValue& v) { encode_numeric_into(d, "12,5", v); }},
        {"string not a number", column(kind_numeric, 10, 2),
         [](const ColumnDefinition& d, SqlValue& v) { encode_string_into(d, u"x", v); }},
        {"too many integer digits", column(kind_numeric, 4, 2),
         [](const ColumnDefinition& d, SqlValue& v) { encode_numeric_into(d, "123", v); }},
        {"rounded out of range", column(kind_numeric, 4, 2),
         [](const ColumnDefinition& d, SqlValue& v) { encode_numeric_into(d, "99.995", v); }},
        {"number for a string column", column(kind_nvarchar, 10),
         [](const ColumnDefinition& d, SqlValue& v) { encode_numeric_into(d, "1", v); }},
        {"too many bytes", column(kind_binary, 2),
         [](const ColumnDefinition& d, SqlValue& v) { encode_bytes_into(d, "abc", v); }},
        {"row version not 8 bytes", column(kind_rowversion, 0),
         [](const ColumnDefinition& d, SqlValue& v) { encode_bytes_into(d, "abc", v); }},
        {"bytes for a number column", column(kind_numeric, 10),
         [](const ColumnDefinition& d, SqlValue& v) { encode_bytes_into(d, "1", v); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SqlValue value = previous();
        // A try block is used because the error code is checked along with the exception type.
        try {
            c.write(c.def, value);
            // ADD_FAILURE records the failure and goes on, so the value is still compared below.
            ADD_FAILURE() << "not refused";
        } catch (const DatabaseException8& e) {
            EXPECT_EQ(e.code(), error_bad_value);
        }
        // A refusal must leave no partly written value: type, bytes and number are all as before
        // the call.
        expect_value(value, SqlValue::text, previous().bytes);
    }
}

}  // namespace
}  // namespace lodrix
