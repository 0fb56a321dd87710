// The fragment writer: precedence and parentheses, function and list forms, aliases, existence
// tests and NULL propagation.
#include "stmtmodel/sql_fragment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/core/wstring.h"
#include "stmtmodel/sql_text_writer.h"
#include "stmttext/fragment_builders.h"
#include "utf8_text.h"

namespace korvane {
namespace {

using K = SqlFragmentKind;

// Columns default to scope_main; tests that need a field of a joined level pass scope_further,
// because level mode and scope combination treat the two differently.
SqlFragmentRef col(const char* name, int32_t scope = scope_main) {
    return makeTextFragment(K::Column, scope, core::ascii_to_wide(name));
}
// The text goes out exactly as given, so type names such as BINARY(1), date parts and signed
// numbers are also passed as literals.
SqlFragmentRef lit(const char* text) { return makeLiteral(text); }
// Children are positional and the kind gives them their meaning. Case reads condition and value
// pairs, and a child left over at the end is the ELSE: {a, b, c} becomes WHEN a THEN b ELSE c.
// SimpleCase has its operand in front of the pairs.
SqlFragmentRef op(K kind, std::initializer_list<SqlFragmentRef> children) { return makeFragment(kind, children); }

using korvane::testing::utf8;

// Stands in for the statement translator with predictable answers, so the expected texts can be
// spelled out. It hands out aliases, names the tables of a correlated level and supplies the join
// condition of a level from a map the test fills.
class CountingHost : public SqlWriterHost {
public:
    // The increment comes first, so the first alias is f_1 and the counter afterwards equals the
    // number of aliases handed out, which a test reads back.
    core::wstring newColumnAlias() override { return u"f_" + core::ascii_to_wide(std::to_string(++aliases)); }
    void writeCorrelatedFrom(int32_t level, core::wstring& out) override {
        // Appends only the table and its alias, "T2 L2" for level 2. The FROM keyword and the
        // comma between two levels are left to the exists fragment.
        out += u"T" + core::ascii_to_wide(std::to_string(level)) + u" L" + core::ascii_to_wide(std::to_string(level));
    }
    SqlFragmentRef levelJoinCondition(int32_t level) override {
        // Looked up with count first, because operator[] would insert an empty entry for an
        // unknown level. An empty reference tells the writer that the level has no join condition.
        if (joins.count(level) == 0) return {};
        return joins[level];
    }
    int aliases = 0;
    std::map<int32_t, SqlFragmentRef> joins;
};

struct WriterCase {
    const char* name;
    SqlFragmentRef fragment;
    const char* expected;
};

// The comparison is of the exact text, line breaks included: OR breaks the line after itself, AND
// between plain operands does not, and CASE puts its parts on separate lines.
TEST(SqlFragmentWriter, WritesOperatorsWithParenthesesByPrecedence) {
    const SqlFragmentRef a = col("a"), b = col("b"), c = col("c"), d = col("d");
    // Parentheses appear where the text would otherwise regroup. With a=10, b=4, c=3, a - (b - c)
    // is 9 but a - b - c is 3, so the right operand of a subtraction or division keeps them at
    // equal precedence. a + (b - c) is 9 either way and loses them. Function arguments, CAST and
    // the parts of CASE are already delimited and need none.
    const WriterCase cases[] = {
        {"mul over add", op(K::Multiply, {op(K::Add, {a, b}), c}), "(a + b) * c"},
        {"add over sub left", op(K::Add, {op(K::Subtract, {a, b}), c}), "a - b + c"},
        {"add over sub right", op(K::Add, {a, op(K::Subtract, {b, c})}), "a + b - c"},
        {"sub over sub right", op(K::Subtract, {a, op(K::Subtract, {b, c})}), "a - (b - c)"},
        {"sub over add right", op(K::Subtract, {a, op(K::Add, {b, c})}), "a - (b + c)"},
        {"sub over sub left", op(K::Subtract, {op(K::Subtract, {a, b}), c}), "a - b - c"},
        {"div over mul right", op(K::Divide, {a, op(K::Multiply, {b, c})}), "a / (b * c)"},
        {"div over div right", op(K::Divide, {a, op(K::Divide, {b, c})}), "a / (b / c)"},
        {"mul over div left", op(K::Multiply, {op(K::Divide, {a, b}), c}), "a / b * c"},
        {"negative literal", op(K::Subtract, {a, lit("-3")}), "a - -3"},
        {"negate negative literal", op(K::Negate, {lit("-3")}), "- -3"},
        {"negate negate", op(K::Negate, {op(K::Negate, {a})}), "- - a"},
        {"negate sum", op(K::Negate, {op(K::Add, {a, b})}), "- (a + b)"},
        {"negate product", op(K::Negate, {op(K::Multiply, {a, b})}), "- (a * b)"},
        {"or under and", op(K::And, {op(K::Or, {op(K::Equal, {a, b}), op(K::Equal, {c, d})}), op(K::Less, {a, c})}),
         "(a = b OR\nc = d) AND a < c"},
        {"and under or", op(K::Or, {op(K::And, {op(K::Equal, {a, b}), op(K::Equal, {c, d})}), op(K::Less, {a, c})}),
         "a = b AND c = d OR\na < c"},
        {"and over and right",
         op(K::And, {op(K::Equal, {a, b}), op(K::And, {op(K::Equal, {c, d}), op(K::IsNull, {a})})}),
         "a = b AND c = d AND a IS NULL"},
        {"not of or", op(K::Not, {op(K::Or, {op(K::Equal, {a, b}), op(K::Equal, {c, d})})}), "NOT (a = b OR\nc = d)"},
        {"not of and", op(K::Not, {op(K::And, {op(K::Equal, {a, b}), op(K::Equal, {c, d})})}), "NOT (a = b AND c = d)"},
        {"not of comparison", op(K::Not, {op(K::Equal, {a, b})}), "NOT a = b"},
        {"comparison of sums", op(K::GreaterOrEqual, {op(K::Add, {a, b}), op(K::Multiply, {c, d})}), "a + b >= c * d"},
        {"every comparison",
         op(K::And, {op(K::And, {op(K::Greater, {a, b}), op(K::LessOrEqual, {a, b})}), op(K::NotEqual, {a, b})}),
         "a > b AND a <= b AND a <> b"},
        {"is not null of or", op(K::IsNotNull, {op(K::Or, {a, b})}), "(a OR\nb) IS NOT NULL"},
        {"cast never parenthesised", op(K::Cast, {op(K::Or, {a, b}), lit("BINARY(1)")}), "CAST(a OR\nb AS BINARY(1))"},
        {"functions", op(K::Add, {op(K::Sum, {op(K::Add, {a, b})}), op(K::CountDistinct, {c})}),
         "SUM(a + b) + COUNT(DISTINCT c)"},
        {"substring", op(K::Substring, {op(K::Min, {op(K::Add, {a, b})}), lit("5"), lit("16")}),
         "SUBSTRING(MIN(a + b), 5, 16)"},
        {"datepart and dateadd",
         op(K::DateAdd, {lit("DAY"), op(K::Subtract, {a, lit("1")}), op(K::DatePart, {lit("YEAR"), d})}),
         "DATEADD(DAY, a - 1, DATEPART(YEAR, d))"},
        {"count all, avg, max, floor",
         op(K::Add, {op(K::Add, {op(K::CountAll, {}), op(K::Avg, {a})}), op(K::Floor, {op(K::Max, {b})})}),
         "COUNT(*) + AVG(a) + FLOOR(MAX(b))"},
        {"identity", op(K::Identity, {}), "IDENTITY (INT, 1, 1)"},
        {"case", op(K::Case, {op(K::Equal, {a, b}), c, op(K::Or, {a, b}), d, lit("NULL")}),
         "CASE\nWHEN a = b\nTHEN c\nWHEN a OR\nb\nTHEN d\nELSE NULL\nEND"},
        {"case without else", op(K::Case, {op(K::Equal, {a, b}), c}), "CASE\nWHEN a = b\nTHEN c\nEND"},
        {"case under multiply", op(K::Multiply, {op(K::Case, {a, b, c}), d}), "CASE\nWHEN a\nTHEN b\nELSE c\nEND * d"},
        {"simple case", op(K::SimpleCase, {op(K::Add, {a, b}), c, d, lit("2"), a, lit("NULL")}),
         "CASE a + b\nWHEN c\nTHEN d\nWHEN 2\nTHEN a\nELSE NULL\nEND"},
        {"simple case without else", op(K::SimpleCase, {a, lit("1"), b}), "CASE a\nWHEN 1\nTHEN b\nEND"},
        {"simple case of a condition", op(K::SimpleCase, {op(K::Or, {a, b}), lit("TRUE"), c}),
         "CASE a OR\nb\nWHEN TRUE\nTHEN c\nEND"},
        {"like", op(K::Like, {a, lit("N'x%'")}), "a LIKE N'x%'"},
        {"like escape", op(K::Like, {a, lit("N'x!%'"), lit("N'!'")}), "a LIKE N'x!%' ESCAPE N'!'"},
        {"in", op(K::In, {op(K::Add, {a, b}), lit("1"), lit("-2")}), "a + b IN (1,-2)"},
        {"not in of or", op(K::NotIn, {op(K::Or, {a, b}), lit("1")}), "(a OR\nb) NOT IN (1)"},
        {"pass", op(K::Multiply, {op(K::Pass, {op(K::Add, {a, b})}), c}), "(a + b) * c"},
        {"none writes nothing", op(K::None, {a}), ""},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the row name tells which tree
    // failed.
    for (const WriterCase& t : cases) EXPECT_EQ(utf8(writeFragment(t.fragment)), t.expected) << t.name;
}

// Two adjacent minus signs start a comment in SQL, so the rest of the line would silently drop out
// of the statement. The writer has to put a space between them however they come together.
TEST(SqlFragmentWriter, NeverWritesTwoMinusSignsInARow) {
    const SqlFragmentRef minus = lit("-1");
    // The pairs arise from a binary operator before a negative literal, from nested negation, from
    // list items and from text that merely ends in a minus. Only the absence of "--" is checked
    // here; the exact spacing of some of these is covered by the table above.
    const SqlFragmentRef trees[] = {
        op(K::Subtract, {col("a"), minus}),
        op(K::Negate, {minus}),
        op(K::Negate, {op(K::Negate, {minus})}),
        op(K::Add, {minus, minus}),
        op(K::In, {minus, minus, minus}),
        op(K::Subtract, {minus, op(K::Negate, {minus})}),
        // A text that itself begins with "-" right after one that ends with "-".
        op(K::Add, {op(K::Pass, {makeTextFragment(K::Name, scope_constant, u"x-")}), minus}),
    };
    for (const SqlFragmentRef& t : trees) {
        const std::string text = utf8(writeFragment(t));
        EXPECT_EQ(text.find("--"), std::string::npos) << text;
    }
    // The buffer already ends in a minus before the fragment is written, and no parent operator is
    // involved. The space in the result shows that the decision depends on the text written so
    // far, not just on the shape of the tree.
    core::wstring out = u"a-";
    SqlTextWriter ctx;
    ctx.out = &out;
    minus->write(ctx);
    EXPECT_EQ(utf8(out), "a- -1");
}

// Child 0 is the tested value, so list item i is child i. Breaks fall before items 9 and 17, which
// gives lines of eight, and twenty items leave a last line of four. The comma stays at the end of
// the old line.
TEST(SqlFragmentWriter, InListBreaksLineBeforeEveryNinthItem) {
    std::vector<SqlFragmentRef> children{col("x")};
    std::string expected = "x IN (";
    for (int i = 1; i <= 20; ++i) {
        children.push_back(makeLiteral(core::ascii_to_wide(std::to_string(i))));
        if (i > 1) expected += ",";
        if (i == 9 || i == 17) expected += "\n";
        expected += std::to_string(i);
    }
    expected += ")";
    EXPECT_EQ(utf8(writeFragment(makeFragment(K::In, children))), expected);
}

// In alias mode a fragment asks the host for a name the first time and repeats it afterwards.
// Writing sum twice therefore uses one number, and the next fragment gets f_2.
TEST(SqlFragmentWriter, AliasesAreMadeOnceAndNumberedPerHost) {
    CountingHost host;
    const SqlFragmentRef sum = op(K::Sum, {col("a")});
    const SqlFragmentRef other = op(K::Max, {col("b")});
    core::wstring out;
    // The null third value means that no name is given, so the alias has to come from the host.
    SqlTextWriter ctx{&host, write_by_alias, nullptr, &out, true};
    sum->write(ctx);
    out += u",";
    sum->write(ctx);
    out += u",";
    other->write(ctx);
    EXPECT_EQ(utf8(out), "f_1,f_1,f_2");
    // Written in full afterwards, the fragment keeps its text.
    EXPECT_EQ(utf8(writeFragment(sum)), "SUM(a)");

    // A name supplied by the caller replaces the generated one. The host count stays at 2, the two
    // aliases made earlier, which proves that the host was not asked again.
    const core::wstring given = u"_Name";
    const SqlFragmentRef named = col("T.x");
    // Writing appends to the buffer, so the earlier aliases must be cleared before the next
    // comparison.
    out.clear();
    SqlTextWriter byName{&host, write_by_alias, &given, &out, true};
    named->write(byName);
    EXPECT_EQ(utf8(out), "_Name");
    EXPECT_EQ(host.aliases, 2);
}

// Mode 2 writes a level other than the main one. The sum mixes both scopes and so is not replaced
// as a whole; the choice is made further down. T.a becomes f_1, while the further column and the
// constant are written in full.
TEST(SqlFragmentWriter, LevelModeWritesMainLevelColumnsByAlias) {
    CountingHost host;
    const SqlFragmentRef mainColumn = col("T.a", scope_main);
    const SqlFragmentRef furtherColumn = col("L2.b", scope_further);
    const SqlFragmentRef literal = lit("7");
    const SqlFragmentRef tree = op(K::Add, {op(K::Add, {mainColumn, furtherColumn}), literal});
    core::wstring out;
    SqlTextWriter ctx{&host, 2, nullptr, &out, true};
    tree->write(ctx);
    EXPECT_EQ(utf8(out), "f_1 + L2.b + 7");
}

// An exists fragment is written as a subquery only when the text is in full mode and correlation
// is on. Otherwise it shrinks to its condition or to an alias.
TEST(SqlFragmentWriter, ExistsCorrelatesTheLevelsNotBeingWritten) {
    CountingHost host;
    // Only levels 2 and 3 get a join condition. Level 4 has none, so its row must begin WHERE with
    // the condition itself and no stray AND.
    host.joins[2] = op(K::Equal, {col("L2.k", scope_further), col("T.k")});
    host.joins[3] = op(K::Equal, {col("L3.k", scope_further), col("T.j")});
    const SqlFragmentRef condition = op(K::Greater, {col("L2.v", scope_further), lit("0")});
    // An inner level of 0, or one equal to outer, lists a single table. With outer 2 and inner 3
    // both join conditions come first, in level order, and having decides whether the condition
    // follows after AND or in a HAVING clause.
    struct Case {
        int32_t outer, inner;
        bool having;
        uint32_t mode;
        bool correlation;
        const char* expected;
    } cases[] = {
        {2, 0, false, 0, true, "EXISTS(SELECT 1 FROM T2 L2 WHERE L2.k = T.k AND\nL2.v > 0)"},
        {2, 3, false, 0, true, "EXISTS(SELECT 1 FROM T2 L2, T3 L3 WHERE L2.k = T.k AND\nL3.k = T.j AND\nL2.v > 0)"},
        {2, 3, true, 0, true, "EXISTS(SELECT 1 FROM T2 L2, T3 L3 WHERE L2.k = T.k AND\nL3.k = T.j\nHAVING L2.v > 0)"},
        {2, 2, false, 0, true, "EXISTS(SELECT 1 FROM T2 L2 WHERE L2.k = T.k AND\nL2.v > 0)"},
        {2, 0, false, 2, true, "L2.v > 0"},
        {2, 0, false, 1, true, "f_1"},
        {2, 0, false, 0, false, "L2.v > 0"},
        {4, 0, false, 0, true, "EXISTS(SELECT 1 FROM T4 L4 WHERE L2.v > 0)"},
    };
    for (const Case& t : cases) {
        // Built anew for each row, since the levels and the HAVING choice are fixed at creation.
        // The condition goes into child slot 2.
        SqlFragmentRef exists = SqlFragment::makeExists(t.outer, t.inner, t.having);
        exists->setChild(2, condition);
        core::wstring out;
        // One host serves all rows. The mode 1 row still expects f_1 because no row before it asks
        // for an alias; adding such a row above would shift the number.
        SqlTextWriter ctx{&host, t.mode, nullptr, &out, t.correlation};
        exists->write(ctx);
        EXPECT_EQ(utf8(out), t.expected) << t.outer << "," << t.inner << " mode " << t.mode;
    }
}

// An exists can be written as its bare condition and a pass as its bare child, so a parent needs
// their precedence to place parentheses. Two nested passes around a sum still report the sum's 5.
TEST(SqlFragment, PrecedenceFollowsExistsAndPass) {
    SqlFragmentRef exists = SqlFragment::makeExists(2, 0, false);
    exists->setChild(2, op(K::Or, {col("a"), col("b")}));
    EXPECT_EQ(exists->precedence(), 1);
    EXPECT_EQ(op(K::Pass, {op(K::Pass, {op(K::Add, {col("a"), col("b")})})})->precedence(), 5);
    // Only the two inclusive comparisons change. A strict one comes back as it is, and Equal has
    // no strict form, so the answer is None.
    EXPECT_EQ(strictComparisonKind(K::GreaterOrEqual), K::Greater);
    EXPECT_EQ(strictComparisonKind(K::LessOrEqual), K::Less);
    EXPECT_EQ(strictComparisonKind(K::Less), K::Less);
    EXPECT_EQ(strictComparisonKind(K::Equal), K::None);
}

// A tree counts as NULL when its value is certain to be NULL, judged from literals alone. One NULL
// operand is enough for an addition or a substring.
TEST(SqlFragment, IsNullValuePropagatesThroughTheTree) {
    const SqlFragmentRef null = lit("NULL"), lowerNull = makeLiteral(u"null"), zero = lit("0"), a = col("a");
    // For Case and SimpleCase only the result values and the ELSE matter; conditions, the operand
    // and WHEN values do not. {a, 0, NULL, a, null, NULL} is WHEN 0 THEN NULL, WHEN a THEN null,
    // ELSE NULL, hence true. Replace one result by a column and it is false. A pass whose child is
    // empty must answer false rather than follow the empty reference.
    struct Case {
        const char* name;
        SqlFragmentRef fragment;
        bool expected;
    } cases[] = {
        {"lower-case null", lowerNull, true},
        {"zero", zero, false},
        {"column", a, false},
        {"add with null", op(K::Add, {a, null}), true},
        {"substring null length", op(K::Substring, {a, zero, null}), true},
        {"case all null", op(K::Case, {op(K::Equal, {a, zero}), null, op(K::Equal, {a, a}), lowerNull, null}), true},
        {"case one column", op(K::Case, {op(K::Equal, {a, zero}), null, op(K::Equal, {a, a}), a, null}), false},
        {"case null condition only", op(K::Case, {null, zero}), false},
        {"case else column", op(K::Case, {op(K::Equal, {a, zero}), null, a}), false},
        {"simple case all null", op(K::SimpleCase, {a, zero, null, a, lowerNull, null}), true},
        {"simple case one column", op(K::SimpleCase, {a, zero, null, a, a}), false},
        {"simple case null operand only", op(K::SimpleCase, {null, zero, a}), false},
        {"simple case else column", op(K::SimpleCase, {null, zero, null, a}), false},
        {"cast of null", op(K::Cast, {null, lit("BINARY(1)")}), true},
        {"sum of null", op(K::Sum, {null}), true},
        {"count all", op(K::CountAll, {}), false},
        {"pass without child", makeFragment(K::Pass, std::vector<SqlFragmentRef>{SqlFragmentRef()}), false},
    };
    for (const auto& t : cases) EXPECT_EQ(t.fragment->isNullValue(), t.expected) << t.name;
}

// Equality is by content, not identity: kind, text, scope and children in order all count. a + b
// and b + a therefore differ, although their values agree.
TEST(SqlFragment, SameAsComparesWholeTrees) {
    const SqlFragmentRef a = col("a"), b = col("b");
    EXPECT_TRUE(a->sameAs(*a));
    // The target type is a child literal, so casts to NUMERIC(5,0) and NUMERIC(6,0) differ only in
    // that child's text.
    EXPECT_TRUE(op(K::Cast, {col("a"), lit("NUMERIC(5,0)")})->sameAs(*op(K::Cast, {a, lit("NUMERIC(5,0)")})));
    EXPECT_FALSE(op(K::Cast, {a, lit("NUMERIC(5,0)")})->sameAs(*op(K::Cast, {a, lit("NUMERIC(6,0)")})));
    EXPECT_FALSE(a->sameAs(*b));
    EXPECT_FALSE(col("a", scope_further)->sameAs(*a));
    EXPECT_FALSE(op(K::Add, {a, b})->sameAs(*op(K::Subtract, {a, b})));
    EXPECT_FALSE(op(K::Add, {a, b})->sameAs(*op(K::Add, {b, a})));
    // An empty child on one side only must compare unequal without being followed.
    EXPECT_FALSE(makeFragment(K::Pass, std::vector<SqlFragmentRef>{SqlFragmentRef()})->sameAs(*op(K::Pass, {a})));
}

// A constant yields to any other scope and scope_further wins over scope_main, at any depth. A
// function or a cast to the count type keeps the scope of its argument.
TEST(SqlFragment, ScopesCombineByTheTable) {
    const SqlFragmentRef c2 = lit("1"), c0 = col("a", scope_main), c1 = col("b", scope_further);
    EXPECT_EQ(op(K::Add, {c2, c2})->scope(), scope_constant);
    EXPECT_EQ(op(K::Add, {op(K::Add, {c2, c0}), c2})->scope(), scope_main);
    EXPECT_EQ(op(K::Add, {c0, c1})->scope(), scope_further);
    EXPECT_EQ(op(K::Add, {c2, c1})->scope(), scope_further);
    EXPECT_EQ(functionFragment(K::Sum, c1)->scope(), scope_further);
    EXPECT_EQ(castToCountType(c0)->scope(), scope_main);
}

// Assigning a reference to itself must not release the fragment before taking it again. The second
// half shows that a copy keeps the fragment alive after the first reference is emptied.
TEST(SqlFragment, SelfAssignmentKeepsTheFragment) {
    SqlFragmentRef ref = col("a");
    SqlFragmentRef& alias = ref;
    ref = alias;
    EXPECT_EQ(utf8(writeFragment(ref)), "a");
    SqlFragmentRef copy = ref;
    ref = SqlFragmentRef();
    EXPECT_EQ(utf8(writeFragment(copy)), "a");
}

// The builders join conditions that may be absent. With one side empty they return the other
// fragment itself, which the pointer comparisons check, and with both empty the result is empty,
// so callers can accumulate conditions without a special first step.
TEST(SqlFragmentBuilders, JoinConditionsAndTypeCodes) {
    const SqlFragmentRef a = op(K::Equal, {col("a"), lit("1")});
    const SqlFragmentRef b = op(K::Equal, {col("b"), lit("2")});
    EXPECT_EQ(utf8(writeFragment(orFragments(a, b))), "a = 1 OR\nb = 2");
    EXPECT_EQ(utf8(writeFragment(andFragments(orFragments(a, b), a))), "(a = 1 OR\nb = 2) AND a = 1");
    EXPECT_EQ(orFragments(SqlFragmentRef(), b).get(), b.get());
    EXPECT_EQ(andFragments(a, SqlFragmentRef()).get(), a.get());
    EXPECT_FALSE(andFragments(SqlFragmentRef(), SqlFragmentRef()));

    EXPECT_EQ(utf8(writeFragment(typeCodeFragment(8))), "0x08");
    EXPECT_EQ(utf8(writeFragment(typeCodeFragment(5))), "0x05");
    // Code 0 stands for no type. As a fragment it becomes a typed NULL, one byte wide like the
    // other codes, while appendTypeCode below writes a bare NULL.
    EXPECT_EQ(utf8(writeFragment(typeCodeFragment(0))), "CAST(NULL AS BINARY(1))");
    core::wstring code;
    appendTypeCode(0, code);
    appendTypeCode(2, code);
    EXPECT_EQ(utf8(code), "NULL0x02");
    core::wstring quoted;
    // Every quote is doubled, even those that already stand in pairs: the three in a'b'' become
    // six. No enclosing quotes are added.
    appendDoubledQuotes(u"a'b''", quoted);
    EXPECT_EQ(utf8(quoted), "a''b''''");
}

}  // namespace
}  // namespace korvane
