// What a result with TOTALS keeps in memory for each record it shows: a long TOTALS BY list over
// rows of distinct values gives a group record per item and row, and the result with its linear
// walk must hold them at a cost in proportion to a record (a row, a grouping value, a total), not
// copies of each key beside each other. This program counts the heap bytes of every operator new
// and delete made while a query runs and is walked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fakes/test_table_source_provider.h"
#include "platform/core/icontext.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"
#include "statement_memory/counting_allocator.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

// Rows of T: the code i, the name "Key i", the amount i + 0.25.
constexpr int table_rows = 60;

struct RecordBytesCase {
    const char* name;
    const char16_t* field;  // the field named in TOTALS BY
    int items;              // how many times
};

// A numeric key (ordered among the keys), a text key (looked up by its hash), and a short list
// beside a long one: the bytes a record costs do not depend on either.
const std::vector<RecordBytesCase> record_bytes_cases = {
    {"number, 10 items", u"Code", 10},
    {"number, 40 items", u"Code", 40},
    {"text, 10 items", u"Name", 10},
    {"text, 40 items", u"Name", 40},
};

// The most heap bytes the result and its walk keep per record shown: a record's place in the
// tree and in its level, its row of totals, its grouping's own row, the key's class with the key's
// cells and texts kept once, and its entry in the grouping's group map come to 760-800 bytes here
// (the keys of 60 rows). Keys kept as objects of their own, or copied beside their classes, cost
// some 100 and 250 bytes a record more.
constexpr long long bytes_per_record = 850;

class TotalsRecordBytesTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE T (FIELD Code NUMERIC(10,0), FIELD Name STRING(20) VARYING, FIELD "
            u"Amount NUMERIC(15,2))");
        core::wstring values;
        for (int i = 0; i < table_rows; ++i) {
            if (i > 0) values += u", ";
            const core::wstring n = core::from_utf8(std::to_string(i));
            values += u"(" + n + u", \"Key " + n + u"\", " + n + u".25)";
        }
        run(u"INSERT INTO T (Code, Name, Amount) VALUES (" + values + u")");
        core::TypeDomainPattern text(core::type_id_string);
        text.setStringQualifiers(core::StringQualifiers(20, false));
        core::TypeDomainPattern key(core::type_id_number);
        key.setNumericQualifiers(core::NumericQualifiers(10, 0, false));
        core::TypeDomainPattern amount(core::type_id_number);
        amount.setNumericQualifiers(core::NumericQualifiers(15, 2, false));
        TestTableSources::state().tables = {korvane::testing::make_table_with_columns(
            u"T", u"T", {},
            {make_data_column(column_setup(u"Code", u"Код", u"Code", key)),
             make_data_column(column_setup(u"Name", u"Имя", u"Name", text)),
             make_data_column(column_setup(u"Amount", u"Сумма", u"Amount", amount))})};
    }
    void releaseTables() override {}

public:
    struct Measured {
        long long bytes = 0;  // net heap bytes of the run and the walk, result and walk kept
        long long records = 0;
        core::wstring lastKey;  // the last record's key, as the walk read it
    };

    // Runs the text and walks its result linearly (as `ibtool query` does), with the result and
    // its selection still held when the bytes are taken.
    Measured measure(const core::wstring& text) {
        Measured measured;
        auto query = newQuery();
        auto context = query.query<core::IContext>();
        EXPECT_TRUE(context->setPropVal(query_text, core::Value(text)));
        const std::size_t before = counting_allocator::in_use();
        {
            auto result = context_of(call(*context, query_execute));
            auto selection = context_of(call(*result, u"Choose"));
            while (selection && *core::Value(call(*selection, u"Next")).getBoolean()) {
                ++measured.records;
                const core::Value key(call(*selection, u"Get", {core::Value(int32_t(0))}));
                if (auto s = key.getString()) measured.lastKey = *s;
                if (auto n = key.getNumeric()) measured.lastKey = n->toString();
            }
            measured.bytes = static_cast<long long>(counting_allocator::in_use()) - static_cast<long long>(before);
        }
        return measured;
    }
};

core::wstring totals_text(const RecordBytesCase& c) {
    core::wstring text =
        u"SELECT T." + core::wstring(c.field) + u" AS K, T.Amount AS Amount FROM T AS T TOTALS SUM(Amount) BY K";
    for (int i = 1; i < c.items; ++i) text += u", K";
    return text;
}

TEST_F(TotalsRecordBytesTest, EachRecordCostsWhatItHolds) {
    for (const RecordBytesCase& c : record_bytes_cases) {
        SCOPED_TRACE(c.name);
        const Measured m = measure(totals_text(c));
        // A group record per item and row, then the row itself.
        ASSERT_EQ(m.records, static_cast<long long>(table_rows) * (c.items + 1));
        EXPECT_EQ(m.lastKey, core::wstring(c.field) == u"Code" ? core::wstring(u"59") : core::wstring(u"Key 9"));
        EXPECT_GT(m.bytes, m.records) << "the heap was not counted";
        EXPECT_LE(m.bytes, bytes_per_record * m.records) << m.bytes / m.records << " bytes a record";
    }
}

}  // namespace
}  // namespace korvane::query
