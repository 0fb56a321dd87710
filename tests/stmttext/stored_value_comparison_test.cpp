// Comparisons of values stored in several columns: same-type and different-type comparisons,
// type tests and type-column conversions, compared as whole condition texts.
#include "stmttext/stored_value_comparison.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/case_fold.h"
#include "stmtmodel/sql_text_writer.h"
#include "stored_value_support.h"
#include "utf8_text.h"

namespace korvane {
namespace {

using K = SqlFragmentKind;

using korvane::testing::utf8;

// Checks the SQL text built for comparing, type-testing and converting values spread over several
// columns. The fixture feeds StoredValueComparison with fixed table numbers; each test describes
// operands as a type plus its column names, builds one fragment per table row, writes it out and
// compares the whole string. Goods resolves to 0x00000005 whatever its letter case and any other
// table to 0x00000009, a number no expected text contains, so a lookup for the wrong table shows
// up as a mismatch.
class GoodsIsTableFive : public TableNumberLiterals {
public:
    core::wstring tableNumberLiteral(const SqlTypeComponent& c) override {
        return core::equals_nocase(c.refTable, u"Goods") ? u"0x00000005" : u"0x00000009";
    }
};

// The defaults describe a component that is not a reference; a reference passes its kind, and a
// table name only when it is limited to one table. Numerics get length 10, strings 20 and the rest
// 0.
SqlTypeComponent sizedComponent(int32_t kind, const char16_t* table = u"", int32_t refKind = ref_kind_none) {
    const int32_t length = kind == sql_numeric ? 10 : kind == sql_string ? 20 : 0;
    return SqlTypeComponent(kind, length, 0, false, 0, table, refKind);
}
// In the expected texts these kinds appear as type literals: 0x01 undefined, 0x03 numeric, 0x05
// string and 0x08 reference.
const SqlTypeComponent numeric10 = sizedComponent(sql_numeric);
const SqlTypeComponent text = sizedComponent(sql_string);
const SqlTypeComponent undefined = sizedComponent(sql_undefined);
const SqlTypeComponent anyRef = sizedComponent(sql_ref, u"", ref_any);
const SqlTypeComponent goodsRef = sizedComponent(sql_ref, u"Goods", ref_table);

using korvane::testing::stored_value;

class StoredValueComparisonTest : public ::testing::Test {
protected:
    // Must stay declared before cmp: members are initialised in declaration order, and cmp is
    // constructed from this one.
    GoodsIsTableFive tables;
    StoredValueComparison cmp{tables};
};

// Both operands have the same layout, so columns pair up by position. Ordering is lexicographic: a
// later column counts only when the earlier ones are equal, and the requested operator reaches
// only the last column, the earlier ones using its strict form. With >=, two values (0x03, 7, '')
// fail both > tests, pass both equalities and are accepted by '' >= ''. Null matching adds an IS
// NULL alternative to the first column alone.
TEST_F(StoredValueComparisonTest, SameTypeComparisons) {
    // Column order is part of the input: the type column first, then one value column for each
    // component.
    const StoredValue lc = stored_value({numeric10, text}, {"L._V_T", "L._V_N", "L._V_S"});
    const StoredValue rc = stored_value({numeric10, text}, {"R._V_T", "R._V_N", "R._V_S"});
    const StoredValue la = stored_value({anyRef}, {"L._R_TRef", "L._R_RRef"});
    const StoredValue ra = stored_value({anyRef}, {"R._R_TRef", "R._R_RRef"});
    const StoredValue ln = stored_value({numeric10}, {"L._N"});
    const StoredValue rn = stored_value({numeric10}, {"R._N"});
    struct Case {
        const char* name;
        SqlFragmentRef condition;
        // Includes the writer's layout, a line break after each OR, and parentheses only where an
        // OR sits inside an AND.
        const char* expected;
    } cases[] = {
        {"composite <", cmp.orderedComparison(lc, rc, K::Less),
         "L._V_T < R._V_T OR\nL._V_T = R._V_T AND (L._V_N < R._V_N OR\nL._V_N = R._V_N AND L._V_S < R._V_S)"},
        {"composite >=", cmp.orderedComparison(lc, rc, K::GreaterOrEqual),
         "L._V_T > R._V_T OR\nL._V_T = R._V_T AND (L._V_N > R._V_N OR\nL._V_N = R._V_N AND L._V_S >= R._V_S)"},
        {"any reference <=", cmp.orderedComparison(la, ra, K::LessOrEqual),
         "L._R_TRef < R._R_TRef OR\nL._R_TRef = R._R_TRef AND L._R_RRef <= R._R_RRef"},
        {"single column >", cmp.orderedComparison(ln, rn, K::Greater), "L._N > R._N"},
        {"composite =", cmp.equalityComparison(lc, rc, K::Equal),
         "L._V_T = R._V_T AND L._V_N = R._V_N AND L._V_S = R._V_S"},
        {"composite <>", cmp.equalityComparison(lc, rc, K::NotEqual),
         "L._V_T <> R._V_T OR\nL._V_N <> R._V_N OR\nL._V_S <> R._V_S"},
        {"null-matching =", cmp.equalityComparison(lc, rc, K::Equal, true),
         "(L._V_T IS NULL AND R._V_T IS NULL OR\nL._V_T = R._V_T) AND L._V_N = R._V_N AND L._V_S = R._V_S"},
        {"single column =", cmp.equalityComparison(ln, rn, K::Equal), "L._N = R._N"},
    };
    for (const Case& t : cases) EXPECT_EQ(utf8(writeFragment(t.condition)), t.expected) << t.name;
}

// Only components both types share can match. With none, = becomes 1 = 0 and <> becomes 1 <> 0. An
// operand lacking a type or table column supplies a literal instead, so a plain string stands as
// 0x05 against a composite.
TEST_F(StoredValueComparisonTest, DifferentTypeComparisons) {
    const StoredValue n = stored_value({numeric10}, {"L._N"});
    const StoredValue s = stored_value({text}, {"R._S"});
    const StoredValue ns = stored_value({numeric10, text}, {"L._V_T", "L._V_N", "L._V_S"});
    // Undefined has no value column, so equality here means both type columns hold 0x01. For >=,
    // types 0x03 and 0x05 fail both branches, while 0x01 and 0x01 pass the second; strict > has no
    // equality branch at all.
    const StoredValue un = stored_value({undefined, numeric10}, {"L._V_T", "L._V_N"});
    const StoredValue us = stored_value({undefined, text}, {"R._V_T", "R._V_S"});
    const StoredValue la = stored_value({anyRef}, {"L._R_TRef", "L._R_RRef"});
    // A one-table reference is stored in a single column, so its table number comes from the
    // fixture as 0x00000005. In ordered comparisons both type literals are still written, giving
    // the constant 0x08 < 0x08.
    const StoredValue rg = stored_value({goodsRef}, {"R._G_RRef"});
    const StoredValue lg = stored_value({goodsRef}, {"L._G_RRef"});
    struct Case {
        const char* name;
        SqlFragmentRef condition;
        const char* expected;
    } cases[] = {
        {"numeric10 = string", cmp.compareCompositeEquality(n, s, K::Equal), "1 = 0"},
        {"numeric10 <> string", cmp.compareCompositeEquality(n, s, K::NotEqual), "1 <> 0"},
        {"numeric10 = string, null-matching", cmp.compareCompositeEquality(n, s, K::Equal, true),
         "L._N IS NULL AND R._S IS NULL OR\n1 = 0"},
        {"composite = string", cmp.compareCompositeEquality(ns, s, K::Equal), "L._V_T = 0x05 AND L._V_S = R._S"},
        {"composite <> string", cmp.compareCompositeEquality(ns, s, K::NotEqual), "L._V_T <> 0x05 OR\nL._V_S <> R._S"},
        {"string = composite", cmp.compareCompositeEquality(s, ns, K::Equal), "L._V_T = 0x05 AND R._S = L._V_S"},
        {"any = one table", cmp.compareCompositeEquality(la, rg, K::Equal),
         "L._R_TRef = 0x00000005 AND L._R_RRef = R._G_RRef"},
        {"one table <> any", cmp.compareCompositeEquality(rg, la, K::NotEqual),
         "0x00000005 <> L._R_TRef OR\nR._G_RRef <> L._R_RRef"},
        {"undefined only common, >=", cmp.compareCompositeOrdered(un, us, K::GreaterOrEqual),
         "L._V_T > R._V_T OR\nL._V_T = 0x01 AND 0x01 = R._V_T"},
        {"undefined only common, >", cmp.compareCompositeOrdered(un, us, K::Greater), "L._V_T > R._V_T"},
        {"composite < string", cmp.compareCompositeOrdered(ns, s, K::Less),
         "L._V_T < 0x05 OR\nL._V_T = 0x05 AND L._V_S < R._S"},
        {"any < one table", cmp.compareCompositeOrdered(la, rg, K::Less),
         "0x08 < 0x08 OR\nL._R_TRef < 0x00000005 OR\nL._R_TRef = 0x00000005 AND L._R_RRef < R._G_RRef"},
        {"one table <= one table", cmp.compareCompositeOrdered(lg, rg, K::LessOrEqual),
         "0x08 < 0x08 OR\n0x00000005 < 0x00000005 OR\n0x00000005 = 0x00000005 AND L._G_RRef <= R._G_RRef"},
    };
    for (const Case& t : cases) EXPECT_EQ(utf8(writeFragment(t.condition)), t.expected) << t.name;
}

// A type test checks the type or table columns that exist and requires the value column to be
// non-null. Conversion wraps those tests in a CASE that yields the type, or NULL when no target
// component matches: converting to string, a row of type 0x03 gives NULL.
TEST_F(StoredValueComparisonTest, TypeTestsAndConvertedTypeColumns) {
    const StoredValue a = stored_value({anyRef}, {"X._R_TRef", "X._R_RRef"});
    const StoredValue ns = stored_value({numeric10, text}, {"X._V_T", "X._V_N", "X._V_S"});
    // Same columns as ns although the type has one more component: undefined takes no column, so
    // the string must still be found in _V_S.
    const StoredValue uns = stored_value({undefined, numeric10, text}, {"X._V_T", "X._V_N", "X._V_S"});
    // Inside a composite, an any-table reference takes two columns, table number and reference,
    // after the shared type column.
    const StoredValue nr = stored_value({numeric10, anyRef}, {"X._V_T", "X._V_N", "X._V_TRef", "X._V_RRef"});
    struct Case {
        const char* name;
        // For the convertedTypeColumn rows this is a value expression, CASE or CAST, rather than a
        // condition.
        SqlFragmentRef condition;
        const char* expected;
    } cases[] = {
        {"any reference is of one table", cmp.typeMatchCondition(a, goodsRef),
         "X._R_TRef = 0x00000005 AND X._R_RRef IS NOT NULL"},
        {"any reference is any reference", cmp.typeMatchCondition(a, anyRef),
         "X._R_TRef IS NOT NULL AND X._R_RRef IS NOT NULL"},
        {"composite is string", cmp.typeMatchCondition(ns, text), "X._V_T = 0x05 AND X._V_S IS NOT NULL"},
        {"composite after undefined is string", cmp.typeMatchCondition(uns, text),
         "X._V_T = 0x05 AND X._V_S IS NOT NULL"},
        {"composite is undefined", cmp.typeMatchCondition(uns, undefined), "X._V_T = 0x01"},
        {"composite is reference", cmp.typeMatchCondition(nr, goodsRef),
         "X._V_T = 0x08 AND X._V_TRef = 0x00000005 AND X._V_RRef IS NOT NULL"},
        {"no such component", cmp.typeMatchCondition(ns, anyRef), "1 = 0"},
        {"no common component", cmp.convertedTypeColumn(ns, {anyRef}), "CAST(NULL AS BINARY(1))"},
        {"composite to string", cmp.convertedTypeColumn(ns, {text}),
         "CASE\nWHEN X._V_T = 0x05 AND X._V_S IS NOT NULL\nTHEN X._V_T\nELSE NULL\nEND"},
        {"any reference to one table", cmp.convertedTypeColumn(a, {numeric10, goodsRef}),
         "CASE\nWHEN X._R_TRef = 0x00000005 AND X._R_RRef IS NOT NULL\nTHEN 0x08\nELSE NULL\nEND"},
        {"composite to composite", cmp.convertedTypeColumn(ns, {numeric10, text}),
         "CASE\nWHEN X._V_T = 0x03 AND X._V_N IS NOT NULL OR\nX._V_T = 0x05 AND X._V_S IS NOT NULL\nTHEN X._V_T\nELSE "
         "NULL\nEND"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, with the row's name
    // in the failure.
    for (const Case& t : cases) EXPECT_EQ(utf8(writeFragment(t.condition)), t.expected) << t.name;
}

}  // namespace
}  // namespace korvane
