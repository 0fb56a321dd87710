// End to end on a real file infobase: a query with TOTALS BY a hierarchy whose rows name only the
// lower levels; the upper levels come from the parents statement run on the database component.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fakes/test_table_source_provider.h"
#include "interfaces/query_result.h"
#include "interfaces/ref_value.h"
#include "interfaces/result_selection.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"
#include "query/results/query_result_data.h"
#include "query/results/result_grouping.h"
#include "support/small_stack.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

const core::GUID levels_account_type = core::make_guid("{6C1E2A30-4D5F-4B07-8C19-2E3F4A5B6C77}");

class TotalsLevelsEndToEnd : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE Accounts (FIELD ID REF SELF, FIELD Name STRING(10) VARYING, FIELD Parent REF ANY NULL)");
        run(u"CREATE TABLE Moves (FIELD Account REF(Accounts) NULL, FIELD Amount NUMERIC(15,2))");
        run(u"INSERT INTO Accounts (Name) VALUES ((\"A\"), (\"B\"))");
        addBelow(u"A", u"A1");
        addBelow(u"A1", u"A11");
        addBelow(u"B", u"B1");
        const std::pair<const char16_t*, const char16_t*> moves[] = {
            {u"A11", u"5"}, {u"A11", u"7"}, {u"B1", u"3"}, {u"A1", u"2"}};
        for (const auto& [account, amount] : moves)
            run(u"INSERT INTO Moves (Account, Amount) VALUES (SELECT X.ID, " + core::wstring(amount) +
                u" FROM Accounts X WHERE X.Name = \"" + account + u"\")");
        auto key =
            make_data_column(column_setup(u"Ref", u"Ссылка", u"ID", core::TypeDomainPattern(levels_account_type)));
        auto parent = make_data_column(
            column_setup(u"Parent", u"Родитель", u"Parent", core::TypeDomainPattern(levels_account_type)));
        core::TypeDomainPattern name_type(core::type_id_string);
        name_type.setStringQualifiers(core::StringQualifiers(10, false));
        auto name = make_data_column(column_setup(u"Name", u"Наименование", u"Name", name_type));
        auto accounts = korvane::testing::make_table_with_columns(u"Accounts", u"Accounts", levels_account_type,
                                                                  {key, name, parent}, key.get());
        korvane::testing::set_field_list(accounts.get(), parent.get(), {key, name, parent});
        core::TypeDomainPattern number(core::type_id_number);
        number.setNumericQualifiers(core::NumericQualifiers(15, 2, false));
        auto movements = korvane::testing::make_table_with_columns(
            u"Moves", u"Moves", {},
            {make_data_column(
                 column_setup(u"Account", u"Счет", u"Account", core::TypeDomainPattern(levels_account_type))),
             make_data_column(column_setup(u"Amount", u"Сумма", u"Amount", number))});
        TestTableSources::state().tables = {accounts, movements};
    }
    void releaseTables() override {}

    void addBelow(const core::wstring& parent, const core::wstring& name) {
        run(u"INSERT INTO Accounts (Name, Parent) VALUES (SELECT \"" + name +
            u"\", X.ID FROM Accounts X WHERE X.Name = \"" + parent + u"\")");
    }

    // Runs the query and expects the tree of its grouping by Account (as `named_tree` writes it).
    void expectTree(const core::wstring& text, const std::string& tree, int32_t levels);

    // The names of the accounts by reference.
    std::map<TableRecordRef, std::string> accountNames() {
        std::map<TableRecordRef, std::string> names;
        core::InterfacePtr<IRecordReader> batch = run(u"SELECT X.ID, X.Name FROM Accounts X");
        core::InterfacePtr<IRecordReader> rows;
        if (!batch || !batch->next() || !batch->getTable(0, rows) || !rows) return names;
        while (rows->next()) {
            TableRecordRef ref;
            core::wstring name;
            rows->getReference(0, ref);
            rows->getString(1, name);
            names[ref] = core::to_utf8(name);
        }
        return names;
    }
};

// The tree with each record as name:flags, siblings in name order (the map orders by reference).
std::string named_tree(const ResultTreeLevel& level, IRecordReader& own,
                       const std::map<TableRecordRef, std::string>& names) {
    std::vector<std::string> records;
    for (const ResultRowRef& node : level.nodes) {
        own.seek(node.row);
        TableRecordRef ref;
        std::string text = own.getReference(0, ref) && names.count(ref) ? names.at(ref) : "?";
        text += ":" + std::to_string(node.flags);
        if (node.children && !node.children->empty()) text += "{" + named_tree(*node.children, own, names) + "}";
        records.push_back(text);
    }
    std::sort(records.begin(), records.end());
    std::string text;
    for (const std::string& record : records) text += (text.empty() ? "" : " ") + record;
    return text;
}

TEST_F(TotalsLevelsEndToEnd, TheUpperLevelsComeFromTheParentsStatement) {
    // A and B are read by the parents statement; A1 holds rows of its own and is the parent of
    // A11. With the elements' own totals A1 is a total by hierarchy whose children hold its own
    // group total; with ONLY the elements have none: A1 and B, which hold only elements, are group
    // totals, and A11 and B1 have no record.
    const struct {
        const char16_t* hierarchy;
        const char* tree;
        int32_t levels;
    } cases[] = {
        {u"HIERARCHY", "A:2{A1:2{A11:1 A1:1}} B:2{B1:1}", 3},
        {u"ONLY HIERARCHY", "A:2{A1:1} B:1", 2},
    };
    // Read straight or through a FROM subquery (whose text the statement holds once written, and
    // the parents statement writes again).
    for (const auto& c : cases) {
        for (const char16_t* from :
             {u"Moves AS M", u"(SELECT X.Account AS Account, X.Amount AS Amount FROM Moves AS X) AS M"}) {
            SCOPED_TRACE(core::to_utf8(core::wstring(c.hierarchy) + u" " + from));
            expectTree(core::wstring(u"SELECT M.Account AS Account, M.Amount AS Amount FROM ") + from +
                           u" TOTALS SUM(Amount) BY Account " + c.hierarchy,
                       c.tree, c.levels);
        }
    }
}

void TotalsLevelsEndToEnd::expectTree(const core::wstring& text, const std::string& tree, int32_t levels) {
    auto query = newQuery();
    ASSERT_TRUE(query);
    query->setText(text);
    core::InterfacePtr<core::IUnknown> result;
    query->execute(result);
    EXPECT_EQ(infobase_->database()->scopeCount(), 0);
    auto face = result.query<IQueryResultData>();
    ASSERT_TRUE(face);
    ResultGrouping& grouping = *static_cast<QueryResultData*>(face.get())->groupings.at(0);
    ASSERT_TRUE(grouping.ownTree);
    EXPECT_EQ(named_tree(*grouping.ownTree, *grouping.recordReader, accountNames()), tree);
    EXPECT_EQ(grouping.levelCount, levels);
}

// The records a selection walks, one a line: record type, level, then the values of the columns
// after the first (the grouping's reference), NULL and Undefined as "."; with `nested`, below each
// record the same grouping chosen again, as a script walks a hierarchy.
std::string walked(IQueryResultData& result, int32_t iteration, bool nested) {
    static const char* const types[] = {"DetailRecord", "GroupTotal", "TotalByHierarchy", "Overall"};
    std::string text;
    std::vector<core::InterfacePtr<IResultSelection>> walk(1);
    if (nested) result.choose(walk.back(), iteration, {0}, {-2});
    else result.chooseAll(walk.back(), iteration);
    while (!walk.empty() && walk.back()) {
        IResultSelection& at = *walk.back();
        if (!at.next()) {
            walk.pop_back();
            continue;
        }
        text += types[at.recordType()];
        text += " " + std::to_string(at.currentLevel());
        for (int32_t column = 1; column < result.columnCount(); ++column) {
            core::Value value;
            at.valueAt(column, value);
            text += " " + (value.isNull() || value.isUndefined() ? std::string(".") : core::to_utf8(value.toText()));
        }
        text += "\n";
        if (nested) {
            core::InterfacePtr<IResultSelection> below;
            at.choose(below, iteration, {0}, {-2});
            walk.push_back(below);
        }
    }
    return text;
}

// ONLY HIERARCHY over A {A1 {A11, A12 {A121}}}, B {B1}: the elements (A11, A121, B1) have no
// totals of their own, at any depth; a folder holding only elements is a group total; a folder
// holding folders and elements is a total by hierarchy whose own group total (the rows of the
// elements right below it and its own) comes last, after its folders.
TEST_F(TotalsLevelsEndToEnd, OnlyHierarchyGivesNoElementATotalAndEachFolderItsOwnFirst) {
    addBelow(u"A1", u"A12");
    addBelow(u"A12", u"A121");
    run(u"INSERT INTO Moves (Account, Amount) VALUES (SELECT X.ID, 4 FROM Accounts X WHERE X.Name = \"A121\")");
    const struct {
        const char16_t* hierarchy;
        const char* linear;  // as "ibtool query" shows a result
        const char* levels;  // by groups with hierarchy, level by level
    } cases[] = {
        {u"ONLY HIERARCHY",
         "TotalByHierarchy 0 A 18\n"
         "TotalByHierarchy 1 A1 18\n"
         "GroupTotal 2 A1 14\n"
         "DetailRecord 3 A1 2\n"
         "DetailRecord 3 A11 5\n"
         "DetailRecord 3 A11 7\n"
         "GroupTotal 2 A12 4\n"
         "DetailRecord 3 A121 4\n"
         "GroupTotal 0 B 3\n"
         "DetailRecord 1 B1 3\n",
         "TotalByHierarchy 0 A 18\n"
         "TotalByHierarchy 1 A1 18\n"
         "GroupTotal 2 A1 14\n"
         "GroupTotal 2 A12 4\n"
         "GroupTotal 0 B 3\n"},
        // With the elements' own totals, each value's own total comes first below its total by
        // hierarchy.
        {u"HIERARCHY",
         "TotalByHierarchy 0 A 18\n"
         "TotalByHierarchy 1 A1 18\n"
         "GroupTotal 2 A1 2\n"
         "DetailRecord 3 A1 2\n"
         "GroupTotal 2 A11 12\n"
         "DetailRecord 3 A11 5\n"
         "DetailRecord 3 A11 7\n"
         "TotalByHierarchy 2 A12 4\n"
         "GroupTotal 3 A121 4\n"
         "DetailRecord 4 A121 4\n"
         "TotalByHierarchy 0 B 3\n"
         "GroupTotal 1 B1 3\n"
         "DetailRecord 2 B1 3\n",
         "TotalByHierarchy 0 A 18\n"
         "TotalByHierarchy 1 A1 18\n"
         "GroupTotal 2 A1 2\n"
         "GroupTotal 2 A11 12\n"
         "TotalByHierarchy 2 A12 4\n"
         "GroupTotal 3 A121 4\n"
         "TotalByHierarchy 0 B 3\n"
         "GroupTotal 1 B1 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.hierarchy));
        auto query = newQuery();
        ASSERT_TRUE(query);
        query->setText(
            u"SELECT M.Account AS Account, M.Account.Name AS Name, M.Amount AS Amount FROM Moves AS M "
            u"TOTALS SUM(Amount) BY Account " +
            core::wstring(c.hierarchy));
        core::InterfacePtr<core::IUnknown> result;
        query->execute(result);
        auto face = result.query<IQueryResultData>();
        ASSERT_TRUE(face);
        EXPECT_EQ(walked(*face, 0, false), c.linear);
        EXPECT_EQ(walked(*face, 2, true), c.levels);
    }
}

// A chain of parents far deeper than a TOTALS BY list may be long, each account with a movement of
// its own: the run builds its levels, and the selections by groups with hierarchy walk it, on a
// thread with a small stack, with or without the elements' own totals. A build that called itself
// per level of the data would end the process here.
TEST_F(TotalsLevelsEndToEnd, ADeepChainOfParentsRunsOnASmallStack) {
    constexpr int depth = 2000;
    core::wstring chain;
    core::wstring parent = u"B1";
    for (int i = 0; i < depth; ++i) {
        const core::wstring name = u"C" + core::from_utf8(std::to_string(i));
        chain += u"INSERT INTO Accounts (Name, Parent) VALUES (SELECT \"" + name +
                 u"\", X.ID FROM Accounts X WHERE X.Name = \"" + parent + u"\");\n";
        parent = name;
    }
    run(chain +
        u"INSERT INTO Moves (Account, Amount) VALUES (SELECT X.ID, 1 FROM Accounts X WHERE X.Name LIKE \"C%\")");
    struct Case {
        const char16_t* hierarchy;
        int32_t records;  // the records a walk by groups with hierarchy visits
    };
    // With the elements' own totals each account of the chain but the last is a total by
    // hierarchy whose first child is its own group total; the last is a group total; A and B as in
    // the test above (7 records). With ONLY the elements have no totals: C1999 (an element) has no
    // record, C1998 (holding only it) is a group total, every account above it a total by
    // hierarchy whose last child is its own group total; A holds the group A1, B holds B1.
    const Case cases[] = {{u"HIERARCHY", 2 * depth + 6}, {u"ONLY HIERARCHY", 2 * depth + 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.hierarchy));
        int32_t visited = 0;
        int32_t deepest = 0;
        korvane::testing::run_on_stack(256 * 1024, [&] {
            auto query = newQuery();
            ASSERT_TRUE(query);
            query->setText(
                u"SELECT M.Account AS Account, M.Amount AS Amount FROM Moves AS M TOTALS SUM(Amount) BY Account " +
                core::wstring(c.hierarchy));
            core::InterfacePtr<core::IUnknown> result;
            query->execute(result);
            auto face = result.query<IQueryResultData>();
            ASSERT_TRUE(face);
            // As a script walks a hierarchy: below each record, the same grouping chosen again.
            std::vector<core::InterfacePtr<IResultSelection>> walk(1);
            face->choose(walk.back(), 2, {0}, {-2});
            ASSERT_TRUE(walk.back());
            while (!walk.empty()) {
                if (!walk.back()->next()) {
                    walk.pop_back();
                    continue;
                }
                ++visited;
                deepest = std::max(deepest, walk.back()->currentLevel());
                core::InterfacePtr<IResultSelection> below;
                walk.back()->choose(below, 2, {0}, {-2});
                ASSERT_TRUE(below);
                walk.push_back(below);
            }
        });
        EXPECT_EQ(visited, c.records);
        EXPECT_GE(deepest, depth);
    }
}

}  // namespace
}  // namespace korvane::query
