// Deep and long statements: reading costs work linear in a statement's size and nesting (counted
// as tokens delivered and expression comparisons, never timed), a statement nested deeper than the
// system's limit is refused with its message before the stack runs out, and end to end on the
// file engine every kind of nesting ends in a result or in that message, also where the engine's
// own limits are smaller.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "database/parser/parse_support.h"
#include "file_engine_test.h"
#include "interfaces/statement_limits.h"
#include "schema/database_exception.h"
#include "stmtmodel/sql_expr_order.h"
#include "support/small_stack.h"
#include "support/test_shard.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

core::wstring repeat(const char16_t* piece, int count) {
    core::wstring out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

core::wstring number(int n) { return core::ascii_to_wide(std::to_string(n)); }

// A list of count items made by item(i), joined by separator.
core::wstring joined(int count, const char16_t* separator, const std::function<core::wstring(int)>& item) {
    core::wstring out;
    for (int i = 0; i < count; ++i) {
        if (i != 0) out += separator;
        out += item(i);
    }
    return out;
}

// One kind of nesting over the parser's test schema (T with A, B, F, BL; U with F), as a SELECT
// nested `depth` levels deep.
struct NestingKind {
    const char* name;
    std::function<core::wstring(int depth)> text;
};

const NestingKind kNestingKinds[] = {
    {"parentheses in the select list",
     [](int d) { return u"SELECT " + repeat(u"(", d) + u"T.A" + repeat(u")", d) + u" FROM T"; }},
    {"parentheses in WHERE",
     [](int d) { return u"SELECT T.A FROM T WHERE " + repeat(u"(", d) + u"T.A = 1" + repeat(u")", d); }},
    {"NOT", [](int d) { return u"SELECT T.A FROM T WHERE " + repeat(u"NOT ", d) + u"T.A = 1"; }},
    {"unary minus", [](int d) { return u"SELECT " + repeat(u"- ", d) + u"T.A FROM T"; }},
    {"CASE",
     [](int d) {
         return u"SELECT " + repeat(u"CASE WHEN T.A > 1 THEN ", d) + u"T.A" + repeat(u" ELSE 0 END", d) +
                u" AS V FROM T";
     }},
    {"function arguments",
     [](int d) { return u"SELECT " + repeat(u"FLOOR(", d) + u"T.A" + repeat(u")", d) + u" FROM T"; }},
    {"IN subqueries",
     [](int d) {
         return u"SELECT T.A FROM T WHERE T.A IN " + repeat(u"(SELECT T.A FROM T WHERE T.A IN ", d) + u"(1)" +
                repeat(u")", d);
     }},
    {"FROM subqueries",
     [](int d) {
         return u"SELECT X.F FROM " + repeat(u"(SELECT X.F FROM ", d) + u"(SELECT U.F FROM U) X" + repeat(u") X", d);
     }},
    {"joined sources",
     [](int d) {
         return u"SELECT S0.F FROM U S0" + joined(d, u"", [](int i) {
                    return u" INNER JOIN U S" + number(i + 1) + u" ON S" + number(i + 1) + u".F = S" + number(i) +
                           u".F";
                });
     }},
    {"sources of a FROM list",
     [](int d) { return u"SELECT S0.F FROM U S0" + joined(d, u"", [](int i) { return u", U S" + number(i + 1); }); }},
    {"chained OR",
     [](int d) {
         return u"SELECT T.A FROM T WHERE " + joined(d + 1, u" OR ", [](int i) { return u"T.F = " + number(i); });
     }},
    {"chained additions",
     [](int d) { return u"SELECT " + joined(d + 1, u" + ", [](int) { return u"T.A"; }) + u" FROM T"; }},
    {"unclosed parentheses", [](int d) { return u"SELECT T.A FROM T WHERE " + repeat(u"(", d); }},
};

// The work of reading one statement: tokens delivered to the grammar, expression comparisons and
// the characters of texts they compared.
struct Work {
    size_t tokens = 0;
    uint64_t comparisons = 0;
    uint64_t textCompared = 0;
    int32_t message = 0;
};

Work read_statement(const core::wstring& text) {
    ParseRun run(text);
    std::vector<int32_t> trace;
    run.parser->setTokenTrace(&trace);
    const uint64_t before = sql_expr_compare_count();
    const uint64_t textBefore = sql_expr_text_compare_count();
    Work work;
    work.message = message_of([&] {
        run.select();
        run.parser->setCurrentQueryBlock(run.first());
        run.parser->checkSelectList(false);
    });
    work.tokens = trace.size();
    work.comparisons = sql_expr_compare_count() - before;
    work.textCompared = sql_expr_text_compare_count() - textBefore;
    return work;
}

TEST(SqlNesting, EveryKindOfNestingIsReadWithWorkLinearInItsDepth) {
    for (const auto& kind : kNestingKinds) {
        if (std::string(kind.name) == "unclosed parentheses") continue;
        SCOPED_TRACE(kind.name);
        const Work small = read_statement(kind.text(100));
        const Work deep = read_statement(kind.text(200));
        const Work deeper = read_statement(kind.text(400));
        ASSERT_EQ(small.message, 0);
        ASSERT_EQ(deep.message, 0);  // a depth of 200 is read
        ASSERT_EQ(deeper.message, 0);
        // Four times the depth: about four times the work (an exponential or quadratic reading
        // would take 16 times or more).
        EXPECT_LE(deeper.tokens, 5 * small.tokens);
        EXPECT_LE(deeper.comparisons, 6 * small.comparisons + 100);
        EXPECT_LE(deeper.textCompared, 6 * small.textCompared + 1000);
    }
}

TEST(SqlNesting, NestingBeyondTheLimitIsRefusedWithTheSystemsMessage) {
    for (const auto& kind : kNestingKinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(read_statement(kind.text(10000)).message, msg_statement_too_complex);
        EXPECT_EQ(read_statement(kind.text(statement_nesting_limit + 1)).message, msg_statement_too_complex);
    }
    // The message names the limit.
    try {
        ParseRun run(kNestingKinds[0].text(10000));
        run.select();
        FAIL() << "not refused";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.detail().substr(0, 9), u"M358 1000");
    }
}

TEST(SqlNesting, TheParserIsReadyForTheNextStatementAfterARefusal) {
    ParseRun run(kNestingKinds[0].text(5000) + u"; SELECT (((T.A))) FROM T");
    EXPECT_EQ(message_of([&] { run.select(); }), msg_statement_too_complex);
    // Every level entered was left: the next statement nests from the top again.
    while (run.parser->token() != tok_semicolon && run.parser->token() != tok_end) run.parser->next();
    ASSERT_EQ(run.parser->token(), tok_semicolon);
    run.parser->next();
    run.parser->finishStatement();
    const Work next = read_statement(kNestingKinds[0].text(statement_nesting_limit - 20));
    EXPECT_EQ(next.message, 0);
}

// Long flat lists are no nesting: read with work linear in their length.
struct FlatList {
    const char* name;
    std::function<core::wstring(int length)> text;
};

const FlatList kFlatLists[] = {
    {"IN values",
     [](int n) {
         return u"SELECT T.A FROM T WHERE T.A IN (" + joined(n, u", ", [](int i) { return number(i); }) + u")";
     }},
    {"select columns",
     [](int n) { return u"SELECT " + joined(n, u", ", [](int i) { return u"T.A + " + number(i); }) + u" FROM T"; }},
    {"ORs in parentheses",
     [](int n) {
         return u"SELECT T.A FROM T WHERE " +
                joined(n, u" AND ", [](int i) { return u"(T.F = " + number(i) + u" OR T.B = 1)"; });
     }},
    {"grouped select columns",
     [](int n) {
         const auto term = [](int i) { return u"T.A + " + number(i); };
         return u"SELECT " + joined(n, u", ", term) + u", SUM(T.B) FROM T GROUP BY " + joined(n, u", ", term);
     }},
};

TEST(SqlNesting, LongFlatListsAreReadWithWorkLinearInTheirLength) {
    for (const auto& list : kFlatLists) {
        SCOPED_TRACE(list.name);
        const bool chained = list.name == std::string("ORs in parentheses");
        const Work small = read_statement(list.text(chained ? 200 : 2000));
        const Work large = read_statement(list.text(chained ? 800 : 8000));
        ASSERT_EQ(small.message, 0);
        ASSERT_EQ(large.message, 0);
        EXPECT_LE(large.tokens, 5 * small.tokens);
        // n log n comparisons to share equal expressions: a little more than four times.
        EXPECT_LE(large.comparisons, 6 * small.comparisons + 100);
    }
}

// End to end on the file engine: every kind of nesting ends in rows or in the system's message.
class NestingEndToEnd : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE T (FIELD ID REF SELF, FIELD A NUMERIC(10,2), FIELD B NUMERIC(5,0), FIELD F NUMERIC(3,0)); "
            u"CREATE TABLE U (FIELD ID REF SELF, FIELD F NUMERIC(3,0))");
        run(u"INSERT INTO T (A, B, F) VALUES (1, 1, 1); INSERT INTO U (F) VALUES (1)");
    }
    // The message the batch is refused with, or 0.
    int32_t refusal(const core::wstring& text) {
        try {
            run(text);
        } catch (const DataBaseException& e) {
            return e.messageId() != 0 ? e.messageId() : -e.code();
        }
        return 0;
    }
};

TEST_F(NestingEndToEnd, DeepStatementsEndInRowsOrInTheSystemsMessage) {
    for (size_t index = 0; index < std::size(kNestingKinds); ++index) {
        if (!test_support::in_this_shard(index)) continue;
        const auto& kind = kNestingKinds[index];
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(refusal(kind.text(10000)), msg_statement_too_complex);
        // Within the system's limit the engine's own limits may be smaller: they give an engine
        // error whose detail names them.
        // The deepest statements accepted (a subquery level counts twice: its query and its
        // condition or item) are written and sent, or refused, without running out of stack.
        for (int depth : {20, 200, statement_nesting_limit / 2 - 10, statement_nesting_limit - 10}) {
            SCOPED_TRACE(depth);
            const int32_t message = refusal(kind.text(depth));
            if (std::string(kind.name) == "unclosed parentheses") continue;
            EXPECT_TRUE(message == 0 || message == msg_statement_too_complex || message == -db_error_internal)
                << message;
        }
    }
}

// The branches of a CASE are a list, not a nesting: a CASE of more branches than the levels of
// nesting runs and picks its branch.
TEST_F(NestingEndToEnd, ACaseOfMoreBranchesThanTheLevelsOfNestingRuns) {
    const auto case_of = [](int branches) {
        return u"SELECT CASE " +
               joined(branches, u" ",
                      [branches](int i) {
                          return u"WHEN T.A = " + number(branches - i) + u" THEN " + number(branches - i);
                      }) +
               u" ELSE 0 END AS V FROM T";
    };
    for (int branches : {statement_nesting_limit, statement_nesting_limit + 1, 3 * statement_nesting_limit}) {
        SCOPED_TRACE(branches);
        EXPECT_EQ(rows(case_of(branches)), u"1");
    }
}

TEST_F(NestingEndToEnd, NestedTablesOfACreateNestNoDeeperThanStatements) {
    auto nested = [](int depth) {
        return u"CREATE TABLE N0 (FIELD ID REF SELF, " +
               joined(depth, u", ", [](int i) { return u"TABLE N" + number(i + 1) + u" (FIELD F NUMERIC(3,0)"; }) +
               repeat(u")", depth + 1);
    };
    EXPECT_EQ(refusal(nested(10000)), msg_statement_too_complex);
    EXPECT_EQ(refusal(nested(statement_nesting_limit)), msg_statement_too_complex);
}

TEST_F(NestingEndToEnd, TheEnginesOwnLimitsAreNamedInTheirDetail) {
    // Within the system's limit, beyond the engine's: nested IN subqueries and derived tables,
    // result columns, joined tables, UNION parts. The refusal is an engine error (kind 4) whose
    // detail, the engine's text, names the limit met.
    const char16_t* nested =
        u"subqueries, derived tables, calls or brackets nested deeper than SQLite reads (SQLite: parser stack "
        u"overflow)";
    const struct {
        core::wstring text;
        const char16_t* detail;
    } cases[] = {
        {kNestingKinds[6].text(60), nested},
        {kNestingKinds[7].text(100), nested},
        {kFlatLists[1].text(3000), u"more than 2000 columns (SQLite: too many columns in result set)"},
        {kNestingKinds[8].text(100), u"more than 64 tables in a join (SQLite: at most 64 tables in a join)"},
        {joined(600, u" UNION ALL ", [](int i) { return u"SELECT U.F FROM U WHERE U.F = " + number(i); }),
         u"a UNION of more than 500 parts (SQLite: too many terms in compound SELECT)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text.substr(0, 60)));
        try {
            run(c.text);
            ADD_FAILURE() << "not refused";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.code(), db_error_internal);
            EXPECT_EQ(e.messageId(), 0);
            EXPECT_EQ(e.detail(), c.detail);
        }
    }
}

TEST_F(NestingEndToEnd, SubqueriesWithTheSameSelectListStayApart) {
    // Each subquery is registered once and is a value of its own (once two with the same select
    // list were taken for one, and every subquery was written twice at every level).
    EXPECT_EQ(rows(u"SELECT T.A FROM T WHERE T.F IN (SELECT U.F FROM U WHERE U.F = 1) "
                   u"AND T.F IN (SELECT U.F FROM U WHERE U.F = 2)"),
              u"");
}

TEST_F(NestingEndToEnd, LongFlatListsRun) {
    EXPECT_EQ(rows(kFlatLists[0].text(20000)), u"1");
    EXPECT_EQ(rows(kFlatLists[2].text(50)), u"1");
    EXPECT_EQ(rows(kFlatLists[2].text(800)), u"1");
    db_->beginTransaction();
    run(joined(5000, u"; ", [](int i) { return u"INSERT INTO U (F) VALUES (" + number(i % 1000) + u")"; }));
    db_->commitTransaction();
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS C FROM U X"), u"5001");
}

// Chains of one operator end to end: every length up to the system's limit runs with its exact
// result (the engine writes a chain flat, not one bracket or call per step), on the main thread
// and on threads with small stacks; one term more than the limit is refused with its message.
struct ChainCase {
    const char* name;
    std::function<core::wstring(int terms)> text;
    std::function<core::wstring(int terms)> rows;
};

const ChainCase kChainCases[] = {
    {"+", [](int n) { return u"SELECT " + joined(n, u" + ", [](int) { return u"C.A"; }) + u" AS V FROM C"; },
     [](int n) { return number(3 * n / 2) + (n % 2 ? u".5" : u""); }},
    {"-",
     [](int n) { return u"SELECT " + joined(n, u" - ", [](int i) { return i ? u"1" : u"C.A"; }) + u" AS V FROM C"; },
     [](int n) { return n == 2 ? u"0.5" : u"-" + number(n - 3) + u".5"; }},
    {"*",
     [](int n) {
         return u"SELECT " + joined(n, u" * ", [](int i) { return i == 0  ? u"C.A"
                                                                  : i % 2 ? u"2"
                                                                          : u"0.5"; }) +
                u" AS V FROM C";
     },
     [](int n) { return n % 2 ? core::wstring(u"1.5") : core::wstring(u"3"); }},
    {"AND",
     [](int n) {
         return u"SELECT C.S FROM C WHERE " + joined(n, u" AND ", [](int i) { return u"C.A > " + number(i % 2); });
     },
     [](int) { return core::wstring(u"ab"); }},
    {"OR",
     [](int n) {
         return u"SELECT C.S FROM C WHERE " +
                joined(n, u" OR ", [n](int i) { return u"C.A = " + number(i + 1 < n ? 2 + i : 1) + u".5"; });
     },
     [](int) { return core::wstring(u"ab"); }},
    {"string +",
     [](int n) {
         return u"SELECT " + joined(n, u" + ", [](int i) { return i ? u"\"x\"" : u"C.S"; }) + u" AS V FROM C";
     },
     [](int n) { return u"ab" + core::wstring(size_t(n - 1), u'x'); }},
};

class ChainsEndToEnd : public NestingEndToEnd {
protected:
    void SetUp() override {
        NestingEndToEnd::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE C (FIELD ID REF SELF, FIELD A NUMERIC(10,2), FIELD S STRING(10) VARYING); "
            u"INSERT INTO C (A, S) VALUES (1.5, \"ab\")");
    }
    void runEveryChain() {
        for (const auto& chain : kChainCases) {
            for (int n : {10, 100, 500, 999}) {
                SCOPED_TRACE(std::string(chain.name) + " of " + std::to_string(n));
                try {
                    EXPECT_EQ(rows(chain.text(n)), chain.rows(n));
                } catch (const DataBaseException& e) {
                    ADD_FAILURE() << core::to_utf8(e.detail());
                }
            }
        }
    }
};

TEST_F(ChainsEndToEnd, ChainsUpToTheLimitRunWithExactResults) {
    runEveryChain();
    for (const auto& chain : kChainCases) {
        SCOPED_TRACE(chain.name);
        EXPECT_EQ(refusal(chain.text(statement_nesting_limit + 1)), msg_statement_too_complex);
    }
}

TEST_F(ChainsEndToEnd, ChainsRunOnThreadsWithSmallStacks) {
    for (size_t stack : {size_t(1) << 20, size_t(256) << 10}) {
        SCOPED_TRACE(stack);
        korvane::testing::run_on_stack(stack, [this] { runEveryChain(); });
    }
}

}  // namespace
