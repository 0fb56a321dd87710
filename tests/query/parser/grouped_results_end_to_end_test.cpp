// End to end on a real file infobase: a query with TOTALS BY OVERALL and a grouping, executed
// through the script dispatch of Query, walked through the script dispatch of its result and
// selections (Choose by groups, Next, Get, RecordType, Level, Group) down to the detail records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/test_table_source_provider.h"
#include "globalctx/system_enumerations.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/scom_process.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

constexpr int32_t query_text = 0;
constexpr int32_t query_execute = 0;

class GroupedResultsEndToEndTest : public infobase_queries::FileInfoBaseQueryTest {
  protected:
    void prepareTables() override {
        run(u"CREATE TABLE Sales (FIELD Name STRING(10), FIELD Amount NUMERIC(15,2))");
        run(u"INSERT INTO Sales (Name, Amount) VALUES ((\"Apple\", 10.10), (\"Pear\", 5.05), (\"Apple\", 20.20))");
        core::TypeDomainPattern text(core::type_id_string);
        text.setStringQualifiers(core::StringQualifiers(10, true));
        core::TypeDomainPattern number(core::type_id_number);
        number.setNumericQualifiers(core::NumericQualifiers(15, 2, false));
        TestTableSources::state().tables = {korvane::testing::make_table_with_columns(
            u"Sales", u"Sales", {},
            {make_data_column(column_setup(u"Name", u"Наименование", u"Name", text)),
             make_data_column(column_setup(u"Amount", u"Сумма", u"Amount", number))},
            nullptr, nullptr, u"Продажи")};
    }
    void releaseTables() override {}

    static core::GenericValue call(core::IContext& context, const char16_t* method,
                                   std::vector<core::GenericValue> params = {}) {
        const int32_t index = context.findMethod(method);
        EXPECT_GE(index, 0) << core::to_utf8(method);
        for (int32_t p = static_cast<int32_t>(params.size()); p < context.getNParams(index); ++p) {
            core::GenericValue value;
            context.getParamDefValue(index, p, &value);
            params.push_back(value);
        }
        std::vector<core::GenericValue*> pointers;
        for (core::GenericValue& param : params) pointers.push_back(&param);
        core::GenericValue result;
        context.call(index, &result, pointers);
        return result;
    }
    static core::InterfacePtr<core::IContext> context_of(const core::GenericValue& value) {
        return core::Value(value).getObject<core::IContext>();
    }
    // QueryResultIteration.ByGroups, made by the enumeration's factory.
    static core::GenericValue by_groups() {
        auto factory = core::current_process()->createObject<core::IEnumValFactory>(
            query_result_iteration_enumeration.factoryClassId);
        EXPECT_TRUE(factory);
        return factory ? core::GenericValue(factory->getValue(1)) : core::GenericValue();
    }

    // Each record of a ByGroups walk, depth first: RecordType, Level, Group, Name, Amount.
    void walk(core::IContext& chooser, std::vector<std::string>& lines) {
        auto selection = context_of(call(chooser, u"Choose", {by_groups()}));
        ASSERT_TRUE(selection);
        while (*core::Value(call(*selection, u"Next")).getBoolean()) {
            const core::Value type = call(*selection, u"RecordType");
            const std::string name = core::to_utf8(core::Value(call(*selection, u"Get", {core::Value(0)})).toText());
            std::string line = core::to_utf8(type.toText()) + " " +
                               core::to_utf8(core::Value(call(*selection, u"Level")).toText()) + " " +
                               core::to_utf8(core::Value(call(*selection, u"Group")).toText()) + " " +
                               name.substr(0, name.find(' ')) + " " +
                               core::to_utf8(core::Value(call(*selection, u"Get", {core::Value(1)})).toText());
            lines.push_back(line);
            walk(*selection, lines);
        }
    }
};

TEST_F(GroupedResultsEndToEndTest, NestedChoicesByGroupsShowEachGroupWithItsTotal) {
    auto query = newQuery();
    auto context = query.query<core::IContext>();
    ASSERT_TRUE(context->setPropVal(
        query_text, core::Value(u"SELECT S.Name AS Name, S.Amount AS Amount FROM Sales AS S ORDER BY Name, Amount "
                                u"TOTALS SUM(Amount) BY OVERALL, Name")));
    core::GenericValue result;
    std::vector<core::GenericValue*> none;
    ASSERT_TRUE(context->call(query_execute, &result, none));
    auto data = context_of(result);
    ASSERT_TRUE(data);
    std::vector<std::string> lines;
    walk(*data, lines);
    ASSERT_FALSE(lines.empty());
    // The record types print as their enumeration presentations; compare the rest of each line.
    std::vector<std::string> tails;
    for (const std::string& line : lines) tails.push_back(line.substr(line.find(' ') + 1));
    const std::string overall = tails.front().substr(2, tails.front().find(' ', 2) - 2);
    EXPECT_EQ(tails, (std::vector<std::string>{
                         "0 " + overall + "  35.35",
                         "1 Name Apple 30.3",
                         "2  Apple 10.1",
                         "2  Apple 20.2",
                         "1 Name Pear 5.05",
                         "2  Pear 5.05",
                     }));
}

}  // namespace
}  // namespace korvane::query
