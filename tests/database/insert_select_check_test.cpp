// The column check of INSERT ... SELECT: positions, subordinate tables, types and columns left
// without an expression.
#include <gtest/gtest.h>

#include "database/insert_select_check.h"
#include "schema/database_exception.h"

using namespace korvane;

namespace {

// The goods() columns and the expressions store pointers to these two types, so the types stand at
// namespace scope and outlive every list built from them.
const SqlType numeric{SqlTypeComponent(sql_numeric, 10, 2, false, 0, {}, 0)};
const SqlType text{SqlTypeComponent(sql_string, 20, 0, false, 0, {}, 0)};

// Goods: Name STRING, Price NUMERIC, Lines (Qty NUMERIC, Note STRING).
std::vector<InsertTargetColumn> goods() {
    InsertTargetColumn lines{u"Lines", nullptr, {{u"Qty", &numeric, {}}, {u"Note", &text, {}}}};
    return {{u"Name", &text, {}}, {u"Price", &numeric, {}}, lines};
}

InsertSelectExpression plain(int32_t target, const SqlType& type, core::wstring t) {
    return {target, 0, 0, &type, std::move(t)};
}
InsertSelectExpression nested(int32_t target, int32_t sub, const SqlType& type, core::wstring t) {
    return {target, sub, 2, &type, std::move(t)};
}

// Turns the outcome into one number: 0 when the check passes, otherwise the message id of the
// DataBaseException. An exception of another kind escapes and fails the test.
int32_t check(const std::vector<InsertSelectExpression>& expressions,
              std::vector<size_t>* converted = nullptr) {
    try {
        checkInsertSelectColumns(goods(), expressions, nullptr, [&](size_t i, const SqlType&) {
            if (converted) converted->push_back(i);
        });
    } catch (const DataBaseException& e) {
        return e.messageId();
    }
    return 0;
}

TEST(InsertSelectCheck, EveryColumnFilledWithAFittingType) {
    std::vector<size_t> converted;
    EXPECT_EQ(check({plain(0, text, u"T.A"), plain(1, numeric, u"T.B"),
                     nested(2, 0, numeric, u"L.Q"), nested(2, 1, text, u"L.N")},
                    &converted),
              0);
    // The callback runs for each of the four expressions in list order, even though each already
    // has its column's own type.
    EXPECT_EQ(converted, (std::vector<size_t>{0, 1, 2, 3}));
    struct Case {
        std::vector<InsertSelectExpression> expressions;
        int32_t message;
    };
    // goods() has positions 0 to 2 and Lines has 0 and 1, so plain(3) and nested(2, 2) both point
    // past the end and give 158. A missing Note gives 388, a missing Price 389. The numeric for
    // Name also leaves Price unfilled, yet 160 is expected: the type is reported ahead of the gap.
    const std::vector<Case> cases = {
        {{plain(0, text, u"a"), plain(1, numeric, u"b"), plain(3, text, u"c")}, 158},
        {{plain(0, text, u"a"), plain(1, numeric, u"b"), plain(2, numeric, u"c")}, 261},
        {{nested(0, 0, text, u"a")}, 159},
        {{plain(0, numeric, u"a")}, 160},
        {{plain(0, text, u"a"), plain(1, numeric, u"b"), nested(2, 0, numeric, u"q")}, 388},
        {{plain(0, text, u"a"), plain(1, numeric, u"b"), nested(2, 2, numeric, u"q")}, 158},
        {{plain(0, text, u"a")}, 389},
    };
    for (const Case& c : cases) EXPECT_EQ(check(c.expressions), c.message) << c.message;
}

}  // namespace
