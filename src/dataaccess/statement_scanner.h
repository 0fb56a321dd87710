// StatementScanner: the word scanner that finds the clauses of a SELECT text given to a keyset
// cursor. It steps over string literals, comments and parenthesised groups as single pieces, so a
// word inside them never counts as a clause.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/wstring.h"

namespace korvane {

enum StatementToken : int32_t {
    statement_select = 0,
    statement_distinct = 1,
    statement_where = 2,
    statement_order = 3,
    statement_group = 4,
    statement_top = 5,
    statement_zero = 6,  // the word "0"
    statement_end = 7,
    statement_other = 8,  // any other word, or a run of other characters
    // Words that end the part of a statement the cursor can extend.
    statement_union = 10,
    statement_order_by = 11,  // ORDERBY written as one word
    statement_group_by = 12,  // GROUPBY written as one word
};

class StatementScanner {
public:
    explicit StatementScanner(core::wstring_view text) : text_(text) {}

    // The next token; blanks and comments between tokens are skipped.
    StatementToken next();

    // Where the last token began, and the index after it.
    size_t tokenStart() const { return tokenStart_; }
    size_t tokenEnd() const { return scanPosition_; }

private:
    enum class CharClass { word, blank, other, end };

    CharClass classAt(size_t index) const;
    bool commentAt(size_t index) const;
    void skipBlanksAndComments();
    void skipComment();
    void skipString();
    void skipGroup();

    core::wstring_view text_;
    size_t tokenStart_ = 0;
    size_t scanPosition_ = 0;
};

}  // namespace korvane
