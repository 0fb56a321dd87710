// A small tokenizer and recursive parser for definition texts. Every name is validated here, so
// no text from a caller ever reaches SQL: the storage uses generated names only.
#include "platform/engine/definition.h"

#include <algorithm>
#include <string>

#include "platform/core/char_class.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/interfaces.h"
#include "platform/engine/text_compare.h"

namespace lodrix {

namespace {

// Surrogate halves are refused, so a letter outside the 16-bit range cannot stand in a name.
// Digits are allowed in any place, the first included.
bool is_name_char(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return core::is_letter(c);
}

// A cursor over the definition text. The reading methods skip blanks before they look, so the
// parser functions never do it themselves, and fail throws, so parsing does not go on after an
// error.
class Lexer {
public:
    explicit Lexer(core::wstring_view text) : text_(text) {}

    void skipBlanks() {
        while (pos_ < text_.size() &&
               (text_[pos_] == u' ' || text_[pos_] == u'\t' || text_[pos_] == u'\r' || text_[pos_] == u'\n'))
            ++pos_;
    }
    bool atEnd() {
        skipBlanks();
        return pos_ >= text_.size();
    }
    // A refused character leaves the position after the blanks, which does no harm as the next
    // read would skip them anyway.
    bool accept(char16_t c) {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void expect(char16_t c, const char* what) {
        if (!accept(c)) fail(std::string("expected ") + what);
    }
    // A word of name characters (a leading "#" when allowed); empty when none stands here.
    core::wstring word(bool allowHash = false) {
        // Takes the whole run without judging it: the word may be empty, too long or a lone "#".
        // read_name leaves those to is_valid_name.
        skipBlanks();
        size_t start = pos_;
        if (allowHash && pos_ < text_.size() && text_[pos_] == u'#') ++pos_;
        while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
        return core::wstring(text_.substr(start, pos_ - start));
    }
    // Reads a whole word before comparing, so "NULLABLE" is not taken for NULL followed by "ABLE".
    // On a mismatch the position goes back, and the next alternative sees the same word.
    bool acceptKeyword(const char16_t* keyword) {
        skipBlanks();
        size_t save = pos_;
        core::wstring w = word();
        if (!w.empty() && same_name(w, keyword)) return true;
        pos_ = save;
        return false;
    }
    int32_t number() {
        skipBlanks();
        size_t start = pos_;
        int64_t value = 0;
        while (pos_ < text_.size() && text_[pos_] >= u'0' && text_[pos_] <= u'9') {
            value = value * 10 + (text_[pos_] - u'0');
            // Checked at each digit, so the value cannot overflow however many digits follow: it
            // is at most 10000009 when tested. 1000000 itself passes; tighter limits are the
            // caller's.
            if (value > 1000000) fail("number too large");
            ++pos_;
        }
        // A sign is not a digit, so "-5" fails here and callers get no negative number.
        if (pos_ == start) fail("expected a number");
        return static_cast<int32_t>(value);
    }
    // The position is where reading stopped, counted from 0 in 16-bit units. A name or number
    // refused after it was read is therefore reported at its end.
    [[noreturn]] void fail(const std::string& what) {
        raise(error_bad_definition, what + " at position " + std::to_string(pos_) + " in \"" + excerpt() + "\"");
    }

private:
    // The text around the position: a definition may be long (a table of thousands of fields), and
    // an error quotes only the part where it stopped, "..." marking what it leaves out.
    std::string excerpt() const {
        // At position 100 of a text of 200 units, the quote runs from 60 to 140 with "..." on both
        // sides.
        constexpr size_t around = 40;
        const auto low_half = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
        const size_t at = std::min(pos_, text_.size());
        size_t begin = at > around ? at - around : 0;
        size_t end = std::min(text_.size(), at + around);
        // Neither cut may split a surrogate pair: the start moves past a low half whose high half
        // was left out, and the end takes in the low half of a pair already begun.
        if (begin > 0 && low_half(text_[begin])) ++begin;
        if (end < text_.size() && low_half(text_[end])) ++end;
        std::string quoted = begin > 0 ? "..." : "";
        quoted += core::to_utf8(text_.substr(begin, end - begin));
        if (end < text_.size()) quoted += "...";
        return quoted;
    }

    // Not a copy: the caller's text must outlive the Lexer.
    core::wstring_view text_;
    size_t pos_ = 0;
};

// The word ends at the first character that cannot stand in a name, so "a-b" reads as the name "a"
// and the "-" is refused by whatever is expected next.
core::wstring read_name(Lexer& lex, bool allowTemporary, const char* what) {
    core::wstring name = lex.word(allowTemporary);
    if (!is_valid_name(name, allowTemporary)) lex.fail(std::string("expected a valid ") + what + " name");
    return name;
}

// Both bounds are allowed values. The range is checked after the ")", so a malformed length is
// reported as such first.
int32_t length_in_parentheses(Lexer& lex, int32_t low, int32_t high) {
    lex.expect(u'(', "\"(\"");
    int32_t n = lex.number();
    lex.expect(u')', "\")\"");
    if (n < low || n > high) lex.fail("length out of range " + std::to_string(low) + ".." + std::to_string(high));
    return n;
}

// Sets the kind, and the length and scale where the text gives them; otherwise those keep the
// defaults of ColumnDefinition. It must run before read_modifiers, which looks at the kind.
void read_type(Lexer& lex, ColumnDefinition& column) {
    core::wstring type = lex.word();
    auto is = [&](const char16_t* k) { return same_name(type, k); };
    if (is(u"NUMERIC")) {
        column.kind = kind_numeric;
        // The parentheses are optional here, unlike for the string and binary types, and so is the
        // scale inside them.
        if (lex.accept(u'(')) {
            column.length = lex.number();
            if (lex.accept(u',')) column.scale = lex.number();
            lex.expect(u')', "\")\"");
            if (column.length > 38) lex.fail("precision above 38");
            // Length 0 goes only with scale 0: NUMERIC(0,0) is accepted and NUMERIC(0,2) refused.
            // Otherwise the scale may equal the precision, as in NUMERIC(5,5), which leaves no
            // integer digits.
            if (column.length == 0 ? column.scale != 0 : column.scale > column.length)
                lex.fail("scale above the precision");
        }
    } else if (is(u"NCHAR")) {
        column.kind = kind_nchar;
        column.length = length_in_parentheses(lex, 1, 4000);
    } else if (is(u"NVARCHAR")) {
        column.kind = kind_nvarchar;
        column.length = length_in_parentheses(lex, 1, 4000);
    } else if (is(u"NTEXT")) {
        column.kind = kind_ntext;
    } else if (is(u"BINARY")) {
        column.kind = kind_binary;
        column.length = length_in_parentheses(lex, 1, 8000);
    } else if (is(u"VARBINARY")) {
        column.kind = kind_varbinary;
        column.length = length_in_parentheses(lex, 1, 8000);
    } else if (is(u"IMAGE")) {
        column.kind = kind_image;
    } else if (is(u"LOGICAL")) {
        column.kind = kind_logical;
    } else if (is(u"DATETIME")) {
        column.kind = kind_datetime;
    } else if (is(u"ROWVERSION")) {
        column.kind = kind_rowversion;
    } else {
        // A missing type ends here too, as an empty word matches none of the names.
        lex.fail("unknown column type");
    }
}

// Modifiers may come in any order and may repeat. Of several NULL and NOT NULL, the last one
// counts.
void read_modifiers(Lexer& lex, ColumnDefinition& column) {
    for (;;) {
        if (lex.acceptKeyword(u"NOCASE")) {
            if (column.kind != kind_nchar && column.kind != kind_nvarchar && column.kind != kind_ntext)
                lex.fail("NOCASE on a column that is not a string");
            column.nocase = true;
        } else if (lex.acceptKeyword(u"NULL")) {
            column.nullable = true;
        } else if (lex.acceptKeyword(u"NOT")) {
            if (!lex.acceptKeyword(u"NULL")) lex.fail("expected NULL after NOT");
            column.nullable = false;
        } else {
            // The word or sign that is not a modifier stays unread; parse_table_definition then
            // requires a "," or ")" there.
            return;
        }
    }
}

// The clause may be left out, and recordLock then keeps its default. Once OPTIONS is read, at
// least one option must follow; if RECORDLOCK is repeated, the last setting counts.
void read_options(Lexer& lex, TableDefinition& table) {
    if (!lex.acceptKeyword(u"OPTIONS")) return;
    lex.expect(u'(', "\"(\" after OPTIONS");
    do {
        if (!lex.acceptKeyword(u"RECORDLOCK")) lex.fail("unknown option");
        if (lex.acceptKeyword(u"ON")) table.recordLock = true;
        else if (lex.acceptKeyword(u"OFF")) table.recordLock = false;
        else lex.fail("expected ON or OFF");
    } while (lex.accept(u','));
    lex.expect(u')', "\")\"");
}

}  // namespace

// The "#" is taken off before the length is checked, so it does not count towards max_name_length,
// and "#" alone is refused as empty. A "#" in any other place fails as a character.
bool is_valid_name(core::wstring_view name, bool allowTemporary) {
    if (allowTemporary && !name.empty() && name[0] == u'#') name.remove_prefix(1);
    if (name.empty() || name.size() > max_name_length) return false;
    for (char16_t c : name)
        if (!is_name_char(c)) return false;
    return true;
}

// Reads, for example, "#T (A NUMERIC(10,2), B NVARCHAR(20) NOCASE NULL) OPTIONS (RECORDLOCK ON)".
// The loop reads a column before it looks for a comma, so "T ()" is refused. Any error throws, so
// a caller never gets a half-read table.
TableDefinition parse_table_definition(core::wstring_view text) {
    Lexer lex(text);
    TableDefinition table;
    table.name = read_name(lex, true, "table");
    lex.expect(u'(', "\"(\" after the table name");
    do {
        ColumnDefinition column;
        column.name = read_name(lex, false, "column");
        // The new column is not in the list yet, so it is compared only with those before it.
        // same_name decides, as it does for keywords.
        for (const ColumnDefinition& other : table.columns)
            if (same_name(other.name, column.name)) lex.fail("a column named twice");
        read_type(lex, column);
        read_modifiers(lex, column);
        table.columns.push_back(std::move(column));
        // Exactly max_columns passes. Checking inside the loop stops a long text at the first
        // column too many, which also bounds the duplicate search above.
        if (table.columns.size() > max_columns) lex.fail("too many columns");
    } while (lex.accept(u','));
    lex.expect(u')', "\")\" after the columns");
    read_options(lex, table);
    // Without this, text after a complete definition would be silently ignored.
    if (!lex.atEnd()) lex.fail("unexpected text");
    return table;
}

// Checks the form only: whether the columns exist in a table is not known here. Neither the index
// nor its columns may start with "#".
IndexDefinition parse_index_definition(core::wstring_view text) {
    Lexer lex(text);
    IndexDefinition index;
    index.name = read_name(lex, false, "index");
    lex.expect(u'(', "\"(\" after the index name");
    do {
        core::wstring column = read_name(lex, false, "column");
        for (const core::wstring& other : index.columns)
            if (same_name(other, column)) lex.fail("a column named twice");
        index.columns.push_back(std::move(column));
        if (index.columns.size() > max_index_columns) lex.fail("too many index columns");
    } while (lex.accept(u','));
    lex.expect(u')', "\")\" after the columns");
    if (!lex.atEnd()) lex.fail("unexpected text");
    return index;
}

namespace {
// Writes types in the form read_type accepts, with the length always given. NUMERIC of length 0 is
// written as (0,0), the one scale read_type allows with it.
core::wstring type_text(const ColumnDefinition& c) {
    auto n = [](int32_t v) { return core::ascii_to_wide(std::to_string(v)); };
    switch (c.kind) {
        case kind_numeric:
            return c.length == 0 ? core::wstring(u"NUMERIC(0,0)")
                                 : u"NUMERIC(" + n(c.length) + u"," + n(c.scale) + u")";
        case kind_nchar: return u"NCHAR(" + n(c.length) + u")";
        case kind_nvarchar: return u"NVARCHAR(" + n(c.length) + u")";
        case kind_ntext: return u"NTEXT";
        case kind_binary: return u"BINARY(" + n(c.length) + u")";
        case kind_varbinary: return u"VARBINARY(" + n(c.length) + u")";
        case kind_image: return u"IMAGE";
        case kind_logical: return u"LOGICAL";
        case kind_datetime: return u"DATETIME";
        case kind_rowversion: return u"ROWVERSION";
    }
    // Reached only when the kind is none of those listed; the column is then printed without a
    // type.
    return u"";
}
}  // namespace

// Prints text that parse_table_definition can read. What is not set gets no words: a column that
// is not nullable has no NOT NULL, and a table without record locks has no OPTIONS, so reading the
// text back relies on the defaults of the definition types.
core::wstring print_table_definition(const TableDefinition& table) {
    core::wstring out = table.name + u" (";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDefinition& c = table.columns[i];
        if (i) out += u", ";
        out += c.name + u" " + type_text(c);
        if (c.nocase) out += u" NOCASE";
        if (c.nullable) out += u" NULL";
    }
    out += u")";
    if (table.recordLock) out += u" OPTIONS (RECORDLOCK ON)";
    return out;
}

// The counterpart of parse_index_definition, giving for example "I (A, B)" with the columns in
// index order.
core::wstring print_index_definition(const IndexDefinition& index) {
    core::wstring out = index.name + u" (";
    for (size_t i = 0; i < index.columns.size(); ++i) {
        if (i) out += u", ";
        out += index.columns[i];
    }
    return out + u")";
}

}  // namespace lodrix
