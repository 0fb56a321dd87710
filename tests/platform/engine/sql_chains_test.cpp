// Long chains of one operator in the engine's SQL: they run at any length the readers above let
// through (the chain is no nesting), with the exact result a term-by-term computation gives, on
// the main thread and on threads with small stacks. A call of the exact functions with many terms
// gives what the nested calls of two give, rounding included.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/stack_room.h"
#include "platform/engine/sql_decimal.h"
#include "platform/engine/sql_error.h"
#include "sql_test_db.h"
#include "support/small_stack.h"

namespace {

using namespace lodrix;
using lodrix::test::TestDatabase;

std::u16string wide(const std::string& s) { return core::ascii_to_wide(s); }

// `count` terms made by term(i), joined by separator.
std::u16string chain(int count, const char16_t* separator, const std::function<std::u16string(int)>& term) {
    std::u16string out;
    for (int i = 0; i < count; ++i) {
        if (i) out += separator;
        out += term(i);
    }
    return out;
}

SqlDecimal number(const char* text) { return *SqlDecimal::parse(text); }

// One operator's chain over the row whose _Amount is 10.5 and _Description 'Apple'. Chains of
// AND, OR and strings run at any length; numbers (computed from the left, in calls of at most a
// hundred terms nested in one another) up to about 3,000 terms, beyond the system's 1,000 levels.
struct ChainKind {
    const char* name;
    bool anyLength;
    std::function<std::u16string(int terms)> text;
    std::function<std::string(int terms)> rows;
};

const char16_t* kRow = u" FROM _Reference5 T1 WHERE T1._Code = N'A1'";

// The product 10.5 × 1.01 × 1.01 … computed term by term: its decimals pass 38 digits after a
// dozen factors, so every later step rounds.
std::string product(int terms) {
    SqlDecimal p = number("10.5");
    for (int i = 1; i < terms; ++i) p = p * number("1.01");
    return p.toString();
}

const ChainKind kChains[] = {
    {"+", false,
     [](int n) { return u"SELECT " + chain(n, u" + ", [](int) { return u"T1._Amount"; }) + u" f_1" + kRow; },
     [](int n) { return (number("10.5") * SqlDecimal::fromInt(n)).toString(); }},
    {"-", false,
     [](int n) {
         return u"SELECT " + chain(n, u" - ", [](int i) { return i ? u"0.25" : u"T1._Amount"; }) + u" f_1" + kRow;
     },
     [](int n) { return (number("10.5") - number("0.25") * SqlDecimal::fromInt(n - 1)).toString(); }},
    {"*", false,
     [](int n) {
         return u"SELECT " + chain(n, u" * ", [](int i) { return i ? u"1.01" : u"T1._Amount"; }) + u" f_1" + kRow;
     },
     product},
    {"+ and - mixed", false,
     [](int n) {
         std::u16string text = u"SELECT T1._Amount";
         for (int i = 1; i < n; ++i) text += i % 2 ? u" - T1._Amount" : u" + 1";
         return text + u" f_1" + kRow;
     },
     [](int n) {
         SqlDecimal v = number("10.5");
         for (int i = 1; i < n; ++i) v = i % 2 ? v - number("10.5") : v + SqlDecimal::fromInt(1);
         return v.toString();
     }},
    {"AND", true,
     [](int n) {
         return u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE " + chain(n, u" AND ", [n](int i) {
                    return i + 1 < n ? u"T1._Amount > " + wide(std::to_string(i % 10))
                                     : std::u16string(u"T1._Code = N'A1'");
                });
     },
     [](int) { return std::string("'A1'"); }},
    {"OR", true,
     [](int n) {
         return u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE " + chain(n, u" OR ", [n](int i) {
                    return i + 1 < n ? u"T1._Amount = " + wide(std::to_string(1000 + i))
                                     : std::u16string(u"T1._Code = N'b2'");
                });
     },
     [](int) { return std::string("'b2'"); }},
    {"string +", true,
     [](int n) {
         return u"SELECT " + chain(n, u" + ", [](int i) { return i ? u"N'x'" : u"T1._Description"; }) + u" f_1" + kRow;
     },
     [](int n) { return "'Apple" + std::string(size_t(n - 1), 'x') + "'"; }},
};

const int kLengths[] = {10, 100, 500, 999, 5000};

class SqlChainsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.run(
            u"INSERT INTO _Reference5 (_IDRRef, _Code, _Description, _Amount) SELECT "
            u"0x00000000000000000000000000000001, N'A1', N'Apple', 10.5");
        db.run(
            u"INSERT INTO _Reference5 (_IDRRef, _Code, _Description, _Amount) SELECT "
            u"0x00000000000000000000000000000002, N'b2', N'banana', 2.25");
    }
    // Every chain of every length, each giving its exact rows.
    void runEveryChain() {
        for (const auto& kind : kChains) {
            for (int n : kLengths) {
                if (n > 1000 && !kind.anyLength) continue;
                SCOPED_TRACE(std::string(kind.name) + " of " + std::to_string(n));
                try {
                    EXPECT_EQ(db.run(kind.text(n).c_str()), kind.rows(n));
                } catch (const SqlError& e) {
                    ADD_FAILURE() << e.what();
                }
            }
        }
    }
    TestDatabase db;
};

TEST_F(SqlChainsTest, ChainsOfEveryOperatorRunWithExactResults) { runEveryChain(); }

TEST_F(SqlChainsTest, ChainsRunOnThreadsWithSmallStacks) {
    for (size_t stack : {size_t(1) << 20, size_t(256) << 10}) {
        SCOPED_TRACE(stack);
        korvane::testing::run_on_stack(stack, [this] { runEveryChain(); });
    }
}

// Many terms in one call give what nested calls of two give, also where each step rounds (a
// product past 38 digits) or fails (a division by zero after a NULL is no failure).
TEST_F(SqlChainsTest, ACallOfManyTermsGivesWhatNestedCallsOfTwoGive) {
    const struct {
        const char* flat;
        const char* nested;
    } cases[] = {
        {"lx_mul('1.0000000001', '3.3333333333333333333333333333333', '7.77777777777777777', '1.1')",
         "lx_mul(lx_mul(lx_mul('1.0000000001', '3.3333333333333333333333333333333'), '7.77777777777777777'), '1.1')"},
        {"lx_div('1', '3', '7', '11')", "lx_div(lx_div(lx_div('1', '3'), '7'), '11')"},
        {"lx_add('99999999999999999999999999999999999.9', '0.05', '0.05')",
         "lx_add(lx_add('99999999999999999999999999999999999.9', '0.05'), '0.05')"},
        {"lx_sub('1', '0.3333333333333333333333333333333333333', '1e-5')",
         "lx_sub(lx_sub('1', '0.3333333333333333333333333333333333333'), '1e-5')"},
        {"lx_arith('+*/-', '1.5', '2.25', '3', '7', '0.1')",
         "lx_sub(lx_div(lx_mul(lx_add('1.5', '2.25'), '3'), '7'), '0.1')"},
        {"lx_arith('*(19,10)*(20,10)/(18,10)', '1.123456789', '3.3333333333', '2.7182818284', '7')",
         "lx_cast_numeric(lx_div(lx_cast_numeric(lx_mul(lx_cast_numeric(lx_mul('1.123456789', "
         "'3.3333333333'), 19, 10), '2.7182818284'), 20, 10), '7'), 18, 10)"},
        {"lx_arith('*(3,1)', '99.9', '10')", "lx_cast_numeric(lx_mul('99.9', '10'), 3, 1)"},
        {"lx_div('1', NULL, '0')", "lx_div(lx_div('1', NULL), '0')"},
        {"lx_add(NULL, '1', '2')", "lx_add(lx_add(NULL, '1'), '2')"},
    };
    auto value = [this](const std::string& expression) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT " + expression;
        EXPECT_EQ(sqlite3_prepare_v2(db.db(), sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        std::string out;
        const int step = sqlite3_step(st);
        if (step == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(st, 0);
            out = text ? reinterpret_cast<const char*>(text) : "NULL";
        } else {
            out = std::string("error: ") + sqlite3_errmsg(db.db());
        }
        sqlite3_finalize(st);
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flat);
        EXPECT_EQ(value(c.flat), value(c.nested));
    }
    // A step that fails before a NULL fails as the nested calls do.
    EXPECT_EQ(value("lx_div('1', '0', NULL)"), value("lx_div(lx_div('1', '0'), NULL)"));
    EXPECT_NE(value("lx_div('1', '0', NULL)").find("error"), std::string::npos);
}

// Deep texts (within the executor's 200 levels and far past them) end in rows or in the refusal
// of a limit, on any thread's stack: the parser counts every SELECT, NOT and join of a chain as a
// level, and the parser and the translator ask the thread-stack guard as they go deeper.
TEST_F(SqlChainsTest, DeepTextsEndInRowsOrInALimitOnAnyStack) {
    auto repeat = [](const char16_t* piece, int count) {
        std::u16string out;
        for (int i = 0; i < count; ++i) out += piece;
        return out;
    };
    const struct {
        const char* name;
        std::function<std::u16string(int depth)> text;
    } kinds[] = {
        {"brackets", [&](int d) { return u"SELECT " + repeat(u"(", d) + u"1" + repeat(u")", d) + u" f_1"; }},
        {"NOT",
         [&](int d) {
             return u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE " + repeat(u"NOT ", d) + u"T1._Amount > 100";
         }},
        {"derived tables",
         [&](int d) {
             return u"SELECT X.a f_1 FROM " + repeat(u"(SELECT X.a a FROM ", d) + u"(SELECT 1 a) X" + repeat(u") X", d);
         }},
        {"IN subqueries",
         [&](int d) {
             return u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Amount IN " +
                    repeat(u"(SELECT T1._Amount FROM _Reference5 T1 WHERE T1._Amount IN ", d / 2) + u"(1)" +
                    repeat(u")", d / 2);
         }},
        {"joins",
         [&](int d) {
             std::u16string text = u"SELECT T0._Code f_1 FROM _Reference5 T0";
             for (int i = 1; i <= d; ++i) {
                 const std::u16string t = u"T" + wide(std::to_string(i)), before = u"T" + wide(std::to_string(i - 1));
                 text += u" INNER JOIN _Reference5 " + t + u" ON " + t + u"._Code = " + before + u"._Code";
             }
             return text;
         }},
        {"casts of a product",
         [&](int d) {
             return u"SELECT " + repeat(u"CAST(", d) + u"T1._Amount" + repeat(u" * 1 AS NUMERIC(20,2))", d) + u" f_1" +
                    kRow;
         }},
    };
    auto outcome = [this](const std::u16string& text) {
        try {
            db.run(text.c_str());
            return std::string("rows");
        } catch (const SqlError& e) {
            return std::string(e.errorKind() == SqlError::Kind::Limit ? "limit" : "error: ") +
                   (e.errorKind() == SqlError::Kind::Limit ? "" : e.what());
        }
    };
    for (size_t stack : {size_t(0), size_t(256) << 10, size_t(128) << 10}) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + " on a stack of " + std::to_string(stack));
            const std::u16string within = kind.text(190), beyond = kind.text(5000);
            std::string got, gotBeyond;
            auto run = [&] {
                got = outcome(within);
                gotBeyond = outcome(beyond);
            };
            if (stack == 0) run();
            else korvane::testing::run_on_stack(stack, run);
            // A run of casts is a chain, no nesting: it runs on any stack.
            if (std::string(kind.name) == "casts of a product") {
                EXPECT_EQ(got, "rows");
            } else {
                EXPECT_TRUE(got == "rows" || got == "limit") << got;
            }
            EXPECT_EQ(gotBeyond, "limit");
        }
    }
}

// The thread-stack guard: where a stack's bounds cannot be read the level count decides (never
// "enough room" past the depth any stack holds), and a thread reads its bounds once however often
// it asks.
TEST(StackGuardTest, UnknownBoundsFallBackOnTheLevelCountAndKnownOnesAreReadOncePerThread) {
    char here = 0;
    EXPECT_FALSE(core::stack_room_detail::short_below({}, &here, core::stack_check_depth - 1));
    EXPECT_TRUE(core::stack_room_detail::short_below({}, &here, core::stack_check_depth));
    EXPECT_FALSE(core::stack_short(500));  // the test's own frame is far from the end of the stack
    const uint64_t before = core::stack_room_detail::bounds_reads();
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(core::stack_short(i));
    EXPECT_EQ(core::stack_room_detail::bounds_reads(), before);
    korvane::testing::run_on_stack(size_t(1) << 20, [] {
        for (int i = 0; i < 1000; ++i) EXPECT_FALSE(core::stack_short(i));
    });
    EXPECT_EQ(core::stack_room_detail::bounds_reads(), before + 1);
}

}  // namespace
