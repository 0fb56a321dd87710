// Tokeniser of the engine's physical SQL: names (with "#" for temporary tables), numbers, N'…'
// strings, 0x… binaries, {ts '…'} dates, "?" parameters and punctuation.
#pragma once

#include <vector>

#include "platform/core/wstring.h"

namespace lodrix {

enum class SqlTokenKind {
    Name,       // a name or keyword (keywords are told apart by the parser)
    Number,     // digits with an optional fraction
    String,     // '…' or N'…', text without the quotes, '' undoubled
    Binary,     // 0x…, text is the hexadecimal digits (possibly none)
    Timestamp,  // {ts '…'}, text is the quoted part
    Parameter,  // ? or ?N (N from 1)
    Symbol,     // ( ) , . * + - / = < > <= >= <> !=
    End,
};

struct SqlToken {
    SqlTokenKind kind = SqlTokenKind::End;
    core::wstring text;
    size_t offset = 0;  // position in the statement text, for messages
};

class SqlLexer {
public:
    // Splits the whole text; throws SqlError naming the offset of a character it cannot read or an
    // unterminated string.
    static std::vector<SqlToken> tokenize(core::wstring_view text);
};

}  // namespace lodrix
