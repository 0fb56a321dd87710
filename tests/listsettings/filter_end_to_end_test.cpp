// The filter's condition on a real file infobase: its text, as the WHERE of a SELECT run through
// the database component, keeps exactly the rows it should.
#include <gtest/gtest.h>

#include "fakes/test_table_source_provider.h"
#include "globalctx/literal_formatter.h"
#include "interfaces/data_base.h"
#include "interfaces/record_set.h"
#include "listsettings/filter.h"
#include "listsettings/filter_item.h"
#include "listsettings/list_settings_fixtures.h"
#include "listsettings/order.h"
#include "platform/core/file.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_list.h"
#include "query/compiler/file_infobase_query_test.h"

namespace {

using namespace core;
using namespace korvane;

using korvane_test::string_of;

// Runs the text of a Filter as the WHERE of a real SELECT and compares the N of the rows that come
// back. The table Doc exists twice: as a database table with five rows, and as a table source
// whose columns the filter binds its items to. A test attaches the filter to that source, adds
// items by column, sets their values and then reads the condition. The last test also writes a
// filter and an order out and loads them into new objects attached to the same source.
class FilterEndToEndTest : public query::infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE Doc (FIELD Name STRING(20), FIELD Made DATETIME, FIELD N NUMERIC(5,0))");
        // Each row tests one part of the condition. Row 2 has a percent sign without the
        // underscore, so it would slip through if the pattern were not escaped. Row 3 sits exactly
        // on the excluded upper bound. Row 4 fits both name and date and is dropped by the list
        // alone. Row 5 is at noon, so it is found only if the interval covers the whole day.
        run(u"INSERT INTO Doc (Name, Made, N) VALUES (\"x%_y\", DATETIME(2004,2,29), 1); "
            u"INSERT INTO Doc (Name, Made, N) VALUES (\"x%y\", DATETIME(2004,2,29), 2); "
            u"INSERT INTO Doc (Name, Made, N) VALUES (\"a%_b\", DATETIME(2004,3,1), 3); "
            u"INSERT INTO Doc (Name, Made, N) VALUES (\"%_\", DATETIME(2004,2,29), 4); "
            u"INSERT INTO Doc (Name, Made, N) VALUES (\"z%_\", DATETIME(2004,2,29,12,0,0), 5)");
        // The columns repeat the names of the CREATE TABLE above, because the condition text uses
        // these names and must run unchanged against the database table.
        ColumnList columns = {
            korvane::testing::make_data_column(
                korvane::testing::column_setup(u"Name", u"Имя", u"Name", string_of(20), nullptr, 1)),
            korvane::testing::make_data_column(
                korvane::testing::column_setup(u"Made", u"Дата", u"Made", TypeDomainPattern(type_id_date), nullptr, 2)),
            korvane::testing::make_data_column(
                korvane::testing::column_setup(u"N", u"Н", u"N", TypeDomainPattern(type_id_number), nullptr, 3)),
        };
        doc_ = korvane::testing::make_table_with_columns(u"Doc", u"Doc", {}, columns);
        korvane::testing::TestTableSources::state().tables = {doc_};
    }
    void releaseTables() override { doc_ = nullptr; }

    // The N of the rows a SELECT keeps, separated by ";".
    wstring numbers(const wstring& where) {
        // Sorting by N makes the order of the rows fixed, so a test can compare the result as one
        // string.
        InterfacePtr<IRecordReader> batch = run(u"SELECT Doc.N FROM Doc WHERE " + where + u" ORDER BY Doc.N");
        wstring out;
        InterfacePtr<IRecordReader> result;
        if (!batch || !batch->next() || !batch->getTable(0, result) || !result) return u"<none>";
        while (result->next()) {
            Numeric n;
            result->getNumeric(0, n);
            if (!out.empty()) out += u";";
            out += n.toString();
        }
        return out;
    }
    InterfacePtr<IFilterItem> add(Filter& filter, const wstring& field, int32_t kind) {
        // The field has to name a column of doc_, as its id is read at once. Values are set by the
        // caller afterwards, when the kind is already in place.
        InterfacePtr<IFilterItem> item = filter.addItemById(doc_->columnByName(field)->id());
        item->setComparisonType(kind);
        item->setUse(true);
        return item;
    }

    InterfacePtr<ITableSource> doc_;
};

TEST_F(FilterEndToEndTest, DateIntervalLiterals) {
    InterfacePtr<Filter> filter = Filter::create();
    filter->setListSource(doc_.get());
    InterfacePtr<IFilterItem> item = add(*filter, u"Made", comparison_interval_including_lower_bound);
    item->setValueFrom(Value(Date(2004, 2, 29)));
    item->setValueTo(Value(Date(2004, 3, 1)));
    // A date without a time is written with three parts. The lower bound is included and the upper
    // is not, so the pair covers all of 29 February, whatever the time.
    EXPECT_EQ(filter->conditionText(0, u"Doc").text(),
              u"(Doc.Made>=DATETIME(2004,2,29) AND Doc.Made<DATETIME(2004,3,1))");
    // The link to the table source is cut before the fixture lets go of its own pointer to it.
    filter->setListSource(nullptr);
}

TEST_F(FilterEndToEndTest, TheConditionKeepsTheRowsItShould) {
    InterfacePtr<Filter> filter = Filter::create();
    filter->setListSource(doc_.get());
    add(*filter, u"Name", comparison_contain)->setValue(Value(u" %_ "));
    InterfacePtr<IFilterItem> interval = add(*filter, u"Made", comparison_interval_including_lower_bound);
    interval->setValueFrom(Value(Date(2004, 2, 29)));
    interval->setValueTo(Value(Date(2004, 3, 1)));
    InterfacePtr<IFilterItem> list = add(*filter, u"N", comparison_in_list);
    // The change to the list kind has already put an empty list in the item. Adding to that list
    // changes the item in place, with no setValue needed.
    InterfacePtr<IValueList> values = list->getValue().valueObject().query<IValueList>();
    for (int n : {1, 2, 3, 5}) values->add(value_list_item(Value(n)));
    // This list stays empty on purpose: its clause becomes TRUE and must not remove any row.
    add(*filter, u"N", comparison_not_in_list);

    const wstring condition = filter->conditionText(0, u"Doc").text();
    EXPECT_EQ(condition,
              u"(Doc.Name LIKE \"%\\%\\_%\" ESCAPE \"\\\") AND (Doc.Made>=DATETIME(2004,2,29) AND "
              u"Doc.Made<DATETIME(2004,3,1)) AND (Doc.N IN (1,2,3,5)) AND (TRUE)");
    // The name keeps 1, 3, 4 and 5, the date then drops 3, and the list drops 4, which leaves 1
    // and 5.
    EXPECT_EQ(numbers(condition), u"1;5");
    // Shows that all five rows are in the table, so the rows missing above were removed by the
    // condition.
    EXPECT_EQ(numbers(u"TRUE"), u"1;2;3;4;5");
    filter->setListSource(nullptr);
}

using korvane_test::save_and_load;

TEST_F(FilterEndToEndTest, FilterAndOrderOfAListSourceSurviveAFile) {
    InterfacePtr<Filter> filter = Filter::create();
    filter->setListSource(doc_.get());
    add(*filter, u"Name", comparison_contain)->setValue(Value(u"%_"));
    InterfacePtr<IFilterItem> list = add(*filter, u"N", comparison_in_list);
    list->getValue().valueObject().query<IValueList>()->add(value_list_item(Value(5)));
    InterfacePtr<Filter> loadedFilter = Filter::create();
    // The source is attached before loading, so that the stored items can be bound to its columns
    // again.
    loadedFilter->setListSource(doc_.get());
    save_and_load(*filter, *loadedFilter);
    EXPECT_EQ(loadedFilter->conditionText(0, u"Doc").text(), filter->conditionText(0, u"Doc").text());
    ASSERT_EQ(loadedFilter->count(), 2);
    // Compares pointers: the loaded item must refer to the source's own column object, not to an
    // equal one.
    EXPECT_EQ(loadedFilter->items()[1]->getField().get(), doc_->columnByName(u"N"));
    EXPECT_EQ(numbers(loadedFilter->conditionText(0, u"Doc").text()), u"5");

    InterfacePtr<OrderObject> order = OrderObject::create();
    order->setDataSource(doc_.get());
    // Desc gives direction 1, and a field without a word after it gets 0.
    ASSERT_TRUE(order->setFromText(u"Made Desc, N"));
    InterfacePtr<OrderObject> loadedOrder = OrderObject::create();
    loadedOrder->setDataSource(doc_.get());
    save_and_load(*order, *loadedOrder);
    ASSERT_EQ(loadedOrder->userItems().size(), 2u);
    EXPECT_EQ(loadedOrder->userItems()[0]->getField().get(), doc_->columnByName(u"Made"));
    EXPECT_EQ(loadedOrder->userItems()[0]->getDirection(), 1);
    EXPECT_EQ(loadedOrder->userItems()[1]->getField().get(), doc_->columnByName(u"N"));
    EXPECT_EQ(loadedOrder->userItems()[1]->getDirection(), 0);
    for (auto* o : {order.get(), loadedOrder.get()}) o->setDataSource(nullptr);
    for (auto* f : {filter.get(), loadedFilter.get()}) f->setListSource(nullptr);
}

}  // namespace
