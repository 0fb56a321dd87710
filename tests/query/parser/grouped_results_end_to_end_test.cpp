// End to end on a real file infobase: a query with TOTALS BY OVERALL and a grouping, executed
// through the script dispatch of Query, walked through the script dispatch of its result and
// selections (Choose by groups, Next, Get, RecordType, Level, Group) down to the detail records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/test_table_source_provider.h"
#include "globalctx/system_enumerations.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

// The tests create real tables, run a TOTALS query over them through the script-facing properties
// and methods, and walk the result recursively. Each fixture prepares the data twice over: SQL
// statements make and fill the tables, and TestTableSources describes the same tables to the query
// compiler, so names and types in both have to agree. A walk calls Choose on the result, then Next
// for each record, and Choose again on the selection itself to reach the records below the current
// one. The second fixture reuses this for a table of accounts with parents and checks totals by
// hierarchy.
class GroupedResultsEndToEndTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE Sales (FIELD Name STRING(10), FIELD Amount NUMERIC(15,2))");
        // The sums to expect: Apple 10.10 + 20.20 = 30.30, Pear 5.05, overall 35.35.
        run(u"INSERT INTO Sales (Name, Amount) VALUES ((\"Apple\", 10.10), (\"Pear\", 5.05), (\"Apple\", 20.20))");
        core::TypeDomainPattern text(core::type_id_string);
        // The flag marks a fixed-length text, in line with STRING(10) without VARYING above; the
        // accounts fixture uses VARYING and passes false.
        text.setStringQualifiers(core::StringQualifiers(10, true));
        core::TypeDomainPattern number(core::type_id_number);
        number.setNumericQualifiers(core::NumericQualifiers(15, 2, false));
        // The assignment replaces the whole list of described tables, so a fixture's queries see
        // only what it lists here. The third name of a column is the one used in CREATE TABLE.
        TestTableSources::state().tables = {korvane::testing::make_table_with_columns(
            u"Sales", u"Sales", {},
            {make_data_column(column_setup(u"Name", u"Наименование", u"Name", text)),
             make_data_column(column_setup(u"Amount", u"Сумма", u"Amount", number))},
            nullptr, nullptr, u"Продажи")};
    }
    void releaseTables() override {}

    static core::InterfacePtr<core::IContext> context_of(const core::GenericValue& value) {
        return core::Value(value).getObject<core::IContext>();
    }
    // A value of QueryResultIteration (1 ByGroups, 2 ByGroupsWithHierarchy), made by the
    // enumeration's factory.
    static core::GenericValue iteration_value(int32_t ordinal) {
        auto factory = core::current_process()->createObject<core::IEnumValFactory>(
            query_result_iteration_enumeration.factoryClassId);
        EXPECT_TRUE(factory);
        // A missing factory is reported by the EXPECT above, and an empty value is returned so
        // that the null pointer is not called.
        return factory ? core::GenericValue(factory->getValue(ordinal)) : core::GenericValue();
    }

    // Each record of a ByGroups walk, depth first: RecordType, Level, Group, Name, Amount.
    void walk(core::IContext& chooser, std::vector<std::string>& lines) {
        // The same code serves the query result and a selection, since both answer Choose; called
        // on a selection, it opens the records below the one it stands on.
        auto selection = context_of(call(chooser, u"Choose", {iteration_value(1)}));
        ASSERT_TRUE(selection);
        // Next moves to a record and tells whether there is one, so it has to run before Get,
        // Level or RecordType are read.
        while (*core::Value(call(*selection, u"Next")).getBoolean()) {
            const core::Value type = call(*selection, u"RecordType");
            const std::string name = core::to_utf8(core::Value(call(*selection, u"Get", {core::Value(0)})).toText());
            // The name is cut at its first blank because a fixed-length text can come padded. A
            // name without a blank stays whole, and an empty one leaves two blanks in a row in the
            // line, as in the overall record.
            std::string line = core::to_utf8(type.toText()) + " " +
                               core::to_utf8(core::Value(call(*selection, u"Level")).toText()) + " " +
                               core::to_utf8(core::Value(call(*selection, u"Group")).toText()) + " " +
                               name.substr(0, name.find(' ')) + " " +
                               core::to_utf8(core::Value(call(*selection, u"Get", {core::Value(1)})).toText());
            lines.push_back(line);
            // The record is noted before the walk goes below it, so a group comes ahead of its
            // details. The recursion ends at a detail record, whose Choose gives a selection with
            // no records.
            walk(*selection, lines);
        }
    }
};

TEST_F(GroupedResultsEndToEndTest, NestedChoicesByGroupsShowEachGroupWithItsTotal) {
    auto query = newQuery();
    auto context = query.query<core::IContext>();
    // ORDER BY fixes the order of groups and of the details within them, which lets the test
    // compare lines in sequence.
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
    // Drops the first word, the record type, leaving Level, Group, Name and Amount.
    for (const std::string& line : lines) tails.push_back(line.substr(line.find(' ') + 1));
    // The group name of the overall record is read from the output itself: in "0 X  35.35" the
    // text from position 2 up to the next blank is X. The rest of that line is still compared.
    const std::string overall = tails.front().substr(2, tails.front().find(' ', 2) - 2);
    // One overall record at level 0, the two names at level 1 and their rows at level 2. The
    // detail records have an empty group name, hence the two blanks after their level.
    EXPECT_EQ(tails, (std::vector<std::string>{
                         "0 " + overall + "  35.35",
                         "1 Name Apple 30.3",
                         "2  Apple 10.1",
                         "2  Apple 20.2",
                         "1 Name Pear 5.05",
                         "2  Pear 5.05",
                     }));
}

const core::GUID grouped_account_type = core::make_guid("{6C1E2A30-4D5F-4B07-8C19-2E3F4A5B6C78}");

// Accounts A > A1 > A11 and B > B1; the movements name only the two lower levels.
class HierarchyResultsEndToEndTest : public GroupedResultsEndToEndTest {
protected:
    void prepareTables() override {
        // Parent may be NULL, which is how the top accounts A and B are stored; their INSERT below
        // names no parent.
        run(u"CREATE TABLE Accounts (FIELD ID REF SELF, FIELD Name STRING(10) VARYING, FIELD Parent REF ANY NULL)");
        run(u"CREATE TABLE Moves (FIELD Account REF(Accounts) NULL, FIELD Amount NUMERIC(15,2))");
        run(u"INSERT INTO Accounts (Name) VALUES ((\"A\"), (\"B\"))");
        // The order matters: each INSERT looks its parent up by name, so A1 has to be stored
        // before A11. If the SELECT found no parent, no row would be added.
        const std::pair<const char16_t*, const char16_t*> below[] = {{u"A", u"A1"}, {u"A1", u"A11"}, {u"B", u"B1"}};
        for (const auto& [parent, name] : below)
            run(u"INSERT INTO Accounts (Name, Parent) VALUES (SELECT \"" + core::wstring(name) +
                u"\", X.ID FROM Accounts X WHERE X.Name = \"" + parent + u"\")");
        // Own amounts are A11 5 + 7 = 12, A1 2 and B1 3. A and B have no movements, so they can
        // appear in the totals only through the hierarchy.
        const std::pair<const char16_t*, const char16_t*> moves[] = {
            {u"A11", u"5"}, {u"A11", u"7"}, {u"B1", u"3"}, {u"A1", u"2"}};
        for (const auto& [account, amount] : moves)
            run(u"INSERT INTO Moves (Account, Amount) VALUES (SELECT X.ID, " + core::wstring(amount) +
                u" FROM Accounts X WHERE X.Name = \"" + account + u"\")");
        // The field is called Ref in queries but is stored in the ID column made above.
        auto key =
            make_data_column(column_setup(u"Ref", u"Ссылка", u"ID", core::TypeDomainPattern(grouped_account_type)));
        auto parent = make_data_column(
            column_setup(u"Parent", u"Родитель", u"Parent", core::TypeDomainPattern(grouped_account_type)));
        core::TypeDomainPattern nameType(core::type_id_string);
        nameType.setStringQualifiers(core::StringQualifiers(10, false));
        auto name = make_data_column(column_setup(u"Name", u"Наименование", u"Name", nameType));
        auto accounts = korvane::testing::make_table_with_columns(u"Accounts", u"Accounts", grouped_account_type,
                                                                  {key, name, parent}, key.get());
        // Parent refers to the same table, so its fields are the table's own columns, including
        // Parent itself. They are attached once the columns exist.
        korvane::testing::set_field_list(accounts.get(), parent.get(), {key, name, parent});
        core::TypeDomainPattern number(core::type_id_number);
        number.setNumericQualifiers(core::NumericQualifiers(15, 2, false));
        TestTableSources::state().tables = {
            accounts, korvane::testing::make_table_with_columns(
                          u"Moves", u"Moves", {},
                          {make_data_column(column_setup(u"Account", u"Счет", u"Account",
                                                         core::TypeDomainPattern(grouped_account_type))),
                           make_data_column(column_setup(u"Amount", u"Сумма", u"Amount", number))})};
    }

    // RecordType (its ordinal), Level and Amount of every record, each record's choice by
    // `iteration` (with `names`) walked below it.
    void walkTotals(core::IContext& chooser, int32_t iteration, const char16_t* names, std::vector<std::string>& lines,
                    int32_t depth) {
        // The names argument is passed only when there is one, so a null pointer gives Choose with
        // a single argument, as in the plain walk by groups.
        std::vector<core::GenericValue> params{iteration_value(iteration)};
        if (names != nullptr) params.push_back(core::Value(names));
        auto selection = context_of(call(chooser, u"Choose", params));
        ASSERT_TRUE(selection);
        while (*core::Value(call(*selection, u"Next")).getBoolean()) {
            lines.push_back(std::to_string(record_type_ordinal(call(*selection, u"RecordType"))) + " " +
                            core::to_utf8(core::Value(call(*selection, u"Level")).toText()) + " " +
                            core::to_utf8(core::Value(call(*selection, u"Get", {core::Value(1)})).toText()));
            // depth counts the choices still allowed, this one included; at 1 the records are
            // listed without opening what lies below them.
            if (depth > 1) walkTotals(*selection, iteration, names, lines, depth - 1);
        }
    }
    static int32_t record_type_ordinal(const core::GenericValue& value) {
        // A value that does not belong to the enumeration becomes -1, which matches none of the
        // expected lines.
        return core::enum_ordinal(core::Value(value), select_record_type_enumeration.valueTypeId).value_or(-1);
    }
    // EXPECT is used because ASSERT cannot return from a function that gives back a value; callers
    // assert the returned context before they walk it.
    core::InterfacePtr<core::IContext> execute(const char16_t* text) {
        auto query = newQuery();
        auto context = query.query<core::IContext>();
        EXPECT_TRUE(context->setPropVal(query_text, core::Value(text)));
        core::GenericValue result;
        std::vector<core::GenericValue*> none;
        EXPECT_TRUE(context->call(query_execute, &result, none));
        return context_of(result);
    }
};

constexpr const char16_t* by_account_hierarchy =
    u"SELECT M.Account AS Account, M.Amount AS Amount FROM Moves AS M TOTALS SUM(Amount) BY OVERALL, Account HIERARCHY";

// Siblings follow the order of their references, which the infobase chooses: the lines are
// compared in text order.
std::vector<std::string> sorted(std::vector<std::string> lines) {
    // The list comes by value, so sorting leaves the caller's lines as they were.
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(HierarchyResultsEndToEndTest, NestedChoicesShowTotalsByHierarchyAndGroupTotals) {
    auto data = execute(by_account_hierarchy);
    ASSERT_TRUE(data);
    std::vector<std::string> lines;
    // Three choices reach from the overall record to the details. The total 17 is 14 under A plus
    // 3 under B. A1 appears twice: by hierarchy with 2 + 12 = 14, and as a group with only its own
    // 2, beside A11 with 12. The leading ordinals are 3 for overall, 2 for a hierarchy total, 1
    // for a group and 0 for a detail.
    walkTotals(*data, 1, nullptr, lines, 3);
    // Overall; A (its subtree), A1 by hierarchy (its subtree), A1's own rows and A11; B and B1.
    EXPECT_EQ(sorted(lines), sorted({"3 0 17", "2 1 14", "2 2 14", "1 3 2", "0 4 2", "1 3 12", "0 4 5", "0 4 7",
                                     "2 1 3", "1 2 3", "0 3 3"}));
}

TEST_F(HierarchyResultsEndToEndTest, ChoicesWithHierarchyWalkOneLevelAtATime) {
    auto data = execute(by_account_hierarchy);
    ASSERT_TRUE(data);
    std::vector<std::string> lines;
    // Naming Account starts the walk at the accounts, without the overall record. With two choices
    // it lists A and B, then A1 and B1, and stops above A11. A1 has an account below it and shows
    // as a hierarchy total of 14; B1 has none and shows as a group.
    walkTotals(*data, 2, u"Account", lines, 2);
    // The top accounts at level 0, each one's children one level higher.
    EXPECT_EQ(sorted(lines), sorted({"2 0 14", "2 1 14", "2 0 3", "1 1 3"}));
}

}  // namespace
}  // namespace korvane::query
