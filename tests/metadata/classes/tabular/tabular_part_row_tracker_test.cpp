// The row change tracker on the tables it follows: the platform's value table and the tabular-part
// value table (which answers the platform's table interface only under its other ids).
#include <gtest/gtest.h>

#include <functional>

#include "interfaces/list_settings.h"
#include "platform/core/object.h"
#include "platform/core/value_table_ds.h"
#include "tabular_test_support.h"

namespace {

using namespace korvane;

// Counts the tableEvent calls, so the test can see how many times the tracker tells its owner
// about the table.
class CountingOwner final : public core::Implements<IRowChangeOwner> {
public:
    void tableEvent() override { ++count; }
    int count = 0;
};

using RowTrackerTest = tabular_test::TabularTableTest;

TEST_F(RowTrackerTest, RowsAppendedToEitherTableAreRecordedInOrder) {
    struct Case {
        const char* table;
        std::function<core::InterfacePtr<core::IUnknown>()> make;
    };
    const Case cases[] = {
        {"value table", [] { return core::InterfacePtr<core::IUnknown>(core::make_value_table().get()); }},
        {"tabular-part table", [this] { return core::InterfacePtr<core::IUnknown>(boundTable().get()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        core::InterfacePtr<core::IUnknown> object = c.make();
        ASSERT_TRUE(object);
        core::InterfacePtr<core::IValueTableBaseRO> table;
        // The object is asked by the raw id because the tabular-part table answers this one but
        // refuses the interface id of IValueTableBase.
        object->queryInterface(core::IID_ValueTableBaseRW, table.putVoid());
        ASSERT_TRUE(table);
        // Only the fresh value table has no columns. The tabular-part table already has four, so
        // it never reaches the IValueTableBase query, which it would not answer.
        if (table->columnCount() == 0) {
            auto plain = core::query_interface<core::IValueTableBase>(object.get());
            ASSERT_TRUE(plain);
            core::VTColumnInfo column;
            column.name0 = u"A";
            plain->addColumn(column, -1, -1);
        }
        auto tracker = process_->createObject<IRowChangeTracker>(CLSID_RowChangeTracker);
        ASSERT_TRUE(tracker);
        core::InterfacePtr<CountingOwner> owner(new CountingOwner());
        tracker->attach(owner.get(), object.get());

        table->add();
        table->add();
        EXPECT_FALSE(tracker->isAllChanged());
        EXPECT_TRUE(tracker->hasChanges());
        ASSERT_EQ(tracker->addedRows().size(), 2u);
        // Row 0 and then row 1 are expected: the list follows the order of adding, and each add
        // has told the owner once.
        EXPECT_EQ(tracker->addedRows()[0]->index(), 0);
        EXPECT_EQ(tracker->addedRows()[1]->index(), 1);
        EXPECT_EQ(owner->count, 2);

        // Inserting at 0 shifts both recorded rows, so the tracker drops its row list and reports
        // the whole table as changed. A reader must therefore check isAllChanged before relying on
        // addedRows.
        table->insert(0);
        EXPECT_TRUE(tracker->isAllChanged()) << "a row inserted before others is not followed row by row";
        EXPECT_TRUE(tracker->addedRows().empty());
        tracker->detach();
    }
}

}  // namespace
