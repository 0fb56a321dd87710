// Values nested however deep go without the stack: value tables held in the cells of value tables,
// value-tree rows below rows, and the two mixed, are freed on threads of 1 MB and 256 KB (scripts
// may run on such threads) whatever their depth, whether the last reference goes with the outer
// value or with a row let go of on its own.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/typed_value.h"
#include "platform/core/value_table_ds.h"
#include "platform/core/value_tree.h"
#include "support/small_stack.h"

namespace {

using namespace core;

VTColumnInfo any_column(const char16_t* name) { return VTColumnInfo{name, u"", TypeDomainPattern(), u"", 0}; }

// A value table of one row whose one cell holds `inner`.
Value table_holding(const Value& inner) {
    InterfacePtr<IValueTableBase> table = make_value_table();
    table->addColumn(any_column(u"Inner"), -1, -1);
    table->add()->setValueAt(0, inner);
    return Value(table);
}

// A value tree whose rows go `levels` deep, one row per level, the deepest row's cell holding
// `inner`.
Value tree_of_depth(int levels, const Value& inner) {
    InterfacePtr<IValueTree> tree = make_value_tree();
    tree->addColumn(any_column(u"Inner"), -1);
    InterfacePtr<IValueTreeRows> rows = tree->rows();
    InterfacePtr<IValueTreeRow> row;
    for (int i = 0; i < levels; ++i) {
        row = rows->add();
        rows = row->rows();
    }
    if (row) row->setCell(0, inner);
    return Value(tree);
}

struct NestingCase {
    const char* name;
    std::function<Value(int levels)> make;
};

const NestingCase kNestings[] = {
    {"value tables in cells",
     [](int levels) {
         Value value;
         for (int i = 0; i < levels; ++i) value = table_holding(value);
         return value;
     }},
    {"value-tree rows", [](int levels) { return tree_of_depth(levels, Value()); }},
    {"trees of ten levels in tables, each table in the deepest row of the next tree",
     [](int levels) {
         Value value;
         for (int i = 0; i < levels / 10; ++i) value = tree_of_depth(9, table_holding(value));
         return value;
     }},
};

constexpr int kLevels = 3000;

TEST(NestedValuesFreeTest, DeepValuesAreFreedOnSmallStacks) {
    for (size_t stack : {size_t(1) << 20, size_t(256) << 10}) {
        for (const NestingCase& c : kNestings) {
            SCOPED_TRACE(std::string(c.name) + " on a stack of " + std::to_string(stack));
            korvane::testing::run_on_stack(stack, [&c] {
                Value value = c.make(kLevels);
                ASSERT_TRUE(value.isObject());
                value = Value();
            });
        }
    }
}

// The rows below a deleted row, and below the rows of a cleared tree, are let go of the same way.
TEST(NestedValuesFreeTest, DeletedAndClearedRowsAreFreedOnASmallStack) {
    korvane::testing::run_on_stack(size_t(256) << 10, [] {
        Value whole = tree_of_depth(kLevels, Value());
        InterfacePtr<IValueTree> tree = whole.getObject<IValueTree>();
        ASSERT_TRUE(tree);
        InterfacePtr<IValueTreeRow> top = tree->rows()->row(0);
        ASSERT_TRUE(top);
        EXPECT_EQ(top->rows()->row(0)->rows()->row(0)->level(), 2);
        tree->rows()->deleteRow(0);
        EXPECT_EQ(top->index(), -1);
        top = nullptr;
        Value again = tree_of_depth(kLevels, Value());
        again.getObject<IValueTree>()->rows()->clear();
        EXPECT_EQ(again.getObject<IValueTree>()->rows()->count(), 0);
    });
}

}  // namespace
