// Line iterators and the value table's stored part (columns and the page of rows).
#include "platform/core/line_iterator.h"

#include <gtest/gtest.h>

#include "platform/core/object.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_table_core.h"
#include "platform/core/value_table_ds.h"

namespace {

using namespace core;

VTColumnInfo named(const char16_t* name0, const char16_t* name1 = u"") {
    return VTColumnInfo{name0, name1, TypeDomainPattern(type_id_number), u"", 0};
}

// A table of one number column "N" holding 0, 1, 2 ...
InterfacePtr<IValueTableBase> numbers(int rows) {
    InterfacePtr<IValueTableBase> t = make_value_table();
    t->addColumn(named(u"N"), -1, -1);
    // Each row starts with its own index as its value, so a test can tell later which row has
    // moved where.
    for (int i = 0; i < rows; ++i) t->add()->setValueAt(0, Value(i));
    return t;
}

// The cast is not checked at run time, so it holds only for a pointer to a real ValueTableDS. The
// reference does not keep the table alive; the caller's pointer has to.
ValueTableDS& ds(const InterfacePtr<IValueTableBase>& t) { return *static_cast<ValueTableDS*>(t.get()); }

TEST(LineIteratorTest, FollowsItsLineUntilTheLineLeaves) {
    InterfacePtr<IValueTableBase> t = numbers(3);
    LineIterator it = ds(t).lineIterator(1);
    ASSERT_TRUE(it.isValid());
    EXPECT_FALSE(it.isRoot());
    EXPECT_EQ(it.position(), 1);

    // The steps build on each other, so their order matters. The followed row holds 1: the insert
    // gives new,0,1,2 (position 2), the move gives 1,new,0,2 (position 0), the sort gives 2,1,0,0
    // (position 1), the first delete leaves 1,0,0 (position 0) and the second removes the row
    // itself.
    const struct {
        const char* step;
        void (*edit)(IValueTableBase*);
        int32_t position;
    } steps[] = {
        {"insert before", [](IValueTableBase* x) { x->insert(0); }, 2},
        {"move up", [](IValueTableBase* x) { x->moveRow(2, -2); }, 0},
        {"sort descending",
         [](IValueTableBase* x) {
             x->sortTable({{0, 1}});
         },
         1},  // 2 1 0 0
        {"delete another", [](IValueTableBase* x) { x->deleteRow(0); }, 0},
        {"delete it", [](IValueTableBase* x) { x->deleteRow(0); }, -1},
    };
    for (const auto& s : steps) {
        s.edit(t.get());
        EXPECT_EQ(it.position(), s.position) << s.step;
        EXPECT_EQ(it.isValid(), s.position >= 0) << s.step;
    }
    // The line can still be reached after its row was deleted; only its index turns to -1.
    EXPECT_EQ(it.line()->index(), -1) << "the row object is detached";
}

TEST(LineIteratorTest, RootCopiesAndEquality) {
    InterfacePtr<IValueTableBase> t = numbers(2);
    LineIterator root = ds(t).rootLine();
    EXPECT_TRUE(root.isRoot());
    EXPECT_TRUE(root.isValid());
    // A root iterator is valid although its position is -1, so the position alone does not tell it
    // from an iterator that lost its line.
    EXPECT_EQ(root.position(), -1);
    EXPECT_EQ(root.line(), nullptr);

    LineIterator first = ds(t).lineIterator(0);
    LineIterator copy = first;
    EXPECT_TRUE(copy == first);
    EXPECT_TRUE(ds(t).lineIterator(0) == first) << "same page, same line";
    EXPECT_FALSE(ds(t).lineIterator(1) == first);
    // Same page and no line, just like the root, but without the root flag, so only the flag can
    // make the two unequal.
    LineIterator plain(InterfacePtr<ValueTablePage>(root.page()), nullptr);
    EXPECT_FALSE(root == plain) << "the flag counts";
    EXPECT_TRUE(root == ds(t).rootLine());

    // With two rows the good indexes are 0 and 1; these are the nearest values on either side, and
    // they yield an invalid iterator.
    for (int32_t outside : {-1, 2}) {
        LineIterator none = ds(t).lineIterator(outside);
        EXPECT_FALSE(none.isValid()) << outside;
        EXPECT_EQ(none.position(), -1) << outside;
    }
    EXPECT_FALSE(LineIterator().isValid());
}

TEST(LineIteratorTest, OutlivesItsTable) {
    LineIterator it;
    LineIterator root;
    {
        // The only table pointer dies with this block, while the two iterators declared outside it
        // stay and are examined afterwards.
        InterfacePtr<IValueTableBase> t = numbers(2);
        it = ds(t).lineIterator(1);
        root = ds(t).rootLine();
    }
    EXPECT_FALSE(it.isValid()) << "the rows left the page with their table";
    EXPECT_EQ(it.position(), -1);
    EXPECT_EQ(it.line()->index(), -1);
    EXPECT_EQ(root.page()->count(), 0);
}

TEST(ValueTableCoreTest, ColumnsAndCellsStayInStep) {
    ValueTableCore core;
    // The result is the column's id, not its position. A position of -1 appends, and an id of -1
    // lets the table choose, starting at 0.
    EXPECT_EQ(core.insertTableColumn(-1, named(u"A", u"А"), -1), 0);
    // Both rows are made while there is one column, so the later inserts have to add cells to rows
    // that already exist.
    core.page().insert(0, core.newLine(nullptr));
    core.page().insert(1, core.newLine(nullptr));
    EXPECT_EQ(core.insertTableColumn(0, named(u"B"), 7), 7) << "a chosen id";
    EXPECT_EQ(core.insertTableColumn(-1, named(u"C"), -1), 8) << "then the next one above it";

    // Each entry breaks one rule. Names are compared without regard to case, in the second name as
    // well as the first, and a refused column returns -1 and leaves the column count at 3.
    const struct {
        const char* why;
        VTColumnInfo info;
        int32_t id;
    } refused[] = {
        {"name taken", named(u"a"), -1},
        {"second name taken", named(u"D", u"а"), -1},
        {"id taken", named(u"D"), 7},
        {"name not valid", named(u"1D"), -1},
    };
    for (const auto& r : refused) EXPECT_EQ(core.insertTableColumn(-1, r.info, r.id), -1) << r.why;

    ASSERT_EQ(core.columnCount(), 3);
    EXPECT_EQ(core.columnPosition(7), 0);
    EXPECT_EQ(core.columnPosition(0), 1);
    EXPECT_EQ(core.columnIDByName(u"а"), 0);
    EXPECT_EQ(core.columnCode(0, 1), u"А");
    EXPECT_EQ(core.columnCode(7, 1), u"B") << "no Russian name: the English one";
    for (const auto& line : core.page().lines()) EXPECT_EQ(line->cells.size(), 3u);

    // B was inserted at position 0, so cell 1 belongs to column A. Once B is removed the 5 must be
    // found in cell 0, followed by the 0 that column C received by default.
    core.page().lineAt(1)->cells[1] = Value(5);
    EXPECT_TRUE(core.removeColumn(7));
    EXPECT_FALSE(core.removeColumn(7));
    EXPECT_EQ(core.page().lineAt(1)->cells, (std::vector<Value>{Value(5), Value(0)}));
    // Each column gives two names in turn; C has no second name, so its first one is repeated.
    EXPECT_EQ(core.columnNamesForScripts(), (std::vector<wstring>{u"A", u"А", u"C", u"C"}));
    core.page().clear();
}

}  // namespace
