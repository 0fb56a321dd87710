// The column check of INSERT ... SELECT: positions, subordinate tables, types and columns left
// without an expression.
#include "database/plan/insert_select_check.h"

#include <gtest/gtest.h>

#include "schema/database_exception.h"

using namespace korvane;

namespace {

// Feeds hand-built target columns and expressions to checkInsertSelectColumns and compares the
// message id of the exception it throws, with 0 standing for no exception. The first test goes
// through check() against the fixed layout of goods(); the other two build a single column C and
// wrap the call in a local fits(). Columns and expressions hold their types by address, so these
// constants, like the types local to a test, must outlive the call that reads them.
const SqlType numeric{SqlTypeComponent(sql_numeric, 10, 2, false, 0, {}, 0)};
const SqlType text{SqlTypeComponent(sql_string, 20, 0, false, 0, {}, 0)};

// Goods: Name STRING, Price NUMERIC, Lines (Qty NUMERIC, Note STRING).
std::vector<InsertTargetColumn> goods() {
    // Lines has a null type and a list of inner columns, where Name and Price have a type and an
    // empty list. Positions count from 0 on both levels: Lines is 2, and Note within it is 1.
    InsertTargetColumn lines{u"Lines", nullptr, {{u"Qty", &numeric, {}}, {u"Note", &text, {}}}};
    return {{u"Name", &text, {}}, {u"Price", &numeric, {}}, lines};
}

// The type comes by reference but its address is stored, so a temporary must not be passed.
InsertSelectExpression plain_insert(int32_t target, const SqlType& type, core::wstring t) {
    return {target, 0, 0, &type, std::move(t), {}};
}
InsertSelectExpression nested(int32_t target, int32_t sub, const SqlType& type, core::wstring t) {
    return {target, sub, 2, &type, std::move(t), {}};
}

int32_t check(const std::vector<InsertSelectExpression>& expressions, std::vector<size_t>* converted = nullptr) {
    try {
        checkInsertSelectColumns(goods(), expressions, nullptr, [&](size_t i, const SqlType&) {
            // Collects the index of the expression, not of its target column: the two Lines
            // expressions share target 2 but are reported as 2 and 3.
            if (converted) converted->push_back(i);
        });
    } catch (const DataBaseException& e) {
        return e.messageId();
    }
    return 0;
}

TEST(InsertSelectCheck, EveryColumnFilledWithAFittingType) {
    std::vector<size_t> converted;
    EXPECT_EQ(check({plain_insert(0, text, u"T.A"), plain_insert(1, numeric, u"T.B"), nested(2, 0, numeric, u"L.Q"),
                     nested(2, 1, text, u"L.N")},
                    &converted),
              0);
    EXPECT_EQ(converted, (std::vector<size_t>{0, 1, 2, 3}));
    struct Case {
        std::vector<InsertSelectExpression> expressions;
        int32_t message;
    };
    // Some cases also leave columns unfilled, yet expect the id of the faulty expression: the
    // third gives nothing for Price and Lines but must yield 159, not 389. Gaps are reported when
    // the expressions given are acceptable in themselves, 388 for Note inside Lines and 389 at the
    // top level. 158 stands for a position past the end on either level: 3 where the columns are 0
    // to 2, or 2 where those of Lines are 0 and 1.
    const std::vector<Case> cases = {
        {{plain_insert(0, text, u"a"), plain_insert(1, numeric, u"b"), plain_insert(3, text, u"c")}, 158},
        {{plain_insert(0, text, u"a"), plain_insert(1, numeric, u"b"), plain_insert(2, numeric, u"c")}, 261},
        {{nested(0, 0, text, u"a")}, 159},
        {{plain_insert(0, numeric, u"a")}, 160},
        {{plain_insert(0, text, u"a"), plain_insert(1, numeric, u"b"), nested(2, 0, numeric, u"q")}, 388},
        {{plain_insert(0, text, u"a"), plain_insert(1, numeric, u"b"), nested(2, 2, numeric, u"q")}, 158},
        {{plain_insert(0, text, u"a")}, 389},
    };
    for (const Case& c : cases) EXPECT_EQ(check(c.expressions), c.message) << c.message;
}

// A NULL (a value of no type) fills any column; a reference fills a REF(T) column only when it
// refers to T (or to any table through REF ANY).
TEST(InsertSelectCheck, NullsAndReferencesOfOtherTables) {
    const SqlType none{SqlTypeComponent()};
    const SqlType refA{SqlTypeComponent(sql_ref, 0, 0, false, 0, u"A", ref_table)};
    const SqlType refB{SqlTypeComponent(sql_ref, 0, 0, false, 0, u"B", ref_table)};
    const SqlType refAny{SqlTypeComponent(sql_ref, 0, 0, false, 0, {}, ref_any)};
    auto fits = [](const SqlType& value, const SqlType& column) {
        try {
            checkInsertSelectColumns({{u"C", &column, {}}}, {plain_insert(0, value, u"v")}, nullptr, {});
        } catch (const DataBaseException& e) {
            return e.messageId();
        }
        return 0;
    };
    EXPECT_EQ(fits(none, numeric), 0);
    EXPECT_EQ(fits(refA, refA), 0);
    EXPECT_EQ(fits(refA, refAny), 0);
    EXPECT_EQ(fits(refA, refB), 160);
    // The rule is one-sided: a REF ANY value may refer to a table other than A, so it is refused
    // although the reverse direction passes.
    EXPECT_EQ(fits(refAny, refA), 160);
}

// A later UNION part's item at a column must fit it as the first part's does (the host test
// shows the message naming that item).
TEST(InsertSelectCheck, EveryUnionPartFitsTheColumn) {
    const SqlType none{SqlTypeComponent()};
    const SqlType refA{SqlTypeComponent(sql_ref, 0, 0, false, 0, u"A", ref_table)};
    const SqlType refB{SqlTypeComponent(sql_ref, 0, 0, false, 0, u"B", ref_table)};
    const SqlType refAny{SqlTypeComponent(sql_ref, 0, 0, false, 0, {}, ref_any)};
    auto fits = [&](const SqlType& column, const SqlType& later) {
        InsertSelectExpression e = plain_insert(0, refA, u"first");
        // The first two parts are refA, which both column types used below accept, so the result
        // depends on the third part alone. A check that stopped after the second part would miss
        // it.
        e.laterParts = {{&refA, u"second"}, {&later, u"third"}};
        try {
            checkInsertSelectColumns({{u"C", &column, {}}}, {e}, nullptr, {});
        } catch (const DataBaseException& x) {
            return x.messageId();
        }
        return 0;
    };
    EXPECT_EQ(fits(refA, refA), 0);
    EXPECT_EQ(fits(refA, none), 0);
    EXPECT_EQ(fits(refAny, refB), 0);
    EXPECT_EQ(fits(refA, refB), 160);
    EXPECT_EQ(fits(refA, refAny), 160);
}

}  // namespace
