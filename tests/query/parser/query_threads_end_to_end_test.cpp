// End to end on a real file infobase: several threads, each with a Query of its own, run queries
// and engine SQL writes on one infobase at once; every result is checked.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fakes/test_table_source_provider.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

// Threads mix parameterised queries on Goods, inserts into Log and counts of Log on one infobase,
// and compare each answer with one known beforehand. Goods is filled once and then only read, so
// its queries have fixed answers. Log grows during the run, but each thread tags its rows with its
// own number and counts just those. A standard exception becomes an error text or -1, so it is
// recorded as a mismatch instead of leaving the thread. The assertions run after all threads are
// joined.
constexpr int thread_count = 8;
// 500 rather than 1,000 statements a thread keeps the test short in the sanitizer build.
constexpr int statements_per_thread = 500;

class QueryThreadsEndToEndTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE Goods (FIELD Name STRING(50), FIELD Price NUMERIC(15,2))");
        run(u"INSERT INTO Goods (Name, Price) VALUES ((\"Bolt\", 0.15), (\"Nut\", 12.30), (\"Plank\", 7.05))");
        run(u"CREATE TABLE Log (FIELD Worker NUMERIC(5,0), FIELD Step NUMERIC(10,0))");
        core::TypeDomainPattern text(core::type_id_string);
        text.setStringQualifiers(core::StringQualifiers(50, false));
        core::TypeDomainPattern number(core::type_id_number);
        number.setNumericQualifiers(core::NumericQualifiers(15, 2, false));
        // Only Goods is described to the query side; Log is reached through engine SQL alone.
        TestTableSources::state().tables = {korvane::testing::make_table_with_columns(
            u"Goods", u"Goods", {},
            {make_data_column(column_setup(u"Name", u"Наименование", u"Name", text)),
             make_data_column(column_setup(u"Price", u"Цена", u"Price", number))},
            nullptr, nullptr, u"Товары")};
    }
    // The fixture keeps no query to let go of: each one is a local of runQuery.
    void releaseTables() override {}

    // The rows of a query as "name|price;..." with &Min = min, or the text of the error it raised.
    std::u16string runQuery(int min) {
        try {
            auto query = newQuery();
            auto context = query.query<core::IContext>();
            context->setPropVal(
                query_text,
                core::Value(core::wstring(
                    u"SELECT G.Name AS Name, G.Price AS Price FROM Goods AS G WHERE G.Price > &Min ORDER BY Price")));
            call(*context, query_set_parameter, {core::Value(core::wstring(u"Min")), core::Value(core::Numeric(min))});
            auto result = context_of(call(*context, query_execute));
            auto selection = context_of(call(*result, u"Choose"));
            std::u16string rows;
            while (*core::Value(call(*selection, u"Next")).getBoolean()) {
                if (!rows.empty()) rows += u";";
                std::u16string name = *core::Value(call(*selection, u"Get", {core::Value(0)})).getString();
                // The column is declared without VARYING, so trailing blanks are cut before
                // comparing. For an all-blank name the search gives npos, npos + 1 wraps to 0 and
                // the whole string is erased.
                name.erase(name.find_last_not_of(u' ') + 1);
                rows += name;
                rows += u"|";
                rows += core::Value(call(*selection, u"Get", {core::Value(1)})).getNumeric()->toString();
            }
            return rows;
        } catch (const std::exception& e) {
            return u"error: " + core::from_utf8(e.what());
        }
    }
    // The number of rows of Log engine SQL selects, or -1 on an error.
    int64_t countLog(const core::wstring& where) {
        try {
            auto reader = run(u"SELECT Step FROM Log" + where);
            return reader ? countOf(*reader) : -1;
        } catch (const std::exception&) {
            return -1;
        }
    }
    static int64_t countOf(IRecordReader& reader);
};

// The batch answers one row per result, holding the result's rows.
int64_t QueryThreadsEndToEndTest::countOf(IRecordReader& batch) {
    // Each getTable replaces the reader held here, so after the loop it is the last result, and it
    // is read once the batch itself is exhausted.
    core::InterfacePtr<IRecordReader> last;
    while (batch.next()) batch.getTable(0, last);
    if (!last) return -1;
    int64_t rows = 0;
    while (last->next()) ++rows;
    return rows;
}

TEST_F(QueryThreadsEndToEndTest, EightThreadsRunQueriesAndWritesOnOneInfobase) {
    std::atomic<int> wrong{0};
    // One slot per thread, so no two threads write the same string.
    std::vector<std::u16string> firstWrong(thread_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        // The thread number is captured by value because the loop goes on changing it; the other
        // locals are captured by reference and must outlive the threads, which the joins below
        // ensure.
        threads.emplace_back([&, t] {
            for (int i = 0; i < statements_per_thread; ++i) {
                std::u16string got;
                std::u16string expected;
                switch (i % 3) {
                    case 0:
                        // Here i is a multiple of 3, so its parity alternates: i = 0 asks for
                        // prices above 1 and gets Plank and Nut, i = 3 asks for those above 10 and
                        // gets Nut alone.
                        got = runQuery(i % 2 == 0 ? 1 : 10);
                        expected = i % 2 == 0 ? u"Plank|7.05;Nut|12.3" : u"Nut|12.3";
                        break;
                    case 1: {
                        try {
                            run(u"INSERT INTO Log (Worker, Step) VALUES (" + core::from_utf8(std::to_string(t)) +
                                u", " + core::from_utf8(std::to_string(i)) + u")");
                            got = u"ok";
                        } catch (const std::exception& e) {
                            got = u"error: " + core::from_utf8(e.what());
                        }
                        expected = u"ok";
                        break;
                    }
                    default: {
                        // Only this thread writes its own rows: their count is known.
                        const int64_t count = countLog(u" WHERE Worker = " + core::from_utf8(std::to_string(t)));
                        got = core::from_utf8(std::to_string(count));
                        // Inserts happen at i = 1, 4, 7 and so on, so at i = 5 two rows are
                        // expected: (5 + 1) / 3 = 2.
                        expected = core::from_utf8(std::to_string((i + 1) / 3));
                    }
                }
                // The counter rises only on a mismatch, and only the thread that raises it from 0
                // stores its text, so one message is kept for the whole run.
                if (got != expected && wrong++ == 0) firstWrong[t] = got + u" instead of " + expected;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    for (const auto& text : firstWrong) EXPECT_TRUE(text.empty()) << core::to_utf8(text);
    int64_t writes = 0;
    // For 500 statements i runs from 1 to 499 in steps of 3, which makes 167 inserts a thread and
    // 1336 rows for eight threads.
    for (int i = 0; i < statements_per_thread; ++i) writes += i % 3 == 1;
    EXPECT_EQ(countLog(u""), writes * thread_count);
}

}  // namespace
}  // namespace korvane::query
