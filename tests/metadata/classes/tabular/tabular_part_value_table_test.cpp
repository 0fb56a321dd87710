// The tabular-part value table: the LineNumber column in front of the bound ones, the interfaces
// it answers, data-source edits under the read-only flag and the edit controller, and its events.
#include "metadata/classes/tabular/tabular_part_value_table.h"

#include <gtest/gtest.h>

#include "globalctx/service_accessors.h"
#include "metadata/classes/tabular/tabular_test_support.h"
#include "platform/core/connection_point.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/generic_value.h"
#include "platform/core/value_array.h"
#include "platform/core/value_table_line.h"

using namespace korvane;

namespace {

// Adds nothing to the shared fixture; it gives the tests of this file a suite name of their own.
class TabularPartValueTableTest : public tabular_test::TabularTableTest {};

TEST_F(TabularPartValueTableTest, LineNumberStandsInFrontOfTheBoundColumns) {
    EXPECT_EQ(4, table_->columnCount());
    // A position and an id are different things here. Position 0 is LineNumber with the id -2,
    // positions 1 to 3 are the bound columns with ids 0 to 2, and -1 means no such column. Code
    // that tests for a missing column with a plain "less than zero" would also reject LineNumber.
    EXPECT_EQ(-2, table_->columnID(0));
    EXPECT_EQ(0, table_->columnID(1));
    EXPECT_EQ(2, table_->columnID(3));
    EXPECT_EQ(-1, table_->columnID(4));
    EXPECT_EQ(0, table_->columnIndex(-2));
    EXPECT_EQ(1, table_->columnIndex(0));
    EXPECT_EQ(-1, table_->columnIndex(7));
    EXPECT_EQ(u"A", table_->columnCode(0, 0));
    EXPECT_EQ(u"LineNumber", table_->columnCode(-2, 0));
    EXPECT_EQ(u"НомерСтроки", table_->columnCode(-2, 1));

    fill({{10, 1}, {20, 2}, {30, 3}});
    for (int32_t r = 0; r < 3; ++r) {
        // The number comes from the row's position: row 0 reads 1. getValueAt takes a column
        // position and getValue a column id, so 0 and -2 name the same column in these two checks.
        EXPECT_EQ(core::Value(r + 1), table_->getValueAt(r, 0)) << r;
        EXPECT_EQ(core::Value(r + 1), table_->getValue(r, -2)) << r;
        EXPECT_EQ(core::Value((r + 1) * 10), table_->getValueAt(r, 1)) << r;
        // The position just past the last column gives an empty value and no error, and so does a
        // row past the end.
        EXPECT_EQ(core::Value(), table_->getValueAt(r, table_->columnCount())) << r;
    }
    EXPECT_EQ(core::Value(), table_->getValue(3, -2));
    table_->deleteRow(0);
    EXPECT_EQ(core::Value(1), table_->getValueAt(0, 0));
    EXPECT_EQ(core::Value(20), table_->getValue(0, 0));

    // LineNumber takes no value.
    EXPECT_FALSE(table_->setValue(0, -2, core::Value(9)));
    EXPECT_FALSE(table_->setValueAt(0, 0, core::Value(9)));
    // Position 2 is the column with id 1, which is why the next check reads the value back through
    // id 1.
    EXPECT_TRUE(table_->setValueAt(0, 2, core::Value(9)));
    EXPECT_EQ(core::Value(9), table_->getValue(0, 1));
    EXPECT_FALSE(table_->isColumnWritable(-2));
    EXPECT_TRUE(table_->isColumnWritable(0));

    core::VTColumnInfo info;
    ASSERT_TRUE(table_->columnInfo(-2, info));
    EXPECT_EQ(u"LineNumber", info.name0);
    EXPECT_EQ(u"НомерСтроки", info.name1);
    EXPECT_EQ(core::TypeDomainPattern(core::type_id_number), info.type);
    EXPECT_EQ(load_message(13), info.title);
    EXPECT_EQ(10, info.width);
    EXPECT_FALSE(table_->columnInfo(5, info));
    // The column object has to agree with columnInfo in its id, both names, title and width.
    auto lineNumber = table_->columnAt(0);
    ASSERT_TRUE(lineNumber);
    EXPECT_EQ(-2, lineNumber->id());
    EXPECT_EQ(u"LineNumber", lineNumber->name(0));
    EXPECT_EQ(u"НомерСтроки", lineNumber->name(1));
    EXPECT_EQ(load_message(13), lineNumber->title());
    EXPECT_EQ(10, lineNumber->width());
    EXPECT_EQ(0, table_->columnAt(1)->id());
}

TEST_F(TabularPartValueTableTest, LineNumberIsFoundByEitherNameUnlessAStoredColumnHasIt) {
    struct Case {
        const char16_t* name;
        int32_t id;
    };
    // The search ignores case and knows both names of LineNumber; a name that is nowhere gives -1,
    // which differs from the -2 of LineNumber.
    const Case cases[] = {{u"linenumber", -2}, {u"НОМЕРСТРОКИ", -2}, {u"LineNumber", -2}, {u"b", 1}, {u"Nope", -1}};
    for (const Case& c : cases) EXPECT_EQ(c.id, table_->columnIDByName(c.name)) << core::to_utf8(c.name);
    core::VTColumnInfo info;
    info.name0 = u"LineNumber";
    // A stored column may bear the same name and then wins the search, so its id is returned in
    // place of -2.
    const int32_t stored = addStoredColumn(table_.get(), info);
    ASSERT_GE(stored, 0);
    EXPECT_EQ(stored, table_->columnIDByName(u"linenumber"));
}

TEST_F(TabularPartValueTableTest, LineNumberIsNoStoredColumnForSearchTotalsAndSort) {
    fill({{3, 1}, {1, 2}, {2, 3}});
    // LineNumber is skipped, which leaves no column to search, and the answer is -1. This is not
    // the same as an empty list, which searches all the stored columns and finds 1 in B of row 0.
    EXPECT_EQ(-1, table_->findValue(core::Value(1), {-2}));
    EXPECT_EQ(1, table_->findValue(core::Value(1), {-2, 0}));
    EXPECT_EQ(0, table_->findValue(core::Value(1), {}));
    EXPECT_EQ(core::Value(), table_->columnTotal(-2));
    EXPECT_EQ(core::Value(6), table_->columnTotal(0));
    // Each pair is a column id and a direction, where 0 sorts upwards. With LineNumber as the only
    // key the order stays as it was.
    table_->sortTable({{-2, 1}});
    EXPECT_EQ((std::vector<std::pair<int, int>>{{3, 1}, {1, 2}, {2, 3}}), rows());
    // Line numbers are unique, so a key on them would settle the order alone and A would never
    // count. The result rising in A shows that the first key is passed over.
    table_->sortTable({{-2, 1}, {0, 0}});
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 1}}), rows());
    auto found = table_->findRows({{-2, core::Value(1)}, {1, core::Value(3)}});
    ASSERT_EQ(1, found->count());
    core::Value first;
    found->get(0, first);
    EXPECT_EQ(1, first.getObject<core::IVTRowRO>()->index());
}

TEST_F(TabularPartValueTableTest, TheTableAnswersItsTableInterfaceButNotThePlainTables) {
    void* out = nullptr;
    EXPECT_NE(core::S_OK, table_->queryInterface(core::IValueTableBase::iid, &out));
    EXPECT_EQ(nullptr, out);
    for (const core::GUID& id : {core::IID_ValueTableBaseRO, core::IID_ValueTableBaseRW, core::IID_ValueTableWriter}) {
        void* found = nullptr;
        ASSERT_EQ(core::S_OK, table_->queryInterface(id, &found));
        // All three ids must lead to the very same pointer, which is what lets a caller treat the
        // answer as the table interface.
        EXPECT_EQ(static_cast<void*>(table_.get()), found);
        // queryInterface has added a reference to the raw pointer, and nothing else would give it
        // back.
        static_cast<core::IUnknown*>(found)->release();
    }
    auto columns = core::query_interface<core::IK5DSColumnInfo>(table_.get());
    ASSERT_TRUE(columns);
    ASSERT_EQ(4, columns->getColumnCount());
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 4; ++i) ids.push_back(columns->getColumnId(i));
    EXPECT_EQ((std::vector<int32_t>{-2, 0, 1, 2}), ids);
    core::ColumnInfo info;
    ASSERT_TRUE(columns->getColumnInfo(-2, info));
    EXPECT_EQ(1, info.flag);
    EXPECT_EQ(10, info.width);
    ASSERT_TRUE(columns->getColumnInfo(2, info));
    EXPECT_EQ(u"C", info.name0);
    EXPECT_EQ(0, info.flag);
}

// An edit controller that refuses or allows.
class Controller : public core::Implements<core::IEditController> {
public:
    explicit Controller(bool allow) : allow_(allow) {}
    // The message is filled in for both answers; only the returned flag decides whether the edit
    // may go on.
    bool mayEdit(core::wstring& message) override {
        message = u"busy";
        return allow_;
    }

private:
    bool allow_;
};

TEST_F(TabularPartValueTableTest, DataSourceEditsAskTheReadOnlyFlagAndTheController) {
    fill({{1, 1}});
    auto edit = core::query_interface<core::IK5DataSourceEdit>(table_.get());
    ASSERT_TRUE(edit);
    // The bookmark of row 0 is used again in every case, which works because no case deletes rows.
    core::InterfacePtr<core::IK5Bookmark> line = table_->rowBookmarkAt(0);
    core::GenericValue cell;
    ASSERT_TRUE(edit->getCellValue(line.get(), -2, cell));
    EXPECT_EQ(core::Value(1), static_cast<const core::Value&>(cell));
    // Refused while the table is still free to edit, so the refusal belongs to the column and not
    // to the flag or the controller.
    EXPECT_FALSE(edit->setCellValue(line.get(), -2, core::GenericValue(core::Value(5))));

    struct Case {
        const char* name;
        bool readOnly;
        core::InterfacePtr<core::IUnknown> controller;
        bool mayEdit;
    };
    // An edit passes only if the flag is off and the controller, where there is one, allows it.
    // The array keeps a reference to each controller for the whole loop.
    const Case cases[] = {
        {"free", false, nullptr, true},
        {"read-only", true, nullptr, false},
        {"the controller refuses", false, core::InterfacePtr<core::IUnknown>(new Controller(false)), false},
        {"the controller allows", false, core::InterfacePtr<core::IUnknown>(new Controller(true)), true},
        {"read-only whatever the controller says", true, core::InterfacePtr<core::IUnknown>(new Controller(true)),
         false},
    };
    auto holder = core::query_interface<IContentOwner>(table_.get());
    ASSERT_TRUE(holder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table_->setReadOnly(c.readOnly);
        holder->setOwner(c.controller.get());
        EXPECT_EQ(c.controller.get(), holder->owner());
        // Taken anew in each case, because the rows added by earlier cases stay in the table.
        const int32_t before = table_->rowCount();
        core::InterfacePtr<core::IK5Bookmark> added = edit->addLine(nullptr);
        EXPECT_EQ(c.mayEdit, static_cast<bool>(added));
        EXPECT_EQ(before + (c.mayEdit ? 1 : 0), table_->rowCount());
        EXPECT_EQ(c.mayEdit, edit->startEditLine(line.get()));
        EXPECT_EQ(c.mayEdit, edit->setCellValue(line.get(), 0, core::GenericValue(core::Value(7))));
        // Whether a column is writable depends on the flag alone: with a refusing controller the
        // answer is still true, though setCellValue fails.
        EXPECT_EQ(!c.readOnly, table_->isColumnWritable(0));
        // The table interface itself does not look at the flag.
        table_->add();
        // The direct add succeeds in each case, so the count grows by 1 where the data-source edit
        // was refused and by 2 where it went through.
        EXPECT_EQ(before + (c.mayEdit ? 2 : 1), table_->rowCount());
    }
}

// A sink of the table's events: records what it is told.
class TableSink : public core::Implements<core::ValueTableEvents, core::ValueTableEvents2> {
public:
    void rowAdded(core::IValueTableEventItem*) override { seen.push_back("added"); }
    void rowDeleted(int32_t index) override { seen.push_back("deleted " + std::to_string(index)); }
    void rowChanged(core::IValueTableEventItem*) override { seen.push_back("changed"); }
    void rowMoved(core::IValueTableEventItem*, int32_t from) override {
        seen.push_back("moved " + std::to_string(from));
    }
    void listRefreshed() override { seen.push_back("refreshed"); }
    void columnAdded(int32_t id) override { seen.push_back("column added " + std::to_string(id)); }
    void columnDeleted(int32_t id) override { seen.push_back("column deleted " + std::to_string(id)); }
    void columnChanged(int32_t id) override { seen.push_back("column changed " + std::to_string(id)); }
    void tableCleared() override { seen.push_back("cleared"); }
    void beforeRowDelete(core::IValueTableEventItem*) override { seen.push_back("before delete"); }
    void cellChanged(core::IValueTableEventItem*, int32_t id) override { seen.push_back("cell " + std::to_string(id)); }
    // Holds the notifications as text in the order of their arrival, so a test can compare the
    // sequence and not only the number.
    std::vector<std::string> seen;
};

TEST_F(TabularPartValueTableTest, NotificationsReachTheSinksUnlessLocked) {
    auto sink = core::InterfacePtr<TableSink>(new TableSink());
    core::InterfacePtr<core::IConnectionPoint> point;
    core::query_interface<core::IConnectionPointContainer>(table_.get())
        ->findConnectionPoint(core::ValueTableEvents::iid, point.put());
    ASSERT_TRUE(point);
    uint32_t cookie = 0;
    // Only the ValueTableEvents pointer is handed over, yet the sequence checked below also holds
    // cell changes and the notice before a deletion, which the sink receives through
    // ValueTableEvents2.
    ASSERT_EQ(core::S_OK, point->advise(static_cast<core::ValueTableEvents*>(sink.get()), &cookie));

    auto* table = static_cast<TabularPartValueTable*>(table_.get());
    table->lockNotification(true);
    fill({{1, 1}});
    table_->deleteRow(0);
    table->lockNotification(false);
    // Checked after the lock is lifted: what happened under it is lost to the sinks and not
    // delivered later, so a sink cannot tell that it missed something.
    EXPECT_TRUE(sink->seen.empty());

    fill({{1, 1}});
    table_->deleteRow(0);
    // Filling one row gives the addition, then for each of the two cells a cell notice followed by
    // a row notice. A deletion is told twice, before it while the row can still be handed over,
    // and after it with the index only.
    EXPECT_EQ(
        (std::vector<std::string>{"added", "cell 0", "changed", "cell 1", "changed", "before delete", "deleted 0"}),
        sink->seen);
    sink->seen.clear();
    fill({{1, 5}, {1, 6}});
    // Drops the notices of the fill, so that only those of groupBy are compared.
    sink->seen.clear();
    // The two rows merge into one, but no deletion or cell change is told, just a single refresh.
    table_->groupBy({0}, {1});
    EXPECT_EQ(std::vector<std::string>{"refreshed"}, sink->seen);
    point->unadvise(cookie);
}

TEST_F(TabularPartValueTableTest, RowsAreObjectsOfTheRowClassAndNullForAnotherClass) {
    fill({{1, 1}});
    auto row = table_->row(0);
    ASSERT_TRUE(row);
    EXPECT_TRUE(core::query_interface<ITabularPartRowAttach>(row.get()));
    // The row must point back to this very table; the cast brings both pointers to the same
    // interface type before they are compared.
    EXPECT_EQ(static_cast<core::IValueTableBaseRO*>(table_.get()), row->table().get());

    // The argument replaces the class used for row objects with one that is no row. The data is
    // stored as usual and the row count is 1, but row gives null, so a caller must check the
    // pointer it gets.
    auto other = boundTable(core::CLSID_ValueTable);
    fill(other.get(), {{1, 1}});
    EXPECT_EQ(1, other->rowCount());
    EXPECT_FALSE(other->row(0));
}

}  // namespace
