// A result grouping over a hand-filled result: its own record set and the group rows added to it,
// the row handles it hands out, the rows under a row, the key values of a row and the row found by
// them, and the values at a row handle.
#include "query/results/result_grouping.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>

#include "platform/core/exception.h"
#include "query/results/group_row_handle.h"
#include "query/results/result_fixtures.h"

namespace korvane::query {
namespace {

using namespace korvane::testing;

// Goes through IGroupRowHandle, so the pointer is the same one the grouping's own lists and
// lookups hand out. The tests compare these pointers directly, and a cast along another base could
// give a different address for the same object.
core::InterfacePtr<core::IUnknown> face(const core::InterfacePtr<GroupRowHandle>& handle) {
    return core::InterfacePtr<core::IUnknown>(static_cast<IGroupRowHandle*>(handle.get()));
}

// Keeps the order of the handles. An object that is no row handle becomes -100, a number no test
// uses as a row, so it fails the comparison instead of dropping out of the list.
std::vector<int32_t> rows_of(const std::vector<core::InterfacePtr<core::IUnknown>>& handles) {
    std::vector<int32_t> rows;
    for (const auto& handle : handles) rows.push_back(row_of_handle(handle.get()).value_or(-100));
    return rows;
}

// Result columns: 0 Name (cell 0), 1 Parent (cell 1), 2 Qty (cell 2); the grouping by Name keeps
// Parent for a hierarchy and Qty as an extra cell.
class ResultGroupingTest : public ModuleClassesTest {
protected:
    // The base runs first because it registers the module's classes and makes the process current
    // before any result object is created. The rows hold "b" and "B" on purpose: they differ in
    // case alone, which the key lookups rely on.
    void SetUp() override {
        ModuleClassesTest::SetUp();
        result_ = make_typed_result(
            {{u"Name", string_pattern(10)}, {u"Parent", string_pattern(10)}, {u"Qty", number_pattern(5, 0)}}, 3,
            {{str(u"b"), str(u"p"), num("1")}, {str(u"a"), null_cell(), num("2")}, {str(u"B"), str(u"p"), num("3")}});
        // From here the result's list of groupings holds the grouping as well as the fixture, so a
        // test that wants it released has to clear both.
        grouping_ = add_grouping(*result_, u"Name");
        grouping_->column = 0;
        grouping_->sameFieldColumn = 0;
        // The key is one cell, cell 0 of row set 0. The map below has one entry per row set of the
        // result, and each pair leads from a cell there to a cell of the grouping's own record
        // set.
        grouping_->rowSetIndex = 0;
        grouping_->firstCell = 0;
        grouping_->cellCount = 1;
        grouping_->cellMap.resize(1);
        grouping_->cellMap[0] = {{0, 0}};
    }

    // The objects go before the base releases the process services and clears the current process,
    // the reverse of the order in SetUp.
    void TearDown() override {
        grouping_ = nullptr;
        result_ = nullptr;
        ModuleClassesTest::TearDown();
    }

    // A hierarchy grouping with Qty as an extra cell; its record set holds Name, Parent, Qty.
    void makeHierarchy() {
        // These settings must be in place before createLevelRows, which takes the columns of the
        // new record set from them. Changing them later has no effect on a record set already
        // made.
        grouping_->hierarchy = true;
        grouping_->keepsDetailRecords = true;
        grouping_->parentRowSet = 0;
        grouping_->parentCell = 1;
        grouping_->extraCells = {{0, 2, 1}};
        grouping_->extraColumns = {2};
        // Source and target cells have equal numbers here because the grouping stores Name, Parent
        // and Qty in the order the result has them.
        grouping_->cellMap[0] = {{0, 0}, {1, 1}, {2, 2}};
    }

    // Adds a group row for each result row.
    void addRows() {
        // addRow throws without this call. It also restarts the numbering, so own row n is the
        // copy of result row n, and the tests use the two numbers interchangeably.
        grouping_->createLevelRows();
        for (int32_t row = 0; row < 3; ++row) EXPECT_EQ(grouping_->addRow(*result_, row), row);
    }

    core::InterfacePtr<QueryResultData> result_;
    core::InterfacePtr<ResultGrouping> grouping_;
};

// Covers both layouts of the grouping's record set: three cells for a hierarchy with an extra
// cell, and the key cell alone for a plain grouping.
TEST_F(ResultGroupingTest, GroupRowsCopyTheKeyTheParentAndTheExtraCells) {
    makeHierarchy();
    addRows();
    ASSERT_TRUE(grouping_->recordReader);
    EXPECT_EQ(grouping_->recordReader->columnCount(), 3);
    EXPECT_EQ(row_texts(*grouping_->recordReader), (std::vector<std::string>{"b p 1", "a N 2", "B p 3"}));
    // Made anew, the record set starts empty with the columns of a plain grouping.
    grouping_->hierarchy = false;
    // With the hierarchy off and no extra cells, the one key cell is what remains, although
    // cellMap still lists three pairs.
    grouping_->extraCells.clear();
    grouping_->createLevelRows();
    EXPECT_EQ(grouping_->recordReader->rowCount(), 0);
    EXPECT_EQ(grouping_->recordReader->columnCount(), 1);
    // The argument is a row of the result, the answer a row of the grouping: result row 2 becomes
    // row 0 of the fresh record set.
    EXPECT_EQ(grouping_->addRow(*result_, 2), 0);
    EXPECT_EQ(row_texts(*grouping_->recordReader), (std::vector<std::string>{"B"}));
}

// Two preconditions of addRow fail in different ways: a missing record set gives the platform's
// exception, a row set index outside the result gives the range error of a vector.
TEST_F(ResultGroupingTest, AddingARowNeedsARecordSetAndRowSetsThatExist) {
    EXPECT_THROW(grouping_->addRow(*result_, 0), core::Exception);
    grouping_->createLevelRows();
    // The result has one row set, so index 1 is the first one outside it. The row count checked
    // afterwards shows that the failed call leaves no partly written row behind.
    grouping_->rowSetIndex = 1;
    expect_vector_range_error([&] { grouping_->addRow(*result_, 0); });
    EXPECT_EQ(grouping_->recordReader->rowCount(), 0);
}

// A row is recorded when no key cell that counts holds a value other than NULL. The type cell of a
// composite value does not count, so {5, NULL} is recorded and {5, "x"} is not.
TEST_F(ResultGroupingTest, RowsWithAllKeyCellsNullAreRecordedBeforeTheyAreAdded) {
    struct Case {
        const char* what;
        bool keepsValues;
        bool typeColumn;  // the first key cell is the type cell of a composite value
        std::vector<TestRow> keys;
        std::set<int32_t> nullKeyRows;
        // The last case lowers this to 1: with the type cell skipped no cell is left to hold a
        // value, and the row is recorded even though its second cell is "x".
        int32_t cellCount = 2;
    };
    const Case cases[] = {
        {"only with keepsValues", false, false, {{null_cell(), null_cell()}}, {}},
        {"all cells NULL", true, false, {{str(u"a"), null_cell()}, {null_cell(), null_cell()}}, {1}},
        {"one cell set", true, false, {{null_cell(), num("1")}}, {}},
        {"an Undefined is no NULL", true, false, {{undefined_cell(), null_cell()}}, {}},
        {"the type cell is not asked", true, true, {{num("5"), null_cell()}, {num("5"), str(u"x")}}, {0}},
        {"a key of its type cell alone has no cell that is not NULL", true, true, {{num("5"), str(u"x")}}, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = make_typed_result({{u"Key", string_pattern(10)}, {u"Rest", string_pattern(10)}}, 1, c.keys);
        result->columns[0]->isTypeColumn = c.typeColumn;
        auto grouping = add_grouping(*result, u"Key");
        grouping->rowSetIndex = 0;
        grouping->firstCell = 0;
        grouping->cellCount = c.cellCount;
        grouping->keepsValues = c.keepsValues;
        grouping->createLevelRows();
        for (int32_t row = 0; row < static_cast<int32_t>(c.keys.size()); ++row) grouping->addRow(*result, row);
        EXPECT_EQ(grouping->nullKeyRows, c.nullKeyRows);
        // Asks for two rows even where the case adds one, so a row number that was never added
        // must answer false.
        for (int32_t row = 0; row < 2; ++row) EXPECT_EQ(grouping->hasNullKeyRow(row), c.nullKeyRows.count(row) != 0);
    }
}

// A cell missing from a known row set's map is an ordinary "no", as cell 7 shows. A row set
// outside the map, 1 or -1 here, is an error and throws.
TEST_F(ResultGroupingTest, MapsResultCellsToItsOwnCells) {
    makeHierarchy();
    addRows();
    IRecordReader* reader = nullptr;
    int32_t cell = -1;
    EXPECT_TRUE(grouping_->mapCell(0, 1, reader, cell));
    EXPECT_EQ(reader, grouping_->recordReader.get());
    EXPECT_EQ(cell, 1);
    EXPECT_FALSE(grouping_->mapCell(0, 7, reader, cell));
    expect_vector_range_error([&] { grouping_->mapCell(1, 0, reader, cell); });
    expect_vector_range_error([&] { grouping_->mapCell(-1, 0, reader, cell); });
}

// No record set is made here: a handle is given for a row number without asking whether that row
// exists. The grouping's map and set do not keep handles alive, they merely find the living ones.
TEST_F(ResultGroupingTest, OneHandlePerLivingRow) {
    auto first = grouping_->handleForRow(4);
    auto again = grouping_->handleForRow(4);
    auto other = grouping_->handleForRow(5);
    EXPECT_EQ(first.get(), again.get());
    EXPECT_NE(first.get(), other.get());
    EXPECT_EQ(first->row(), 4);
    EXPECT_EQ(first->grouping(), grouping_.get());
    EXPECT_EQ(grouping_->handleMap.size(), 2u);
    // Released by all its holders, the handle leaves the grouping; the next one is new.
    first = nullptr;
    EXPECT_EQ(grouping_->handleMap.count(4), 1u);
    again = nullptr;
    EXPECT_EQ(grouping_->handleMap.count(4), 0u);
    EXPECT_EQ(grouping_->handleSet.size(), 1u);
    auto renewed = grouping_->handleForRow(4);
    EXPECT_EQ(renewed->row(), 4);
    // Identity is checked through the map and not against the old pointer, since a new handle may
    // be placed at the address of the released one.
    EXPECT_EQ(grouping_->handleMap.at(4), renewed.get());
    EXPECT_EQ(grouping_->handleSet.size(), 2u);
}

// The reference from handle to grouping is an owning one, so a script may keep a handle after the
// result has dropped its groupings.
TEST_F(ResultGroupingTest, AHandleKeepsItsGroupingAlive) {
    auto handle = grouping_->handleForRow(0);
    // A plain pointer, so that the test itself does not keep the grouping alive.
    ResultGrouping* grouping = grouping_.get();
    result_->groupings.clear();
    grouping_ = nullptr;
    EXPECT_EQ(handle->grouping(), grouping);
    EXPECT_EQ(grouping->handleMap.at(0), handle.get());
    handle = nullptr;  // the last reference to the grouping goes with it
}

// The one row of an overall grouping, row 0, needs neither a record set nor a record tree;
// createLevelRows is not called here.
TEST_F(ResultGroupingTest, AnOverallGroupingHasOneRowWithAnUndefinedValue) {
    grouping_->overall = true;
    std::vector<core::InterfacePtr<core::IUnknown>> handles;
    grouping_->childHandles(nullptr, handles);
    ASSERT_EQ(rows_of(handles), (std::vector<int32_t>{0}));
    // Starts with a text so that the check for Undefined proves the call wrote its answer. The
    // call answers true: Undefined is the value of the row, not a sign of failure.
    core::Value value = core::Value(u"x");
    EXPECT_TRUE(grouping_->valueAtHandle(handles[0].get(), value));
    EXPECT_TRUE(value.isUndefined());
    EXPECT_TRUE(grouping_->sameFieldValueAtHandle(handles[0].get(), value));
    EXPECT_FALSE(grouping_->valueAtHandle(face(grouping_->handleForRow(1)).get(), value));
    auto key = grouping_->keyValues(handles[0].get());
    GroupValueList* list = as_group_value_list(key.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->listKind, 0u);
    EXPECT_TRUE(list->values.empty());
    EXPECT_EQ(grouping_->handleByKey(key.get()).get(), handles[0].get());
    // Any key values find the one row.
    auto other = newGroupValueList();
    other->values.resize(3);
    EXPECT_EQ(grouping_->handleByKey(static_cast<IGroupValueList*>(other.get())).get(), handles[0].get());
}

// keepsDetailRecords makes a difference under a hierarchy alone: without one the kind is 1 either
// way, with one it is 2 when set and 3 when not.
TEST_F(ResultGroupingTest, HierarchyKindFollowsHierarchyAndOnly) {
    const struct {
        bool hierarchy;
        bool keepsDetailRecords;
        int32_t kind;
    } cases[] = {{false, false, 1}, {false, true, 1}, {true, true, 2}, {true, false, 3}};
    for (const auto& c : cases) {
        grouping_->hierarchy = c.hierarchy;
        grouping_->keepsDetailRecords = c.keepsDetailRecords;
        EXPECT_EQ(grouping_->hierarchyKind(), c.kind) << c.hierarchy << c.keepsDetailRecords;
    }
}

// The tree of a hierarchy grouping: row 2 "B" a total by hierarchy over its own group total (a copy,
// row 3) and the group of row 0 "b"; row 1 "a" a group at the top.
class GroupingTreeTest : public ResultGroupingTest {
protected:
    // The tree's numbers are rows of the grouping's own record set, so the rows are added first.
    // Result row 2 is added a second time and becomes row 3, giving the total by hierarchy and its
    // group total separate rows with equal keys.
    void SetUp() override {
        ResultGroupingTest::SetUp();
        makeHierarchy();
        addRows();
        grouping_->addRow(*result_, 2);
        grouping_->ownTree = make_tree({
            {2, row_hierarchy_total, {{3, row_group_total, {}}, {0, row_group_total, {}}}},
            {1, row_group_total, {}},
        });
    }

    // The handle lives just until the end of this statement; the key list returned does not depend
    // on it.
    core::InterfacePtr<core::IUnknown> keyOf(int32_t row) {
        return grouping_->keyValues(face(grouping_->handleForRow(row)).get());
    }
};

// Passing no handle asks for the top level. With the hierarchy off, the records nested under row 2
// are not listed, though they are still in the tree.
TEST_F(GroupingTreeTest, ListsTheTopRowsAndTheRowsUnderARow) {
    const struct {
        const char* what;
        bool hierarchy;
        int32_t under;  // -1: the top rows
        std::vector<int32_t> rows;
    } cases[] = {
        {"the top rows", true, -1, {2, 1}},
        {"the rows under a total by hierarchy", true, 2, {3, 0}},
        {"a row without rows under it", true, 1, {}},
        {"no rows under a row without hierarchy", false, 2, {}},
        {"the top rows without hierarchy", false, -1, {2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grouping_->hierarchy = c.hierarchy;
        std::vector<core::InterfacePtr<core::IUnknown>> handles;
        // Held in a variable so that the handle stays alive during the call below.
        auto under = c.under < 0 ? nullptr : face(grouping_->handleForRow(c.under));
        grouping_->childHandles(under.get(), handles);
        EXPECT_EQ(rows_of(handles), c.rows);
    }
    // The handles listed are the grouping's own.
    std::vector<core::InterfacePtr<core::IUnknown>> handles;
    grouping_->childHandles(nullptr, handles);
    auto held = grouping_->handleForRow(2);
    EXPECT_EQ(handles[0].get(), static_cast<IGroupRowHandle*>(held.get()));
    // The list grows: what it held stays in front.
    grouping_->hierarchy = true;
    // The vector is not cleared first: the call appends 3 and 0 to the 2 and 1 listed before. A
    // caller that reuses a vector must empty it itself.
    grouping_->childHandles(face(grouping_->handleForRow(2)).get(), handles);
    EXPECT_EQ(rows_of(handles), (std::vector<int32_t>{2, 1, 3, 0}));
    // Without a record tree nothing is listed.
    grouping_->ownTree = nullptr;
    handles.clear();
    grouping_->childHandles(nullptr, handles);
    EXPECT_TRUE(handles.empty());
}

// The kind comes from the flags of the row's tree record. Rows 2 and 3 both read "B", so the kind
// is all that separates their keys.
TEST_F(GroupingTreeTest, KeyValuesOfATotalByHierarchyAreOfKindTwo) {
    const struct {
        int32_t row;
        uint32_t listKind;
        const char16_t* text;
    } cases[] = {{2, 2, u"B"}, {3, 0, u"B"}, {0, 0, u"b"}, {1, 0, u"a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        auto key = keyOf(c.row);
        GroupValueList* list = as_group_value_list(key.get());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->listKind, c.listKind);
        ASSERT_EQ(list->values.size(), 1u);
        EXPECT_EQ(list->values[0].kind, cell_string);
        EXPECT_EQ(list->values[0].text, c.text);
    }
    EXPECT_EQ(grouping_->keyValues(nullptr).get(), nullptr);
    EXPECT_EQ(grouping_->keyValues(result_->rowSets[0].get()).get(), nullptr);  // no row handle
    EXPECT_EQ(keyOf(9).get(), nullptr);                                         // no such row
}

// A lookup matches the kind of the list as well as its values, which is why the keys of rows 2 and
// 3 lead back to different rows.
TEST_F(GroupingTreeTest, FindsTheRowOfKeyValues) {
    auto handleOf = [&](int32_t row) { return face(grouping_->handleForRow(row)); };
    const struct {
        const char* what;
        int32_t keyRow;
        int32_t foundRow;
    } cases[] = {
        {"a total by hierarchy", 2, 2},
        {"the group total of the same value", 3, 3},
        {"a top group", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto found = grouping_->handleByKey(keyOf(c.keyRow).get());
        EXPECT_EQ(found.get(), handleOf(c.foundRow).get());
    }
    // "b" and "B" are one value: the first record in tree order answers.
    auto first = grouping_->handleByKey(keyOf(0).get());
    EXPECT_EQ(row_of_handle(first.get()), 3);
    auto unknown = newGroupValueList();
    unknown->values.resize(1);
    unknown->values[0].kind = cell_string;
    unknown->values[0].text = u"zzz";
    EXPECT_EQ(grouping_->handleByKey(static_cast<IGroupValueList*>(unknown.get())).get(), nullptr);
    unknown->values.resize(2);  // not one cell per key cell
    EXPECT_EQ(grouping_->handleByKey(static_cast<IGroupValueList*>(unknown.get())).get(), nullptr);
    EXPECT_EQ(grouping_->handleByKey(result_->rowSets[0].get()).get(), nullptr);
    EXPECT_EQ(grouping_->handleByKey(nullptr).get(), nullptr);
    // The index is built once: it keeps a record taken out of the tree later.
    EXPECT_TRUE(grouping_->handlesByKeyReady);
    // Taken while the record is still in the tree. The pop below removes row 1, the last top
    // record, yet the lookup still answers 1; a tree changed after the first lookup is therefore
    // not seen by handleByKey.
    auto keyOfA = keyOf(1);
    grouping_->ownTree->nodes.pop_back();
    EXPECT_EQ(row_of_handle(grouping_->handleByKey(keyOfA.get()).get()), 1);
}

// Row 0 holds "b", "p" and 1. The index of an extra value counts the extra columns, not the
// result's, so 0 means Qty, which is column 2 of the result.
TEST_F(GroupingTreeTest, ReadsTheColumnsAtAHandlesRow) {
    auto handle = face(grouping_->handleForRow(0));
    const struct {
        const char* what;
        std::function<bool(core::Value&)> read;
        bool answered;
        core::Value value;
    } cases[] = {
        {"the grouping column", [&](core::Value& v) { return grouping_->valueAtHandle(handle.get(), v); }, true,
         core::Value(u"b")},
        {"the same-field column", [&](core::Value& v) { return grouping_->sameFieldValueAtHandle(handle.get(), v); },
         true, core::Value(u"b")},
        {"an extra column", [&](core::Value& v) { return grouping_->extraValueAtHandle(handle.get(), 0, v); }, true,
         core::Value(1)},
        {"past the extra columns", [&](core::Value& v) { return grouping_->extraValueAtHandle(handle.get(), 1, v); },
         false, core::Value()},
        {"no row handle", [&](core::Value& v) { return grouping_->valueAtHandle(result_->rowSets[0].get(), v); }, false,
         core::Value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new value for each case: where the call answers false, it has to be left Undefined.
        core::Value value;
        EXPECT_EQ(c.read(value), c.answered);
        EXPECT_TRUE(value == c.value);
    }
}

// Handle and key are taken before the result is detached, to show that both stay usable
// afterwards.
TEST_F(GroupingTreeTest, WithoutItsResultTheGroupingReadsOnlyItsKeys) {
    auto handle = face(grouping_->handleForRow(1));
    auto key = keyOf(1);
    grouping_->detachResult();
    core::Value value;
    EXPECT_FALSE(grouping_->valueAtHandle(handle.get(), value));
    EXPECT_FALSE(grouping_->extraValueAtHandle(handle.get(), 0, value));
    // The keys are the grouping's own: they are read without the result.
    auto again = grouping_->keyValues(handle.get());
    ASSERT_TRUE(again);
    EXPECT_EQ(grouping_->handleByKey(again.get()).get(), handle.get());
    EXPECT_EQ(grouping_->handleByKey(key.get()).get(), handle.get());
    // The grouping still lists Qty in extraColumns, but without the result the count is 0. The
    // name and kind below are still given, while the width falls to 0.
    EXPECT_EQ(grouping_->extraColumnCount(), 0);
    ResultColumnDescription description;
    grouping_->columnInfo(description);
    EXPECT_EQ(description.name, u"Name");
    EXPECT_EQ(description.kind, ResultColumnDescription::grouping_column);
    EXPECT_EQ(description.width, 0);
}

}  // namespace
}  // namespace korvane::query
