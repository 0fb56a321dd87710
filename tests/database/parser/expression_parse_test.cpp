// Expressions of the statement parser as tables of cases: literal types and texts, operators and
// their result types, functions, conditions and paths through references.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "database/parser/parse_support.h"
#include "support/small_stack.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// One row of the type table. The item is parsed alone as "SELECT item FROM T", and the expression
// at index 0 must then have this type, engine text and node kind. A row pins all three together
// because they can move independently: a cast around a product changes the kind and type but not
// the text.
struct TypedCase {
    const char16_t* item;  // one select item over FROM T
    SqlType type;
    const char16_t* text;  // engine text
    int32_t kind;
};

TEST(SqlExpressionParse, ResultTypesAndTexts) {
    const SqlType boolean = {boolean_t()};
    // The rows fix several normal forms. An empty "" or 0x still gets length 1, DATETIME with
    // three parts is completed with zeros, COUNT(ALL x) loses its ALL, and CAST to a bare STRING
    // is written STRING(0) while its type takes length 10. T.A * T.B comes out as expr_cast
    // because the product sits under a cast. A CASE whose results are all NULL has an untyped
    // component and the kind expr_term, although its text is still the full CASE.
    const TypedCase cases[] = {
        {u"12.50", {numeric(4, 2)}, u"12.50", expr_term},
        {u"7", {numeric(1, 0)}, u"7", expr_term},
        {u"\"\"", {string_t(1, true)}, u"''", expr_term},
        {u"\"abc\"", {string_t(3, true)}, u"'abc'", expr_term},
        {u"0x", {binary_t(1, true)}, u"0x", expr_term},
        {u"0x0A0B", {binary_t(2, true)}, u"0x0A0B", expr_term},
        {u"TRUE", boolean, u"TRUE", expr_term},
        {u"DATETIME(2004,2,29)", {datetime_t()}, u"DATETIME(2004,2,29,0,0,0)", expr_term},
        {u"T.A * T.B", {numeric(23, 10)}, u"T.A*T.B", expr_cast},
        {u"T.A + T.B", {numeric(10, 2)}, u"T.A+T.B", expr_add},
        {u"1 - 2 - 3", {numeric(1, 0)}, u"1-2-3", expr_subtract},
        {u"T.S + T.S", {string_t(20)}, u"T.S+T.S", expr_add},
        {u"-(T.A + T.B)", {numeric(10, 2)}, u"-(T.A+T.B)", expr_negate},
        {u"SUM(T.A)", {numeric(17, 2)}, u"SUM(T.A)", expr_sum},
        {u"SUM(T.C)", {numeric(38, 1)}, u"SUM(T.C)", expr_sum},
        {u"MIN(T.S)", {string_t(10)}, u"MIN(T.S)", expr_min},
        {u"COUNT(*)", {numeric(10, 0)}, u"COUNT(*)", expr_count_star},
        {u"COUNT(ALL T.A)", {numeric(10, 0)}, u"COUNT(T.A)", expr_count},
        {u"COUNT(DISTINCT T.A)", {numeric(10, 0)}, u"COUNT(DISTINCT T.A)", expr_count_distinct},
        {u"DATEPART(YEAR, T.D)", {numeric(4, 0)}, u"DATEPART(YEAR,T.D)", expr_datepart},
        {u"DATEPART(WEEKDAY, T.D)", {numeric(1, 0)}, u"DATEPART(WEEKDAY,T.D)", expr_datepart},
        {u"DATEADD(MONTH, 1, T.D)", {datetime_t()}, u"DATEADD(MONTH,1,T.D)", expr_dateadd},
        {u"MAKEDATE(2004, 1, 2)", {datetime_t()}, u"MAKEDATE(2004,1,2)", expr_makedate},
        {u"MAKEDATE(2004, 1, 2, 3, 4, 5)", {datetime_t()}, u"MAKEDATE(2004,1,2,3,4,5)", expr_makedate},
        {u"SUBSTRING(T.S, 1, 2)", {string_t(10)}, u"SUBSTRING(T.S,1,2)", expr_substring},
        {u"FLOOR(T.A)", {numeric(10, 2)}, u"FLOOR(T.A)", expr_floor},
        {u"CAST(T.S AS STRING)", {string_t(10)}, u"CAST(T.S AS STRING(0))", expr_cast},
        {u"CAST(T.S AS STRING(20))", {string_t(20)}, u"CAST(T.S AS STRING(20))", expr_cast},
        {u"CASE WHEN T.A > 1 THEN 1 ELSE 22 END", {numeric(2, 0)}, u"CASE WHEN T.A > 1 THEN 1 ELSE 22 END", expr_case},
        {u"CASE WHEN T.A > 1 THEN NULL ELSE NULL END",
         {SqlTypeComponent()},
         u"CASE WHEN T.A > 1 THEN NULL ELSE NULL END",
         expr_term},
        {u"T.R.F", {numeric(3, 0)}, u"T.R.F", expr_term},
    };
    for (const auto& c : cases) {
        // All rows share the same assertion lines, so the trace is what tells which item failed.
        SCOPED_TRACE(core::to_utf8(c.item));
        ParseRun run(u"SELECT " + core::wstring(c.item) + u" FROM T");
        run.select();
        SqlExpr* e = run.item(0);
        EXPECT_EQ(e->type, c.type);
        EXPECT_EQ(core::to_utf8(e->text()), core::to_utf8(c.text));
        EXPECT_EQ(e->kind, c.kind);
    }
}

// The engine text T.A*T.B shows neither cast, so the tree is walked instead: outer cast, then the
// multiplication, then its operands. Only the left operand is wrapped; the right one stays the
// bare column.
TEST(SqlExpressionParse, MultiplicationRaisesTheLeftScaleFirst) {
    ParseRun run(u"SELECT T.A * T.B FROM T");
    run.select();
    // Item 0 is the cast around the product, so its first operand is the multiplication itself.
    SqlExpr* product = run.item(0)->operands().at(0).get();
    ASSERT_EQ(product->kind, expr_multiply);
    SqlExpr* left = product->operands().at(0).get();
    EXPECT_EQ(left->kind, expr_cast);
    // The left side is widened to 16 digits, 8 of them after the point, before multiplying; the
    // outer cast then gives the item the numeric(23,10) of the table above.
    EXPECT_EQ(left->type, SqlType{numeric(16, 8)});
    EXPECT_EQ(product->operands().at(1)->text(), u"T.B");
}

// Texts are written without added brackets, so "1-2-3" would read the same for either grouping.
// Only the operands show that it is (1-2)-3, which is -4, and not 1-(2-3), which is 2.
TEST(SqlExpressionParse, ArithmeticAssociatesToTheLeft) {
    ParseRun run(u"SELECT 1 - 2 - 3, 1 + 2 * 3 FROM T");
    run.select();
    SqlExpr* difference = run.item(0);
    ASSERT_EQ(difference->operands().size(), 2u);
    EXPECT_EQ(difference->operands()[0]->kind, expr_subtract);
    EXPECT_EQ(difference->operands()[0]->text(), u"1-2");
    EXPECT_EQ(difference->operands()[1]->text(), u"3");
    SqlExpr* sum = run.item(1);
    EXPECT_EQ(sum->kind, expr_add);
    EXPECT_EQ(sum->operands()[0]->text(), u"1");
    // The right operand is checked by text and not by kind, since a multiplication may stand under
    // a cast that its text does not show. The whole "2*3" here proves that it binds tighter than
    // the plus.
    EXPECT_EQ(sum->operands()[1]->text(), u"2*3");
}

// literalText holds the value and text() the written form: the empty string has no quotes in
// literalText but is '' in the table above, and TRUE has the value "1" but the text TRUE.
TEST(SqlExpressionParse, LiteralValueTexts) {
    ParseRun run(u"SELECT \"\", TRUE, NULL FROM T");
    run.select();
    EXPECT_EQ(run.item(0)->literalText, u"");
    EXPECT_EQ(run.item(1)->literalText, u"1");
    EXPECT_TRUE(run.item(2)->nullable);
    EXPECT_TRUE(run.item(0)->constant);
}

TEST(SqlExpressionParse, EqualExpressionsAreShared) {
    ParseRun run(u"SELECT T.A, T.A + 1, T.A AS X FROM T");
    run.select();
    // Pointers are compared, so two separate nodes with the same content would fail. Both uses of
    // T.A must be one node, which means that a change made to it in place shows in each item using
    // it.
    EXPECT_EQ(run.item(0), run.item(1)->operands()[0].get());
    // The same column selected twice: the second carries its name through a wrapper.
    SqlExpr* second = run.item(2);
    EXPECT_EQ(second->kind, expr_reference);
    EXPECT_EQ(second->text(), u"T.A");
    EXPECT_EQ(second->name, u"X");
    EXPECT_EQ(second->operands()[0].get(), run.item(0));
    // The alias must not land on the shared node, or item 0, written without a name, would become
    // X as well.
    EXPECT_TRUE(run.item(0)->name.empty());
}

TEST(SqlExpressionParse, Parameters) {
    ParseRun run(u"SELECT @P FROM T");
    // The key is the folded name, made here from a lower-case p while the statement writes @P, so
    // both spellings must fold to the same key. The entry has to be there before select(); with no
    // entry the same statement ends in message 402, as the error table below shows. The 12 comes
    // back as the length of the binary type.
    run.parameters[fold_name(u"p")] = {0, 12, u"P"};
    run.select();
    EXPECT_EQ(run.item(0)->type, SqlType{binary_t(12)});
    EXPECT_EQ(run.item(0)->literalText, u"?");
    EXPECT_EQ(run.item(0)->text(), u"P");
}

// One condition mixes the operators to fix their binding: NOT before AND, AND before OR. The
// expected shape is OR(OR(T.A > 1, T.B < 2), AND(...)), with all the remaining terms under the
// AND.
TEST(SqlExpressionParse, ConditionsBuildTheirNodes) {
    ParseRun run(
        u"SELECT 1 FROM T WHERE T.A > 1 OR T.B < 2 OR NOT NOT T.BL AND T.S LIKE \"a%\" "
        u"ESCAPE \"!\" AND T.A IN (1, 2) AND T.R IS NOT NULL");
    run.select();
    SqlExpr* where = run.first()->whereExpr.get();
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(where->kind, expr_or);
    EXPECT_EQ(where->operands()[0]->kind, expr_or);  // left-associated
    SqlExpr* conjunction = where->operands()[1].get();
    EXPECT_EQ(conjunction->kind, expr_and);
    // The engine text is not a full copy of the statement. It has no ESCAPE clause and shows IN
    // (1, 2) as IN 1, while both NOTs are kept. What the text leaves out has to be checked on the
    // nodes, as is done for LIKE below.
    EXPECT_EQ(where->text(), u"T.A > 1 OR T.B < 2 OR NOT NOT T.BL AND T.S LIKE 'a%' AND T.A IN 1 AND T.R IS NOT NULL");
    // The LIKE node holds the pattern and the escape as operands, both STRING(2) and STRING(2).
    SqlExpr* like = nullptr;
    // The query's flat expression list saves walking down the nested ANDs. The statement has a
    // single LIKE, so it does not matter that the loop would keep the last match.
    for (const auto& e : run.first()->expressionList)
        if (e->kind == expr_like) like = e.get();
    ASSERT_NE(like, nullptr);
    ASSERT_EQ(like->operands().size(), 3u);
    EXPECT_EQ(like->operands()[1]->type, SqlType{string_t(2)});
    // The escape "!" is one character long, yet it takes length 2, the length of the pattern "a%".
    EXPECT_EQ(like->operands()[2]->type, SqlType{string_t(2)});
}

// A bare boolean column under AND is rewritten as a comparison with TRUE. Under NOT, as in the
// previous test, the text still shows the column alone.
TEST(SqlExpressionParse, BooleanOperandsOfAndBecomeConditions) {
    ParseRun run(u"SELECT 1 FROM T WHERE TRUE AND T.BL");
    run.select();
    SqlExpr* where = run.first()->whereExpr.get();
    ASSERT_EQ(where->kind, expr_and);
    EXPECT_EQ(where->operands()[1]->kind, expr_equal);
    EXPECT_EQ(where->operands()[1]->text(), u"T.BL = TRUE");
}

TEST(SqlExpressionParse, ReferencePathAddsOneImplicitJoin) {
    ParseRun run(u"SELECT T.R.F, T.R.G FROM T");
    run.select();
    SqlSource* root = run.first()->from.root.get();
    // A leaf has no join to look at, so the test stops here if the path added none.
    ASSERT_FALSE(root->isLeaf());
    EXPECT_EQ(root->join.joinType, join_left);
    // Both paths go through the one join: the tree is two leaves.
    ASSERT_TRUE(root->left->isLeaf());
    ASSERT_TRUE(root->right->isLeaf());
    EXPECT_EQ(root->left->ref.table->name(), u"T");
    EXPECT_EQ(root->right->ref.table->name(), u"U");
    // The joined side is named by its path, T.R.ID, and not by the table name U.
    EXPECT_EQ(root->join.on->text(), u"T.R = T.R.ID");
    // The left join keeps rows of T that have no partner in U, so a field read through the
    // reference can be NULL.
    EXPECT_TRUE(run.item(0)->nullable);
    // The joined table stays on the main query level: no check of further levels is turned on.
    EXPECT_FALSE(run.first()->joinedSources);
}

TEST(SqlExpressionParse, ItemOperatorsAfterAPathAreCombined) {
    ParseRun run(u"SELECT T.A > 1, T.R IS NULL, T.A IN (1), T.A NOT IN (1), T.S LIKE \"x\" FROM T");
    run.select();
    EXPECT_EQ(run.item(0)->kind, expr_case);  // a condition selected as a value
    // A condition used as a value gets one branch for true and one for its negation, with no ELSE.
    // When T.A is NULL neither branch holds, so the value is NULL and not FALSE.
    EXPECT_EQ(run.item(0)->text(), u"CASE WHEN T.A > 1 THEN TRUE WHEN NOT T.A > 1 THEN FALSE END");
    const int32_t kinds[] = {expr_is, expr_in, expr_not_in, expr_like};
    for (size_t i = 0; i < 4; ++i) {
        // Item 0 was checked above, hence i + 1. The first branch holds the condition as written;
        // the second would give its negation.
        SqlExpr* when = run.item(i + 1)->branches->branches.front()->when.get();
        EXPECT_EQ(when->kind, kinds[i]);
    }
}

// A whole statement and the message number its parse must end with; 0 means that it is accepted.
struct ExpressionErrorCase {
    const char16_t* statement;
    int32_t message;
};

TEST(SqlExpressionParse, Errors) {
    // Rows are easiest to read in groups. ESCAPE takes exactly one character, so "" and "ab" both
    // give 346, while a number gives 345. MAKEDATE reads three or six parts, so four give 291. A
    // missing opening bracket gives 131 after both SUM and IN. The row with 0 marks a limit:
    // DISTINCT over T.R.F is accepted, while DISTINCT over T.Lines.L is refused with 228.
    const ExpressionErrorCase cases[] = {
        {u"SELECT -\"abc\" FROM T", 157},
        {u"SELECT @P FROM T", 402},
        {u"SELECT @ FROM T", 401},
        {u"SELECT 1 FROM T WHERE T.S LIKE \"abc\" ESCAPE \"\"", 346},
        {u"SELECT 1 FROM T WHERE T.S LIKE \"abc\" ESCAPE \"ab\"", 346},
        {u"SELECT 1 FROM T WHERE T.S LIKE 5", 344},
        {u"SELECT 1 FROM T WHERE T.S LIKE \"a\" ESCAPE 5", 345},
        {u"SELECT MAKEDATE(1, 2, 3, 4) FROM T", 291},
        {u"SELECT MAKEDATE(1, 2 3) FROM T", 291},
        {u"SELECT SUM T.A FROM T", 131},
        {u"SELECT FLOOR T.A FROM T", 125},
        {u"SELECT SUM(T.A FROM T", 132},
        {u"SELECT AVG(T.S) FROM T", 178},
        {u"SELECT DATEPART(T.D, T.D) FROM T", 373},
        {u"SELECT CASE WHEN T.A > 1 1 END FROM T", 363},
        {u"SELECT CASE WHEN T.A > 1 THEN 1 FROM T", 364},
        {u"SELECT CASE WHEN T.A > 1 THEN 1 ELSE \"x\" END FROM T", 366},
        {u"SELECT 1 FROM T WHERE T.A IS NOT 5", 202},
        {u"SELECT 1 FROM T WHERE T.A IS 5", 201},
        {u"SELECT 1 FROM T WHERE T.A NOT LIKE \"x\"", 200},
        {u"SELECT 1 FROM T WHERE T.A IN 5", 131},
        {u"SELECT 1 FROM T WHERE T.A IN (1 2)", 123},
        {u"SELECT 1 FROM T WHERE SUM(T.A) > 1", 226},
        {u"SELECT 1 FROM T GROUP BY SUM(T.A)", 226},
        {u"SELECT T.RA.F FROM T", 210},
        {u"SELECT T.A.F FROM T", 210},
        {u"SELECT T.RC.F FROM T", 209},
        {u"SELECT Z.A FROM T", 223},
        {u"SELECT T. FROM T", 196},
        {u"SELECT NOT T.A FROM T", 157},
        {u"SELECT NOT T.RC FROM T", 272},
        {u"SELECT T.S + T.W FROM T", 157},
        {u"SELECT T.A + T.S FROM T", 156},
        {u"SELECT 1 FROM T WHERE T.W = T.S", 384},
        {u"SELECT 1 FROM T WHERE (T.A > 1", 123},
        {u"SELECT , FROM T", 198},
        {u"SELECT CAST(T.A NUMERIC) FROM T", 199},
        {u"SELECT DISTINCT T.R.F FROM T", 0},
        {u"SELECT DISTINCT T.Lines.L FROM T", 228},
        {u"SELECT IDENTITY FROM T UNION SELECT 1 FROM T", 397},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        EXPECT_EQ(select_error(c.statement), c.message);
    }
}

// CASE x WHEN v THEN r is read as the searched form over x = v: its text repeats the form as read,
// the operand stays the CASE's one operand, each WHEN is the equality, and the results give the type.
TEST(SqlExpressionParse, SimpleCaseComparesItsOperandInEachBranch) {
    ParseRun run(
        u"SELECT CASE T.B WHEN 1 THEN T.A WHEN T.F THEN 2 ELSE NULL END, "
        u"CASE T.R.F + 1 WHEN 5 THEN \"x\" END FROM T");
    // The items exist only after a successful parse, so a message here has to stop the test before
    // they are read.
    ASSERT_EQ(message_of([&] { run.select(); }), 0);
    SqlExpr* simple = run.item(0);
    EXPECT_EQ(simple->kind, expr_case);
    EXPECT_EQ(simple->text(), u"CASE T.B WHEN 1 THEN T.A WHEN T.F THEN 2 ELSE NULL END");
    EXPECT_EQ(simple->type, SqlType{numeric(10, 2)});
    EXPECT_TRUE(simple->nullable);
    ASSERT_EQ(simple->operands().size(), 1u);
    SqlExpr* operand = simple->operands()[0].get();
    EXPECT_EQ(operand->text(), u"T.B");
    // Two WHENs and the ELSE make three branches. ELSE is the last one, with a null condition, so
    // code that walks the branches must test when before using it.
    ASSERT_EQ(simple->branches->branches.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        SqlExpr* when = simple->branches->branches[i]->when.get();
        ASSERT_NE(when, nullptr);
        EXPECT_EQ(when->kind, expr_equal);
        // The left side of each equality is the very node that the CASE holds as its operand, not
        // a copy of it.
        EXPECT_EQ(when->operands().at(0).get(), operand);
    }
    EXPECT_EQ(simple->branches->branches[0]->when->text(), u"T.B = 1");
    EXPECT_EQ(simple->branches->branches[1]->when->text(), u"T.B = T.F");
    EXPECT_EQ(simple->branches->branches[2]->when, nullptr);
    SqlExpr* computed = run.item(1);
    EXPECT_EQ(computed->text(), u"CASE T.R.F+1 WHEN 5 THEN 'x' END");
    EXPECT_EQ(computed->type, SqlType{string_t(1, true)});
    // There is no ELSE, so a row that matches no WHEN gives NULL.
    EXPECT_TRUE(computed->nullable);

    // The searched form keeps no operand; a simple CASE without WHEN reads too.
    ParseRun searched(u"SELECT CASE WHEN T.B = 1 THEN T.A END, CASE T.B ELSE 3 END FROM T");
    ASSERT_EQ(message_of([&] { searched.select(); }), 0);
    EXPECT_TRUE(searched.item(0)->operands().empty());
    EXPECT_EQ(searched.item(1)->text(), u"CASE T.B ELSE 3 END");

    // Messages 363, 364 and 366 match those of the searched form. Operands that cannot be compared
    // give 384 whether the CASE operand or the WHEN value is the unsuitable one, and a table name
    // standing alone gives 211 in either place.
    const struct {
        const char16_t* statement;
        int32_t message;
    } errors[] = {
        {u"SELECT CASE T.B WHEN 1 2 END FROM T", 363},
        {u"SELECT CASE T.B WHEN 1 THEN 2 FROM T", 364},
        {u"SELECT CASE T.B WHEN 1 THEN 1 ELSE \"x\" END FROM T", 366},
        {u"SELECT CASE T.W WHEN \"a\" THEN 1 END FROM T", 384},
        {u"SELECT CASE T.B WHEN T.W THEN 1 END FROM T", 384},
        {u"SELECT CASE T WHEN 1 THEN 1 END FROM T", 211},
        {u"SELECT CASE T.B WHEN T THEN 1 END FROM T", 211},
        {u"SELECT CASE T.B WHEN 1 THEN 1 END FROM T", 0},
    };
    for (const auto& c : errors) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        EXPECT_EQ(select_error(c.statement), c.message);
    }
}

// The characters of text that the nodes of a tree keep, each node counted once.
size_t kept_text(const SqlExpr* root) {
    // Equal expressions share one node, so the tree is really a graph. Without this set the T.A of
    // a long sum would be counted once for each term, and shared parts would be walked again and
    // again.
    std::set<const SqlExpr*> seen;
    // An explicit list replaces recursion, because a left-associated chain is about as deep as it
    // has terms and this may run on the small stack.
    std::vector<const SqlExpr*> open{root};
    size_t total = 0;
    while (!open.empty()) {
        const SqlExpr* e = open.back();
        open.pop_back();
        // Null entries are expected, such as the missing condition of an ELSE branch, and are
        // dropped here so that the pushes need no checks.
        if (e == nullptr || !seen.insert(e).second) continue;
        total += e->keptTextLength();
        for (const auto& operand : e->operands()) open.push_back(operand.get());
        // The conditions and results of a CASE hang on its branches and not on its operands, so
        // they are added separately.
        if (e->branches)
            for (const auto& branch : e->branches->branches) {
                open.push_back(branch->when.get());
                open.push_back(branch->then.get());
            }
    }
    return total;
}

// Joins piece(1) to piece(n), and gives an empty text when n is 0. Chains write their first term
// themselves and ask for n - 1 more: with n = 3 the OR row gives T.B = 1, then OR T.B = 2 and OR
// T.B = 3, by way of i + 1.
core::wstring repeated(int n, const std::function<core::wstring(int)>& piece) {
    core::wstring text;
    for (int i = 1; i <= n; ++i) text += piece(i);
    return text;
}

core::wstring number(int i) { return core::ascii_to_wide(std::to_string(i)); }

// A family of expressions that can be written at any size n. An empty engine function means that
// the written text must come back unchanged, so such a row has to be spelled exactly as the engine
// spells it, blanks included.
struct GrowthCase {
    const char* name;
    bool nested;     // nested n deep (read on the test's thread), else a chain (on a small stack)
    bool condition;  // the text is the WHERE condition, else the one select item
    int n;           // measured at n and 2n
    std::function<core::wstring(int)> text;    // as written
    std::function<core::wstring(int)> engine;  // its engine text, when not the same
};

// Sum and product are written without blanks because the engine text has none. The difference is
// written with them and so needs its own engine form: for n = 3, "T.B - 1 - 2" becomes "T.B-1-2".
// Brackets are part of the text and must all come back. The chains start at 400 terms and the
// other rows at 150.
const GrowthCase kGrowthCases[] = {
    {"OR of comparisons", false, true, 400,
     [](int n) { return u"T.B = 1" + repeated(n - 1, [](int i) { return u" OR T.B = " + number(i + 1); }); }, nullptr},
    {"AND of comparisons", false, true, 400,
     [](int n) { return u"T.B <> 1" + repeated(n - 1, [](int i) { return u" AND T.B <> " + number(i + 1); }); },
     nullptr},
    {"sum", false, false, 400,
     [](int n) { return u"T.A" + repeated(n - 1, [](int) { return core::wstring(u"+T.A"); }); }, nullptr},
    {"difference", false, false, 400,
     [](int n) { return u"T.B" + repeated(n - 1, [](int i) { return u" - " + number(i); }); },
     [](int n) { return u"T.B" + repeated(n - 1, [](int i) { return u"-" + number(i); }); }},
    {"product", false, false, 400,
     [](int n) { return u"T.F" + repeated(n - 1, [](int) { return core::wstring(u"*1"); }); }, nullptr},
    {"brackets", true, false, 150,
     [](int n) { return core::wstring(size_t(n), u'(') + u"T.A" + core::wstring(size_t(n), u')'); }, nullptr},
    {"minus", true, false, 150,
     [](int n) {
         return repeated(n, [](int) { return core::wstring(u"-("); }) + u"T.A" + core::wstring(size_t(n), u')');
     },
     nullptr},
    {"NOT", false, true, 150, [](int n) { return repeated(n, [](int) { return core::wstring(u"NOT "); }) + u"T.BL"; },
     nullptr},
    {"FLOOR", true, false, 150,
     [](int n) {
         return repeated(n, [](int) { return core::wstring(u"FLOOR("); }) + u"T.A" + core::wstring(size_t(n), u')');
     },
     nullptr},
    {"CASE", false, false, 150,
     [](int n) {
         return u"CASE WHEN T.B = 0" + repeated(n - 1, [](int i) { return u" OR T.B = " + number(i); }) +
                u" THEN 1 ELSE 2 END";
     },
     nullptr},
};

// A chain of n operators keeps the text of its n terms, not n times its left side: twice the
// terms keep about twice the text (four times when each node keeps its whole text). The text a
// node gives is whole and the same as it was written, made on a thread with a small stack.
TEST(SqlExpressionParse, TextsOfLongExpressionsGrowLinearly) {
    for (const auto& c : kGrowthCases) {
        SCOPED_TRACE(c.name);
        // Being a lambda, the check can run on either stack, and its early return leaves only the
        // current case.
        const auto check = [&c] {
            size_t kept[2] = {};
            for (int k = 0; k < 2; ++k) {
                // The shift gives n and then 2n, for example 400 and 800 terms.
                const core::wstring text = c.text(c.n << k);
                ParseRun run(c.condition ? u"SELECT T.A FROM T WHERE " + text : u"SELECT " + text + u" FROM T");
                const int32_t message = message_of([&] { run.select(); });
                EXPECT_EQ(message, 0);
                // After a failed parse there is no root to read, and with one size missing the
                // growth comparison below would mean nothing.
                if (message != 0) return;
                const SqlExpr* root = c.condition ? run.first()->whereExpr.get() : run.item(0);
                EXPECT_EQ(core::to_utf8(root->text()), core::to_utf8(c.engine ? c.engine(c.n << k) : text));
                kept[k] = kept_text(root);
            }
            // The limit is two and a half times the first count. If n terms keep 1000 characters,
            // linear growth gives about 2000 and passes, while quadratic growth gives about 4000
            // and fails. Multiplying before dividing keeps the half in integer arithmetic.
            EXPECT_LT(kept[1], kept[0] * 5 / 2) << kept[0] << " then " << kept[1];
        };
        if (c.nested) check();
        else korvane::testing::run_on_stack(size_t(256) << 10, check);
    }
}

}  // namespace
