// The engine SQL of the date, function, CASE and aggregate nodes run by the database component of
// a real file infobase: periods, date parts and DATETIME over columns give what folding the same
// expressions over the same dates gives, and SQL aggregates what the accumulators give.
#include <gtest/gtest.h>

#include <map>

#include "platform/core/numeric.h"
#include "query/compiler/file_infobase_query_test.h"
#include "query/field_fixtures.h"
#include "query/nodes/aggregate_nodes.h"
#include "query/nodes/argument_lists.h"
#include "query/nodes/case_node.h"
#include "query/nodes/cast_nodes.h"
#include "query/nodes/date_nodes.h"
#include "query/nodes/deref_field_node.h"
#include "query/nodes/function_nodes.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// Every weekday, ten-day and half-year boundaries and a leap-year February, at odd times.
const core::Date days[] = {
    core::Date(2004, 5, 17, 13, 45, 27), core::Date(2004, 5, 18, 0, 0, 0),     core::Date(2004, 5, 19, 23, 59, 59),
    core::Date(2004, 5, 20, 6, 7, 8),    core::Date(2004, 5, 21, 12, 0, 1),    core::Date(2004, 5, 22, 1, 2, 3),
    core::Date(2004, 5, 23, 22, 10, 30), core::Date(2004, 5, 1, 9, 9, 9),      core::Date(2004, 5, 10, 10, 10, 10),
    core::Date(2004, 5, 11, 11, 11, 11), core::Date(2004, 5, 31, 18, 30, 0),   core::Date(2004, 6, 30, 23, 0, 0),
    core::Date(2004, 7, 1, 0, 0, 1),     core::Date(2004, 12, 31, 4, 5, 6),    core::Date(2004, 2, 28, 14, 0, 0),
    core::Date(2004, 2, 29, 15, 16, 17), core::Date(2003, 2, 25, 8, 30, 0),    core::Date(2003, 1, 1, 0, 0, 0),
    core::Date(2003, 3, 31, 23, 59, 59), core::Date(2003, 10, 20, 20, 20, 20),
};

// Runs the SQL written by query nodes against two real tables and gives the tests the rows to
// compare with values worked out in memory. The tables are filled from the days array, one row per
// date, so every test can compare its row count with the size of that array. Nodes are built over
// leaves named after the columns, turned into text by sql(), placed in a SELECT and read back
// through select(). Expected values come from folding, from core::Date or from the accumulators.
class NodesEndToEndTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        // Y, M and Dd repeat the year, month and day of D as numbers, so that DATETIME can be
        // built from columns and checked against the date in the same row.
        run(u"CREATE TABLE Days (FIELD ID REF SELF, FIELD D DATETIME, FIELD Y NUMERIC(4,0), FIELD M NUMERIC(2,0), "
            u"FIELD Dd NUMERIC(2,0), FIELD Amount NUMERIC(15,2), FIELD Name STRING(20))");
        // Others gets no rows. It exists so that a reference which may point to either of two
        // tables has a real second table to name in its SQL.
        run(u"CREATE TABLE Others (FIELD ID REF SELF, FIELD Name STRING(20))");
        int i = 0;
        for (const core::Date& day : days) {
            int y, m, d, hh, mm, ss;
            day.split(y, m, d, hh, mm, ss);
            const auto number = [](int n) { return core::from_utf8(std::to_string(n)); };
            // Amount is i % 4, a point, then 10 + i. Row 5 gets 1.15 and the last row, 19, gets
            // 3.29, so the fraction has two digits throughout and no two amounts are equal. Name
            // cycles through Name0, Name1 and Name2.
            run(u"INSERT INTO Days (D, Y, M, Dd, Amount, Name) VALUES (DATETIME(" + number(y) + u"," + number(m) +
                u"," + number(d) + u"," + number(hh) + u"," + number(mm) + u"," + number(ss) + u"), " + number(y) +
                u", " + number(m) + u", " + number(d) + u", " + number(i % 4) + u"." + number(10 + i) + u", \"Name" +
                number(i % 3) + u"\")");
            ++i;
        }
    }
    void releaseTables() override {}

    // The rows of one SELECT (the batch's result holds them as its first cell).
    core::InterfacePtr<IRecordReader> select(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> rows;
        auto batch = run(text);
        // Each step runs only if the one before it succeeded. ADD_FAILURE records the failure
        // without leaving the function, so the returned reader can be empty and callers must test
        // it before reading.
        if (!batch || !batch->next() || !batch->getTable(0, rows)) ADD_FAILURE() << "no rows";
        return rows;
    }

    // The expression's engine SQL as written for a select list.
    static core::wstring sql(const ExprNodeRef& node) { return node->emitSql(usageSelect, nullptr, false, 0); }

    // A leaf writes T. followed by its name. The names must therefore match columns of Days, and
    // every SELECT that uses these leaves has to give the table the alias T.
    ExprNodeRef d_ = leaf(u"D", core::TypeDomainPattern(core::type_id_date));
    ExprNodeRef y_ = leaf(u"Y", core::TypeDomainPattern(core::type_id_number));
    ExprNodeRef m_ = leaf(u"M", core::TypeDomainPattern(core::type_id_number));
    ExprNodeRef dd_ = leaf(u"Dd", core::TypeDomainPattern(core::type_id_number));
};

TEST_F(NodesEndToEndTest, PeriodBoundariesAgreeWithFolding) {
    // Counting from periodSecond to periodHalfYear relies on the period constants being
    // consecutive, with these two at the ends.
    for (int32_t period = periodSecond; period <= periodHalfYear; ++period) {
        SCOPED_TRACE(period);
        ExprNodeRef begin(new BeginOfPeriodNode(d_.get(), period));
        ExprNodeRef end(new EndOfPeriodNode(d_.get(), period));
        // The same d_ leaf feeds both nodes, and the column order is fixed by this text: 0 is the
        // date, 1 the beginning and 2 the end of its period.
        auto rows = select(u"SELECT T.D AS D, " + sql(begin) + u" AS B, " + sql(end) + u" AS E FROM Days T");
        ASSERT_TRUE(rows);
        int count = 0;
        while (rows->next()) {
            core::Date day, first, last;
            ASSERT_TRUE(rows->getDateTime(0, day));
            ASSERT_TRUE(rows->getDateTime(1, first));
            ASSERT_TRUE(rows->getDateTime(2, last));
            SCOPED_TRACE(core::to_utf8(day.toString()));
            // The same node classes over a constant give the expected value without the database.
            // The constant is a temporary that dies with this statement, so the period node must
            // keep its own hold on its operand.
            ExprNodeRef folded_begin(new BeginOfPeriodNode(constant(day).get(), period));
            ExprNodeRef folded_end(new EndOfPeriodNode(constant(day).get(), period));
            EXPECT_EQ(core::Value(first), folded_begin->evaluate());
            EXPECT_EQ(core::Value(last), folded_end->evaluate());
            ++count;
        }
        // Without this count the test would also pass on an empty result, since the checks sit
        // inside the loop.
        EXPECT_EQ(count, static_cast<int>(std::size(days)));
    }
}

TEST_F(NodesEndToEndTest, DatePartsAndDateTimeOverColumns) {
    const auto functions = make_query_functions();
    // index is a position in the list returned by make_query_functions, so these numbers depend on
    // the order of that list. part names the core::DatePart that must give the same number.
    const struct {
        int index;
        core::DatePart part;
    } parts[] = {{1, core::DatePart::year},   {2, core::DatePart::quarter}, {3, core::DatePart::month},
                 {5, core::DatePart::day},    {7, core::DatePart::weekday}, {8, core::DatePart::hour},
                 {9, core::DatePart::minute}, {10, core::DatePart::second}};
    // The date is column 0 and the built date column 1. The function calls are appended in the
    // order of parts, which is why part i is read from column 2 + i below.
    core::wstring text =
        u"SELECT T.D AS D, " + sql(ExprNodeRef(new DateTimeNode(arguments({y_, m_, dd_}).get()))) + u" AS Made";
    for (const auto& part : parts)
        text += u", " + sql(ExprNodeRef(new FunctionCallNode(functions[part.index].get(), arguments({d_}).get())));
    auto rows = select(text + u" FROM Days T");
    ASSERT_TRUE(rows);
    int count = 0;
    while (rows->next()) {
        core::Date day, made;
        ASSERT_TRUE(rows->getDateTime(0, day));
        ASSERT_TRUE(rows->getDateTime(1, made));
        SCOPED_TRACE(core::to_utf8(day.toString()));
        // With three arguments the time is midnight: the row for 2004-05-17 13:45:27 must give
        // 2004-05-17 00:00:00. The expected date is therefore rebuilt from the date parts alone.
        EXPECT_EQ(made, core::Date(day.year(), day.month(), day.day()));
        for (size_t i = 0; i < std::size(parts); ++i) {
            core::Numeric value;
            ASSERT_TRUE(rows->getNumeric(static_cast<int32_t>(2 + i), value));
            EXPECT_EQ(value, core::Numeric(day.part(parts[i].part)))
                << core::to_utf8(functions[parts[i].index]->name(0));
        }
        ++count;
    }
    EXPECT_EQ(count, static_cast<int>(std::size(days)));
}

TEST_F(NodesEndToEndTest, SubstringAndCase) {
    const auto functions = make_query_functions();
    ExprNodeRef name = leaf(u"Name", string_type(20));
    // The query function counts characters from 1 while substr counts from 0. Start 2 and length 3
    // take "ame" out of "Name1", the same piece as substr(1, 3).
    ExprNodeRef part(new FunctionCallNode(functions[0].get(), arguments({name, constant(2), constant(3)}).get()));
    // addBranch and setElse are called through the CaseNode pointer, while holder owns the node
    // and is what sql() takes. choice must not be used after holder is gone.
    auto* choice = new CaseNode();
    ExprNodeRef holder(choice);
    // The leaf's name is pasted in after T., so this one writes T.Y = 2004, a whole comparison,
    // and its boolean type lets it stand as the branch condition.
    choice->addBranch(leaf(u"Y = 2004", core::TypeDomainPattern(core::type_id_boolean)).get(), constant(u"new").get());
    choice->setElse(constant(u"old").get());
    auto rows = select(u"SELECT T.Name AS N, T.Y AS Y, " + sql(part) + u" AS P, " + sql(holder) + u" AS C FROM Days T");
    ASSERT_TRUE(rows);
    int count = 0;
    while (rows->next()) {
        core::wstring full, piece, chosen;
        core::Numeric year;
        ASSERT_TRUE(rows->getString(0, full));
        ASSERT_TRUE(rows->getNumeric(1, year));
        ASSERT_TRUE(rows->getString(2, piece));
        ASSERT_TRUE(rows->getString(3, chosen));
        EXPECT_EQ(piece, full.substr(1, 3));
        EXPECT_EQ(chosen, year == core::Numeric(2004) ? u"new" : u"old");
        ++count;
    }
    EXPECT_EQ(count, static_cast<int>(std::size(days)));
}

// A field read through the reference of each row to itself, by a cast to one table and through a
// value that may refer to either of two tables.
TEST_F(NodesEndToEndTest, FieldsThroughReferences) {
    using korvane::testing::column_setup;
    using korvane::testing::make_data_column;
    // These ids link the two halves of the setup: the context files a table under each, and the
    // leaves below carry the same ids in their types, which is how a reference is matched to its
    // table.
    const core::GUID days_type = core::make_guid("{5B0E2C61-7D3A-4E19-9A2B-6C4D8E0F1A01}");
    const core::GUID others_type = core::make_guid("{5B0E2C61-7D3A-4E19-9A2B-6C4D8E0F1A02}");
    core::InterfacePtr<fixtures::FakeQueryContext> context(new fixtures::FakeQueryContext());
    // Both tables are described with a Name column of the same type, so the field can be found
    // whichever table a reference points to. The table names repeat those created in
    // prepareTables, because the SQL runs against the real ones.
    for (const auto& [name, type] : {std::pair{u"Days", days_type}, std::pair{u"Others", others_type}})
        context->add(type,
                     korvane::testing::make_table_with_columns(
                         name, name, type, {make_data_column(column_setup(u"Name", u"", u"Name", string_type(20)))}));
    auto query = QueryTranslator::newTranslator();
    query->setContext(static_cast<IQueryContext*>(context.get()));

    // The leaf reads the row's reference to itself, so reading Name through the cast must lead
    // back to the Name of the same row.
    ExprNodeRef cast(new CastNode(leaf(u"ID", core::TypeDomainPattern(days_type)).get(), u"Days"));
    ExprNodeRef throughCast(new DerefFieldNode(cast.get(), u"Name"));
    // Here the type allows two tables. The stored references all point into Days, so the expected
    // name is still the row's own, although Others is named as a possible target.
    ExprNodeRef throughEither(
        new DerefFieldNode(leaf(u"ID", core::TypeDomainPattern({days_type, others_type})).get(), u"Name"));
    // A first value of -1 means that no error was raised. The check comes before the SQL is
    // written because it is the step that gets the query and its context; sql() passes neither.
    for (const ExprNodeRef& node : {throughCast, throughEither})
        ASSERT_EQ(select_error([&] { node->check(*query, nullptr, 0); }).first, -1);
    auto rows =
        select(u"SELECT T.Name AS N, " + sql(throughCast) + u" AS C, " + sql(throughEither) + u" AS E FROM Days T");
    ASSERT_TRUE(rows);
    int count = 0;
    while (rows->next()) {
        core::wstring name, byCast, byEither;
        ASSERT_TRUE(rows->getString(0, name));
        ASSERT_TRUE(rows->getString(1, byCast));
        ASSERT_TRUE(rows->getString(2, byEither));
        EXPECT_EQ(byCast, name);
        EXPECT_EQ(byEither, name);
        ++count;
    }
    EXPECT_EQ(count, static_cast<int>(std::size(days)));
}

// What the accumulators give over rows read through the record set.
TotalsValue accumulated(ExprNode& aggregate, IRecordReader& rows, int32_t column, const core::Numeric& year) {
    auto accumulator = aggregate.createAccumulator();
    // One detail reader serves every aggregate and every year, so it must go back to the start
    // each time. Otherwise the second call would find no rows left.
    rows.reset();
    while (rows.next()) {
        core::Numeric rowYear;
        rows.getNumeric(0, rowYear);
        // This comparison stands in for GROUP BY. It needs the year in column 0 of the reader,
        // while column is the one being aggregated.
        if (rowYear == year) aggregate.accumulateRow(&rows, column, accumulator.get());
    }
    TotalsValue result;
    aggregate.accumulatorResult(accumulator.get(), result);
    return result;
}

TEST_F(NodesEndToEndTest, SqlAggregatesEqualTheAccumulators) {
    ExprNodeRef amount = leaf(u"Amount", core::TypeDomainPattern(core::type_id_number));
    const ExprNodeRef aggregates[] = {
        unary<SumNode>(amount), unary<CountNode>(amount),         unary<MinNode>(amount),
        unary<MaxNode>(amount), unary<CountDistinctNode>(amount), unary<MinNode>(d_),
        unary<MaxNode>(d_),     unary<CountDistinctNode>(d_),
    };
    // Runs parallel to aggregates and gives the column of the detail rows each one reads: 1 is the
    // amount and 2 the date. A change in one array needs the same change in the other.
    const int32_t columns[] = {1, 1, 1, 1, 1, 2, 2, 2};
    core::wstring text = u"SELECT T.Y AS Y";
    for (const ExprNodeRef& aggregate : aggregates) text += u", " + sql(aggregate);
    auto grouped = select(text + u" FROM Days T GROUP BY T.Y");
    auto detail = select(u"SELECT T.Y AS Y, T.Amount AS A, T.D AS D FROM Days T");
    ASSERT_TRUE(grouped && detail);
    int groups = 0;
    while (grouped->next()) {
        core::Numeric year;
        ASSERT_TRUE(grouped->getNumeric(0, year));
        SCOPED_TRACE(core::to_utf8(year.toString()));
        for (size_t i = 0; i < std::size(aggregates); ++i) {
            SCOPED_TRACE(core::to_utf8(aggregates[i]->print(0, 0)));
            // The node that wrote the SQL also does the accumulating, so both results come from
            // the same object. In the grouped rows aggregate i stands at column 1 + i, after the
            // year.
            const TotalsValue expected = accumulated(*aggregates[i], *detail, columns[i], year);
            const int32_t column = static_cast<int32_t>(1 + i);
            // The accumulator's kind decides how the cell is read. The minimum and maximum of a
            // date are dates, but counting distinct dates gives a number and takes the other
            // branch.
            if (expected.kind == totalsDate) {
                core::Date value;
                ASSERT_TRUE(grouped->getDateTime(column, value));
                EXPECT_EQ(value, expected.date);
            } else {
                ASSERT_EQ(expected.kind, totalsNumeric);
                core::Numeric value;
                ASSERT_TRUE(grouped->getNumeric(column, value));
                EXPECT_EQ(value, expected.numeric);
            }
        }
        ++groups;
    }
    // The dates fall in 2003 and 2004 only, which makes two groups.
    EXPECT_EQ(groups, 2);
}

}  // namespace
}  // namespace korvane::query
