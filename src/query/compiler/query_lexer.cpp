// The query lexer: one pass over the text, with a one-token look-ahead after NOT and IS only.
#include "query/compiler/query_lexer.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "platform/core/case_fold.h"
#include "platform/core/char_class.h"
#include "platform/core/numeric.h"
#include "platform/core/written_number.h"
#include "query/compiler/select_exception.h"

namespace korvane::query {

namespace {

constexpr char16_t kPilcrow = 0x00B6;  // counts as a blank everywhere

bool is_blank(char16_t c) { return c == kPilcrow || (c != 0 && core::is_space(c)); }

bool is_name_char(char16_t c) { return core::is_letter_or_digit(c) || c == u'_' || c == u'#' || c == u'.'; }

// The entry of `word` in [first, last), or null.
const QueryKeywordEntry* find_word(const QueryKeywordEntry* first, const QueryKeywordEntry* last,
                                   core::wstring_view word) {
    const QueryKeywordEntry* found = std::lower_bound(
        first, last, word,
        [](const QueryKeywordEntry& e, core::wstring_view w) { return core::compare_nocase(e.word, w) < 0; });
    if (found == last || core::compare_nocase(found->word, word) != 0) return nullptr;
    return found;
}

QueryToken keyword_token(const char16_t* start, size_t length, int32_t id) {
    return {QueryTokenKind::Keyword, core::wstring(start, length), {}, id};
}

}  // namespace

bool is_blank_text(const char16_t* text) {
    for (; *text; ++text)
        if (!is_blank(*text)) return false;
    return true;
}

core::wstring first_word_text(const char16_t* position) {
    const char16_t* end = position;
    while (*end && *end != u'\n' && *end != u' ' && *end != kPilcrow) ++end;
    return core::wstring(position, end);
}

void QueryLexer::reset(const char16_t* text, const char16_t* end) {
    position = tokenStart = text;
    end_ = end ? end : text + std::char_traits<char16_t>::length(text);
}

bool QueryLexer::atEnd(const char16_t* p) {
    if (end_ == nullptr || p >= end_) return true;
    // A zero character inside the text: the text must not end there silently.
    position = tokenStart = p;
    throw_select_exception(1, {});
}

bool QueryLexer::setBraceMode(bool on) {
    braceMode_ = on;
    if (on) {
        sectionsAllowed_ = 1;
        return false;
    }
    sectionsAllowed_ = 0;
    if (sectionDepth_ <= 0) return false;
    // Skip the rest of the open section up to its "}", counting nested braces.
    const char16_t* p = position;
    int depth = 0;
    for (; *p || !atEnd(p); ++p) {
        if (*p == u'{') {
            ++depth;
        } else if (*p == u'}') {
            if (depth == 0) break;
            --depth;
        }
    }
    sectionDepth_ = 0;
    if (!*p) {
        // Placed at the section's "{".
        position = p;
        tokenStart = sectionStart_ ? sectionStart_ - 1 : p;
        throw_select_exception(57, {});
    }
    if (!braceTextsOff_) braceTexts_.emplace_back(sectionStart_, p);
    position = tokenStart = p + 1;
    return true;
}

void QueryLexer::skipBracedText() {
    assert(*position == u'{');
    core::wstring collected;
    const char16_t* p = position + 1;
    int depth = 0;
    for (;; ++p) {
        if (!*p && atEnd(p)) {
            tokenStart = position;  // the "{" never closed
            throw_select_exception(57, {});
        }
        if (*p == u'{') {
            ++depth;
        } else if (*p == u'}') {
            if (depth == 0) break;
            --depth;
        } else {
            collected += *p;
        }
    }
    if (!braceTextsOff_) braceTexts_.push_back(std::move(collected));
    position = p + 1;
}

void QueryLexer::skipBlanksAndComments() {
    for (;;) {
        const char16_t* before = position;
        while (is_blank(*position)) ++position;
        if (position[0] == u'/' && position[1] == u'/') {
            while (*position && *position != u'\n' && *position != kPilcrow) ++position;
        } else if (*position == u'{') {
            if (!sectionsSuppressed_ && sectionsAllowed_ > 0) {
                --sectionsAllowed_;
                ++sectionCount_;
                ++sectionDepth_;
                ++position;
                sectionStart_ = position;
            } else {
                skipBracedText();
            }
        } else if (*position == u'}') {
            if (sectionDepth_ <= 0) {
                tokenStart = position;
                throw_select_exception(1, u"}");
            }
            if (--sectionDepth_ == 0) sectionsAllowed_ = 1;
            ++position;
        }
        if (position == before) return;
    }
}

QueryToken QueryLexer::nextToken(const QueryKeywordDictionary& dictionary) {
    skipBlanksAndComments();
    tokenStart = position;
    const char16_t c = *position;
    if (!c) {
        atEnd(position);
        return {};
    }
    switch (c) {
        case u'"': {
            core::wstring content;
            const char16_t* p = position + 1;
            for (;; ++p) {
                if (!*p && atEnd(p)) throw_select_exception(30, {});
                if (*p == u'"') {
                    if (p[1] != u'"') break;
                    ++p;
                }
                content += *p;
            }
            position = p + 1;
            core::Value value(content);
            return {QueryTokenKind::String, std::move(content), std::move(value), 0};
        }
        case u'&': {
            const char16_t* p = position + 1;
            while (core::is_letter_or_digit(*p) || *p == u'_') ++p;
            if (p == position + 1) throw_select_exception(1, first_word_text(position));
            QueryToken token{QueryTokenKind::Parameter, core::wstring(position + 1, p), {}, 0};
            position = p;
            return token;
        }
        case u'(':
        case u')':
        case u'*':
        case u'+':
        case u',':
        case u'-':
        case u'/':
        case u'=': ++position; return keyword_token(tokenStart, 1, c);
        case u'<':
            if (position[1] == u'=' || position[1] == u'>') {
                position += 2;
                return keyword_token(tokenStart, 2, tokenStart[1] == u'=' ? kwLessOrEqual : kwNotEqual);
            }
            ++position;
            return keyword_token(tokenStart, 1, c);
        case u'>':
            if (position[1] == u'=') {
                position += 2;
                return keyword_token(tokenStart, 2, kwGreaterOrEqual);
            }
            ++position;
            return keyword_token(tokenStart, 1, c);
        default: break;
    }
    if (core::is_digit(c)) return scanNumber();
    if (core::is_letter(c) || c == u'_' || c == u'#' || c == u'.') return scanName(dictionary);
    throw_select_exception(1, first_word_text(position));
}

QueryToken QueryLexer::scanNumber() {
    const char16_t* p = position;
    bool stop = false;
    for (; core::is_digit(*p) || *p == u'.'; ++p) {
        if (*p != u'.') continue;
        if (stop) throw_select_exception(1, first_word_text(position));
        stop = true;
    }
    if (core::is_letter(*p)) throw_select_exception(1, first_word_text(position));
    core::wstring digits(position, p);
    // 12.50 keeps its two decimals. More digits than a number holds are the compile error of a
    // numeric error (58), wherever the text is read.
    core::Value value(numeric_errors_as_select([&] { return core::written_number(digits); }));
    position = p;
    return {QueryTokenKind::Number, std::move(digits), std::move(value), 0};
}

QueryToken QueryLexer::scanName(const QueryKeywordDictionary& dictionary) {
    const char16_t* p = position;
    while (is_name_char(*p) || (*p == u'*' && p > position && p[-1] == u'.')) ++p;
    core::wstring text(position, p);
    position = p;
    const QueryKeywordEntry* entry = find_word(dictionary.englishFirst, dictionary.englishEnd, text);
    if (!entry) entry = find_word(dictionary.russianFirst, dictionary.russianEnd, text);
    if (!entry) return {QueryTokenKind::Name, std::move(text), {}, 0};
    QueryToken token{QueryTokenKind::Keyword, std::move(text), {}, entry->id};
    switch (entry->id) {
        case kwNot:
            // Inside the look-ahead of a NOT only the word itself matters (NOT NOT ... must not
            // look ahead once per NOT).
            if (!afterNot_) combineCompound(token, dictionary);
            break;
        case kwIs:
            // Likewise inside any look-ahead for an IS (IS IS ... must not look ahead once per IS);
            // IS NOT NULL still combines its NOT inside the look-ahead of the IS.
            if (!afterNot_ && !afterIs_) combineCompound(token, dictionary);
            break;
        case kwTrue:
        case kwFalse:
            token.kind = QueryTokenKind::Boolean;
            token.value = core::Value(entry->id == kwTrue);
            break;
        default: break;
    }
    return token;
}

// NOT IN, NOT BETWEEN, NOT LIKE, NOT NULL, IS NULL and IS NOT NULL: the next token is consumed when
// it completes the compound; otherwise the lexer is put back exactly as it was.
void QueryLexer::combineCompound(QueryToken& token, const QueryKeywordDictionary& dictionary) {
    const char16_t* start = tokenStart;
    // The state without the kept braced texts: the look-ahead only adds to them, so putting it
    // back cuts them to their count (a copy of every text per NOT or IS would be quadratic).
    std::vector<core::wstring> texts = std::move(braceTexts_);
    braceTexts_.clear();
    QueryLexer saved = *this;
    braceTexts_ = std::move(texts);
    const size_t textCount = braceTexts_.size();
    if (token.id == kwNot) afterNot_ = true;
    else afterIs_ = true;
    const QueryToken next = nextToken(dictionary);
    afterNot_ = saved.afterNot_;
    afterIs_ = saved.afterIs_;
    int32_t compound = 0;
    if (next.kind == QueryTokenKind::Keyword) {
        if (token.id == kwNot) {
            switch (next.id) {
                case kwIn: compound = kwNotIn; break;
                case kwBetween: compound = kwNotBetween; break;
                case kwLike: compound = kwNotLike; break;
                case kwNull: compound = kwNotNull; break;
                default: break;
            }
        } else if (next.id == kwNull) {
            compound = kwIsNull;
        } else if (next.id == kwNotNull) {
            compound = kwIsNotNull;
        }
    }
    if (!compound) {
        texts = std::move(braceTexts_);
        texts.resize(textCount);
        *this = std::move(saved);
        braceTexts_ = std::move(texts);
        return;
    }
    token.id = compound;
    tokenStart = start;
}

}  // namespace korvane::query
