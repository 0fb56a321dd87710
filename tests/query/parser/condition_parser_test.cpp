// The condition levels and the small parsing routines of the translator, over a stand-in parser of
// the comparison and additive levels.
#include <gtest/gtest.h>

#include "interfaces/query_description.h"
#include "platform/core/language.h"
#include "platform/core/messages.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/condition_nodes.h"
#include "query/nodes/logical_nodes.h"
#include "query/parser/parser_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// Each test gets a new translator whose operand levels are replaced by the stub, so that only the
// condition levels and the small routines are exercised. Some of these routines expect their first
// token to be current already, which is why many tests call readToken() between read() and the
// routine.
class ConditionParserTest : public ::testing::Test {
protected:
    void SetUp() override { query_->setOperandParser(std::make_shared<OperandParserStub>()); }
    // The language is a setting of the process, and some tests switch it to 1. Without this the
    // messages expected by later tests would change.
    void TearDown() override { core::set_current_language(0); }

    // Points the lexer at a text kept by the fixture.
    void read(core::wstring text) {
        // The pointer is taken from the member after the move. One taken from the parameter would
        // dangle as soon as read() returned.
        text_ = std::move(text);
        query_->lexer().reset(text_.c_str());
    }
    // Parses from the start of the text without reading a token first. Nothing here checks that
    // the whole text was used, so a caller can look at the token where the parser stopped.
    ExprNodeRef condition(core::wstring text) {
        read(std::move(text));
        ExprNodeRef node;
        query_->parseCondition(node, true, keywordDictionary);
        return node;
    }

    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    core::wstring text_;
};

TEST_F(ConditionParserTest, LevelsBindInOrder) {
    struct Case {
        const char16_t* text;
        const char* shape;
    };
    // The first AND after BETWEEN separates its bounds, and the next one is the logical operator.
    // NOT in front of the operand binds tighter than BETWEEN, while NOT right before BETWEEN
    // negates the whole result.
    const Case cases[] = {
        {u"a OR b AND c", "Or(a, And(b, c))"},
        {u"a AND b AND c", "And(And(a, b), c)"},
        {u"a OR b OR c", "Or(Or(a, b), c)"},
        {u"NOT x BETWEEN 1 AND 2", "Between(Not(x), 1, 2)"},
        {u"x NOT BETWEEN 1 AND 2", "Not(Between(x, 1, 2))"},
        {u"x BETWEEN 1 AND 2 AND y", "And(Between(x, 1, 2), y)"},
        {u"НЕ НЕ x ИЛИ y", "Or(Not(Not(x)), y)"},
        {u"x > 1 + 2", "Greater(x, Add(1, 2))"},
    };
    for (const Case& c : cases) EXPECT_EQ(shape(condition(c.text).get()), c.shape) << core::to_utf8(c.text);
    condition(u"a AND b)");
    // The unmatched parenthesis is no error at this level: it stays the current token for the
    // caller.
    EXPECT_EQ(query_->currentToken().id, u')');
}

TEST_F(ConditionParserTest, BetweenWithoutAndQuotesAndInTheProcessLanguage) {
    EXPECT_EQ(select_error([&] { condition(u"x BETWEEN 1 OR 2"); }), std::make_pair(2, select_error_text(2, u"AND")));
    core::set_current_language(1);
    // The missing word is quoted in the current language, although the query text is English both
    // times.
    EXPECT_EQ(select_error([&] { condition(u"x BETWEEN 1 OR 2"); }), std::make_pair(2, select_error_text(2, u"И")));
}

TEST_F(ConditionParserTest, AndTerms) {
    std::vector<ExprNodeRef> terms;
    read(u"(a AND b) AND (c OR d)");
    query_->parseConditionTerms(terms, true, keywordDictionary);
    // Parentheses around an AND are opened, so the two written groups give three terms. An OR
    // cannot be split this way and stays one term.
    ASSERT_EQ(terms.size(), 3u);
    EXPECT_EQ(shape(terms[0].get()), "a");
    EXPECT_EQ(shape(terms[1].get()), "b");
    EXPECT_EQ(shape(terms[2].get()), "Or(c, d)");
}

TEST_F(ConditionParserTest, ParenthesizedTexts) {
    struct Case {
        const char16_t* text;
        std::vector<core::wstring> texts;
    };
    // Only commas at the outer level split the text: those in nested parentheses, braces or
    // comments do not. Blanks and comments are kept as written, and an empty pair gives one empty
    // text, not an empty list.
    const Case cases[] = {
        {u"( &Date , Amount > 0 ) x", {u" &Date ", u" Amount > 0 "}},
        {u"() x", {u""}},
        {u"(f(a, b), {c, d}) x", {u"f(a, b)", u" {c, d}"}},
        {u"(a // note, b\n, c) x", {u"a // note, b\n", u" c"}},
    };
    for (const Case& c : cases) {
        read(c.text);
        query_->readToken(keywordDictionary);
        std::vector<core::wstring> texts;
        query_->readParenthesizedTexts(texts);
        EXPECT_EQ(texts, c.texts) << core::to_utf8(c.text);
        // The closing parenthesis has been passed, and the token after it is current.
        EXPECT_EQ(query_->currentToken().text, u"x");
    }
    // The one closing parenthesis ends the inner pair, so the outer pair is left open. The lexer's
    // brace setting must be back to normal even when the routine leaves by an exception.
    read(u"(a, (b)");
    query_->readToken(keywordDictionary);
    std::vector<core::wstring> texts;
    EXPECT_EQ(select_error([&] { query_->readParenthesizedTexts(texts); }),
              std::make_pair(2, select_error_text(2, u")")));
    EXPECT_FALSE(query_->lexer().braceTextsOff());
}

TEST_F(ConditionParserTest, Aliases) {
    struct Case {
        const char16_t* text;
        core::wstring alias;
        int32_t error;
        core::wstring next;
    };
    // An error of -1 stands for no exception. Without AS, a keyword such as FROM ends the item and
    // gives an empty alias, while after AS even SUM is taken as a name. A dotted name is refused
    // as a whole, so the message quotes a.b and not just its first part.
    const Case cases[] = {
        {u"AS Сумма, x", u"Сумма", -1, u","},
        {u"Количество FROM", u"Количество", -1, u"FROM"},
        {u"AS SUM, x", u"SUM", -1, u","},
        {u"FROM T", u"", -1, u"FROM"},
        {u", x", u"", -1, u","},
        {u"AS , x", u"", 4, u""},
        {u"AS a.b", u"", 59, u""},
    };
    for (const Case& c : cases) {
        read(c.text);
        query_->readToken(keywordDictionary);
        core::wstring alias;
        const auto error = select_error([&] { alias = query_->parseAlias(); });
        EXPECT_EQ(error.first, c.error) << core::to_utf8(c.text);
        if (c.error == 59) {
            EXPECT_EQ(error.second, select_error_text(59, u"a.b"));
        }
        // After an error, parseAlias() has returned nothing and the current token is not part of
        // the expectation.
        if (c.error != -1) continue;
        EXPECT_EQ(alias, c.alias);
        EXPECT_EQ(query_->currentToken().text, c.next);
    }
}

TEST_F(ConditionParserTest, AutoOrder) {
    read(u"AUTOORDER AUTOORDER");
    query_->readToken(keywordDictionary);
    query_->parseAutoOrder();
    core::set_current_language(1);
    // The first AUTOORDER was accepted, so the second is a duplicate. The language was switched in
    // between, and the message names the keyword in the new language, not as the text spells it.
    EXPECT_EQ(select_error([&] { query_->parseAutoOrder(); }),
              std::make_pair(29, select_error_text(29, u"АВТОУПОРЯДОЧИВАНИЕ")));

    auto nested = QueryTranslator::newTranslator();
    // With a parent the translator is no longer a root, and even a first AUTOORDER is refused.
    nested->setParent(query_.get());
    nested->lexer().reset(u"AUTOORDER");
    nested->readToken(keywordDictionary);
    EXPECT_EQ(select_error([&] { nested->parseAutoOrder(); }).first, 5);
}

TEST_F(ConditionParserTest, AggregatesMayNotNest) {
    struct Case {
        const char16_t* text;
        int32_t error;
    };
    // The parser accepts nested aggregates, and the separate check walks the tree for them. In
    // SUM(1 + SUM(x)) the inner aggregate is found below the addition, while in SUM(x) + SUM(y)
    // the two stand side by side and are allowed.
    const Case cases[] = {
        {u"SUM(SUM(x)) > 1", 56}, {u"SUM(x) + SUM(y) > 1", -1}, {u"SUM(x + 1) > 1", -1}, {u"SUM(1 + SUM(x)) > 1", 56},
        {u"x > 1", -1},
    };
    for (const Case& c : cases) {
        ExprNodeRef node = condition(c.text);
        EXPECT_EQ(select_error([&] { QueryTranslator::checkAggregateNesting(node.get()); }).first, c.error)
            << core::to_utf8(c.text);
    }
}

TEST_F(ConditionParserTest, StandaloneConditions) {
    EXPECT_EQ(select_error([&] { query_->compileCondition(u"x > 1 garbage more", false, 2); }),
              std::make_pair(1, select_error_text(1, u"garbage")));
    // The deferred flag outlives even a failed compilation, until reset() clears it.
    EXPECT_TRUE(query_->rootParametersDeferred());

    // &Limit has no value, which is accepted because parameters are deferred here. The blanks at
    // the end are not part of the expression's text.
    core::Value value = query_->compileCondition(u"x > &Limit  ", false, 2);
    auto expression = value.getObject<IQueryExpression>();
    ASSERT_TRUE(expression);
    EXPECT_EQ(expression->text(0, 0), u"x > &Limit");
    // a condition may not stand as a select value
    EXPECT_EQ(select_error([&] { query_->compileCondition(u"x > 1", false, 1); }).first, 31);
    EXPECT_EQ(select_error([&] { query_->compileCondition(u"x > 1", false, 8 | 2); }).first, -1);
    // the flag belongs to this compilation only
    query_->reset();
    EXPECT_FALSE(query_->rootParametersDeferred());
}

// A number of more digits than a number holds is a compile error (58, "Numeric overflow") wherever
// a text is compiled, never the numeric error itself.
TEST_F(ConditionParserTest, ANumberOfTooManyDigitsIsACompileError) {
    const core::wstring ones(55872, u'1');
    const core::wstring nines(39, u'9');
    // The same error is expected by three ways in: a bare number, a number as an operand, and a
    // statement compiled through a translator of its own.
    const struct {
        const char* name;
        std::function<void()> compile;
    } cases[] = {
        {"a condition of one long number", [&] { query_->compileCondition(ones, false, 2); }},
        {"a comparison with a long number", [&] { query_->compileCondition(u"x > " + nines, false, 2); }},
        {"a description of a statement",
         [&] {
             auto query = QueryTranslator::newTranslator();
             query->setText(u"SELECT " + nines + u" AS X");
             QueryDescription description;
             query->compile(description, nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text of message 5119 is the argument of error 58, and it is loaded rather than
        // spelled out, so the check follows the message table.
        EXPECT_EQ(select_error(c.compile), std::make_pair(58, select_error_text(58, core::load_message(5119))));
    }
}

}  // namespace
}  // namespace korvane::query
