// The scanner of key column names: words of letters, digits, "_" and "#" (a temporary table's
// name is "#" and its word, never the table named by the word alone), the four punctuation marks,
// and every other character skipped.
#include "dataaccess/item_scanner.h"

#include "platform/core/case_fold.h"
#include "platform/core/char_class.h"

namespace korvane {

namespace {

bool is_word_char(char16_t c) {
    if (c >= 128) return core::is_letter(c);
    return core::is_digit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'#';
}

ItemToken classify_item_word(core::wstring_view word) {
    core::wstring upper = core::to_upper(word);
    if (upper == u"CAST") return item_cast;
    if (upper == u"REF") return item_ref;
    return item_word;
}

}  // namespace

ItemToken ItemScanner::next() {
    while (scanPosition_ < text_.size()) {
        const char16_t c = text_[scanPosition_];
        tokenStart_ = scanPosition_;
        switch (c) {
            case u'(': ++scanPosition_; return token_ = item_open;
            case u')': ++scanPosition_; return token_ = item_close;
            case u'.': ++scanPosition_; return token_ = item_dot;
            case u':': ++scanPosition_; return token_ = item_colon;
            default: break;
        }
        if (!is_word_char(c)) {
            ++scanPosition_;
            continue;
        }
        while (scanPosition_ < text_.size() && is_word_char(text_[scanPosition_])) ++scanPosition_;
        return token_ = classify_item_word(tokenText());
    }
    tokenStart_ = scanPosition_;
    return token_ = item_end;
}

}  // namespace korvane
