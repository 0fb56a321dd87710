// The expression levels and the FROM list: tables of texts with the tree or the sources they give,
// or the error.
#include "query/compiler/select_exception.h"
#include "query/nodes/cast_nodes.h"
#include "query/nodes/condition_nodes.h"
#include "query/nodes/date_nodes.h"
#include "query/nodes/in_nodes.h"
#include "query/parser/parser_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// The shapes show how operators group and which node a text becomes, but not everything a node
// holds: the escape character of LIKE and the aliases of nested columns do not appear. Other tests
// look into the nodes for such details.
TEST_F(ParserTest, ExpressionTrees) {
    struct Case {
        const char16_t* text;
        const char* shape;
    };
    // Many keywords are also names, and what follows decides: in СУММА(Сумма) the first word is an
    // aggregate because a parenthesis follows it, and the second is a field. In the lists after
    // Part. commas may be left out: "a b c" reads b as the alias of a and c as the next column,
    // while "a AS A1 b, c" gives three columns. DATETIME(a, 13, 1) passes because its first part
    // is not a constant, so the month is not checked.
    const Case cases[] = {
        {u"a < b = c", "Equal(Less(a, b), c)"},
        {u"a = b IN (1, 2)", "InList(Equal(a, b), List(1, 2))"},
        {u"NOT a BETWEEN 1 AND 2", "Between(Not(a), 1, 2)"},
        {u"a BETWEEN 1 AND 2 AND b", "And(Between(a, 1, 2), b)"},
        {u"a NOT BETWEEN 1 AND 2", "Not(Between(a, 1, 2))"},
        {u"- - a", "Negate(Negate(a))"},
        {u"a - b - c", "Subtract(Subtract(a, b), c)"},
        {u"a + b * c / d", "Add(a, Divide(Multiply(b, c), d))"},
        {u"(a + b) * c", "Multiply(Add(a, b), c)"},
        {u"a >= 1 OR a <= 2 OR a <> 3", "Or(Or(GreaterOrEqual(a, 1), LessOrEqual(a, 2)), NotEqual(a, 3))"},
        {u"Сумма + 1", "Add(Сумма, 1)"},
        {u"Сумма", "Сумма"},
        {u"СУММА(Сумма)", "Sum(Сумма)"},
        {u"MIN(a) + MAX(b) + AVG(c)", "Add(Add(Min(a), Max(b)), Avg(c))"},
        {u"COUNT(*)", "Count()"},
        {u"COUNT(DISTINCT a)", "CountDistinct(a)"},
        {u"COUNT(a)", "Count(a)"},
        {u"Count", "Count"},
        {u"ССЫЛКА", "ССЫЛКА"},
        {u"x ССЫЛКА Справочник.Товары", "Refs(x)"},
        {u"x IS NULL", "IsNull(x)"},
        {u"x IS NOT NULL", "IsNotNull(x)"},
        {u"x NOT IN (1)", "Not(InList(x, List(1)))"},
        {u"x В HIERARCHY (1)", "InHierarchyList(x, List(1))"},
        {u"x IN ИЕРАРХИИ (1, 2)", "InHierarchyList(x, List(1, 2))"},
        {u"x LIKE \"a%\"", "Like(x, \"a%\")"},
        {u"x NOT LIKE \"a%\" ESCAPE \"!\"", "Not(Like(x, \"a%\"))"},
        {u"YEAR(d)", "Call(List(d))"},
        {u"year (d)", "Call(List(d))"},
        {u"YEAR", "YEAR"},
        {u"ПОДСТРОКА(s, 1, 2)", "Call(List(s, 1, 2))"},
        {u"CASE WHEN a THEN 1 ELSE 2 END", "Case(2, a, 1)"},
        {u"CASE x WHEN 1 THEN 2 END", "Case(x, 1, 2)"},
        {u"DATETIME(1, 1, 1)", "DateTime(List(1, 1, 1))"},
        {u"DATETIME(&Year, 13, 1)", "DateTime(List(&Year, 13, 1))"},
        {u"DATETIME(2024, &Month, 1)", "DateTime(List(2024, &Month, 1))"},
        {u"DATETIME(a, 13, 1)", "DateTime(List(a, 13, 1))"},
        {u"CAST(x AS T).Part.(a AS A1 b, c)", "Columns(a, b, c)"},
        {u"CAST(x AS T).Part.(a b c)", "Columns(a, c)"},
        {u"DATETIME(2024, 2, 29, 23, 59, 59)", "DateTime(List(2024, 2, 29, 23, 59, 59))"},
        {u"BEGINOFPERIOD", "BEGINOFPERIOD"},
        {u"TOP + REFS", "Add(TOP, REFS)"},
        {u"NULL", "NULL"},
        {u"&P", "&P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        EXPECT_EQ(shape(condition(c.text).get()), c.shape);
    }
}

TEST_F(ParserTest, AggregatesInsideCallsMayNotNest) {
    struct Case {
        const char16_t* text;
        int32_t error;
    };
    // The check must also look into the arguments of function calls and of DATETIME. An aggregate
    // inside a plain function is allowed, and so are two of them side by side.
    const Case cases[] = {
        {u"SUM(YEAR(SUM(x))) > 1", 56}, {u"MAX(DATETIME(SUM(a), 1, 1))", 56},
        {u"SUM(YEAR(x)) > 1", -1},      {u"YEAR(SUM(x)) + YEAR(MAX(d)) > 1", -1},
        {u"YEAR(d) > 1", -1},
    };
    for (const Case& c : cases) {
        ExprNodeRef node = condition(c.text);
        EXPECT_EQ(query_test::select_error([&] { QueryTranslator::checkAggregateNesting(node.get()); }).first, c.error)
            << core::to_utf8(c.text);
    }
}

TEST_F(ParserTest, ExpressionErrors) {
    struct Case {
        const char16_t* text;
        std::pair<int32_t, core::wstring> error;
    };
    // Code 1 quotes the token that cannot stand there, and code 2 the word or sign that was
    // expected instead: "x IN ()" fails at the closing parenthesis, "x IN 1" for want of an
    // opening one. The string length 99999999999 is over 4294967295, the most an unsigned 32-bit
    // length can hold. DATETIME(2024, 1, a) fails because of the field, whereas a parameter in
    // such a place is accepted.
    const Case cases[] = {
        {u"+ a", error(1, u"+")},
        {u"a +", error(1)},
        {u"x IN ()", error(1, u")")},
        {u"x IN ИЕРАРХИЯ (1)", error(2, u"(")},
        {u"x IN 1", error(2, u"(")},
        {u"x IN (1, 2", error(2, u")")},
        {u"(a", error(2, u")")},
        {u"(SELECT a FROM T)", error(1, u"SELECT")},
        {u"SUM(a", error(2, u")")},
        {u"COUNT(a", error(2, u")")},
        {u"CAST(x AS 5)", error(1)},
        {u"CAST x", error(2, u"(")},
        {u"CAST(x NUMBER)", error(2, u"AS")},
        {u"CAST(x AS NUMBER", error(2, u")")},
        {u"CAST(x AS NUMBER(a))", error(3)},
        {u"CAST(x AS NUMBER(15, b))", error(3)},
        {u"CAST(x AS STRING(99999999999))", error(3)},
        {u"CAST(x AS NUMBER(15 2))", error(2, u")")},
        {u"CAST(x AS NUMBER) Total", error(1)},
        {u"DATETIME(2024, 13, 1)", error(7, u"DATETIME")},
        {u"DATETIME(2024, 1)", error(7, u"DATETIME")},
        {u"DATETIME(2024, 1, 1.5)", error(7, u"DATETIME")},
        {u"DATETIME(2024, 1, 1, -1, 0, 0)", error(7, u"DATETIME")},
        {u"DATETIME(0, 1, 1)", error(7, u"DATETIME")},
        // with a constant first part every part is checked as a number
        {u"DATETIME(2024, 13, a)", error(7, u"DATETIME")},
        {u"DATETIME(2024, 1, a)", error(7, u"DATETIME")},
        {u"DATETIME 2024", error(2, u"(")},
        {u"BEGINOFPERIOD(d, SECOND)", error(7, u"BEGINOFPERIOD")},
        {u"ENDOFPERIOD(d, FORTNIGHT)", error(7, u"BEGINOFPERIOD")},
        {u"BEGINOFPERIOD(d, MONTH", error(2, u")")},
        {u"YEAR(d, e)", error(7)},
        {u"YEAR()", error(7)},
        {u"YEAR(d,)", error(2, u",")},
        {u"CASE a THEN 1 END", error(2, u"WHEN")},
        {u"CASE WHEN a 1 END", error(2, u"THEN")},
        {u"CASE WHEN a THEN 1", error(2, u"END")},
        {u"x LIKE y", error(3, u"ESCAPE")},
        {u"x LIKE 5", error(3)},
        {u"x LIKE &Mask", error(37, u"Mask")},
        {u"x LIKE \"a\" ESCAPE \"!!\"", error(3, u"ESCAPE")},
        {u"x LIKE \"a\" ESCAPE y", error(3, u"ESCAPE")},
        {u"x REFS 1", error(13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        EXPECT_EQ(conditionError(c.text), c.error);
    }
}

// Each nested level costs a recursive parser a stretch of the call stack, so depth has to end in
// an ordinary compile error before the stack runs out.
TEST_F(ParserTest, TextsNestedWithoutEndAreRefused) {
    auto repeat = [](const core::wstring& unit, int count) {
        core::wstring text;
        for (int i = 0; i < count; ++i) text += unit;
        return text;
    };
    // Brackets, prefix operators and subqueries each nest by a route of their own, so each needs
    // its own text. None of the nested texts is closed, so the limit has to be met on the way
    // down, before the missing ends are noticed.
    const core::wstring deep[] = {
        u"SELECT " + repeat(u"(", 100000) + u"a",
        u"SELECT " + repeat(u"NOT ", 100000) + u"a",
        u"SELECT " + repeat(u"- ", 100000) + u"a",
        u"SELECT a FROM T WHERE " + repeat(u"a IN (SELECT b FROM U WHERE ", 5000) + u"b",
        u"SELECT a FROM " + repeat(u"(SELECT a FROM ", 5000) + u"T",
        // operators chained at one level deepen the tree as much
        u"SELECT a" + repeat(u" + a", 100000),
        u"SELECT a FROM T WHERE a" + repeat(u" OR a", 100000),
        u"SELECT a FROM T WHERE a = 1" + repeat(u" AND a = 1", 100000),
        u"SELECT a" + repeat(u" * a", 100000),
    };
    for (const core::wstring& text : deep) {
        // Only the beginning of the text goes into the trace, as the whole would be hundreds of
        // thousands of characters long.
        SCOPED_TRACE(core::to_utf8(text.substr(0, 40)));
        EXPECT_EQ(parseError(text).first, select_too_complex);
    }
    // Nesting and chains within the statements' limit are accepted: the statement is one level,
    // each parenthesis or chained operator one more.
    const core::wstring nested = u"SELECT " + repeat(u"(", 999) + u"a" + repeat(u")", 999) + u" FROM T";
    EXPECT_EQ(parseError(nested).first, -1);
    EXPECT_EQ(parseError(u"SELECT " + repeat(u"(", 1000) + u"a" + repeat(u")", 1000) + u" FROM T").first,
              select_too_complex);
    EXPECT_EQ(parseError(u"SELECT a" + repeat(u" + a", 999) + u" FROM T").first, -1);
    EXPECT_EQ(parseError(u"SELECT a" + repeat(u" + a", 1000) + u" FROM T").first, select_too_complex);
    // The parse before this one ended in an exception, so a depth that was not given back on the
    // way out would make this short text fail.
    EXPECT_EQ(parseError(u"SELECT a FROM T WHERE a > 1").first, -1) << "the depth is back to zero";
}

TEST_F(ParserTest, LikePatternParameters) {
    query_->setParameter(u"Mask", core::Value(u"a%"));
    EXPECT_EQ(shape(condition(u"x LIKE &Mask").get()), "Like(x, &Mask)");
    query_->setParameter(u"Mask", core::Value(5));
    // A pattern parameter must hold a string: the number 5 is refused while the text is parsed.
    EXPECT_EQ(conditionError(u"x LIKE &Mask"), error(3));
    // This has to come after the calls of setParameter(), since each of them clears the flag. With
    // the flag set, a parameter without a value is accepted as a pattern.
    query_->setParametersDeferred(true);
    EXPECT_EQ(shape(condition(u"x LIKE &Unset").get()), "Like(x, &Unset)");
    auto like = condition(u"x LIKE \"a!%\" ESCAPE \"!\"");
    // The cast relies on LIKE being the top node. With NOT LIKE the top node would be the
    // negation, and the LIKE node its operand.
    EXPECT_EQ(static_cast<LikeNode*>(like.get())->escape(), u'!');
}

TEST_F(ParserTest, CastTargets) {
    struct Case {
        const char16_t* text;
        int type;
        // Both are 0 when the text gives no size, as in the plain ЧИСЛО.
        uint32_t length, scale;
    };
    const Case cases[] = {{u"CAST(x AS NUMBER(15, 2))", core::Type::Number, 15, 2},
                          {u"CAST(x AS ЧИСЛО)", core::Type::Number, 0, 0},
                          {u"CAST(x AS STRING(10))", core::Type::String, 10, 0},
                          {u"CAST(x AS BOOLEAN)", core::Type::Boolean, 0, 0},
                          {u"ВЫРАЗИТЬ(x КАК ДАТА)", core::Type::Date, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        ExprNodeRef node = condition(c.text);
        // The kind must be certain before the static_cast below, which checks nothing itself, so a
        // mismatch ends the test here.
        ASSERT_EQ(node->kindId(), node_kind::cast);
        TypeLiteralNode* target = static_cast<CastNode*>(node.get())->targetType();
        ASSERT_TRUE(target);
        EXPECT_EQ(target->type().code(), c.type);
        EXPECT_EQ(target->length(), c.length);
        EXPECT_EQ(target->scale(), c.scale);
    }
    // A cast to a table is told by its name rather than by a type literal. The field read after
    // the dot becomes the outer node, with the cast as its operand 0.
    ExprNodeRef deref = condition(u"CAST(x AS Справочник.Товары).Наименование");
    ASSERT_EQ(deref->kindId(), node_kind::deref_field);
    auto* cast = static_cast<CastNode*>(deref->operand(0));
    EXPECT_EQ(cast->tableName(), u"Справочник.Товары");
    // Column aliases do not show in the shape, so this equals what the same list would give
    // without AS A1.
    EXPECT_EQ(shape(condition(u"CAST(x AS T).Part.(a AS A1, b)").get()), "Columns(a, b)");
}

TEST_F(ParserTest, PeriodFunctionsTakeTheirUnit) {
    struct Case {
        const char16_t* text;
        int32_t period;
    };
    // The unit may be left out, and the node then holds 4. The language of the unit need not match
    // that of the function, as ENDOFPERIOD with ПОЛУГОДИЕ shows.
    const Case cases[] = {{u"BEGINOFPERIOD(d)", 4},
                          {u"BEGINOFPERIOD(d, MONTH)", 6},
                          {u"ENDOFPERIOD(d, ПОЛУГОДИЕ)", 10},
                          {u"КОНЕЦПЕРИОДА(d, MINUTE)", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        ExprNodeRef node = condition(c.text);
        // Functions for the beginning and for the end of a period both give this node type, so one
        // cast serves all the cases.
        EXPECT_EQ(static_cast<PeriodBoundaryNode*>(node.get())->period(), c.period);
    }
}

TEST_F(ParserTest, InSubqueriesAreDistinct) {
    ExprNodeRef node = condition(u"x IN (SELECT a FROM T) AND y NOT IN ИЕРАРХИИ (SELECT b FROM U)");
    // The shape lists only the tested operand. The subquery is not among the operands and has to
    // be reached through the node, as below.
    EXPECT_EQ(shape(node.get()), "And(InSubquery(x), Not(InHierarchySubquery(y)))");
    auto* in = static_cast<InSubqueryNode*>(node->operand(0));
    QueryTranslator* nested = in->subquery()->nested();
    ASSERT_TRUE(nested);
    // Neither subquery says DISTINCT: the parser sets it, as repeated values cannot change the
    // result of IN.
    EXPECT_TRUE(nested->distinct());
    EXPECT_EQ(nested->parent(), query_.get());
    EXPECT_EQ(shape(nested->selectItem(0)->node.get()), "a");
    // NOT IN is a negation around the plain node, hence the additional step down through operand
    // 0.
    EXPECT_EQ(node->operand(1)->operand(0)->kindId(), node_kind::in_hierarchy_subquery);
}

TEST_F(ParserTest, FromListsAndJoins) {
    // A join is kept in the list of its left source, and left and right are positions in the list
    // of sources. The cases use kind 1 for LEFT, 2 for RIGHT, 3 for FULL and 4 for INNER, which is
    // also what a bare JOIN means.
    struct Join {
        size_t left, right;
        int32_t kind;
        const char* condition;
    };
    struct Case {
        const char16_t* text;
        std::vector<core::wstring> sources;
        std::vector<Join> joins;
    };
    // The place of ON decides the tree. With "T2 ON c1 LEFT JOIN T3 ON c2" the first join is
    // complete, and the second hangs on T1 again. With "T2 LEFT JOIN T3 ON c2 ON c1" the inner
    // pair closes first, so T3 hangs on T2. The table A may appear twice when the aliases differ,
    // and a comma in front of LEFT JOIN does not start a new source: the join still goes to A.
    const Case cases[] = {
        {u"SELECT a FROM T1 LEFT JOIN T2 ON c1 LEFT JOIN T3 ON c2",
         {u"T1", u"T2", u"T3"},
         {{0, 1, 1, "c1"}, {0, 2, 1, "c2"}}},
        {u"SELECT a FROM T1 LEFT JOIN T2 LEFT JOIN T3 ON c2 ON c1",
         {u"T1", u"T2", u"T3"},
         {{0, 1, 1, "c1"}, {1, 2, 1, "c2"}}},
        {u"SELECT a FROM T1 LEFT JOIN T2 INNER JOIN T3 ON x ON y",
         {u"T1", u"T2", u"T3"},
         {{0, 1, 1, "y"}, {1, 2, 4, "x"}}},
        {u"ВЫБРАТЬ a ИЗ A ЛЕВОЕ СОЕДИНЕНИЕ B ПО c", {u"A", u"B"}, {{0, 1, 1, "c"}}},
        {u"SELECT a FROM A LEFT JOIN B ON c", {u"A", u"B"}, {{0, 1, 1, "c"}}},
        {u"SELECT a FROM A LEFT OUTER JOIN B ON c", {u"A", u"B"}, {{0, 1, 1, "c"}}},
        {u"SELECT a FROM A JOIN B ON c", {u"A", u"B"}, {{0, 1, 4, "c"}}},
        {u"SELECT a FROM A INNER JOIN B ON c", {u"A", u"B"}, {{0, 1, 4, "c"}}},
        {u"SELECT a FROM A RIGHT JOIN B ON c, T FULL JOIN U ON d",
         {u"A", u"B", u"T", u"U"},
         {{0, 1, 2, "c"}, {2, 3, 3, "d"}}},
        {u"SELECT a FROM A, A AS A2", {u"A", u"A"}, {}},
        {u"SELECT a FROM A, LEFT JOIN B ON c", {u"A", u"B"}, {{0, 1, 1, "c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        parse(c.text);
        std::vector<std::shared_ptr<QuerySource>>& sources = query_->sources();
        std::vector<core::wstring> names;
        for (const auto& source : sources) names.push_back(source->name);
        EXPECT_EQ(names, c.sources);
        size_t joins = 0;
        for (const Join& expected : c.joins) {
            const auto& list = sources.at(expected.left)->joins;
            bool found = false;
            for (const QuerySource::Join& join : list) {
                // Compared as pointers, so a join must refer to the very object in the source list
                // and not to a copy. Names would not do, since two sources may share one.
                if (join.right != sources.at(expected.right)) continue;
                found = true;
                EXPECT_EQ(join.joinKind, expected.kind);
                EXPECT_EQ(shape(join.condition.get()), expected.condition);
            }
            EXPECT_TRUE(found) << expected.left << " -> " << expected.right;
        }
        // The loop above finds only the joins that are expected. The total over all sources
        // catches a surplus one, for instance in the case that expects none.
        for (const auto& source : sources) joins += source->joins.size();
        EXPECT_EQ(joins, c.joins.size());
    }
}

TEST_F(ParserTest, SourcesAndTheirAliases) {
    parse(u"SELECT a FROM Reg.Balance(&Date, Account = &Acc) AS R, T, (SELECT b FROM U) AS Q");
    std::vector<std::shared_ptr<QuerySource>>& sources = query_->sources();
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0]->alias, u"R");
    EXPECT_TRUE(sources[0]->aliasGiven);
    // The texts are cut at the comma and otherwise kept as written, so the second begins with its
    // blank.
    EXPECT_EQ(sources[0]->parameterTexts, (std::vector<core::wstring>{u"&Date", u" Account = &Acc"}));
    // Without AS the table name becomes the alias, and aliasGiven tells this from an alias written
    // in the text.
    EXPECT_EQ(sources[1]->alias, u"T");
    EXPECT_FALSE(sources[1]->aliasGiven);
    EXPECT_TRUE(sources[1]->parameterTexts.empty());
    EXPECT_EQ(sources[2]->alias, u"Q");
    EXPECT_TRUE(sources[2]->aliasGiven);
    EXPECT_TRUE(sources[2]->name.empty());
    ASSERT_TRUE(sources[2]->subquery);
    auto* nested = static_cast<QueryTranslator*>(sources[2]->subquery.get());
    EXPECT_EQ(nested->parent(), query_.get());
    // True for a subquery listed directly in FROM and false for one that is joined, as the second
    // statement below shows. Both have the enclosing translator as their parent.
    EXPECT_TRUE(nested->outerNames());
    EXPECT_TRUE(nested->compiled());
    // -1 marks a source that stands outside any braced section.
    for (const auto& source : sources) EXPECT_EQ(source->sectionId, -1);

    parse(u"SELECT a FROM A LEFT JOIN (SELECT b FROM U) AS J ON c");
    auto* joined = static_cast<QueryTranslator*>(query_->sources().at(1)->subquery.get());
    ASSERT_TRUE(joined);
    EXPECT_FALSE(joined->outerNames());
}

TEST_F(ParserTest, FromErrors) {
    struct Case {
        const char16_t* text;
        std::pair<int32_t, core::wstring> error;
    };
    // Aliases must differ even when they were not written, so "A, A" clashes on the table name.
    // Case is ignored, and the message quotes the second spelling, x for X and x. A subquery has
    // no name to fall back on, so leaving out its alias is an error both in the list and in a
    // join.
    const Case cases[] = {
        {u"SELECT a FROM A, A", error(11, u"A")},
        {u"SELECT a FROM A AS X, B AS x", error(11, u"x")},
        {u"SELECT a FROM (SELECT a FROM T)", error(10)},
        {u"SELECT a FROM (SELECT a FROM T", error(2, u")")},
        {u"SELECT a FROM A LEFT JOIN B WHERE c", error(13)},
        {u"SELECT a FROM WHERE c", error(12)},
        {u"SELECT a FROM", error(12)},
        {u"SELECT a FROM A LEFT B ON c", error(2, u"JOIN")},
        {u"SELECT a FROM A JOIN 5 ON c", error(13)},
        {u"SELECT a FROM A JOIN (SELECT b FROM U) ON c", error(10)},
        {u"SELECT a FROM Reg.Balance(&Date", error(2, u")")},
        {u"SELECT a FROM Unknown", error(9, u"Unknown")},
        {u"SELECT a FROM A AS", error(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        EXPECT_EQ(parseError(c.text), c.error);
    }
}

TEST_F(ParserTest, BraceModeGivesSourcesTheirSection) {
    query_->setText(u"SELECT a FROM A {LEFT JOIN B ON c}");
    // The mode has to be on before parse(), since it decides whether the text in braces is read at
    // all.
    query_->setBraceMode(true);
    query_->parse(ParseArgs{});
    ASSERT_EQ(query_->sources().size(), 2u);
    EXPECT_EQ(query_->sources()[0]->sectionId, -1);
    // The first braced section has the number 0, and the joined source carries it. The join itself
    // is still recorded on A, outside the braces.
    EXPECT_EQ(query_->sources()[1]->sectionId, 0);
    ASSERT_EQ(query_->sources()[0]->joins.size(), 1u);

    // Without the mode the braced part is passed over as if it were not there, leaving one source
    // and no join.
    parse(u"SELECT a FROM A {LEFT JOIN B ON c}");
    ASSERT_EQ(query_->sources().size(), 1u);
    EXPECT_TRUE(query_->sources()[0]->joins.empty());
}

}  // namespace
}  // namespace korvane::query
