// The selection over a query result without groupings: its cursor over the main rows or over the
// result's record tree, its script methods and properties, the choices made inside it.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/collection_interfaces.h"
#include "platform/core/context_exception.h"
#include "platform/core/parameter_exception.h"
#include "query/compiler/select_exception.h"
#include "query/results/selection_fixtures.h"
#include "support/started_module.h"

namespace korvane {
namespace {

using namespace korvane::testing;
using query::QueryResultData;
using query::ResultSelection;

// The values are the selection's method numbers, which call_method passes on. Numbers 5 and 6 are
// skipped: they are NextByFieldValue and FindNext, and no test here calls them this way.
enum Method : int32_t { next = 0, choose = 1, group = 2, record_type = 3, level = 4, count = 7, reset = 8, get = 9 };

// The tests of this fixture build their result by hand and drive the selection through
// call_method, by method number, or through its C++ methods directly. A test keeps the result in a
// local variable beside the selection made from it.
class ResultSelectionTest : public ModuleClassesTest {
protected:
    // Three rows of (Name, Price) and a hidden third cell.
    core::InterfacePtr<QueryResultData> threeRows() {
        // The 3 is the number of cells in a row, one more than the two named columns. Cell 2, with
        // 9 in all three rows, is therefore in the data but has no column; the tests use it to
        // tell a check against the columns from a check against the cells.
        return make_result(
            {u"Name", u"Price"}, 3,
            {{str(u"a"), num("1.50"), num("9")}, {str(u"b"), num("2"), num("9")}, {str(u"c"), num("3"), num("9")}});
    }
    // Makes a selection with iteration 0 and empty lists, which stand for the default groupings
    // and values. The static_cast holds because choose_selection makes a ResultSelection; another
    // class behind the interface would break it without any error.
    static core::InterfacePtr<ResultSelection> chooseLinear(QueryResultData& result) {
        core::InterfacePtr<IResultSelection> out;
        query::choose_selection(out, result, 0, {}, {});
        return core::InterfacePtr<ResultSelection>(static_cast<ResultSelection*>(out.get()));
    }
    // Compares values by their script text, in which a number loses trailing zeros: the cell built
    // from 1.50 reads as 1.5, the form the tests expect.
    static std::string text(const core::Value& value) { return core::to_utf8(value.toText()); }
};

// The end of the rows is a state the selection stays in. Next goes on answering false, without
// starting over, while Get still reads row "c", so a script can use the last record after its
// loop.
TEST_F(ResultSelectionTest, NextWalksTheRowsAndKeepsTheLastRowAfterTheEnd) {
    auto result = threeRows();
    auto selection = chooseLinear(*result);
    std::vector<std::string> seen;
    while (call_method(*selection, next).toBool()) seen.push_back(text(call_method(*selection, get, {core::Value(0)})));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    // The loop has already had one false answer. This second call past the end shows that the
    // cursor neither wraps round to the first row nor moves off the last one.
    EXPECT_FALSE(call_method(*selection, next).toBool());
    EXPECT_EQ(text(call_method(*selection, get, {core::Value(0)})), "c");
    EXPECT_EQ(text(call_method(*selection, get, {core::Value(1)})), "3");
}

TEST_F(ResultSelectionTest, CountDoesNotMoveAndResetRestarts) {
    auto result = threeRows();
    auto selection = chooseLinear(*result);
    ASSERT_TRUE(call_method(*selection, next).toBool());
    // Count gives the size of the whole result, 3, and not the rows still ahead. The Get after it
    // must still read "a", which shows that counting does not step the cursor.
    EXPECT_EQ(call_method(*selection, count).toNumeric(), core::Numeric(3));
    EXPECT_EQ(text(call_method(*selection, get, {core::Value(0)})), "a");
    // Runs the cursor to the end, so that the reset below has to bring it back from the finished
    // state and not just from the middle of the rows.
    while (call_method(*selection, next).toBool()) {
    }
    // The flag tells a method that answers Undefined from one that gives no answer at all, as the
    // returned value looks the same in both cases. Reset is of the first kind, so the flag must go
    // from false to true.
    bool answered = false;
    EXPECT_TRUE(call_method(*selection, reset, {}, &answered).isUndefined());
    EXPECT_TRUE(answered);
    // After a reset the cursor stands before the first row, not on it. One call of next is needed
    // before Get reads "a" again.
    ASSERT_TRUE(call_method(*selection, next).toBool());
    EXPECT_EQ(text(call_method(*selection, get, {core::Value(0)})), "a");
}

TEST_F(ResultSelectionTest, GetConvertsTheNumberAndRefusesIntegersOutsideTheVisibleColumns) {
    auto result = threeRows();
    auto selection = chooseLinear(*result);
    ASSERT_TRUE(call_method(*selection, next).toBool());
    // All four numbers pass the conversion and are refused by the column check. 2 is the hidden
    // cell, just past the two columns. -0.5 is refused and not cut to column 0. 2147483647 is the
    // largest 32-bit signed integer, so it still converts.
    const core::Value badIndexes[] = {core::Value(-1), core::Value(2), core::Value(core::Numeric::fromAscii("-0.5")),
                                      core::Value(core::Numeric::fromAscii("2147483647"))};
    for (const core::Value& index : badIndexes) {
        SCOPED_TRACE(text(index));
        try {
            call_method(*selection, get, {index});
            // Reached when the call did not throw. Without this line a Get that accepted the bad
            // index would let the test pass; an exception of another type leaves the try block and
            // fails the test by itself.
            ADD_FAILURE() << "no error";
        } catch (const core::ContextException& error) {
            EXPECT_EQ(error.kind(), core::ContextException::bad_index_kind);
        }
    }
    // Beyond 32 bits the number's conversion to an integer refuses it: never another column.
    const core::Numeric beyond32Bits = core::Numeric::fromAscii("4294967296");
    // The low 32 bits of 4294967296 are all zero, and so are those of its product with 1000000 and
    // of its negative. A conversion that simply dropped the high bits would give 0 and quietly
    // read the Name column, so these values show that the range is checked first.
    for (const core::Numeric& index : {beyond32Bits, beyond32Bits * core::Numeric(1000000), -beyond32Bits}) {
        SCOPED_TRACE(text(core::Value(index)));
        try {
            call_method(*selection, get, {core::Value(index)});
            ADD_FAILURE() << "no error";
        } catch (const core::NumericException& error) {
            EXPECT_EQ(error.code(), core::NumericException::out_of_range);
        }
    }
    // A fraction is cut toward zero; the hidden third cell is not a column.
    EXPECT_EQ(text(call_method(*selection, get, {core::Value(core::Numeric::fromAscii("1.9"))})), "1.5");
    try {
        // The text "0" is not converted to the number 0. It is refused as an argument of the wrong
        // type, with a ParameterException that names parameter 0, and not as a bad index.
        call_method(*selection, get, {core::Value(u"0")});
        ADD_FAILURE() << "no error";
    } catch (const core::ParameterException& error) {
        EXPECT_EQ(error.parameter(), 0);
    }
}

TEST_F(ResultSelectionTest, AnEmptyResultHasNoRecord) {
    // The result has a column but no rows, so the index check of Get still has a column 0 to
    // accept. The next test covers a selection with no result at all.
    auto result = make_result({u"Name"}, 1, {});
    auto selection = chooseLinear(*result);
    EXPECT_FALSE(call_method(*selection, next).toBool());
    EXPECT_EQ(call_method(*selection, count).toNumeric(), core::Numeric(0));
    EXPECT_EQ(call_method(*selection, level).toNumeric(), core::Numeric(0));
    for (int32_t method : {group, record_type}) {
        // Starts as true, so the call itself has to clear it. Group and RecordType describe the
        // current record, and without one they give no answer, while Level still answers 0.
        bool answered = true;
        EXPECT_TRUE(call_method(*selection, method, {}, &answered).isUndefined());
        EXPECT_FALSE(answered);
    }
    // Get still checks its index; without a record it reads an undefined value.
    EXPECT_TRUE(call_method(*selection, get, {core::Value(0)}).isUndefined());
}

// A selection made by its constructor alone has no result behind it. Its methods must cope with
// that, because scripts and the class factory can get such an object; next, the counts and the
// property calls answer false or 0 here instead of throwing.
TEST_F(ResultSelectionTest, AnEmptySelectionOfTheTypeAnswersWithoutFailing) {
    core::InterfacePtr<ResultSelection> selection(new ResultSelection());
    EXPECT_FALSE(call_method(*selection, next).toBool());
    EXPECT_EQ(call_method(*selection, count).toNumeric(), core::Numeric(0));
    EXPECT_EQ(call_method(*selection, level).toNumeric(), core::Numeric(0));
    EXPECT_EQ(selection->getNProps(), 0);
    core::Value out;
    EXPECT_FALSE(selection->valueAt(0, out));
    core::InterfacePtr<IResultSelection> chosen;
    // With no result to choose from, chooseAll leaves the pointer null and does not throw, so a
    // caller has to test the pointer before using it.
    selection->chooseAll(chosen, 0);
    EXPECT_FALSE(chosen);
    core::GenericValue prop;
    EXPECT_FALSE(selection->getPropVal(0, prop));
}

TEST_F(ResultSelectionTest, ColumnsAreTheProperties) {
    auto result = threeRows();
    auto selection = chooseLinear(*result);
    EXPECT_EQ(selection->getNProps(), 2);
    EXPECT_EQ(core::wstring(selection->getPropName(1, 0)), u"Price");
    // The second argument is the language. A column has a single name, so language 1 gives null
    // even for a column that exists, and a caller must not take that null for a missing column.
    EXPECT_EQ(selection->getPropName(1, 1), nullptr);
    EXPECT_EQ(selection->getPropName(2, 0), nullptr);
    // Column names are matched without regard to case, and a name that is not found gives -1.
    EXPECT_EQ(selection->findProp(u"pRiCe"), 1);
    EXPECT_EQ(selection->findProp(u"Other"), -1);
    EXPECT_TRUE(selection->isPropReadable(0));
    EXPECT_FALSE(selection->isPropWritable(0));
    core::GenericValue value;
    EXPECT_FALSE(selection->getPropVal(0, value));  // no record yet
    ASSERT_TRUE(selection->next());
    ASSERT_TRUE(selection->getPropVal(1, value));
    EXPECT_EQ(text(value), "1.5");
    // Index 2 would reach the hidden cell of the row. Properties end at the visible columns, so it
    // is refused in the same way as -1.
    EXPECT_FALSE(selection->getPropVal(2, value));
    EXPECT_FALSE(selection->getPropVal(-1, value));
    EXPECT_FALSE(selection->setPropVal(0, core::GenericValue(core::Value(1))));
}

// With the platform's classes and the module started: key-and-value items and the type's definition.
class StartedSelectionTest : public test_support::StartedModuleTest {
protected:
    // The module has to be started before the choice is installed, and both have to be done before
    // a test calls chooseAll on a result.
    void SetUp() override {
        StartedModuleTest::SetUp();
        install_selection_choice();
    }
    // Unlike chooseLinear, this goes through the result's own chooseAll, the path that needs the
    // choice installed in SetUp. It replaces result_, so a test should call it once and keep the
    // selection it gets.
    core::InterfacePtr<ResultSelection> linearOverThreeRows() {
        result_ = make_result(
            {u"Name", u"Price"}, 3,
            {{str(u"a"), num("1.50"), num("9")}, {str(u"b"), num("2"), num("9")}, {str(u"c"), num("3"), num("9")}});
        core::InterfacePtr<IResultSelection> out;
        result_->chooseAll(out, 0);
        return core::InterfacePtr<ResultSelection>(static_cast<ResultSelection*>(out.get()));
    }
    static std::string text(const core::Value& value) { return core::to_utf8(value.toText()); }

    // Held by the fixture, so the result stays for the whole test body, whatever the selection
    // itself keeps hold of.
    core::InterfacePtr<QueryResultData> result_;
};

TEST_F(StartedSelectionTest, MethodsComeFromTheTypeDefinition) {
    auto selection = linearOverThreeRows();
    ASSERT_EQ(selection->getNMethods(), 10);
    for (int32_t method = 0; method < 10; ++method) EXPECT_TRUE(selection->hasRetVal(method)) << method;
    // Method names are found in either language and without regard to case. A column name such as
    // Name is a property and is not found among the methods.
    EXPECT_EQ(selection->findMethod(u"сЛЕДУЮЩИЙ"), 0);
    EXPECT_EQ(selection->findMethod(u"get"), 9);
    EXPECT_EQ(selection->findMethod(u"Name"), -1);
    // Method 6 is FindNext. Its second parameter may be left out, and the definition then supplies
    // a string, not Undefined, so code that reads the argument gets text in both cases.
    EXPECT_EQ(selection->getNParams(6), 2);
    core::GenericValue defaultValue;
    ASSERT_TRUE(selection->getParamDefValue(6, 1, &defaultValue));
    EXPECT_TRUE(defaultValue.isString());
    EXPECT_EQ(defaultValue.toText(), u"");
    // Method 0 takes no parameters, yet both questions answer true. The answers are not a test of
    // whether the parameter exists; getNParams is the call for that.
    EXPECT_TRUE(selection->isParamIn(0, 0));
    EXPECT_TRUE(selection->isParamOut(0, 0));
    EXPECT_EQ(selection->getContextDef(), nullptr);
}

// An empty selection can be made in two ways, by its type object and straight from its class id.
// The loop puts both through the same checks, so that the two ways cannot drift apart.
TEST_F(StartedSelectionTest, TheTypeObjectAndTheClassMakeEmptySelections) {
    auto type = process_->createObject<core::IType>(query::type_id_query_result_selection);
    ASSERT_TRUE(type);
    auto fromType = type->createIValue().query<core::IContext>();
    auto fromClass = process_->createObject<core::IContext>(query::CLSID_ResultSelection);
    for (const auto& empty : {fromType, fromClass}) {
        ASSERT_TRUE(empty);
        EXPECT_FALSE(call_method(*empty, next).toBool());
        EXPECT_EQ(call_method(*empty, count).toNumeric(), core::Numeric(0));
        EXPECT_EQ(call_method(*empty, level).toNumeric(), core::Numeric(0));
        EXPECT_EQ(empty->getNProps(), 0);
        // Without a result there is no column 0.
        EXPECT_THROW(call_method(*empty, get, {core::Value(0)}), core::ContextException);
        auto value = empty.query<core::IValue>();
        ASSERT_TRUE(value);
        // Filled in beforehand to show that getString clears the text even though it answers
        // false. A caller that ignores the answer then sees an empty presentation and not old
        // text.
        core::wstring presentation = u"x";
        EXPECT_FALSE(value->getString(presentation));
        EXPECT_EQ(presentation, u"");
        auto valueType = value->getIType();
        ASSERT_TRUE(valueType);
        EXPECT_EQ(*valueType->getTypeID(), query::type_id_query_result_selection);
    }
}

TEST_F(StartedSelectionTest, RowValuesByPositionAndByName) {
    auto selection = linearOverThreeRows();
    auto byPosition = selection.query<core::IIndexedValues>();
    auto byName = selection.query<core::IItemByKey>();
    ASSERT_TRUE(byPosition && byName);
    // The count is that of the visible columns, 2. It is neither the three rows nor the three
    // cells of a row, because this interface lists the values of the current record.
    EXPECT_EQ(byPosition->count(), 2);
    core::Value out;
    // Before the first next the two interfaces differ. By position the call succeeds and gives
    // Undefined, while by name it fails, so a false answer from the name lookup does not prove
    // that the column is missing.
    ASSERT_TRUE(byPosition->item(out, 0));
    EXPECT_TRUE(out.isUndefined());  // no record yet
    EXPECT_FALSE(byName->item(out, core::Value(u"Name")));
    ASSERT_TRUE(selection->next());
    ASSERT_TRUE(byPosition->item(out, 1));
    EXPECT_EQ(text(out), "1.5");
    ASSERT_TRUE(byName->item(out, core::Value(u"nAME")));
    auto pair = out.getObject<core::IKeyAndValue>();
    ASSERT_TRUE(pair);
    // The key of the pair is the text that was asked for, nAME, and not the column's own spelling,
    // Name. Code that needs the real name has to take it from the column.
    EXPECT_EQ(text(pair->key()), "nAME");
    EXPECT_EQ(text(pair->value()), "a");
    EXPECT_FALSE(byName->item(out, core::Value(u"Missing")));
    // A key has to be a string. The number 1 is not taken as a position, although column 1 exists.
    EXPECT_FALSE(byName->item(out, core::Value(1)));
}

TEST_F(StartedSelectionTest, AHiddenColumnIsReadByIndexAndByName) {
    // All three columns have names here, and the 2 is the number of visible ones. In threeRows the
    // third cell has no name, so it could not be looked up by name as Hidden is below.
    result_ = make_typed_result(
        {{u"Name", string_pattern(10)}, {u"Price", number_pattern(10, 2)}, {u"Hidden", number_pattern(5, 0)}}, 2,
        {{str(u"a"), num("1.50"), num("9")}});
    core::InterfacePtr<IResultSelection> out;
    result_->chooseAll(out, 0);
    auto selection = core::InterfacePtr<ResultSelection>(static_cast<ResultSelection*>(out.get()));
    ASSERT_TRUE(selection->next());
    // valueAt is bounded by the cells of the row, not by the visible columns: 2 reads the hidden
    // 9, while 3 and -1 are refused. It is the inner way to a value and wider than Get or the
    // properties.
    const struct {
        int32_t column;
        const char* value;  // nullptr: none
    } cases[] = {{0, "a"}, {2, "9"}, {3, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        core::Value value;
        EXPECT_EQ(selection->valueAt(c.column, value), c.value != nullptr) << c.column;
        if (c.value) {
            EXPECT_EQ(text(value), c.value) << c.column;
        }
    }
    core::Value item;
    ASSERT_TRUE(selection.query<core::IItemByKey>()->item(item, core::Value(u"hidden")));
    EXPECT_EQ(text(item.getObject<core::IKeyAndValue>()->value()), "9");
    // The script sees the visible columns only.
    EXPECT_FALSE(selection.query<core::IIndexedValues>()->item(item, 2));
    core::GenericValue property;
    EXPECT_FALSE(selection->getPropVal(2, property));
}

// Entries on the field value stack limit how far next may go. This is tested from C++ by pushing
// an entry by hand, with no script method in between.
TEST_F(ResultSelectionTest, WatchedFieldsStopNextWhereTheirValueChanges) {
    auto result =
        make_result({u"Group", u"Item"}, 2, {{str(u"x"), num("1")}, {str(u"x"), num("2")}, {str(u"y"), num("3")}});
    auto selection = chooseLinear(*result);
    ASSERT_TRUE(selection->next());
    // The entry pairs column 0 with the value "x". Next may then step from row 0 to row 1, which
    // also holds "x", but not to row 2, which holds "y".
    selection->fieldValueStack().push_back({0, core::Value(u"x")});
    ASSERT_TRUE(selection->next());
    core::Value item;
    ASSERT_TRUE(selection->valueAt(1, item));
    EXPECT_EQ(text(item), "2");
    // The next row has another group: the cursor stays where it was.
    EXPECT_FALSE(selection->next());
    ASSERT_TRUE(selection->valueAt(1, item));
    EXPECT_EQ(text(item), "2");
    // A pending resume answers once without moving.
    selection->setResumePending(true);
    EXPECT_TRUE(selection->next());
    ASSERT_TRUE(selection->valueAt(1, item));
    EXPECT_EQ(text(item), "2");
    // Reset drops the watched fields along with the position. If an entry stayed behind, the next
    // walk would still stop at the end of the old group.
    selection->reset();
    EXPECT_TRUE(selection->fieldValueStack().empty());
}

// ---- a result whose rows come in the order of a record tree ----

class TreeSelectionTest : public ResultSelectionTest {
protected:
    // Rows 0..4: "p", "c1", "c2", "q", "d"; the tree p(c1, c2(d)), q.
    core::InterfacePtr<QueryResultData> treeResult() {
        // Row 4, "d", is stored last but hangs under "c2", so the tree order is p, c1, c2, d, q. A
        // walk that followed the stored rows would give q before d, which is how the tests tell
        // the two apart.
        auto result = make_result({u"Name"}, 1, {{str(u"p")}, {str(u"c1")}, {str(u"c2")}, {str(u"q")}, {str(u"d")}});
        result->totalsRows = make_tree({{0, 0, {{1, 0, {}}, {2, 0, {{4, 0, {}}}}}}, {3, 0, {}}});
        return result;
    }
    // Steps the selection to its end and notes each record as its name and level, so "d" two
    // levels below the root becomes "d@2". The walk uses up the selection; it has to be reset
    // before it can be walked again.
    static std::vector<std::string> walk(ResultSelection& selection) {
        std::vector<std::string> seen;
        while (selection.next()) {
            core::Value name;
            selection.valueAt(0, name);
            seen.push_back(text(name) + "@" + std::to_string(selection.currentLevel()));
        }
        return seen;
    }
};

// In mode 0 the walk goes depth first through all five records. In mode 0x12, which iteration 2
// sets, it stays on one level and gives only the roots p and q.
TEST_F(TreeSelectionTest, IterationsWalkTheTreeInTheirModes) {
    auto result = treeResult();
    struct Case {
        int32_t iteration;
        int32_t mode;
        std::vector<std::string> records;
    } cases[] = {
        {0, 0, {"p@0", "c1@1", "c2@1", "d@2", "q@0"}},
        {1, 0, {"p@0", "c1@1", "c2@1", "d@2", "q@0"}},
        {2, 0x12, {"p@0", "q@0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iteration);
        core::InterfacePtr<IResultSelection> out;
        query::choose_selection(out, *result, c.iteration, {}, {});
        auto* selection = static_cast<ResultSelection*>(out.get());
        EXPECT_EQ(selection->groupingList(), (std::vector<int32_t>{grouping_detail_records}));
        EXPECT_EQ(selection->mode(), c.mode);
        // The count has to follow the mode, 5 or 2 here, and not the number of stored rows. It is
        // asked before and after the walk because it must not depend on where the cursor stands.
        EXPECT_EQ(selection->recordCount(), static_cast<int32_t>(c.records.size()));
        EXPECT_EQ(walk(*selection), c.records);
        EXPECT_EQ(selection->recordCount(), static_cast<int32_t>(c.records.size()));
        selection->reset();
        EXPECT_EQ(walk(*selection), c.records);
    }
}

TEST_F(TreeSelectionTest, ChooseInsideASelectionWalksTheChildrenOfItsRecord) {
    auto result = treeResult();
    auto top = chooseLinear(*result);
    // Keeps top on the root records, so its next goes from p straight to q. In mode 0 the second
    // call would enter the children of p and stop at c1.
    top->setMode(0x12);
    ASSERT_TRUE(top->next());  // p
    core::InterfacePtr<IResultSelection> out;
    // The inner selection starts below the record its parent stands on at this moment, p.
    // Iteration 0 lets it go down to d, and the levels still count from the root of the tree, so
    // c1 is at 1 and not at 0.
    top->choose(out, 0, {}, {});
    auto* inner = static_cast<ResultSelection*>(out.get());
    EXPECT_EQ(inner->parentSelection(), top.get());
    EXPECT_EQ(walk(*inner), (std::vector<std::string>{"c1@1", "c2@1", "d@2"}));
    // At q, which has no children, the choice has no records.
    ASSERT_TRUE(top->next());
    // Writing to out again replaces the first inner selection. The raw pointer inner belonged to
    // it and must not be used from here on.
    top->chooseAll(out, 1);
    EXPECT_EQ(walk(*static_cast<ResultSelection*>(out.get())), std::vector<std::string>{});
}

TEST_F(TreeSelectionTest, AChoiceWithHierarchyOnTheSameListClonesAtTheCurrentRecord) {
    auto result = treeResult();
    core::InterfacePtr<IResultSelection> out;
    query::choose_selection(out, *result, 2, {}, {});
    auto* top = static_cast<ResultSelection*>(out.get());
    ASSERT_TRUE(top->next());  // p
    core::InterfacePtr<IResultSelection> cloned;
    // Asking for the list and iteration that top already has gives a clone one level further down,
    // not a nested selection. Its parent is therefore the parent of top, and not top itself.
    top->choose(cloned, 2, {grouping_detail_records}, {});
    auto* clone = static_cast<ResultSelection*>(cloned.get());
    EXPECT_EQ(clone->parentSelection(), top->parentSelection());
    EXPECT_EQ(clone->baseLevel(), 1);
    // d is missing because the clone keeps to one level, that of the children of p. Reaching it
    // would take another choice of the same kind at c2.
    EXPECT_EQ(walk(*clone), (std::vector<std::string>{"c1@1", "c2@1"}));
    // The clone moved on its own: the selection it was made from is still at p.
    core::Value name;
    ASSERT_TRUE(top->valueAt(0, name));
    EXPECT_EQ(text(name), "p");
}

// A detail record reads its own row; one made of carried values (0x0040) that no values source
// holds reads the record that encloses it in the parent selection.
TEST_F(TreeSelectionTest, ADetailOfCarriedValuesWithoutASourceReadsTheEnclosingRecord) {
    const struct {
        uint16_t flags;
        const char* value;
    } cases[] = {{0x0000, "c"}, {0x0040, "p"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        auto result = make_result({u"Name"}, 1, {{str(u"p")}, {str(u"c")}});
        // Both cases use the same tree, p with one child, and the same two rows. The flags of the
        // child alone decide whether the name is read from its own row, "c", or from the enclosing
        // record, "p".
        result->totalsRows = make_tree({{0, 0, {{1, c.flags, {}}}}});
        auto top = chooseLinear(*result);
        top->setMode(0x12);
        ASSERT_TRUE(top->next());
        core::InterfacePtr<IResultSelection> out;
        top->choose(out, 0, {}, {});
        auto* inner = static_cast<ResultSelection*>(out.get());
        ASSERT_TRUE(inner->next());
        core::Value name;
        ASSERT_TRUE(inner->valueAt(0, name));
        EXPECT_EQ(text(name), c.value);
    }
}

TEST_F(TreeSelectionTest, RecordTypeByFlags) {
    // The bit 0x0002 outweighs 0x0001, so 0x0003 is still a total by hierarchy. 0x0021 is the
    // overall total although it also has the bit of a group total. 0x0040 does not change the
    // kind: the record stays a detail record.
    struct Case {
        uint16_t flags;
        int32_t kind;
    } cases[] = {
        {0x0000, selection_detail_record},      {0x0001, selection_group_total},
        {0x0002, selection_total_by_hierarchy}, {0x0003, selection_total_by_hierarchy},
        {0x0021, selection_overall_total},      {0x0040, selection_detail_record},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        auto result = make_result({u"Name"}, 1, {{str(u"a")}});
        result->totalsRows = make_tree({{0, c.flags, {}}});
        auto selection = chooseLinear(*result);
        ASSERT_TRUE(selection->next());
        EXPECT_EQ(selection->recordType(), c.kind);
        const core::Value value = call_method(*selection, record_type);
        EXPECT_EQ(value.getObject<core::IUnknown>() != nullptr, true);
        // Indexed by the record type, so the order of the names has to follow the values of the
        // selection_ constants, from 0 for a detail record to 3 for the overall total.
        const char* names[] = {"DetailRecord", "GroupTotal", "TotalByHierarchy", "Overall"};
        EXPECT_EQ(core::to_utf8(value.toText()), names[c.kind]);
    }
}

TEST_F(TreeSelectionTest, TheRowLocatorOfASelectionIsTheResults) {
    auto result = treeResult();
    auto selection = chooseLinear(*result);
    IResultRowLocator& locator = *selection;
    IRecordReader* rows = nullptr;
    int32_t row = -1;
    int32_t token = -1;
    // The token 7 comes back unchanged along with the row set and the row. The outputs start at
    // null and -1, so a call that failed to fill them would show.
    ASSERT_TRUE(locator.locateRow(7, 0, 3, rows, row, token));
    EXPECT_EQ(rows, result->rowSets[0].get());
    EXPECT_EQ(row, 3);
    EXPECT_EQ(token, 7);
    core::InterfacePtr<ResultSelection> empty(new ResultSelection());
    // rows still points to the row set found above, so the null afterwards shows that a failed
    // call clears the pointer and does not leave the caller with the old one.
    EXPECT_FALSE(static_cast<IResultRowLocator&>(*empty).locateRow(0, 0, 0, rows, row, token));
    EXPECT_EQ(rows, nullptr);
}

TEST_F(TreeSelectionTest, GroupOfADetailRecordIsEmpty) {
    auto result = treeResult();
    auto selection = chooseLinear(*result);
    ASSERT_TRUE(selection->next());
    EXPECT_EQ(call_method(*selection, group).toText(), u"");
    EXPECT_FALSE(selection->currentGrouping());
}

// ---- choices and their lists ----

TEST_F(ResultSelectionTest, ChoiceListsOfAResultWithoutGroupings) {
    // The result has no tree and no groupings, so -3 and -2 are what empty lists are replaced
    // with. Of the three iterations only 2 changes the mode, to 0x12.
    auto result = threeRows();
    struct Case {
        int32_t iteration;
        std::vector<int32_t> groupings;
        std::vector<int32_t> values;
        std::vector<int32_t> expectedGroupings;
        int32_t mode;
        std::vector<int32_t> expectedValues;
    } cases[] = {
        {0, {}, {}, {-3}, 0, {-2}},
        {1, {}, {}, {-3}, 0, {-2}},
        {2, {}, {}, {-3}, 0x12, {-2}},
        {1, {-3}, {}, {-3}, 0, {-2}},
        {0, {-3}, {-2}, {-3}, 0, {-2}},
        // A linear choice takes [-3] and [-2] whatever lists were given.
        {0, {-3}, {-2, -2}, {-3}, 0, {-2}},
        {0, {}, {-1}, {-3}, 0, {-2}},
    };
    for (const Case& c : cases) {
        core::InterfacePtr<IResultSelection> out;
        query::choose_selection(out, *result, c.iteration, c.groupings, c.values);
        auto* selection = static_cast<ResultSelection*>(out.get());
        EXPECT_EQ(selection->groupingList(), c.expectedGroupings);
        EXPECT_EQ(selection->valuesList(), c.expectedValues);
        EXPECT_EQ(selection->mode(), c.mode);
        EXPECT_EQ(selection->iteration(), c.iteration);
        // No record tree was set on the result, so the selection runs over the main rows even when
        // iteration 1 or 2 was asked for.
        EXPECT_FALSE(selection->treeMode());
    }
    // Lists of different lengths are refused before anything is made.
    core::InterfacePtr<IResultSelection> out;
    try {
        // One grouping against two values gives error 50. The same two lists pass with iteration 0
        // in the table above, so the length check belongs to the choices that are not linear.
        query::choose_selection(out, *result, 1, {-3}, {-2, -2});
        ADD_FAILURE() << "no error";
    } catch (const SelectException& error) {
        EXPECT_EQ(error.code(), 50);
    }
    EXPECT_FALSE(out);
    // By names: an empty groupings text and a values text of two empty items.
    core::InterfacePtr<IResultSelection> linear;
    const core::wstring twoEmptyValues = u",";
    result->chooseByNames(linear, 0, u"", &twoEmptyValues);
    ASSERT_TRUE(linear);
    EXPECT_EQ(static_cast<ResultSelection*>(linear.get())->groupingList(), std::vector<int32_t>{-3});
    EXPECT_EQ(static_cast<ResultSelection*>(linear.get())->valuesList(), std::vector<int32_t>{-2});
    EXPECT_EQ(linear->recordCount(), 3);
}

TEST_F(ResultSelectionTest, ScriptChooseChecksItsArguments) {
    auto result = threeRows();
    auto selection = chooseLinear(*result);
    // The second member is the parameter that the error has to name. A plain 0 is not an iteration
    // value, and neither is Undefined when it is passed openly. Undefined is accepted for the
    // groupings, but a number there, or a Boolean for the values, is refused by its type.
    struct Case {
        std::vector<core::Value> args;
        int32_t parameter;
    } cases[] = {
        {{core::Value(0)}, 0},
        {{core::Value()}, 0},
        {{iteration_value(0), core::Value(1)}, 1},
        {{iteration_value(0), core::Value(), core::Value(true)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        try {
            call_method(*selection, choose, c.args);
            ADD_FAILURE() << "no error";
        } catch (const core::ParameterException& error) {
            EXPECT_EQ(error.parameter(), c.parameter);
        }
    }
    // Group values without groupings are not looked at.
    const core::Value chosen = call_method(*selection, choose, {iteration_value(1), core::Value(), core::Value(u"X")});
    auto inner = chosen.getObject<IResultSelection>();
    ASSERT_TRUE(inner);
    // Inside a selection without a tree there is no record whose children it could walk.
    EXPECT_EQ(inner->recordCount(), 0);
    // A name that names no grouping reaches the script as a context error.
    EXPECT_THROW(call_method(*selection, choose, {iteration_value(0), core::Value(u"Nowhere")}),
                 core::ContextException);
}

TEST_F(ResultSelectionTest, FixesGroupingAsksTheParents) {
    auto result = threeRows();
    auto top = chooseLinear(*result);
    ASSERT_TRUE(top->next());
    core::InterfacePtr<IResultSelection> out;
    // Made while top stands on a record, so the new selection has top as its surroundings. It
    // reports the detail records as fixed, and grouping 0, which this result does not have, as not
    // fixed.
    top->chooseAll(out, 0);
    auto* inner = static_cast<ResultSelection*>(out.get());
    EXPECT_TRUE(inner->fixesGrouping(grouping_detail_records, false, nullptr));
    EXPECT_FALSE(inner->fixesGrouping(0, true, nullptr));
}

}  // namespace
}  // namespace korvane
