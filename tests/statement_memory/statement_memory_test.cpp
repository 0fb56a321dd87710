// The memory a long statement costs: a string parameter of a query used many times is written into
// the engine SQL at every use, so the statement grows with the uses; every layer it passes through
// (the query's writer, the database component, the engine) may hold it. The heap held at once
// while it runs stays within a small multiple of the statement's own bytes, and a statement longer
// than the system composes is refused with the system's message before it is built in full.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "counting_allocator.h"
#include "fakes/test_table_source_provider.h"
#include "interfaces/statement_limits.h"
#include "interfaces/value_literal_codec.h"
#include "platform/core/exception.h"
#include "platform/core/messages.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"
#include "schema/database_exception.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

core::wstring too_complex() {
    return core::format_message(static_cast<unsigned>(msg_statement_too_complex), {statement_nesting_limit});
}

// n select items, each a CASE that gives the parameter P for no row of T (so the result stays
// small while the statement holds the value n times).
core::wstring uses_of_p(int n) {
    core::wstring text = u"SELECT ";
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += u", ";
        text += u"CASE WHEN T.A < 0 THEN &P ELSE \"\" END AS C" + core::ascii_to_wide(std::to_string(i));
    }
    return text + u" FROM T AS T";
}

// What a run gave: its cells joined by "|", or the error's text; the most heap held at once.
struct QueryRun {
    core::wstring cells;
    core::wstring error;
    size_t peak = 0;
};

class StatementMemoryTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE T (FIELD A NUMERIC(10,0))");
        run(u"INSERT INTO T (A) VALUES (1)");
        core::TypeDomainPattern number(core::type_id_number);
        number.setNumericQualifiers(core::NumericQualifiers(10, 0, false));
        TestTableSources::state().tables = {korvane::testing::make_table_with_columns(
            u"T", u"T", {}, {make_data_column(column_setup(u"A", u"А", u"A", number))})};
    }
    void releaseTables() override {}

    // Runs the query with P set to `value` through the script face, the heap counted from the
    // parameter's setting to the last cell read.
    QueryRun runQuery(const core::wstring& text, const core::wstring& value) {
        QueryRun out;
        auto query = newQuery();
        auto context = query.query<core::IContext>();
        counting_allocator::start_peak();
        try {
            EXPECT_TRUE(context->setPropVal(query_text, core::Value(text)));
            call(*context, query_set_parameter, {core::Value(u"P"), core::Value(value)});
            auto result = context_of(call(*context, query_execute));
            auto selection = context_of(call(*result, u"Choose"));
            while (selection && *core::Value(call(*selection, u"Next")).getBoolean()) {
                const core::Value cell(call(*selection, u"Get", {core::Value(0)}));
                if (auto s = cell.getString()) out.cells += *s + u"|";
            }
        } catch (const core::Exception& error) {
            out.error = error.text();
        }
        out.peak = counting_allocator::peak_since();
        return out;
    }
};

// Heap bytes held at once for each byte of the statement's text (UTF-16), and what every run holds
// besides (the compiled query, the result, the value itself).
constexpr size_t bytes_per_statement_byte = 12;
constexpr size_t fixed_bytes = size_t(8) << 20;

TEST_F(StatementMemoryTest, AStatementHoldingAParameterManyTimesIsHeldAFewTimesAtOnce) {
    struct Case {
        int uses;
        size_t length;
    };
    for (const Case c : {Case{1, 20000}, Case{10, 20000}, Case{100, 20000}, Case{400, 20000}, Case{20, 200000}}) {
        SCOPED_TRACE(std::to_string(c.uses) + " uses of " + std::to_string(c.length) + " characters");
        const core::wstring value(c.length, u'x');
        const QueryRun got = runQuery(uses_of_p(c.uses), value);
        EXPECT_EQ(got.error, u"");
        EXPECT_EQ(got.cells, u"|");  // one row, its cell empty
        const size_t statementBytes = size_t(c.uses) * c.length * sizeof(char16_t);
        EXPECT_LE(got.peak, bytes_per_statement_byte * statementBytes + fixed_bytes)
            << got.peak / double(statementBytes) << " bytes of heap a byte of the statement";
    }
}

TEST_F(StatementMemoryTest, AStatementLongerThanTheSystemComposesIsRefusedBeforeItIsBuilt) {
    struct Case {
        int uses;
        size_t length;
    };
    // Just beyond the limit with two uses, and far beyond it with many.
    for (const Case c : {Case{2, statement_length_limit / 2 + 1}, Case{200, 100000}}) {
        SCOPED_TRACE(std::to_string(c.uses) + " uses of " + std::to_string(c.length) + " characters");
        const core::wstring value(c.length, u'x');
        const QueryRun got = runQuery(uses_of_p(c.uses), value);
        EXPECT_NE(got.error.find(too_complex()), core::wstring::npos) << core::to_utf8(got.error);
        EXPECT_EQ(got.cells, u"");
        // The text is refused while it is written: at most the limit's text and the last piece.
        EXPECT_LE(got.peak, 4 * statement_length_limit * sizeof(char16_t) + fixed_bytes);
    }
    // Nothing of the refusal stays: a short statement runs after it.
    EXPECT_EQ(runQuery(uses_of_p(2), u"x").cells, u"|");
}

// A statement composed by any caller is refused by the database component before its text is
// joined: the system's message, nothing run.
TEST_F(StatementMemoryTest, TheDatabaseComponentRefusesAComposedStatementBeyondTheLimit) {
    LiteralTextBuffer statement;
    statement.append(u"SELECT ");
    const core::wstring piece(4096, u'1');
    while (statement.text->size() <= statement_length_limit) statement.append(piece);
    core::InterfacePtr<IRecordReader> out;
    counting_allocator::start_peak();
    try {
        infobase_->database()->executeStatement(out, statement);
        ADD_FAILURE() << "the statement ran";
    } catch (const DataBaseException& error) {
        EXPECT_EQ(error.messageId(), msg_statement_too_complex);
        EXPECT_NE(error.text().find(too_complex()), core::wstring::npos) << core::to_utf8(error.text());
    }
    EXPECT_LE(counting_allocator::peak_since(), fixed_bytes);
    EXPECT_FALSE(out);
    // The component is not broken by it.
    EXPECT_TRUE(run(u"SELECT A FROM T"));
}

}  // namespace
}  // namespace korvane::query
