// ItemScanner: the token scanner of a key column's name (a path such as T.R.F, a CAST, and the
// ":" that marks the SQL expression written for the key).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/wstring.h"

namespace korvane {

enum ItemToken : int32_t {
    item_cast = 0,
    item_open = 1,   // "("
    item_close = 2,  // ")"
    item_dot = 3,
    item_colon = 4,
    item_ref = 5,
    item_end = 6,
    item_word = 7,  // any other word
};

class ItemScanner {
public:
    explicit ItemScanner(core::wstring_view text) : text_(text) {}

    ItemToken next();

    core::wstring_view text() const { return text_; }
    // The last token: its code, where it began, and the index after it.
    ItemToken token() const { return token_; }
    size_t tokenStart() const { return tokenStart_; }
    size_t scanPosition() const { return scanPosition_; }
    core::wstring_view tokenText() const { return text_.substr(tokenStart_, scanPosition_ - tokenStart_); }
    // CAST, REF and any other word.
    bool atWord() const { return token_ == item_word || token_ == item_cast || token_ == item_ref; }

private:
    core::wstring_view text_;
    size_t tokenStart_ = 0;
    size_t scanPosition_ = 0;
    ItemToken token_ = item_end;
};

}  // namespace korvane
