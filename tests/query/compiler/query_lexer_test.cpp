// The query lexer: tokens of both languages, compound keywords, braced texts and sections, the
// lexical errors, and the order of the keyword dictionaries.
#include "query/compiler/query_lexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fakes/marked_messages.h"
#include "platform/core/case_fold.h"
#include "platform/core/numeric.h"
#include "query/compiler/select_exception.h"

namespace korvane::query {
namespace {

using K = QueryTokenKind;

// Feeds query texts to QueryLexer and checks the tokens, their values, the errors and the keyword
// dictionaries behind them. Table-driven tests mostly go through scan_all, which reads a fresh
// lexer to its End token or lets a SelectException escape. Tests of places, braces and modes drive
// a lexer by hand: reset gives it a text, nextToken moves it on, and its public pointers and brace
// records are read in between. Those pointers point into the caller's text, so the text must
// outlive the scan. The dictionaries are also walked directly, entry by entry.
struct Expected {
    K kind;
    core::wstring text;
    int32_t id;
};

// Returns the End token as the last element, so a text of n tokens gives n + 1 elements and an
// empty text gives one. A lexical error passes through to the caller and the tokens read so far
// are lost.
std::vector<QueryToken> scan_all(const core::wstring& text,
                                 const QueryKeywordDictionary& dictionary = keywordDictionary) {
    QueryLexer lexer;
    lexer.reset(text);
    std::vector<QueryToken> tokens;
    for (;;) {
        tokens.push_back(lexer.nextToken(dictionary));
        // Tested after the push so that End itself is kept.
        if (tokens.back().kind == K::End) return tokens;
    }
}

struct TokensCase {
    const char16_t* text;
    std::vector<Expected> tokens;  // End excluded
};

// A one-character symbol has its character code as id, such as 40 for "(" and 61 for "=", while
// names, numbers and parameters have id 0. A parameter's text drops the "&". Token text keeps the
// spelling of the source, so "select" stays in lower case though its dictionary word is upper
// case.
TEST(QueryLexerTest, TokenSequences) {
    // A compound keyword is one token: its id names the whole, but its text is the first word, so
    // "IS NOT NULL" gives "IS" with kwIsNotNull. Words join only when the complete compound
    // follows: "IS NOT NOT NULL" gives kwIs, kwNot, kwNotNull. Symbols join only when adjacent, so
    // "a < > b" keeps 60 and 62 apart. A name takes one trailing ".*", which leaves the second
    // star of "T.**" as a token. The character U+00B6 ends a line comment just as a newline does.
    const TokensCase cases[] = {
        {u"select Товары.Наименование из Справочник.Товары",
         {{K::Keyword, u"select", kwSelect},
          {K::Name, u"Товары.Наименование", 0},
          {K::Keyword, u"из", kwFrom},
          {K::Name, u"Справочник.Товары", 0}}},
        {u"a<>b", {{K::Name, u"a", 0}, {K::Keyword, u"<>", kwNotEqual}, {K::Name, u"b", 0}}},
        {u"a <= b", {{K::Name, u"a", 0}, {K::Keyword, u"<=", kwLessOrEqual}, {K::Name, u"b", 0}}},
        {u"a>=b", {{K::Name, u"a", 0}, {K::Keyword, u">=", kwGreaterOrEqual}, {K::Name, u"b", 0}}},
        {u"a < > b", {{K::Name, u"a", 0}, {K::Keyword, u"<", 60}, {K::Keyword, u">", 62}, {K::Name, u"b", 0}}},
        {u"(a)*b+c,d-e/f=g",
         {{K::Keyword, u"(", 40},
          {K::Name, u"a", 0},
          {K::Keyword, u")", 41},
          {K::Keyword, u"*", 42},
          {K::Name, u"b", 0},
          {K::Keyword, u"+", 43},
          {K::Name, u"c", 0},
          {K::Keyword, u",", 44},
          {K::Name, u"d", 0},
          {K::Keyword, u"-", 45},
          {K::Name, u"e", 0},
          {K::Keyword, u"/", 47},
          {K::Name, u"f", 0},
          {K::Keyword, u"=", 61},
          {K::Name, u"g", 0}}},
        {u"NOT IN", {{K::Keyword, u"NOT", kwNotIn}}},
        {u"НЕ В", {{K::Keyword, u"НЕ", kwNotIn}}},
        {u"not between", {{K::Keyword, u"not", kwNotBetween}}},
        {u"НЕ ПОДОБНО", {{K::Keyword, u"НЕ", kwNotLike}}},
        {u"NOT NULL", {{K::Keyword, u"NOT", kwNotNull}}},
        {u"IS NULL", {{K::Keyword, u"IS", kwIsNull}}},
        {u"IS NOT NULL", {{K::Keyword, u"IS", kwIsNotNull}}},
        {u"ЕСТЬ НЕ NULL", {{K::Keyword, u"ЕСТЬ", kwIsNotNull}}},
        {u"NOT X", {{K::Keyword, u"NOT", kwNot}, {K::Name, u"X", 0}}},
        {u"NOT NOT IN", {{K::Keyword, u"NOT", kwNot}, {K::Keyword, u"NOT", kwNotIn}}},
        {u"IS NOT NOT NULL", {{K::Keyword, u"IS", kwIs}, {K::Keyword, u"NOT", kwNot}, {K::Keyword, u"NOT", kwNotNull}}},
        {u"IS X", {{K::Keyword, u"IS", kwIs}, {K::Name, u"X", 0}}},
        {u"NOT TRUE", {{K::Keyword, u"NOT", kwNot}, {K::Boolean, u"TRUE", kwTrue}}},
        {u"1.5", {{K::Number, u"1.5", 0}}},
        {u"1.", {{K::Number, u"1.", 0}}},
        {u".5", {{K::Name, u".5", 0}}},
        {u"T.*", {{K::Name, u"T.*", 0}}},
        {u"Д.Товар.*", {{K::Name, u"Д.Товар.*", 0}}},
        {u"T.**", {{K::Name, u"T.*", 0}, {K::Keyword, u"*", 42}}},
        {u"_x #y", {{K::Name, u"_x", 0}, {K::Name, u"#y", 0}}},
        {u"&Дата1", {{K::Parameter, u"Дата1", 0}}},
        {u"TRUE ложь", {{K::Boolean, u"TRUE", kwTrue}, {K::Boolean, u"ложь", kwFalse}}},
        {u"EMPTYTABLE.(a, b)",
         {{K::Keyword, u"EMPTYTABLE.", kwEmptyTable},
          {K::Keyword, u"(", 40},
          {K::Name, u"a", 0},
          {K::Keyword, u",", 44},
          {K::Name, u"b", 0},
          {K::Keyword, u")", 41}}},
        {u"EmptyTable.X", {{K::Name, u"EmptyTable.X", 0}}},
        {u"a // note\nb", {{K::Name, u"a", 0}, {K::Name, u"b", 0}}},
        {u"a // note\u00B6b", {{K::Name, u"a", 0}, {K::Name, u"b", 0}}},
        {u"a\u00B6\t// one\n// two\nb", {{K::Name, u"a", 0}, {K::Name, u"b", 0}}},
        {u"DAY", {{K::Name, u"DAY", 0}}},
        {u"", {}},
    };
    for (const TokensCase& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        const std::vector<QueryToken> tokens = scan_all(c.text);
        // Asserted because the loop below indexes tokens by the expected count; the extra one is
        // End. A mismatch ends the whole test, so later cases are not run.
        ASSERT_EQ(tokens.size(), c.tokens.size() + 1);
        for (size_t i = 0; i < c.tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].kind, c.tokens[i].kind) << i;
            EXPECT_EQ(tokens[i].text, c.tokens[i].text) << i;
            EXPECT_EQ(tokens[i].id, c.tokens[i].id) << i;
        }
        EXPECT_EQ(tokens.back().kind, K::End);
    }
}

// The string token holds the contents without the outer quotes, and a doubled quote inside becomes
// one: of the three quotes closing the first string, two make a quote and the third ends it. A
// newline inside a string is kept.
TEST(QueryLexerTest, LiteralValues) {
    const std::vector<QueryToken> tokens = scan_all(u"1.5 \"say \"\"hi\"\"\" ложь TRUE \"a\nb\"");
    // Five literals and End.
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[0].value.getNumeric(), core::Numeric::fromString(u"1.5"));
    EXPECT_EQ(tokens[1].kind, K::String);
    EXPECT_EQ(tokens[1].text, u"say \"hi\"");
    EXPECT_EQ(tokens[1].value.getString(), u"say \"hi\"");
    EXPECT_EQ(tokens[2].value.getBoolean(), false);
    EXPECT_EQ(tokens[3].value.getBoolean(), true);
    EXPECT_EQ(tokens[4].value.getString(), u"a\nb");
    // End carries no value.
    EXPECT_TRUE(tokens[5].value.isUndefined());
}

// A number keeps the decimals it is written with (equal values, different scales).
TEST(QueryLexerTest, NumbersKeepTheirWrittenScale) {
    // The scale counts the digits written after the point: "12.50" gives 2, "7." gives 0, and the
    // leading zeros of "007.10" add nothing.
    const struct {
        const char16_t* text;
        int scale;
    } cases[] = {{u"12.50", 2}, {u"12.5", 1}, {u"3.000", 3}, {u"7", 0}, {u"7.", 0}, {u"0.0", 1}, {u"007.10", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        const std::vector<QueryToken> tokens = scan_all(c.text);
        ASSERT_EQ(tokens.size(), 2u);
        const std::optional<core::Numeric> number = tokens[0].value.getNumeric();
        // The number is optional and is dereferenced below, so an empty one has to stop the test
        // here.
        ASSERT_TRUE(number);
        EXPECT_EQ(*number, core::Numeric::fromString(c.text));
        // Checked apart from the value, because 12.50 and 12.5 are equal as numbers and a lost
        // zero would pass the comparison above.
        EXPECT_EQ(number->scale(), c.scale);
    }
}

// The message is a marker made of M and a number, followed by the quoted piece of text where the
// error has one. Comparing markers keeps the cases independent of the real wording.
struct ErrorCase {
    const char16_t* text;
    int32_t code;
    core::wstring message;  // with the marked message table
};

TEST(QueryLexerTest, LexicalErrors) {
    // The quoted piece runs from the offending place to the next space or line end, and a tab does
    // not stop it: "[x]\tc\nd" is reported as "[x]\tc". Unclosed braces and strings have codes of
    // their own, 57 and 30, with no quoted piece. In the last case the open string follows NOT, so
    // it has to be reported although NOT itself is a good word.
    const ErrorCase cases[] = {
        {u"1.2.3 x", 1, u"M4969 \"1.2.3\""}, {u"12abc", 1, u"M4969 \"12abc\""}, {u"& x", 1, u"M4969 \"&\""},
        {u"&", 1, u"M4969 \"&\""},           {u"a; b", 1, u"M4969 \";\""},      {u"[x]\tc\nd", 1, u"M4969 \"[x]\tc\""},
        {u"}", 1, u"M4969 \"}\""},           {u"{ open", 57, u"M602"},          {u"\"open", 30, u"M5029"},
        {u"NOT \"open", 30, u"M5029"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        try {
            scan_all(c.text);
            // Reached only when the scan ends without an exception, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const SelectException& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.text(), c.message);
        }
    }
}

// Errors at characters that must not end or shorten the text, and at braces: each placed at what
// it is about (the place is the lexer's token start when it raises).
TEST(QueryLexerTest, ZerosLongNumbersAndBracesArePlacedAtThemselves) {
    // Built by length, since a literal converted from a pointer would stop at the zero character
    // and the cases would lose everything after it.
    const core::wstring zero(1, u'\0');
    const struct {
        core::wstring text;
        SelectErrorCode code;
        core::wstring message;
        // Index into text where tokenStart must stand after the throw. For a zero inside a string,
        // comment or brace it is the zero itself, not the start of the enclosing piece: in the
        // second case the quote is at 0 and the zero at 2. An unclosed brace is placed at the
        // brace.
        size_t place;
    } cases[] = {
        {u"a" + zero + u" WHERE x", 1, u"M4969", 1},
        {u"\"a" + zero + u"b\"", 1, u"M4969", 2},
        {u"x // note" + zero + u"\ny", 1, u"M4969", 9},
        {u"x {note" + zero + u"}", 1, u"M4969", 7},
        {u"IS" + zero, 1, u"M4969", 2},
        {u"NOT " + zero, 1, u"M4969", 4},
        {u"a } b", 1, u"M4969 \"}\"", 2},
        {u"a\n{ open", 57, u"M602", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        // Declared outside the try block because tokenStart is read after the exception.
        QueryLexer lexer;
        // Passed as a string so that its length goes along; from a bare pointer a zero inside
        // could not be told from the end.
        lexer.reset(c.text);
        try {
            // The body is empty as the tokens do not matter, only that the error comes before End.
            while (lexer.nextToken(keywordDictionary).kind != K::End) {
            }
            ADD_FAILURE() << "no error";
        } catch (const SelectException& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.text(), c.message);
            EXPECT_EQ(static_cast<size_t>(lexer.tokenStart - c.text.c_str()), c.place);
        }
    }
    // A number of 38 digits is one; more digits than a number holds are the compile error of a
    // numeric overflow (58, "Numeric overflow"), placed at the number.
    EXPECT_EQ(scan_all(core::wstring(38, u'9')).front().kind, K::Number);
    // The first case overflows in whole digits after a four-character prefix, hence place 4. The
    // second overflows by its 42 decimals though its value is below one.
    const struct {
        core::wstring text;
        size_t place;
    } long_numbers[] = {{u"x = " + core::wstring(46, u'9'), 4}, {u"0." + core::wstring(42, u'3'), 0}};
    for (const auto& c : long_numbers) {
        SCOPED_TRACE(core::to_utf8(c.text));
        QueryLexer lexer;
        lexer.reset(c.text);
        try {
            while (lexer.nextToken(keywordDictionary).kind != K::End) {
            }
            ADD_FAILURE() << "no error";
        } catch (const SelectException& e) {
            EXPECT_EQ(e.code(), 58);
            // The overflow text is itself a message, M5119, quoted as the argument of M5118.
            EXPECT_EQ(e.text(), u"M5118 \"M5119\"");
            EXPECT_EQ(static_cast<size_t>(lexer.tokenStart - c.text.c_str()), c.place);
        }
    }
}

// A long run of IS (or NOT) looks ahead once per word, never once per word after it: the run is
// read to its end without running out of stack.
TEST(QueryLexerTest, LongRunsOfIsAndNotAreReadWordByWord) {
    core::wstring text;
    for (int i = 0; i < 100000; ++i) text += u"IS ";
    for (int i = 0; i < 100000; ++i) text += u"NOT ";
    // The final NULL joins the last NOT, so it adds no token of its own.
    text += u"NULL";
    const std::vector<QueryToken> tokens = scan_all(text);
    // 100000 for IS, 100000 for NOT with the last one taking in NULL, and End.
    ASSERT_EQ(tokens.size(), 200001u);  // End included
    EXPECT_EQ(tokens[0].id, kwIs);
    // The last IS is followed by NOT NOT, which completes no compound, so it stays a plain IS.
    EXPECT_EQ(tokens[99999].id, kwIs);
    EXPECT_EQ(tokens[100000].id, kwNot);
    // The one NOT that has NULL right after it, and so the only compound of the run.
    EXPECT_EQ(tokens[199999].id, kwNotNull);
}

// To decide whether NOT starts a compound, the lexer must look past the braces as far as X. That
// look must leave no trace, or "kept" would be recorded once by the look ahead and again by the
// real read.
TEST(QueryLexerTest, LookAheadLeavesTheLexerAsItWas) {
    const core::wstring text = u"NOT {kept} X";
    QueryLexer lexer;
    lexer.reset(text.c_str());
    const QueryToken first = lexer.nextToken(keywordDictionary);
    EXPECT_EQ(first.id, kwNot);
    EXPECT_EQ(lexer.tokenStart, text.c_str());
    // Just after the three letters of NOT, not after the word that was looked at.
    EXPECT_EQ(lexer.position, text.c_str() + 3);
    EXPECT_TRUE(lexer.braceTexts().empty());
    EXPECT_EQ(lexer.nextToken(keywordDictionary).text, u"X");
    // Recorded once, and only when the scan really passes the braces.
    EXPECT_EQ(lexer.braceTexts(), std::vector<core::wstring>{u"kept"});
}

// Outside brace mode a braced text is skipped like a comment but its content is collected. Inner
// braces are dropped while the spaces around them stay, which gives the double spaces in the
// expected text.
TEST(QueryLexerTest, BracedTextsOutsideBraceMode) {
    const core::wstring text = u"a { first { nested } } b";
    QueryLexer lexer;
    lexer.reset(text.c_str());
    EXPECT_EQ(lexer.nextToken(keywordDictionary).text, u"a");
    EXPECT_EQ(lexer.nextToken(keywordDictionary).text, u"b");
    EXPECT_EQ(lexer.braceTexts(), std::vector<core::wstring>{u" first  nested  "});

    QueryLexer silent;
    // Set before reset and still in force afterwards, so reset does not clear this setting.
    silent.setBraceTextsOff(true);
    silent.reset(text.c_str());
    silent.nextToken(keywordDictionary);
    // The second read is the one that passes the braces; after the first there would be nothing to
    // record in either setting.
    silent.nextToken(keywordDictionary);
    EXPECT_TRUE(silent.braceTexts().empty());
}

// In brace mode the content of an outer pair is read as ordinary tokens and counts as a section. A
// pair nested in a section is still skipped and collected, so "inner" appears among the brace
// texts and not among the names.
TEST(QueryLexerTest, SectionsInBraceMode) {
    const core::wstring text = u"T {LEFT JOIN U {inner}} {INNER JOIN V} W";
    QueryLexer lexer;
    lexer.reset(text.c_str());
    EXPECT_FALSE(lexer.setBraceMode(true));
    std::vector<core::wstring> names;
    for (QueryToken t = lexer.nextToken(keywordDictionary); t.kind != K::End; t = lexer.nextToken(keywordDictionary))
        names.push_back(t.text);
    EXPECT_EQ(names, (std::vector<core::wstring>{u"T", u"LEFT", u"JOIN", u"U", u"INNER", u"JOIN", u"V", u"W"}));
    // Counts the sections met so far, not those open: both are closed by now.
    EXPECT_EQ(lexer.sectionCount(), 2);
    EXPECT_FALSE(lexer.inSection());
    EXPECT_EQ(lexer.braceTexts(), std::vector<core::wstring>{u"inner"});
}

// Suppression outweighs brace mode: the pair is skipped and collected as if the mode were off, and
// no section is counted. Both settings are made before reset and survive it.
TEST(QueryLexerTest, SectionsSuppressedSkipsBraces) {
    const core::wstring text = u"{x} a";
    QueryLexer lexer;
    lexer.setBraceMode(true);
    lexer.setSectionsSuppressed(true);
    lexer.reset(text.c_str());
    EXPECT_EQ(lexer.nextToken(keywordDictionary).text, u"a");
    EXPECT_EQ(lexer.sectionCount(), 0);
    EXPECT_EQ(lexer.braceTexts(), std::vector<core::wstring>{u"x"});
}

// Leaving brace mode in the middle of a section moves the lexer past the section's closing brace,
// so the next token is "d" and not "b" or "c".
TEST(QueryLexerTest, SwitchingOffInsideASectionSkipsItsRest) {
    const core::wstring text = u"{a {b} c} d }";
    QueryLexer lexer;
    lexer.reset(text.c_str());
    lexer.setBraceMode(true);
    EXPECT_EQ(lexer.nextToken(keywordDictionary).text, u"a");
    EXPECT_TRUE(lexer.inSection());
    // The result is true here, and false both when the mode is switched on from off and when it is
    // switched off a second time at the end of this test.
    EXPECT_TRUE(lexer.setBraceMode(false));
    EXPECT_FALSE(lexer.inSection());
    // The whole section is recorded, including the "a" already returned as a token. Its inner
    // braces are kept, unlike those of a text skipped outside brace mode.
    EXPECT_EQ(lexer.braceTexts(), std::vector<core::wstring>{u"a {b} c"});
    EXPECT_EQ(lexer.nextToken(keywordDictionary).text, u"d");
    // The skipped section is closed: a later "}" is a stray one.
    try {
        lexer.nextToken(keywordDictionary);
        ADD_FAILURE() << "no error";
    } catch (const SelectException& e) {
        EXPECT_EQ(e.code(), 1);
    }
    EXPECT_FALSE(lexer.setBraceMode(false));
}

TEST(QueryLexerTest, SwitchingOffInASectionWithoutEndStopsAtTheEnd) {
    const core::wstring text = u"{a b";
    QueryLexer lexer;
    lexer.reset(text.c_str());
    lexer.setBraceMode(true);
    // Reads "a" so that the lexer is inside the section when the mode is switched off.
    lexer.nextToken(keywordDictionary);
    try {
        lexer.setBraceMode(false);
        ADD_FAILURE() << "no error";
    } catch (const SelectException& e) {
        EXPECT_EQ(e.code(), 57);
    }
    // The position is left on the terminating zero although the call threw, so a caller that goes
    // on scanning gets End instead of the same error again.
    EXPECT_EQ(*lexer.position, u'\0');
    EXPECT_EQ(lexer.nextToken(keywordDictionary).kind, K::End);
}

// Brace texts and position belong to each lexer: after the copy has read past {x}, the original
// still has no brace text and reads "b" for itself.
TEST(QueryLexerTest, CopiesScanOnIndependently) {
    const core::wstring text = u"a {x} b c";
    QueryLexer lexer;
    lexer.reset(text.c_str());
    lexer.nextToken(keywordDictionary);
    QueryLexer copy = lexer;
    EXPECT_EQ(copy.nextToken(keywordDictionary).text, u"b");
    EXPECT_EQ(copy.braceTexts().size(), 1u);
    EXPECT_TRUE(lexer.braceTexts().empty());
    EXPECT_EQ(lexer.nextToken(keywordDictionary).text, u"b");
    // After "b" the position is 7, the space. Advancing by one moves tokenStart along with it to
    // 8, where "c" stands.
    lexer.advance(1);
    EXPECT_EQ(lexer.tokenStart, text.c_str() + 8);
    EXPECT_EQ(lexer.nextToken(keywordDictionary).text, u"c");
}

// The same word can be a keyword in one dictionary and a plain name in another. The lexer takes
// the dictionary on every call, so the caller chooses what counts as a keyword at that point of
// the query.
struct DictionaryCase {
    const char16_t* text;
    const QueryKeywordDictionary* dictionary;
    K kind;
    int32_t id;
};

TEST(QueryLexerTest, SmallDictionaries) {
    // The mixed spellings "Number" and "день" show that case does not matter, and that English and
    // Russian words are found through the same dictionary.
    const DictionaryCase cases[] = {
        {u"DAY", &keywordDictionary, K::Name, 0},
        {u"DAY", &periodDictionary, K::Keyword, kwDay},
        {u"день", &periodDictionaryNoSecond, K::Keyword, kwDay},
        {u"SECOND", &periodDictionary, K::Keyword, kwSecond},
        {u"SECOND", &periodDictionaryNoSecond, K::Name, 0},
        {u"полугодие", &periodDictionary, K::Keyword, kwHalfYear},
        {u"Number", &typeNameDictionary, K::Keyword, kwNumber},
        {u"ДАТА", &typeNameDictionary, K::Keyword, kwDate},
        {u"SELECT", &typeNameDictionary, K::Name, 0},
        {u"NUMBER", &keywordDictionary, K::Name, 0},
    };
    for (const DictionaryCase& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        QueryLexer lexer;
        // A named copy, as the lexer is given a pointer into it and reads it in nextToken.
        const core::wstring text = c.text;
        lexer.reset(text.c_str());
        const QueryToken token = lexer.nextToken(*c.dictionary);
        EXPECT_EQ(token.kind, c.kind);
        EXPECT_EQ(token.id, c.id);
    }
}

TEST(QueryLexerTest, DictionariesAreSortedAndSized) {
    struct Sizes {
        const QueryKeywordDictionary* dictionary;
        long english;
        long russian;
    };
    // The keyword counts differ because some ids have a word in one language alone. Of the 61 ids
    // listed further down, 3 lack an English word and 4 a Russian one, which gives 58 and 57. The
    // last dictionary is the one before it less its word for the second.
    const Sizes sizes[] = {{&keywordDictionary, 58, 57},
                           {&typeNameDictionary, 4, 4},
                           {&periodDictionary, 10, 10},
                           {&periodDictionaryNoSecond, 9, 9}};
    for (const Sizes& s : sizes) {
        const QueryKeywordDictionary& d = *s.dictionary;
        EXPECT_EQ(d.englishEnd - d.englishFirst, s.english);
        EXPECT_EQ(d.russianEnd - d.russianFirst, s.russian);
        // Starts at the second entry so that e[-1] exists. Strictly less also rules out a word
        // listed twice, even in a different case. A new word has to be inserted at its place in
        // this order, not appended.
        for (const QueryKeywordEntry* e = d.englishFirst + 1; e < d.englishEnd; ++e)
            EXPECT_LT(core::compare_nocase(e[-1].word, e->word), 0) << core::to_utf8(e->word);
        for (const QueryKeywordEntry* e = d.russianFirst + 1; e < d.russianEnd; ++e)
            EXPECT_LT(core::compare_nocase(e[-1].word, e->word), 0) << core::to_utf8(e->word);
    }
}

// Every dictionary as a whole: each id with its English and its Russian word (empty where the
// language has no word of that id), so that a wrong, missing or extra word fails.
struct KeywordRow {
    int32_t id;
    const char16_t* english;
    const char16_t* russian;
};

// Joins the two word lists of a dictionary into one row per id. The lists are ordered by word, so
// the rows are sorted by id afterwards to be compared by position. Two words of one language under
// the same id would leave the later one in the row.
std::vector<KeywordRow> rows_of(const QueryKeywordDictionary& d) {
    std::vector<KeywordRow> rows;
    // Finds the row of an id or adds it. The return type is spelled out because a plain lambda
    // would return a copy and the assignments below would be lost. The reference is good only
    // until the next push_back, so it is used at once.
    auto row = [&rows](int32_t id) -> KeywordRow& {
        for (KeywordRow& r : rows)
            if (r.id == id) return r;
        // Empty words rather than null, because expect_rows builds strings from both columns.
        rows.push_back({id, u"", u""});
        return rows.back();
    };
    for (const QueryKeywordEntry* e = d.englishFirst; e < d.englishEnd; ++e) row(e->id).english = e->word;
    for (const QueryKeywordEntry* e = d.russianFirst; e < d.russianEnd; ++e) row(e->id).russian = e->word;
    std::sort(rows.begin(), rows.end(), [](const KeywordRow& a, const KeywordRow& b) { return a.id < b.id; });
    return rows;
}

// The expected rows must be given in rising id order, as rows_of returns them. A difference in
// size ends this helper but not the calling test, which goes on to its next dictionary.
void expect_rows(const QueryKeywordDictionary& d, const std::vector<KeywordRow>& expected) {
    const std::vector<KeywordRow> actual = rows_of(d);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(actual[i].id, expected[i].id);
        // Wrapped in strings so that characters are compared; two char16_t pointers would be
        // compared by address.
        EXPECT_EQ(core::wstring(actual[i].english), core::wstring(expected[i].english));
        EXPECT_EQ(core::wstring(actual[i].russian), core::wstring(expected[i].russian));
    }
}

// Ids are written as numbers rather than by their kw names, so renumbering a constant fails here
// too. A new keyword needs a row here and a higher count in DictionariesAreSortedAndSized.
TEST(QueryLexerTest, EveryKeywordOfEachDictionary) {
    expect_rows(keywordDictionary, {{1003, u"SELECT", u"ВЫБРАТЬ"},
                                    {1004, u"FROM", u"ИЗ"},
                                    {1005, u"WHERE", u"ГДЕ"},
                                    {1006, u"AND", u"И"},
                                    {1007, u"OR", u"ИЛИ"},
                                    {1008, u"ORDER", u"УПОРЯДОЧИТЬ"},
                                    {1009, u"BY", u""},
                                    {1010, u"DESC", u"УБЫВ"},
                                    {1011, u"ASC", u"ВОЗР"},
                                    {1012, u"", u"ИЕРАРХИЯ"},
                                    {1013, u"HIERARCHY", u""},
                                    {1014, u"GROUP", u"СГРУППИРОВАТЬ"},
                                    {1015, u"SUM", u"СУММА"},
                                    {1016, u"COUNT", u"КОЛИЧЕСТВО"},
                                    {1017, u"MIN", u"МИНИМУМ"},
                                    {1018, u"MAX", u"МАКСИМУМ"},
                                    {1019, u"AVG", u"СРЕДНЕЕ"},
                                    {1020, u"DISTINCT", u"РАЗЛИЧНЫЕ"},
                                    {1021, u"IN", u"В"},
                                    {1022, u"", u"ИЕРАРХИИ"},
                                    {1023, u"HAVING", u"ИМЕЮЩИЕ"},
                                    {1024, u"NOT", u"НЕ"},
                                    {1026, u"BETWEEN", u"МЕЖДУ"},
                                    {1028, u"LEFT", u"ЛЕВОЕ"},
                                    {1029, u"RIGHT", u"ПРАВОЕ"},
                                    {1030, u"INNER", u"ВНУТРЕННЕЕ"},
                                    {1031, u"OUTER", u"ВНЕШНЕЕ"},
                                    {1032, u"FULL", u"ПОЛНОЕ"},
                                    {1033, u"JOIN", u"СОЕДИНЕНИЕ"},
                                    {1034, u"ON", u""},
                                    {1035, u"LIKE", u"ПОДОБНО"},
                                    {1037, u"UNION", u"ОБЪЕДИНИТЬ"},
                                    {1038, u"ALL", u"ВСЕ"},
                                    {1039, u"IS", u"ЕСТЬ"},
                                    {1040, u"NULL", u"NULL"},
                                    {1044, u"TOP", u"ПЕРВЫЕ"},
                                    {1049, u"AS", u"КАК"},
                                    {1050, u"ESCAPE", u"СПЕЦСИМВОЛ"},
                                    {1051, u"CASE", u"ВЫБОР"},
                                    {1052, u"WHEN", u"КОГДА"},
                                    {1053, u"THEN", u"ТОГДА"},
                                    {1054, u"ELSE", u"ИНАЧЕ"},
                                    {1055, u"END", u"КОНЕЦ"},
                                    {1056, u"REFS", u"ССЫЛКА"},
                                    {1057, u"CAST", u"ВЫРАЗИТЬ"},
                                    {1058, u"DATETIME", u"ДАТАВРЕМЯ"},
                                    {1059, u"TRUE", u"ИСТИНА"},
                                    {1060, u"FALSE", u"ЛОЖЬ"},
                                    {1061, u"", u"ПО"},
                                    {1062, u"TOTALS", u"ИТОГИ"},
                                    {1063, u"OVERALL", u"ОБЩИЕ"},
                                    {1064, u"AUTOORDER", u"АВТОУПОРЯДОЧИВАНИЕ"},
                                    {1065, u"UNDEFINED", u"НЕОПРЕДЕЛЕНО"},
                                    {1076, u"BEGINOFPERIOD", u"НАЧАЛОПЕРИОДА"},
                                    {1077, u"ENDOFPERIOD", u"КОНЕЦПЕРИОДА"},
                                    {1078, u"PERIODS", u"ПЕРИОДАМИ"},
                                    {1079, u"EMPTYTABLE.", u"ПУСТАЯТАБЛИЦА."},
                                    {1080, u"FOR", u"ДЛЯ"},
                                    {1081, u"UPDATE", u"ИЗМЕНЕНИЯ"},
                                    {1082, u"OF", u""},
                                    {1083, u"ONLY", u"ТОЛЬКО"}});
    expect_rows(typeNameDictionary, {{1045, u"NUMBER", u"ЧИСЛО"},
                                     {1046, u"BOOLEAN", u"БУЛЕВО"},
                                     {1047, u"STRING", u"СТРОКА"},
                                     {1048, u"DATE", u"ДАТА"}});
    // Kept in a variable because the dictionary without the second is derived from it.
    const std::vector<KeywordRow> periods = {{1066, u"YEAR", u"ГОД"},       {1067, u"QUARTER", u"КВАРТАЛ"},
                                             {1068, u"SECOND", u"СЕКУНДА"}, {1069, u"DAY", u"ДЕНЬ"},
                                             {1070, u"MONTH", u"МЕСЯЦ"},    {1071, u"MINUTE", u"МИНУТА"},
                                             {1072, u"WEEK", u"НЕДЕЛЯ"},    {1073, u"HOUR", u"ЧАС"},
                                             {1074, u"TENDAYS", u"ДЕКАДА"}, {1075, u"HALFYEAR", u"ПОЛУГОДИЕ"}};
    expect_rows(periodDictionary, periods);
    std::vector<KeywordRow> no_second = periods;
    // Index 2 is the row of SECOND, id 1068. A period added before it would shift the index.
    no_second.erase(no_second.begin() + 2);
    expect_rows(periodDictionaryNoSecond, no_second);
}

TEST(QueryLexerTest, BlankTextAndFirstWord) {
    EXPECT_TRUE(is_blank_text(u""));
    // U+00B6 is blank here, in line with its role as a line end in the scan.
    EXPECT_TRUE(is_blank_text(u" \t\r\n\u00B6"));
    EXPECT_FALSE(is_blank_text(u"  x"));
    // The word ends at a space, a newline or U+00B6, but a tab or carriage return stays inside it.
    // The error case "[x]\tc" above shows the same rule.
    EXPECT_EQ(first_word_text(u"ab\tc\rd e"), u"ab\tc\rd");
    EXPECT_EQ(first_word_text(u"ab\u00B6c"), u"ab");
    EXPECT_EQ(first_word_text(u"ab\nc"), u"ab");
    // With no such character the whole text is the word.
    EXPECT_EQ(first_word_text(u"abc"), u"abc");
}

}  // namespace
}  // namespace korvane::query
