// The keyword table of engine SQL: row i holds the text of code i, in ascending order of code units,
// so the rows of one first unit stand together and a keyword is found among them.
#include "database/parser/token.h"

#include <array>
#include <cassert>
#include <cstring>

namespace korvane {

namespace {
constexpr std::array<std::u16string_view, sql_token_table_size> token_texts = {
    u"(",         u")",       u"*",         u"+",          u",",
    u"-",         u".",       u"/",         u";",          u"<",
    u"<=",        u"<>",      u"=",         u">",          u">=",
    u"@",         u"ALL",     u"AND",       u"ANY",        u"AS",
    u"ASC",       u"AVG",     u"BINARY",    u"BOOLEAN",    u"BY",
    u"CASE",      u"CAST",    u"COMMIT",    u"CONSTTABLE", u"COUNT",
    u"CREATE",    u"DATEADD", u"DATEPART",  u"DATETIME",   u"DAY",
    u"DAYOFYEAR", u"DELETE",  u"DESC",      u"DISTINCT",   u"DROP",
    u"ELSE",      u"END",     u"ESCAPE",    u"FALSE",      u"FIELD",
    u"FLOOR",     u"FOR",     u"FROM",      u"FULL",       u"GENERATION",
    u"GET",       u"GROUP",   u"GROUPBY",   u"HAVING",     u"HOUR",
    u"IDENTITY",  u"IN",      u"INDEX",     u"INNER",      u"INSERT",
    u"INTO",      u"IS",      u"ISNOT",     u"JOIN",       u"KEY",
    u"LEFT",      u"LIKE",    u"LOCK",      u"MAKEDATE",   u"MAX",
    u"MIN",       u"MINUTE",  u"MONTH",     u"NEW",        u"NGENERATIONS",
    u"NOT",       u"NOTIN",   u"NULL",      u"NUMERIC",    u"OF",
    u"OLD",       u"ON",      u"OR",        u"ORDER",      u"ORDERBY",
    u"OUTER",     u"QUARTER", u"REF",       u"REFS",       u"REMOVE",
    u"RENAME",    u"REPLACE", u"RESTORE",   u"RIGHT",      u"ROWVERSION",
    u"SECOND",    u"SELECT",  u"SELF",      u"SET",        u"STRING",
    u"SUBSTRING", u"SUM",     u"TABLE",     u"THEN",       u"TO",
    u"TOP",       u"TRUE",    u"UNDEFINED", u"UNION",      u"UNIQUE",
    u"UNLOCK",    u"UPDATE",  u"VALUES",    u"VARYING",    u"WEEK",
    u"WEEKDAY",   u"WHEN",    u"WHERE",     u"WITH",       u"YEAR",
};

constexpr bool table_is_sorted() {
    for (size_t i = 1; i < token_texts.size(); ++i)
        if (!(token_texts[i - 1] < token_texts[i])) return false;
    return true;
}
static_assert(table_is_sorted(), "the keyword table must be sorted for the binary search");
static_assert(token_texts[96] == u"SELECT" && token_texts[119] == u"YEAR" && token_texts[74] == u"NGENERATIONS" &&
              token_texts[15] == u"@");
}  // namespace

std::u16string_view sql_token_text(int32_t code) {
    if (code < 0 || code >= sql_token_table_size) return {};
    return token_texts[static_cast<size_t>(code)];
}

namespace {
// The rows whose text starts with each ASCII unit, [first, end): every text of the table is ASCII,
// and the table is sorted, so the rows of one first unit stand together (a handful at most).
struct FirstUnitRows {
    uint8_t first = 0;
    uint8_t end = 0;
};
constexpr std::array<FirstUnitRows, 128> rows_by_first_unit = [] {
    std::array<FirstUnitRows, 128> rows{};
    for (size_t i = 0; i < token_texts.size(); ++i) {
        FirstUnitRows& r = rows[token_texts[i][0]];
        if (r.end == 0) r.first = static_cast<uint8_t>(i);
        r.end = static_cast<uint8_t>(i + 1);
    }
    return rows;
}();
static_assert(token_texts.size() < 256, "the row numbers must fit a byte");
}  // namespace

int32_t lookup_sql_keyword(std::u16string_view upper) {
    if (upper.empty() || upper[0] >= rows_by_first_unit.size()) return -1;
    const FirstUnitRows rows = rows_by_first_unit[upper[0]];
    for (size_t i = rows.first; i < rows.end; ++i) {
        const std::u16string_view text = token_texts[i];
        // Equal units compared as bytes: the character traits' compare takes a unit at a time.
        if (text.size() == upper.size() && std::memcmp(text.data(), upper.data(), text.size() * sizeof(char16_t)) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace korvane
