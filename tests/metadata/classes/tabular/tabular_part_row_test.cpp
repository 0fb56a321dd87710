// The rows of a tabular-part table as script objects (LineNumber their property 0), their values,
// and the row factory.
#include "metadata/classes/tabular/tabular_part_row.h"

#include <gtest/gtest.h>

#include "globalctx/service_accessors.h"
#include "metadata/classes/tabular/tabular_test_support.h"
#include "platform/core/context_exception.h"
#include "platform/core/ivalue.h"
#include "platform/core/result.h"

using namespace korvane;

namespace {

// Checks rows as scripts and other code see them: as property holders, as comparable values, as
// sources and targets of copying, and as products of their class factory. Tests fill a bound
// table, take a row object from it and then read or change the cells through the row's script
// context, comparing with the table itself. Two numberings meet here: property numbers and
// getValueAt count the line number as column 0, while getValue starts at the first attribute, so
// property 2 is getValue column 1. A row object follows its line as the table changes, and one
// whose line was deleted refuses access.
class TabularPartRowTest : public tabular_test::TabularTableTest {
protected:
    static core::InterfacePtr<core::IContext> script(core::IUnknown* row) {
        return core::query_interface<core::IContext>(row);
    }
    static core::Value property(core::IUnknown* row, int32_t prop) {
        core::GenericValue out;
        EXPECT_TRUE(script(row)->getPropVal(prop, out));
        return out;
    }
    // The text of the script error a call raises; empty when it raises none.
    template <class F>
    static core::wstring error_of(F&& call) {
        // Just the script exception is turned into text; an exception of another type passes
        // through and fails the test.
        try {
            call();
        } catch (const core::ContextException& e) {
            return e.text();
        }
        return {};
    }
};

TEST_F(TabularPartRowTest, PropertyZeroIsTheLineNumber) {
    fill({{1, 1}, {2, 2}, {3, 3}});
    // Row positions start at 0 and line numbers at 1, so row 2 has line number 3.
    auto row = table_->row(2);
    auto context = script(row.get());
    ASSERT_TRUE(context);
    EXPECT_EQ(4, context->getNProps());
    EXPECT_EQ(core::wstring(u"LineNumber"), context->getPropName(0, 0));
    EXPECT_EQ(core::wstring(u"НомерСтроки"), context->getPropName(0, 1));
    EXPECT_EQ(core::wstring(u"A"), context->getPropName(1, 0));
    EXPECT_EQ(0, context->findProp(u"LineNumber"));
    // A property is found by its name in either language and without regard to case; an unknown
    // name gives -1.
    EXPECT_EQ(0, context->findProp(u"номерстроки"));
    EXPECT_EQ(2, context->findProp(u"b"));
    EXPECT_EQ(-1, context->findProp(u"Z"));
    EXPECT_EQ(core::Value(3), property(row.get(), 0));
    EXPECT_EQ(core::Value(3), property(row.get(), 1));
    EXPECT_FALSE(context->isPropWritable(0));
    EXPECT_TRUE(context->isPropWritable(1));
    // Writing the line number is refused by the return value, without an exception. A read-only
    // table, in contrast, raises a script error.
    EXPECT_FALSE(context->setPropVal(0, core::GenericValue(core::Value(9))));
    EXPECT_TRUE(context->setPropVal(2, core::GenericValue(core::Value(9))));
    EXPECT_EQ(core::Value(9), table_->getValue(2, 1));

    // The row object was taken at position 2. With the first line gone it reports line number 2
    // and position 1, so its place is worked out on request and not remembered.
    table_->deleteRow(0);
    EXPECT_EQ(core::Value(2), property(row.get(), 0));
    EXPECT_EQ(1, core::query_interface<core::IVTRowRO>(row.get())->index());
}

TEST_F(TabularPartRowTest, ReadOnlyTablesAndDeletedRowsRefuseTheirProperties) {
    fill({{1, 1}, {2, 2}});
    auto row = table_->row(0);
    auto context = script(row.get());
    table_->setReadOnly(true);
    // The same property is writable while the table is not read-only, so the answer depends on the
    // table's state as well as on the property.
    EXPECT_FALSE(context->isPropWritable(1));
    EXPECT_EQ(load_message(95), error_of([&] { context->setPropVal(1, core::GenericValue(core::Value(5))); }));
    EXPECT_EQ(core::Value(1), table_->getValue(0, 0));
    table_->setReadOnly(false);

    table_->deleteRow(0);
    // The row object outlives its line. It can still be asked for its position, which is -1, but
    // reading or writing a property raises the error of message 5054.
    EXPECT_EQ(-1, core::query_interface<core::IVTRowRO>(row.get())->index());
    core::GenericValue out;
    EXPECT_EQ(load_message(5054), error_of([&] { context->getPropVal(1, out); }));
    EXPECT_EQ(load_message(5054), error_of([&] { context->setPropVal(1, core::GenericValue(core::Value(5))); }));
}

TEST_F(TabularPartRowTest, RowValuesAreEqualForOneLine) {
    // Both lines hold the same cells on purpose: the rows still differ, so equality is about the
    // line and not its contents.
    fill({{1, 1}, {1, 1}});
    auto first = core::query_interface<core::IValue>(table_->row(0).get());
    auto again = core::query_interface<core::IValue>(table_->row(0).get());
    auto second = core::query_interface<core::IValue>(table_->row(1).get());
    // Two requests for one line give two objects, so comparing pointers would not tell that they
    // stand for the same line.
    EXPECT_NE(first.get(), again.get());
    EXPECT_TRUE(first->isEqual(again.get()));
    EXPECT_FALSE(first->isEqual(second.get()));
    EXPECT_EQ(core::Value(table_->row(1)), core::Value(table_->row(1)));
}

TEST_F(TabularPartRowTest, CopyValuesCopiesTheCommonColumnsButNotTheLineNumber) {
    fill({{1, 2}, {0, 0}});
    core::VTColumnInfo extra;
    extra.name0 = u"D";
    ASSERT_GE(addStoredColumn(table_.get(), extra), 0);
    // Column 4 is D, behind the line number and the three attribute columns. The narrow table made
    // next has no such column.
    table_->setValueAt(0, 4, core::Value(u"d"));

    auto narrow = boundTable();
    fill(narrow.get(), {{0, 0}, {0, 0}, {0, 0}});
    auto target = narrow->row(2);
    // The cast to the concrete class relies on the table's rows being TabularPartRow objects.
    static_cast<TabularPartRow*>(core::query_interface<ITabularPartRowAttach>(target.get()).get())
        ->copyValues(table_->row(0).get());
    EXPECT_EQ(core::Value(3), narrow->getValueAt(2, 0));
    EXPECT_EQ(core::Value(1), narrow->getValue(2, 0));
    EXPECT_EQ(core::Value(2), narrow->getValue(2, 1));
    EXPECT_EQ(4, narrow->columnCount());

    // The wider row takes what the narrower has.
    auto wide = table_->row(1);
    static_cast<TabularPartRow*>(core::query_interface<ITabularPartRowAttach>(wide.get()).get())
        ->copyValues(narrow->row(2).get());
    EXPECT_EQ(core::Value(2), table_->getValueAt(1, 0));
    EXPECT_EQ(core::Value(1), table_->getValue(1, 0));
    EXPECT_EQ(core::Value(), table_->getValueAt(1, 4));  // D is untouched
}

// Created on its own, the row belongs to no table. It answers with -1, an empty value, no table
// and no properties instead of raising an error.
TEST_F(TabularPartRowTest, AnUnattachedRowHasNoIndexAndNoValues) {
    auto row = process_->createObject<core::IValueTableRow>(CLSID_TabularPartRow);
    ASSERT_TRUE(row);
    EXPECT_EQ(-1, row->index());
    EXPECT_EQ(core::Value(), row->getValue(0));
    EXPECT_FALSE(row->table());
    EXPECT_EQ(0, script(row.get())->getNProps());
}

TEST_F(TabularPartRowTest, TheFactoryMakesRowsSharingOneTypeObject) {
    auto factory = process_->createObject<core::IClassFactory>(CLSID_TabularPartRowFactory);
    ASSERT_TRUE(factory);
    core::query_interface<IRowFactoryInit>(factory.get())->init(core::CLSID_ValueTable, core::GUID{});

    // An outer object may only ask for IUnknown.
    auto outer = process_->createObject<core::IUnknown>(core::CLSID_ValueTable);
    // Starts as a non-null pointer so that the check below proves the failed call cleared it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(core::CLASS_E_NOAGGREGATION, factory->createInstance(outer.get(), core::IValueTableRow::iid, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(core::E_POINTER, factory->createInstance(nullptr, core::IValueTableRow::iid, nullptr));

    core::InterfacePtr<core::IValueTableRow> first, second;
    ASSERT_EQ(core::S_OK, factory->createInstance(nullptr, core::IValueTableRow::iid, first.putVoid()));
    ASSERT_EQ(core::S_OK, factory->createInstance(nullptr, core::IValueTableRow::iid, second.putVoid()));
    EXPECT_NE(first.get(), second.get());
    auto* made = static_cast<TabularPartRowFactory*>(factory.get());
    core::InterfacePtr<core::IUnknown> type = made->typeObject();
    ASSERT_TRUE(type);
    // Asking twice gives the same type object, although the rows made above are two separate
    // objects.
    EXPECT_EQ(type.get(), made->typeObject().get());
    EXPECT_EQ(core::S_OK, factory->lockServer(true));
    EXPECT_EQ(core::S_OK, factory->lockServer(false));
}

}  // namespace
