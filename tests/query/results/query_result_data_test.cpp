// QueryResultData: the grouping lists of Choose, the grouping and column lookups of its two faces,
// IsEmpty, the dispatch of Choose and Unload, the Columns property, the release of a result whose
// grouping is held elsewhere, and the record methods over hand-made record trees.
#include <gtest/gtest.h>

#include <stdexcept>

#include "globalctx/system_enumerations.h"
#include "interfaces/result_selection.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/messages.h"
#include "platform/core/value_table_ds.h"
#include "query/compiler/select_exception.h"
#include "query/results/result_fixtures.h"

namespace korvane::query {
namespace {

using korvane::testing::ColumnSpec;
using korvane::testing::make_typed_result;
using korvane::testing::ScriptCall;
using korvane::testing::str;

// Holds a result with two visible columns, a hidden third and the groupings G and H. The selection
// factory belongs to the class and not to a result, so a factory set by one test would stay for
// the next; it is saved before a test and put back after it.
class ResultDataTest : public korvane::testing::ModuleClassesTest {
protected:
    void SetUp() override {
        ModuleClassesTest::SetUp();
        savedFactory_ = QueryResultData::selectionFactory();
        result_ = make_typed_result({{u"Name", korvane::testing::string_pattern(10)},
                                     {u"Price", korvane::testing::number_pattern(15, 2)},
                                     {u"Hidden", korvane::testing::string_pattern(0)}},
                                    2, {{str(u"a"), korvane::testing::num("1"), str(u"x")}});
        // The order of these two calls fixes the codes the tests expect: G is grouping 0 and H is
        // grouping 1.
        korvane::testing::add_grouping(*result_, u"G");
        korvane::testing::add_grouping(*result_, u"H");
    }
    void TearDown() override {
        QueryResultData::setSelectionFactory(savedFactory_);
        result_ = nullptr;
        ModuleClassesTest::TearDown();
    }

    // Choose takes its iteration as an enumeration value, not a number, so the value has to come
    // from the factory that the process makes by class id. If there is no factory the result is an
    // empty value.
    core::Value iteration(int32_t ordinal) {
        auto factory = process_->createObject<core::IEnumValFactory>(query_result_iteration_enumeration.factoryClassId);
        return factory ? factory->getValue(ordinal) : core::Value();
    }

    core::InterfacePtr<QueryResultData> result_;
    QueryResultData::SelectionFactory savedFactory_;
};

// A name gives the index of its grouping, ignoring case and outer blanks. An empty item gives -3
// in the first list and -2 in the second, where ALL or its Russian form gives -1. Thus "G," is G
// and an empty last item, {0, -3}. An empty item before the last is error 47, and an unknown name
// is error 48.
TEST_F(ResultDataTest, GroupingListsGiveTheirCodes) {
    struct Case {
        const char16_t* groupings;
        const char16_t* values;  // null: not given
        std::vector<int32_t> groupingCodes;
        std::vector<int32_t> valueCodes;
        SelectErrorCode error;  // 0: none
        const char16_t* token;
    };
    const Case cases[] = {
        {u"", nullptr, {-3}, {}, 0, u""},
        {u"G,", nullptr, {0, -3}, {}, 0, u""},
        {u" h ", nullptr, {1}, {}, 0, u""},
        {u"G, H", u"ALL, все,", {0, 1}, {-1, -1, -2}, 0, u""},
        {u"G", u"", {0}, {-2}, 0, u""},
        {u"G", u"all,h", {0}, {-1, 1}, 0, u""},
        {u"G,,H", nullptr, {}, {}, 47, u""},
        {u",G", nullptr, {}, {}, 47, u""},
        {u"G,Nowhere", nullptr, {}, {}, 48, u"Nowhere"},
        {u"G", u"ALL, Other ", {}, {}, 48, u"Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.groupings));
        // Both lists start with a 7 in them, which shows that the call replaces what they held and
        // does not append.
        std::vector<int32_t> groupingCodes{7};
        std::vector<int32_t> valueCodes{7};
        const core::wstring values = c.values ? c.values : u"";
        try {
            // A null pointer and an empty text differ for the values: null leaves the list empty,
            // while an empty text is one empty item and gives {-2}.
            result_->parseGroupingLists(c.groupings, c.values ? &values : nullptr, groupingCodes, valueCodes);
            // Fails the cases that expect an error when the call returns normally, as their code
            // is not 0.
            EXPECT_EQ(c.error, 0);
            EXPECT_EQ(groupingCodes, c.groupingCodes);
            EXPECT_EQ(valueCodes, c.valueCodes);
        } catch (const SelectException& error) {
            EXPECT_EQ(error.code(), c.error);
            // The token in the text is the trimmed item: "Other " with its blank is reported as
            // "Other".
            EXPECT_EQ(error.text(), select_error_text(c.error, c.token));
        }
    }
}

// The two lookups differ on a dotted name. The index lookup finds "A.B" at 2, but groupingByName
// gives nothing for "a.b", although that grouping exists.
TEST_F(ResultDataTest, GroupingsAreFoundByNameWithoutDots) {
    auto dotted = korvane::testing::add_grouping(*result_, u"a.b");
    EXPECT_EQ(result_->groupingIndexByName(u"g"), 0);
    EXPECT_EQ(result_->groupingIndexByName(u"A.B"), 2);
    EXPECT_EQ(result_->groupingIndexByName(u"Other"), -1);
    EXPECT_FALSE(result_->groupingByName(u"a.b"));
    EXPECT_FALSE(result_->groupingByName(u"Other"));
    auto found = result_->groupingByName(u"H");
    ASSERT_TRUE(found);
    // Both sides must be pointers to the same interface, because the address of a base part may
    // differ from that of the whole object.
    EXPECT_EQ(found.get(), static_cast<IResultGrouping*>(result_->groupings[1].get()));

    // The result is reached through two interfaces, each with its own groupingAt. Both give null
    // for an index out of range and raise no error.
    IQueryResultSource& source = *result_;
    EXPECT_EQ(source.groupingCount(), 3);
    EXPECT_FALSE(source.hasNoGroupings());
    EXPECT_TRUE(source.groupingAt(1));
    EXPECT_FALSE(source.groupingAt(3));
    EXPECT_FALSE(source.groupingAt(-1));
    IQueryResultData& data = *result_;
    EXPECT_TRUE(data.groupingAt(0));
    EXPECT_FALSE(data.groupingAt(3));
}

TEST_F(ResultDataTest, ColumnInfoStopsAtTheVisibleColumns) {
    IQueryResultData& data = *result_;
    IQueryResultSource& source = *result_;
    EXPECT_EQ(data.columnCount(), 2);
    EXPECT_EQ(source.columnCount(), 2);
    // The index is passed through unchecked: 5 comes back as 5 although there are two visible
    // columns.
    EXPECT_EQ(data.columnIndex(5), 5);

    ResultColumnDescription info;
    // Set to a kind other than the default, to tell the two interfaces apart: IQueryResultData
    // leaves the kind as it finds it, and IQueryResultSource overwrites it with detail_column.
    info.kind = ResultColumnDescription::totals_column;
    ASSERT_TRUE(data.columnInfo(1, info));
    EXPECT_EQ(info.name, u"Price");
    EXPECT_EQ(info.title, u"Price");
    EXPECT_EQ(info.tooltip, u"Price");
    EXPECT_EQ(info.width, 15);
    EXPECT_EQ(info.valueType, korvane::testing::number_pattern(15, 2));
    EXPECT_EQ(info.kind, ResultColumnDescription::totals_column);  // left as it was
    source.columnInfo(0, info);
    EXPECT_EQ(info.name, u"Name");
    EXPECT_EQ(info.kind, ResultColumnDescription::detail_column);

    ResultColumnDescription untouched;
    untouched.name = u"keep";
    // Index 2 is the hidden column. It exists but is refused like -1, and the description keeps
    // what it held.
    EXPECT_FALSE(data.columnInfo(2, untouched));
    EXPECT_FALSE(data.columnInfo(-1, untouched));
    source.columnInfo(2, untouched);
    EXPECT_EQ(untouched.name, u"keep");
}

// A totals column takes its name from the select column at selectIndex, and its role from the two
// pair flags. Index 1 is paired but not first, so it gives role 2 and, through selectIndex 1, the
// name Price. An unpaired column gives 0.
TEST_F(ResultDataTest, TotalsColumnInfoGivesThePairRole) {
    TotalsColumn first;
    first.selectIndex = 1;
    first.isPaired = true;
    first.isFirstOfPair = true;
    TotalsColumn second = first;
    second.isFirstOfPair = false;
    TotalsColumn plain;
    plain.selectIndex = 0;
    result_->totalsColumns = {first, second, plain};
    struct Case {
        int32_t index;
        int32_t pairRole;
        const char16_t* name;
    };
    for (const Case& c : {Case{0, 1, u"Price"}, Case{1, 2, u"Price"}, Case{2, 0, u"Name"}}) {
        ResultColumnDescription info;
        result_->totalsColumnInfo(c.index, info);
        EXPECT_EQ(info.kind, ResultColumnDescription::totals_column);
        EXPECT_EQ(info.pairRole, c.pairRole);
        EXPECT_EQ(info.name, c.name);
    }
    ResultColumnDescription untouched;
    // Three totals columns were set, so 3 is past the end and the description keeps its defaults.
    result_->totalsColumnInfo(3, untouched);
    EXPECT_EQ(untouched.kind, ResultColumnDescription::detail_column);
    EXPECT_TRUE(untouched.name.empty());
}

// When totalsRows is set, its records decide and the rows are not looked at: two rows under an
// empty tree count as empty, and no rows with one record in the tree as not empty. Without a tree
// the rows decide.
TEST_F(ResultDataTest, IsEmptyIsDecidedByTheTreeWhenThereIsOne) {
    struct Case {
        int rows;
        int tree;  // -1 none, else the number of records in totalsRows
        bool empty;
    };
    const Case cases[] = {{0, -1, true}, {2, -1, false}, {2, 0, true}, {0, 1, false}};
    for (const Case& c : cases) {
        std::vector<korvane::testing::TestRow> rows(c.rows, korvane::testing::TestRow{str(u"a")});
        auto result = make_typed_result({{u"Name", korvane::testing::string_pattern(5)}}, 1, rows);
        if (c.tree >= 0) {
            // An empty tree still has to be made for the count 0, because a null totalsRows means
            // that there is no tree at all.
            result->totalsRows = std::make_shared<ResultTreeLevel>();
            for (int i = 0; i < c.tree; ++i) {
                ResultRowRef record;
                record.row = i;
                result->totalsRows->nodes.push_back(record);
            }
        }
        ScriptCall call;
        ASSERT_TRUE(call.run(*result, 2));
        EXPECT_EQ(call.result.getBoolean(), std::optional<bool>(c.empty)) << c.rows << " " << c.tree;
    }
}

// A newly created result has neither a tree nor a row set. IsEmpty then raises a platform error
// and does not answer true, so callers cannot use it on such a result.
TEST_F(ResultDataTest, TheEmptyResultOfTheTypeHasNoRowSetToAsk) {
    auto empty = QueryResultData::create();
    ScriptCall call;
    try {
        call.run(*empty, 2);
        ADD_FAILURE() << "IsEmpty of a result without a row set answered";
    } catch (const core::Exception& error) {
        EXPECT_EQ(error.text(), u"vector");
    }
    EXPECT_FALSE(call.result.getBoolean().has_value()) << "no answer is given";
}

// The last argument of run says that no return value is wanted. Methods 0 and 1 then succeed
// without checking their arguments: no arguments at all and a plain 5 pass here, while both are
// errors when a value is wanted.
TEST_F(ResultDataTest, ChooseAsAProcedureDoesNothing) {
    int made = 0;
    QueryResultData::setSelectionFactory([&](auto&, auto&, int32_t, const auto&, const auto&) { ++made; });
    for (const std::vector<core::GenericValue>& args :
         {std::vector<core::GenericValue>{}, {core::Value(5)}, {iteration(0), core::Value(1), core::Value(2)}}) {
        ScriptCall call{args, {}};
        EXPECT_TRUE(call.run(*result_, 0, false));
        EXPECT_TRUE(call.run(*result_, 1, false));
    }
    EXPECT_EQ(made, 0);
}

TEST_F(ResultDataTest, ChooseReadsItsArgumentsAndPassesTheCodes) {
    struct Seen {
        int32_t iteration = -1;
        std::vector<int32_t> groupings;
        std::vector<int32_t> values;
    } seen;
    // Stands in for the making of a selection and records what it was given. It leaves the
    // selection pointer unset, and the call still succeeds.
    QueryResultData::setSelectionFactory([&](core::InterfacePtr<IResultSelection>&, QueryResultData& result,
                                             int32_t iteration, const std::vector<int32_t>& groupings,
                                             const std::vector<int32_t>& values) {
        EXPECT_EQ(&result, result_.get());
        seen = {iteration, groupings, values};
    });
    struct Case {
        std::vector<core::GenericValue> args;
        int32_t iteration;
        std::vector<int32_t> groupings;
        std::vector<int32_t> values;
    };
    // In the third case "H," gives {1, -3} and the values "G" give {0}. In the second the
    // groupings are empty, so the values are dropped and ALL does not appear as -1.
    const Case cases[] = {
        {{iteration(1)}, 1, {}, {}},
        {{iteration(0), core::Value(), core::Value(u"ALL")}, 0, {}, {}},  // values without groupings
        {{iteration(2), core::Value(u"H,"), core::Value(u"G")}, 2, {1, -3}, {0}},
        {{iteration(1), core::Value(u"G")}, 1, {0}, {}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, or a factory that was not called could pass on the values of the
        // case before. The iteration goes back to -1, which no case expects.
        seen = {};
        ScriptCall call{c.args, {}};
        ASSERT_TRUE(call.run(*result_, 0));
        EXPECT_EQ(seen.iteration, c.iteration);
        EXPECT_EQ(seen.groupings, c.groupings);
        EXPECT_EQ(seen.values, c.values);
    }
}

// Positions count from 0. A missing iteration is reported at its position just like one of the
// wrong type, and neither a number nor a text is taken in place of the enumeration value.
TEST_F(ResultDataTest, WrongChooseArgumentsAreReportedByPosition) {
    // The factory does nothing, so the cases depend on the reading of the arguments alone.
    QueryResultData::setSelectionFactory([](auto&, auto&, int32_t, const auto&, const auto&) {});
    struct Case {
        int32_t method;
        std::vector<core::GenericValue> args;
        int32_t parameter;
    };
    const Case cases[] = {
        {0, {}, 0},
        {0, {core::Value(0)}, 0},
        {0, {core::Value(u"Linear")}, 0},
        {0, {iteration(0), core::Value(1)}, 1},
        {0, {iteration(0), core::Value(u"G"), core::Value(true)}, 2},
        {1, {core::Value(1)}, 0},
    };
    for (const Case& c : cases) {
        ScriptCall call{c.args, {}};
        try {
            call.run(*result_, c.method);
            ADD_FAILURE() << "no error for parameter " << c.parameter;
        } catch (const core::ParameterException& error) {
            EXPECT_EQ(error.parameter(), c.parameter);
        }
    }
}

// The parser reports an unknown grouping with a SelectException. The dispatch turns it into a
// ContextException with the same text, which is the form a script receives.
TEST_F(ResultDataTest, QueryErrorsOfChooseReachTheScriptAsContextErrors) {
    QueryResultData::setSelectionFactory([](auto&, auto&, int32_t, const auto&, const auto&) {});
    ScriptCall call{{iteration(1), core::Value(u"G, Missing")}, {}};
    try {
        call.run(*result_, 0);
        ADD_FAILURE() << "no error";
    } catch (const SelectException&) {
        ADD_FAILURE() << "the query error left the dispatch";
    } catch (const core::ContextException& error) {
        EXPECT_EQ(error.kind(), core::ContextException::kind_id);
        EXPECT_EQ(error.text(), select_error_text(48, u"Missing"));
    }
}

// Property 0 makes a new collection on each read, so two reads must not be compared by address. It
// is the only property, and it cannot be set.
TEST_F(ResultDataTest, ColumnsGivesANewCollectionEachTime) {
    core::GenericValue first;
    core::GenericValue second;
    ASSERT_TRUE(result_->getPropVal(0, first));
    ASSERT_TRUE(result_->getPropVal(0, second));
    EXPECT_NE(first.object().get(), second.object().get());
    core::GenericValue none;
    EXPECT_FALSE(result_->getPropVal(1, none));
    EXPECT_FALSE(result_->setPropVal(0, first));
    core::wstring presentation = u"x";
    // The call succeeds and replaces the text with an empty one; the starting "x" shows that it
    // was written.
    EXPECT_TRUE(result_->getString(presentation));
    EXPECT_TRUE(presentation.empty());
}

// A grouping points back to its result without keeping it alive. When the result goes, it has to
// clear that pointer and the handles kept by key, or a grouping still held by someone else would
// point to freed memory.
TEST_F(ResultDataTest, AGroupingHeldElsewhereForgetsAReleasedResult) {
    // A second reference to the grouping, which keeps it alive after the result is gone.
    auto grouping = result_->groupings[0];
    // Puts an entry in the map so that its clearing can be seen.
    grouping->handlesByKey.emplace(GroupValueCells{}, nullptr);
    EXPECT_EQ(grouping->result(), result_.get());
    result_ = nullptr;
    EXPECT_EQ(grouping->result(), nullptr);
    EXPECT_TRUE(grouping->handlesByKey.empty());
}

// The row and the token come back as they were given, 4 and 9, together with the result's first
// row set.
TEST_F(ResultDataTest, TheRowLocatorPassesTheRowThrough) {
    IRecordReader* rowSet = nullptr;
    int32_t row = 0;
    int32_t token = 0;
    EXPECT_TRUE(result_->locateRow(9, 0, 4, rowSet, row, token));
    EXPECT_EQ(rowSet, result_->rowSets[0].get());
    EXPECT_EQ(row, 4);
    EXPECT_EQ(token, 9);
}

// Without pairsBFound the call returns false and leaves the list as it was. With it, the list is
// replaced by one code per pair: 1 for the fixed pair with value 1, 2 for the pair that is not
// fixed although its value is 0, and 2 for the default pair.
TEST_F(ResultDataTest, PairValueCodesNeedDifferencePairs) {
    result_->pairValues = {PairValue{true, 1, -100, 0}, PairValue{false, 0, 3, 1}, PairValue{}};
    std::vector<int32_t> codes{9};
    EXPECT_FALSE(result_->pairValueCodes(codes));
    EXPECT_EQ(codes, std::vector<int32_t>{9});
    result_->pairsBFound = true;
    EXPECT_TRUE(result_->pairValueCodes(codes));
    EXPECT_EQ(codes, (std::vector<int32_t>{1, 2, 2}));
    result_->pairValuesWord = 4;
    EXPECT_EQ(result_->pairWord(), 4);
}

// No factory is set here, so Choose makes a real selection. The groupings are removed first, and
// the single row of the fixture is then the single record.
TEST_F(ResultDataTest, ChooseMakesASelectionOverTheRows) {
    result_->groupings.clear();
    ScriptCall call{{iteration(0)}, {}};
    ASSERT_TRUE(call.run(*result_, 0));
    auto selection = call.result.getObject<IResultSelection>();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->recordCount(), 1);
    // A selection starts before its first record, so next has to be called before a value is read.
    ASSERT_TRUE(selection->next());
    core::Value name;
    ASSERT_TRUE(selection->valueAt(0, name));
    EXPECT_EQ(name.stringOrEmpty(), u"a");
    EXPECT_FALSE(selection->next());
}

// The codes -3 and -2 are the ones an empty item gives in the grouping and value lists of Choose.
TEST_F(ResultDataTest, SelectionsByRowHandleWalkByGroups) {
    result_->groupings.clear();
    core::InterfacePtr<ISelectionTotals> totals;
    result_->createSelection(totals, nullptr, nullptr, -3, -2);
    ASSERT_TRUE(totals);
    // The totals interface and the selection interface belong to one object, so the one leads to
    // the other.
    auto selection = totals.query<IResultSelection>();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->recordCount(), 1);
    // Not a selection: no parent.
    core::InterfacePtr<ISelectionTotals> again;
    // The result itself is passed as the parent. It offers no selection, so the call goes on as if
    // the parent were null and still makes a selection.
    result_->createSelection(again, static_cast<IQueryResultData*>(result_.get()), nullptr, -3, -2);
    EXPECT_TRUE(again);
}

TEST_F(ResultDataTest, UnloadWithoutThePlatformsValueTablesIsRefusedClearly) {
    // The process of these tests has no value table class: the grouped result is chosen, then
    // the table cannot be made.
    ScriptCall unload{{iteration(0)}, {}};
    try {
        unload.run(*result_, 1);
        ADD_FAILURE() << "no error";
    } catch (const core::ContextException& error) {
        // The failure to make the table reaches the script as a context error with the platform's
        // message 428.
        EXPECT_EQ(error.text(), core::load_message(428));
    }
    // Without totals columns there is no overall total to read.
    core::Value total(u"untouched");
    EXPECT_FALSE(result_->overallTotal(0, total));
    EXPECT_FALSE(result_->reserved17(0));
    EXPECT_FALSE(result_->reserved18(0));
}

// Name and Price become columns of the table and Hidden does not. Each takes its name, title,
// width and type from the result's column.
TEST_F(ResultDataTest, VisibleColumnsBecomeValueTableColumns) {
    auto table = core::make_value_table();
    ASSERT_TRUE(table);
    core::VTColumnInfo stale;
    stale.name0 = u"Stale";
    table->addColumn(stale, -1, -1);
    // The columns the table already has are removed: with Stale in it before the call and two
    // visible columns, the count afterwards is 2 and not 3.
    result_->appendColumnsTo(*table);
    ASSERT_EQ(table->columnCount(), 2);
    core::VTColumnInfo info;
    // Column data is looked up by id, not by position, so position 1 is first turned into its id.
    ASSERT_TRUE(table->columnInfo(table->columnID(1), info));
    EXPECT_EQ(info.name0, u"Price");
    EXPECT_EQ(info.name1, u"Price");
    EXPECT_EQ(info.title, u"Price");
    EXPECT_EQ(info.width, 15);
    EXPECT_EQ(info.type, korvane::testing::number_pattern(15, 2));
}

// Fixes the starting values that other code may count on. Index fields start at -1, because 0 is a
// valid index, while a grouping's levelCount and cellCount start at 1.
TEST_F(ResultDataTest, NewGroupingsAndResultsStartEmpty) {
    auto grouping = ResultGrouping::create();
    ASSERT_TRUE(grouping);
    EXPECT_EQ(grouping->key, 0);
    EXPECT_EQ(grouping->levelCount, 1);
    EXPECT_EQ(grouping->rowSetIndex, -1);
    EXPECT_EQ(grouping->firstCell, -1);
    EXPECT_EQ(grouping->cellCount, 1);
    EXPECT_EQ(grouping->parentRowSet, -1);
    EXPECT_EQ(grouping->parentCell, -1);
    EXPECT_EQ(grouping->groupMapWord, -1);
    EXPECT_EQ(grouping->result(), nullptr);
    EXPECT_FALSE(grouping->handlesByKeyReady);

    auto result = QueryResultData::create();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->totalsCombinable);
    EXPECT_FALSE(result->overallTotalsReady);
    EXPECT_FALSE(result->totalsRows);
    EXPECT_TRUE(result->rowSets.empty());
    EXPECT_EQ(result->visibleColumnCount, 0);
    EXPECT_TRUE(result->hasNoGroupings());

    const TotalsColumn totals;
    EXPECT_EQ(totals.rowSetIndex, -1);
    EXPECT_EQ(totals.firstCell, -1);
    EXPECT_FALSE(totals.aggregate);
    const PairValue pair;
    // A pair that was not filled in is fixed with the value 2, which is why
    // PairValueCodesNeedDifferencePairs expects 2 for its last pair.
    EXPECT_TRUE(pair.fixed);
    EXPECT_EQ(pair.value, 2);
    EXPECT_EQ(pair.selectIndex, -100);
    const SortColumn sort;
    EXPECT_EQ(sort.grouping, -1);
    EXPECT_EQ(sort.rowSetIndex, -1);
    EXPECT_EQ(sort.cell, -1);
    EXPECT_FALSE(sort.reversed);
}

// A grouping keeps its own name but takes width and type from the result column at its column
// index: here the name is G, and the width 15 is that of Price.
TEST_F(ResultDataTest, GroupingsDescribeThemselves) {
    ResultGrouping& grouping = *result_->groupings[0];
    grouping.column = 1;
    grouping.levelCount = 3;
    // These are column numbers of the result, and they may go past the visible count: extra column
    // 1 is column 2, Hidden.
    grouping.extraColumns = {0, 2};
    ResultColumnDescription info;
    grouping.columnInfo(info);
    EXPECT_EQ(info.name, u"G");
    EXPECT_EQ(info.tooltip, u"G");
    EXPECT_EQ(info.width, 15);
    EXPECT_EQ(info.kind, ResultColumnDescription::grouping_column);
    EXPECT_EQ(info.pairRole, ResultColumnDescription::no_pair);
    grouping.pairedInMemory = true;
    // The same description is filled again, now with pairedInMemory set, and just the pair role is
    // expected to change.
    grouping.columnInfo(info);
    EXPECT_EQ(info.pairRole, ResultColumnDescription::pair_in_memory);

    EXPECT_EQ(grouping.extraColumnCount(), 2);
    ResultColumnDescription extra;
    // Starts from another kind to show that extraColumnInfo writes detail_column itself.
    extra.kind = ResultColumnDescription::totals_column;
    grouping.extraColumnInfo(1, extra);
    EXPECT_EQ(extra.name, u"Hidden");
    EXPECT_EQ(extra.kind, ResultColumnDescription::detail_column);
    ResultColumnDescription none;
    // The list has two entries, so index 2 is past its end and the description stays empty.
    grouping.extraColumnInfo(2, none);
    EXPECT_TRUE(none.name.empty());

    GroupingDescription description;
    grouping.describe(description);
    EXPECT_EQ(description.name, u"G");
    EXPECT_EQ(description.valueType, korvane::testing::number_pattern(15, 2));
    EXPECT_EQ(description.descriptionWord, 3);
    EXPECT_FALSE(description.overall);
    EXPECT_EQ(grouping.groupingKey(), 0);
    EXPECT_EQ(grouping.reserved16(), -100);
    EXPECT_EQ(grouping.reserved15(), nullptr);

    struct Case {
        bool hierarchy;
        bool keepsDetailRecords;
        int32_t kind;
    };
    // The kind is 1 without a hierarchy, whatever keepsDetailRecords says. With a hierarchy it is
    // 2 when the detail records are kept and 3 when they are not.
    for (const Case& c : {Case{false, true, 1}, Case{false, false, 1}, Case{true, true, 2}, Case{true, false, 3}}) {
        grouping.hierarchy = c.hierarchy;
        grouping.keepsDetailRecords = c.keepsDetailRecords;
        EXPECT_EQ(grouping.hierarchyKind(), c.kind);
    }

    // Once detached, the grouping has no result to read columns from. It reports no extra columns,
    // although two were set above, and leaves the description as it was.
    grouping.detachResult();
    EXPECT_EQ(grouping.extraColumnCount(), 0);
    ResultColumnDescription detached;
    grouping.extraColumnInfo(0, detached);
    EXPECT_TRUE(detached.name.empty());
}

}  // namespace
}  // namespace korvane::query
