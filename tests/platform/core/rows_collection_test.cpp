// The rows collection of a value table and the property iterator of script objects.
#include "platform/core/rows_collection.h"

#include <gtest/gtest.h>

#include "platform/core/context_exception.h"
#include "platform/core/structure.h"
#include "platform/core/value_table_ds.h"

namespace {

using namespace core;

// Walks value iterators step by step, one kind over table rows and one over the properties of a
// structure. Each iterator object is first bound to its source, with init or attach, and then used
// through IValueIterator. The tests cover the end of a walk, a restart, a table changed during the
// walk and a clone.
InterfacePtr<IValueIterator> rows_of(IValueTableBase* table, IUnknown* line) {
    InterfacePtr<IRowsCollectionInit> rows;
    EXPECT_EQ(create_rows_collection_instance(nullptr, IRowsCollectionInit::iid, rows.putVoid()), S_OK);
    rows->init(table, line, -1);
    return rows.query<IValueIterator>();
}

TEST(RowsCollectionTest, WalksTheFirstLevelOfATable) {
    InterfacePtr<IValueTableBase> table = make_value_table();
    table->addColumn(VTColumnInfo{u"N", u"", {}, u"", 0}, -1, -1);
    for (int i = 0; i < 3; ++i) table->add()->setValueAt(0, Value(i));
    InterfacePtr<IValueIterator> rows = rows_of(table.get(), nullptr);
    ASSERT_TRUE(rows);
    Value row;
    int n = 0;
    while (rows->next(row)) EXPECT_EQ(row.getObject<IValueTableRow>()->getValueAt(0), Value(n++));
    EXPECT_EQ(n, 3);
    ASSERT_TRUE(rows->reset());
    ASSERT_TRUE(rows->next(row));
    // Removes a row after the walk has begun; the next step must throw and not go on over the
    // changed table.
    table->deleteRow(2);
    EXPECT_THROW(rows->next(row), ContextException);

    // A row's own rows: none in a flat table.
    InterfacePtr<IValueIterator> sub = rows_of(table.get(), table->row(0).get());
    EXPECT_FALSE(sub->next(row));
}

TEST(ContextIteratorTest, WalksTheProperties) {
    InterfacePtr<IStructure> s = make_structure();
    s->insert(u"A", Value(1));
    s->insert(u"B", Value(2));
    InterfacePtr<IContextIteratorAttach> it;
    ASSERT_EQ(create_context_iterator_instance(nullptr, IContextIteratorAttach::iid, it.putVoid()), S_OK);
    it->attach(s.query<IContext>().get());
    auto values = it.query<IValueIterator>();
    Value v;
    ASSERT_TRUE(values->next(v));
    EXPECT_EQ(v, Value(1));
    InterfacePtr<IValueIterator> copy;
    // Cloned after the first value, so the copy still has 2 to give once the original has run to
    // its end.
    ASSERT_EQ(values->clone(copy.put()), S_OK);
    ASSERT_TRUE(values->next(v));
    EXPECT_EQ(v, Value(2));
    EXPECT_FALSE(values->next(v));
    ASSERT_TRUE(copy->next(v));
    EXPECT_EQ(v, Value(2)) << "the clone goes on from where it was made";
    // The copy has just given its last value, so not even one step can be skipped.
    EXPECT_FALSE(values->skip(1));
}

}  // namespace
