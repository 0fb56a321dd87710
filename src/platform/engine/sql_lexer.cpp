// Tokeniser of the engine's physical SQL (see sql_lexer.h).
#include "platform/engine/sql_lexer.h"

#include <string>

#include "platform/engine/sql_error.h"

namespace lodrix {

namespace {

// Decides both how a name may begin and, together with isDigit, how it continues. From 0x80 up
// everything counts, including both halves of a surrogate pair, except the no-break, typographic
// and ideographic spaces and the byte order mark. isBlank does not skip those either, so outside a
// string they end in "unexpected character".
bool isNameStart(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'#' ||
           (c >= 0x80 && c != 0xA0 && !(c >= 0x2000 && c <= 0x200B) && c != 0x3000 && c != 0xFEFF);
}
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHex(char16_t c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

[[noreturn]] void fail(const std::string& what, size_t at) {
    throw SqlError(SqlError::Kind::Syntax, what + " at offset " + std::to_string(at));
}

// Single forward pass over the text: run() skips blanks and next() picks a reader from the first
// one or two characters. Each reader leaves p_ just past its token and records the offset where
// the token began. The scanner holds only a view, so the text must outlive it.
class Scanner {
public:
    explicit Scanner(core::wstring_view text) : t_(text) {}

    std::vector<SqlToken> run() {
        std::vector<SqlToken> out;
        for (;;) {
            while (p_ < t_.size() && isBlank(t_[p_])) ++p_;
            if (p_ >= t_.size()) break;
            out.push_back(next());
        }
        // The closing End token means even empty input gives one token, placed at the text's
        // length.
        out.push_back({SqlTokenKind::End, {}, t_.size()});
        return out;
    }

private:
    // Lookahead past the end yields NUL, which matches none of the characters tested for, so
    // callers need no bounds check.
    char16_t at(size_t i) const { return i < t_.size() ? t_[i] : u'\0'; }

    SqlToken next() {
        size_t start = p_;
        char16_t c = t_[p_];
        // Must precede the number test, which would read the 0 of 0x1F and then fail on the x.
        if (c == u'0' && (at(p_ + 1) == u'x' || at(p_ + 1) == u'X')) return binary(start);
        if (isDigit(c) || (c == u'.' && isDigit(at(p_ + 1)))) return number(start);
        // Must precede the name test, or N'abc' would split into the name N and a string. The
        // token still starts at the N.
        if ((c == u'N' || c == u'n') && at(p_ + 1) == u'\'') {
            ++p_;
            return string(start);
        }
        if (c == u'\'') return string(start);
        if (c == u'{') return timestamp(start);
        if (isNameStart(c)) {
            while (p_ < t_.size() && (isNameStart(t_[p_]) || isDigit(t_[p_]))) ++p_;
            return {SqlTokenKind::Name, core::wstring(t_.substr(start, p_ - start)), start};
        }
        if (c == u'?') {
            // "?" takes the next number; "?N" names parameter N, so a value used twice is bound once.
            ++p_;
            while (p_ < t_.size() && isDigit(t_[p_])) ++p_;
            if (p_ < t_.size() && isNameStart(t_[p_])) fail("malformed parameter", start);
            return {SqlTokenKind::Parameter, core::wstring(t_.substr(start, p_ - start)), start};
        }
        return symbol(start);
    }

    SqlToken binary(size_t start) {
        p_ += 2;
        size_t from = p_;
        while (p_ < t_.size() && isHex(t_[p_])) ++p_;
        if (p_ < t_.size() && (isNameStart(t_[p_]) || isDigit(t_[p_]))) {
            fail("malformed binary literal", start);
        }
        // The text holds the hex digits without their prefix, so a bare 0x gives an empty text.
        return {SqlTokenKind::Binary, core::wstring(t_.substr(from, p_ - from)), start};
    }

    SqlToken number(size_t start) {
        while (p_ < t_.size() && isDigit(t_[p_])) ++p_;
        // A dot joins the number only before a digit or a non-name character: 1.5 is one token,
        // while 5.a gives 5, a dot and a name.
        if (at(p_) == u'.' && isDigit(at(p_ + 1))) {
            ++p_;
            while (p_ < t_.size() && isDigit(t_[p_])) ++p_;
        } else if (at(p_) == u'.' && !isNameStart(at(p_ + 1))) {
            ++p_;  // "5." is five
        }
        // There is no exponent form: 1e5 stops at the e and fails here.
        if (p_ < t_.size() && isNameStart(t_[p_])) fail("malformed number", start);
        return {SqlTokenKind::Number, core::wstring(t_.substr(start, p_ - start)), start};
    }

    SqlToken string(size_t start) {
        ++p_;  // opening quote
        core::wstring text;
        for (;;) {
            if (p_ >= t_.size()) fail("unterminated string", start);
            char16_t c = t_[p_++];
            if (c == u'\'') {
                // A doubled quote stands for one quote, so 'it''s' yields it's; a lone quote
                // closes the string.
                if (at(p_) != u'\'') break;
                ++p_;
            }
            text.push_back(c);
        }
        return {SqlTokenKind::String, std::move(text), start};
    }

    SqlToken timestamp(size_t start) {
        ++p_;
        while (isBlank(at(p_))) ++p_;
        if (!((at(p_) == u't' || at(p_) == u'T') && (at(p_ + 1) == u's' || at(p_ + 1) == u'S'))) {
            fail("unknown escape after '{'", start);
        }
        p_ += 2;
        while (isBlank(at(p_))) ++p_;
        if (at(p_) != u'\'') fail("malformed {ts} literal", start);
        // Reuses the string reader, so quotes double here too; the content is not checked as a
        // date.
        SqlToken s = string(p_);
        while (isBlank(at(p_))) ++p_;
        if (at(p_) != u'}') fail("malformed {ts} literal", start);
        ++p_;
        return {SqlTokenKind::Timestamp, std::move(s.text), start};
    }

    SqlToken symbol(size_t start) {
        char16_t c = t_[p_++];
        char16_t d = at(p_);
        core::wstring s(1, c);
        // Two-character operators are taken whole and kept as spelled, so <> and != remain
        // distinct texts. A lone ! falls through and is rejected.
        if ((c == u'<' && (d == u'=' || d == u'>')) || (c == u'>' && d == u'=') || (c == u'!' && d == u'=')) {
            s.push_back(d);
            ++p_;
        } else if (std::u16string_view(u"(),.*+-/=<>;").find(c) == std::u16string_view::npos) {
            fail("unexpected character", start);
        }
        return {SqlTokenKind::Symbol, std::move(s), start};
    }

    core::wstring_view t_;
    size_t p_ = 0;
};

}  // namespace

std::vector<SqlToken> SqlLexer::tokenize(core::wstring_view text) { return Scanner(text).run(); }

}  // namespace lodrix
