// The tokeniser of the engine's physical SQL: every token form and the errors of malformed text.
#include "platform/engine/sql_lexer.h"

#include <gtest/gtest.h>

#include "platform/engine/sql_error.h"

namespace {

using namespace lodrix;

// Flattens a token list into one string, a mark for the kind and then the text in brackets, so
// that a whole tokenisation compares with one expected string. The first test runs a table of
// well-formed texts through it. The second gives malformed texts to the same tokeniser and needs a
// syntax error from each.
std::string dump(const std::vector<SqlToken>& toks) {
    std::string out;
    for (const auto& t : toks) {
        const char* k = "";
        switch (t.kind) {
            case SqlTokenKind::Name: k = "N"; break;
            case SqlTokenKind::Number: k = "9"; break;
            case SqlTokenKind::String: k = "S"; break;
            case SqlTokenKind::Binary: k = "B"; break;
            case SqlTokenKind::Timestamp: k = "T"; break;
            case SqlTokenKind::Parameter: k = "?"; break;
            case SqlTokenKind::Symbol: k = "P"; break;
            case SqlTokenKind::End: k = "$"; break;
        }
        out += std::string(k) + "[" + core::to_utf8(t.text) + "]";
    }
    return out;
}

struct LexCase {
    const char16_t* text;
    const char* tokens;
};

// The end token is part of each expectation, so a missing one fails too. Token text is the value,
// not the source: 'it''s' gives it's and 0x00 gives 00. The last expected literal is split before
// the 1 because a \x escape would take that digit as its own.
const LexCase kLexCases[] = {
    {u"SELECT T1._Fld5 f_1\nFROM _Reference5 T1", "N[SELECT]N[T1]P[.]N[_Fld5]N[f_1]N[FROM]N[_Reference5]N[T1]$[]"},
    {u"#K5TmpTable1.K", "N[#K5TmpTable1]P[.]N[K]$[]"},
    {u"N'it''s' 'x'", "S[it's]S[x]$[]"},
    {u"N''", "S[]$[]"},
    {u"0x00 0x 0xAbCd", "B[00]B[]B[AbCd]$[]"},
    {u"{ts '2004-02-29 01:02:03'}", "T[2004-02-29 01:02:03]$[]"},
    {u"12 0.01 5.", "9[12]9[0.01]9[5.]$[]"},
    {u"a<=b<>c>=d<e>f!=g", "N[a]P[<=]N[b]P[<>]N[c]P[>=]N[d]P[<]N[e]P[>]N[f]P[!=]N[g]$[]"},
    {u"? , ?", "?[?]P[,]?[?]$[]"},
    {u"a - -5", "N[a]P[-]P[-]9[5]$[]"},
    {u"\u0418\u043c\u044f1",
     "N[\xd0\x98\xd0\xbc\xd1\x8f"
     "1]$[]"},
};

TEST(SqlLexerTest, TokenForms) {
    for (const auto& c : kLexCases) {
        EXPECT_EQ(dump(SqlLexer::tokenize(c.text)), c.tokens) << core::to_utf8(c.text);
    }
}

TEST(SqlLexerTest, MalformedTextIsASyntaxError) {
    const char16_t* bad[] = {u"N'open", u"x ; y @", u"0x0G", u"12ab", u"{d '2004-01-01'}", u"{ts '2004-01-01' x}",
                             u"a \"b\""};
    for (auto text : bad) {
        try {
            SqlLexer::tokenize(text);
            // This failure is not fatal, so the remaining texts are still tried after one is
            // wrongly accepted.
            ADD_FAILURE() << "accepted " << core::to_utf8(text);
        } catch (const SqlError& e) {
            EXPECT_EQ(e.errorKind(), SqlError::Kind::Syntax);
            EXPECT_NE(std::string(e.what()).find("offset"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
