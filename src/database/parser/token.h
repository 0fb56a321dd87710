// The tokens of engine SQL: punctuation, the keywords in alphabetical order, and the literal kinds.
// Every parser of the database component dispatches on these codes.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvane {

enum SqlToken : int32_t {
    tok_lparen = 0,
    tok_rparen = 1,
    tok_star = 2,
    tok_plus = 3,
    tok_comma = 4,
    tok_minus = 5,
    tok_dot = 6,
    tok_slash = 7,
    tok_semicolon = 8,
    tok_less = 9,
    tok_less_equal = 10,
    tok_not_equal = 11,
    tok_equal = 12,
    tok_greater = 13,
    tok_greater_equal = 14,
    tok_at = 15,
    tok_all = 16,
    tok_and = 17,
    tok_any = 18,
    tok_as = 19,
    tok_binary_kw = 22,
    tok_boolean = 23,
    tok_commit = 27,
    tok_create = 30,
    tok_datetime_kw = 33,
    tok_delete = 36,
    tok_drop = 39,
    tok_false = 43,
    tok_field = 44,
    tok_generation = 49,
    tok_get = 50,
    tok_index = 57,
    tok_insert = 59,
    tok_key = 64,
    tok_lock = 67,
    tok_new = 73,
    tok_ngenerations = 74,
    tok_null = 77,
    tok_numeric = 78,
    tok_old = 80,
    tok_ref = 87,
    tok_remove = 89,
    tok_rename = 90,
    tok_restore = 92,
    tok_rowversion = 94,
    tok_select = 96,
    tok_self = 97,
    tok_set = 98,
    tok_string_kw = 99,
    tok_table = 102,
    tok_to = 104,
    tok_top = 105,
    tok_true = 106,
    tok_undefined = 107,
    tok_unique = 109,
    tok_unlock = 110,
    tok_update = 111,
    tok_varying = 113,
    tok_end = 120,
    tok_string = 121,
    tok_number = 122,
    tok_binary = 123,
    tok_datetime = 124,
    tok_reference = 125,
    tok_identifier = 126,
};

inline constexpr int32_t sql_token_table_size = 120;

// The text of a punctuation or keyword code (0..119), upper case; empty for other codes.
std::u16string_view sql_token_text(int32_t code);

// The code of an upper-case text of punctuation or a keyword, or -1.
int32_t lookup_sql_keyword(std::u16string_view upper);

}  // namespace korvane
