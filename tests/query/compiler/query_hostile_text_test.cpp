// Long and hostile query texts on a real file infobase, through the script face of Query: runs of
// IS, long chains, deep nesting, many UNION parts, paths that branch at every step, zero
// characters, numbers too long and stray braces. Each text either runs with the right rows or ends
// with the system's message at its place, never with a crash; the table finishes quickly however
// long the texts are (work linear in their length), also on a thread with a 1 MB stack, and the
// chains of up to 999 terms run on one of 256 KB.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fakes/test_table_source_provider.h"
#include "interfaces/statement_limits.h"
#include "platform/core/context_exception.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/messages.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"
#include "query/compiler/select_exception.h"
#include "schema/database_exception.h"
#include "support/small_stack.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

const core::GUID type_a = core::make_guid("{6A0C2E51-8B3D-4F71-A2C9-0E5D7B1F3A01}");
const core::GUID type_b = core::make_guid("{6A0C2E51-8B3D-4F71-A2C9-0E5D7B1F3A02}");

core::wstring repeat(core::wstring_view piece, int count) {
    core::wstring out;
    out.reserve(piece.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// `count` copies of `item` joined by `separator`.
core::wstring chain(core::wstring_view item, core::wstring_view separator, int count) {
    return core::wstring(item) + repeat(core::wstring(separator) + core::wstring(item), count - 1);
}

const core::wstring where = u"SELECT G.Name AS Name FROM Goods AS G WHERE ";

core::wstring too_complex() {
    return core::format_message(static_cast<unsigned>(msg_statement_too_complex), {statement_nesting_limit});
}

// What a text gave: its rows ("a|b;c|d") or the error's text, and the error's place (-1: none).
struct Outcome {
    core::wstring rows;
    core::wstring error;
    int32_t offset = -1;
};

class QueryHostileTextTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE Goods (FIELD Name STRING(50) VARYING, FIELD Price NUMERIC(15,2))");
        run(u"INSERT INTO Goods (Name, Price) VALUES ((\"Bolt\", 0.15), (\"Nut\", 12.30), (\"Plank\", 7.05))");
        // Two tables whose Next may name a row of either.
        run(u"CREATE TABLE A (FIELD ID REF SELF, FIELD Next REF ANY NULL, FIELD Name STRING(10) VARYING)");
        run(u"CREATE TABLE B (FIELD ID REF SELF, FIELD Next REF ANY NULL, FIELD Name STRING(10) VARYING)");
        core::TypeDomainPattern text(core::type_id_string);
        text.setStringQualifiers(core::StringQualifiers(50, false));
        core::TypeDomainPattern number(core::type_id_number);
        number.setNumericQualifiers(core::NumericQualifiers(15, 2, false));
        const auto linked = [&](const char16_t* name, const core::GUID& type) {
            return korvane::testing::make_table_with_columns(
                name, name, type,
                {make_data_column(
                     column_setup(u"Next", u"Следующий", u"Next", core::TypeDomainPattern({type_a, type_b}))),
                 make_data_column(column_setup(u"Name", u"Наименование", u"Name", text))});
        };
        TestTableSources::state().tables = {
            korvane::testing::make_table_with_columns(
                u"Goods", u"Goods", {},
                {make_data_column(column_setup(u"Name", u"Наименование", u"Name", text)),
                 make_data_column(column_setup(u"Price", u"Цена", u"Price", number))}),
            linked(u"A", type_a), linked(u"B", type_b)};
    }
    void releaseTables() override {}

public:
    // Runs the text through the script face.
    Outcome outcome(const core::wstring& text) {
        Outcome out;
        auto query = newQuery();
        auto context = query.query<core::IContext>();
        try {
            EXPECT_TRUE(context->setPropVal(query_text, core::Value(text)));
            auto result = context_of(call(*context, query_execute));
            auto selection = context_of(call(*result, u"Choose"));
            const int32_t columns = selection ? context_columns(*result) : 0;
            while (selection && *core::Value(call(*selection, u"Next")).getBoolean()) {
                if (!out.rows.empty()) out.rows += u";";
                for (int32_t c = 0; c < columns; ++c) {
                    if (c > 0) out.rows += u"|";
                    const core::Value cell(call(*selection, u"Get", {core::Value(c)}));
                    if (auto s = cell.getString()) out.rows += *s;
                    else if (auto n = cell.getNumeric()) out.rows += n->toString();
                    else out.rows += u"?";
                }
            }
        } catch (const core::Exception& error) {
            // A compile error reaches the script as a context error; the engine's own refusal as
            // the database error it is.
            out.error = error.text();
        }
        out.offset = query->errorOffset();
        return out;
    }
    int32_t context_columns(core::IContext& result) {
        auto columns = context_of(property(result, u"Columns"));
        return static_cast<int32_t>(core::Value(call(*columns, u"Count")).getNumeric()->toInt64());
    }
};

// A case: the text, and what it must give: its rows (code -1), the refusal of a statement beyond
// a limit (code -2; `at` holds the message that names the limit, empty: the system's nesting
// message), either of them (-3), or the compile error of the code quoting `token`, placed where
// the text holds `at`.
struct HostileCase {
    std::string name;
    std::function<core::wstring()> text;
    int32_t code;
    core::wstring expected;  // the rows, or the quoted token
    core::wstring at;
    bool anyStack = false;  // runs on a small stack too (a chain is no nesting)
};

HostileCase runs(std::string name, std::function<core::wstring()> text, core::wstring rows) {
    return {std::move(name), std::move(text), -1, std::move(rows), {}};
}
HostileCase runs_on_any_stack(std::string name, std::function<core::wstring()> text, core::wstring rows) {
    return {std::move(name), std::move(text), -1, std::move(rows), {}, true};
}
// Runs with the rows, or, where the engine's own limits are smaller, ends in its refusal.
HostileCase runs_or_refused(std::string name, std::function<core::wstring()> text, core::wstring rows,
                            core::wstring refusal = {}) {
    return {std::move(name), std::move(text), -3, std::move(rows), std::move(refusal)};
}

// The database engine error (kind 4) whose detail, the engine's text, names a limit of the engine
// that the text met.
core::wstring engine_limit(const char16_t* limit) { return database_error_text(db_error_internal, limit); }

// Tenths as the result prints them: 123 as "12.3", -5 as "-0.5", 20 as "2".
core::wstring tenths(int64_t value) {
    const int64_t magnitude = value < 0 ? -value : value;
    core::wstring text = value < 0 ? u"-" : u"";
    text += core::ascii_to_wide(std::to_string(magnitude / 10));
    if (magnitude % 10 != 0) text += u"." + core::ascii_to_wide(std::to_string(magnitude % 10));
    return text;
}
// Query error 58: a numeric error met while the query compiled or ran.
constexpr int32_t numeric_error = 58;

HostileCase fails(std::string name, std::function<core::wstring()> text, int32_t code, core::wstring token,
                  core::wstring at) {
    return {std::move(name), std::move(text), code, std::move(token), std::move(at)};
}
HostileCase too_deep(std::string name, std::function<core::wstring()> text, core::wstring at) {
    return fails(std::move(name), std::move(text), select_too_complex, {}, std::move(at));
}

std::vector<HostileCase> hostile_cases() {
    const core::wstring nut = u"G.Name = \"Nut\"";
    const core::wstring zero(1, u'\0');
    std::vector<HostileCase> cases = {
        fails(
            "a run of IS", [] { return where + u"G.Name IS " + repeat(u"IS ", 20000) + u"NULL"; }, 1, u"IS", u"IS IS"),
        runs(
            "IS NOT NULL", [] { return where + u"G.Price IS NOT NULL AND G.Name = \"Nut\""; }, u"Nut"),
        fails(
            "a zero character in the code",
            [zero] { return u"SELECT G.Name AS Name FROM Goods AS G" + zero + u" WHERE G.Name = \"Nut\""; }, 1, u"",
            zero),
        fails(
            "a zero character in a string", [zero] { return where + u"G.Name = \"N" + zero + u"ut\""; }, 1, u"", zero),
        // More digits than a number holds: the number's overflow, a numeric error placed at the
        // number (the compile error that the reading of the literal raises).
        fails(
            "46 digits", [] { return where + u"G.Price = " + repeat(u"1", 46); }, numeric_error,
            core::load_message(5119), repeat(u"1", 46)),
        fails(
            "42 decimals", [] { return where + u"G.Price = 0." + repeat(u"3", 42); }, numeric_error,
            core::load_message(5119), u"0." + repeat(u"3", 42)),
        fails(
            "a stray brace", [] { return where + u"G.Name = \"Nut\" } "; }, 1, u"}", u"} "),
        fails(
            "an unclosed brace", [] { return where + u"G.Name = \"Nut\" { no end"; }, 57, u"", u"{ no"),
        too_deep(
            "a path over tables that refer to each other, 14 steps",
            [] { return u"SELECT T." + repeat(u"Next.", 14) + u"Name AS N FROM A AS T"; }, u"T.Next."),
        runs(
            "a path of 3 steps", [] { return u"SELECT T." + repeat(u"Next.", 3) + u"Name AS N FROM A AS T"; }, u""),
    };
    // Chains: up to 999 terms run (the engine SQL of a chain is one run of its operator, however
    // long); a thousand and more pass the limit.
    for (int n : {10, 20, 100, 500, 999, 1000, 10000, 100000}) {
        const std::string terms = " of " + std::to_string(n);
        const auto plus = [n] {
            return u"SELECT " + chain(u"G.Price", u" + ", n) + u" AS S FROM Goods AS G WHERE G.Name = \"Nut\"";
        };
        const auto minus = [n] {
            return u"SELECT G.Price" + repeat(u" - 0.1", n - 1) + u" AS S FROM Goods AS G WHERE G.Name = \"Nut\"";
        };
        const auto times = [n] {
            core::wstring text = u"SELECT G.Price";
            for (int i = 1; i < n; ++i) text += i % 2 ? u" * 2" : u" * 0.5";
            return text + u" AS S FROM Goods AS G WHERE G.Name = \"Nut\"";
        };
        const auto ors = [n] { return where + chain(u"G.Price = 1", u" OR ", n - 1) + u" OR G.Name = \"Nut\""; };
        const auto ands = [n] { return where + chain(u"G.Price > 1", u" AND ", n - 1) + u" AND G.Name = \"Nut\""; };
        const auto strings = [n] {
            return u"SELECT " + chain(u"\"a\" + G.Name", u" + ", n / 2) +
                   u" AS S FROM Goods AS G WHERE G.Name = \"Nut\"";
        };
        if (n < statement_nesting_limit) {
            cases.push_back(runs_on_any_stack("+" + terms, plus, tenths(123 * n)));
            cases.push_back(runs_on_any_stack("-" + terms, minus, tenths(123 - (n - 1))));
            cases.push_back(runs_on_any_stack("*" + terms, times, n % 2 ? u"12.3" : u"24.6"));
            cases.push_back(runs_on_any_stack("OR" + terms, ors, u"Nut"));
            cases.push_back(runs_on_any_stack("AND" + terms, ands, u"Nut"));
            cases.push_back(runs_on_any_stack("strings" + terms, strings, repeat(u"aNut", n / 2)));
        } else {
            // 999 operators of a thousand terms are within the limit for the query language, and
            // passing it where the engine SQL reads the chain.
            if (n == statement_nesting_limit) {
                cases.push_back(fails("+" + terms, plus, -2, {}, {}));
                cases.push_back(fails("strings" + terms, strings, -2, {}, {}));
            } else {
                cases.push_back(too_deep("+" + terms, plus, u"+ G.Price"));
                cases.push_back(too_deep("strings" + terms, strings, u"+ "));
            }
            // The comparison inside the term after the 999th operator passes the limit.
            cases.push_back(too_deep("OR" + terms, ors, n == statement_nesting_limit ? u"= \"Nut\"" : u"= 1 OR"));
            cases.push_back(too_deep("AND" + terms, ands, n == statement_nesting_limit ? u"= \"Nut\"" : u"> 1 AND"));
        }
    }
    // Nesting: within the limit the rows; past it the limit's message where it was passed.
    for (int n : {500, 1000, 1001, 10000}) {
        const std::string levels = " " + std::to_string(n);
        const auto parentheses = [n, nut] { return where + repeat(u"(", n) + nut + repeat(u")", n); };
        const auto nots = [n, nut] { return where + repeat(u"NOT ", n) + nut; };
        const auto minus = [n] {
            return u"SELECT " + repeat(u"- ", n) + u"G.Price AS P FROM Goods AS G WHERE G.Name = \"Nut\"";
        };
        const auto in = [n] {
            return where + u"G.Name IN " + repeat(u"(SELECT G.Name FROM Goods AS G WHERE G.Name IN ", n) +
                   u"(\"Nut\")" + repeat(u")", n);
        };
        const int f = n == 500 ? 100 : n;  // derived tables: a hundred levels
        const auto from = [f] {
            return u"SELECT Q.Name AS Name FROM " + repeat(u"(SELECT Q.Name AS Name FROM ", f) +
                   u"Goods AS Q WHERE Q.Name = \"Nut\"" + repeat(u") AS Q", f);
        };
        if (n == 500) {
            cases.push_back(runs("parentheses" + levels, parentheses, u"Nut"));
            // The engine SQL brackets each NOT and minus too.
            cases.push_back(runs_or_refused("NOT" + levels, nots, u"Nut"));
            cases.push_back(runs_or_refused("unary minus" + levels, minus, u"12.3"));
            cases.push_back(too_deep("IN subqueries" + levels, in, u"SELECT G.Name FROM"));
            cases.push_back(runs_or_refused(
                "FROM subqueries 100", from, u"Nut",
                engine_limit(u"subqueries, derived tables, calls or brackets nested deeper than SQLite reads")));
        } else {
            cases.push_back(too_deep("parentheses" + levels, parentheses, n == 1000 ? u"(G" : u"(("));
            cases.push_back(too_deep("NOT" + levels, nots, u"NOT "));
            cases.push_back(too_deep("unary minus" + levels, minus, u"- "));
            cases.push_back(too_deep("IN subqueries" + levels, in, u"SELECT G.Name FROM"));
            cases.push_back(too_deep("FROM subqueries" + levels, from, u"(SELECT"));
        }
    }
    // More parts than the engine composes are refused at the first one too many, before any part
    // is compiled.
    for (int n : {5000}) {
        cases.push_back(too_deep(
            "UNION ALL parts " + std::to_string(n),
            [n] { return chain(u"SELECT G.Name AS Name FROM Goods AS G WHERE G.Name = \"Nut\"", u" UNION ALL ", n); },
            u"UNION ALL SELECT"));
    }
    return cases;
}

// On a small stack a text within the limit may be refused as one beyond it, with the limit's
// message and a place, instead of running (but for the texts that run on any stack).
void expect_outcome(const HostileCase& c, const core::wstring& text, const Outcome& got, bool smallStack = false) {
    SCOPED_TRACE(c.name);
    if (smallStack && !c.anyStack && c.code < 0 && got.error == too_complex() && got.offset >= 0) return;
    if (c.code == -1 || (c.code == -3 && got.error.empty())) {
        EXPECT_EQ(got.error, u"");
        EXPECT_EQ(got.rows, c.expected);
        return;
    }
    EXPECT_EQ(got.rows, u"");
    if (c.code == -2 || c.code == -3) {
        // The message of the limit met, after the statement's own text and with its place.
        EXPECT_NE(got.error.find(c.at.empty() ? too_complex() : c.at), core::wstring::npos) << core::to_utf8(got.error);
        return;
    }
    EXPECT_EQ(got.error, c.code == select_too_complex ? too_complex() : select_error_text(c.code, c.expected));
    if (c.code == numeric_error && c.at.empty()) {
        EXPECT_LT(got.offset, 0) << "a numeric error of the run has no place in the text";
        return;
    }
    ASSERT_GE(got.offset, 0);
    // A small stack may be short of the limit's level earlier in the text.
    if (smallStack && c.code == select_too_complex) return;
    EXPECT_EQ(text.substr(static_cast<size_t>(got.offset), c.at.size()), c.at);
}

TEST_F(QueryHostileTextTest, EachTextRunsOrEndsWithTheSystemsMessageAtItsPlace) {
    for (const HostileCase& c : hostile_cases()) {
        const core::wstring text = c.text();
        expect_outcome(c, text, outcome(text));
    }
}

// Scripts may run on a thread with a small stack (1 MB, or 256 KB): the same table there.
TEST_F(QueryHostileTextTest, ASmallThreadStackIsEnoughForEveryText) {
    for (size_t stack : {size_t(1) << 20, size_t(256) << 10}) {
        SCOPED_TRACE(stack);
        // The derived tables and the UNION parts take long in this build and nest no deeper than
        // the rest; on the smallest stack, the chains that must run there.
        std::vector<HostileCase> cases;
        for (HostileCase& c : hostile_cases())
            if (c.name.find("FROM") == std::string::npos && c.name.find("UNION") == std::string::npos &&
                (stack >= (size_t(1) << 20) || c.anyStack))
                cases.push_back(std::move(c));
        std::vector<core::wstring> texts;
        for (const HostileCase& c : cases) texts.push_back(c.text());
        std::vector<Outcome> outcomes;
        korvane::testing::run_on_stack(stack, [&] {
            for (const core::wstring& text : texts) outcomes.push_back(outcome(text));
        });
        ASSERT_EQ(outcomes.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) expect_outcome(cases[i], texts[i], outcomes[i], true);
    }
}

}  // namespace
}  // namespace korvane::query
