// The keyset cursor paging over real rows of the file engine: its page statements are run by the
// engine's own SQL executor (the tables and columns are named as the statement names them).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "dataaccess/keyset_cursor.h"
#include "fakes/fake_select_database.h"
#include "fakes/marked_messages.h"
#include "platform/core/numeric.h"
#include "schema/schema_builders.h"
#include "storage_test_support.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

PhysicalColumn cursor_column(int32_t kind, const char16_t* name, int32_t length, bool nullable = false) {
    PhysicalColumn c;
    c.kind = kind;
    c.name = name;
    c.length = length;
    c.nullable = nullable ? 1 : 0;
    return c;
}

class EngineCursor : public StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        schema_ = DBSchema::create();
        auto t = make_table(u"T");
        add_field(t.get(), u"A", {numeric_t(10, 0)}, true);
        add_field(t.get(), u"ID", {self_t()});
        schema_->addTable(t.get());
        storage_->createTable(u"T", {cursor_column(3, u"A", 10, true), cursor_column(6, u"ID", 16)});
        // The index that serves the cursor's order, as the database keeps one for its keys.
        storage_->createIndex(u"ByA", u"T", 0, {u"A", u"ID"});
    }

    // Rows with A = a(i) (Null where it gives -1) and an id made from i.
    void insert(int count, int (*a)(int)) {
        auto rows = RecordBuffer::create();
        rows->begin({u"A", u"ID"});
        for (int i = 0; i < count; ++i) {
            const int value = a(i);
            if (value < 0) rows->putNull();
            else rows->putNumeric(core::Numeric(static_cast<int64_t>(value)));
            // Ids in an order unrelated to A: the bytes of a multiplied counter.
            uint8_t id[16] = {};
            const uint32_t mixed = static_cast<uint32_t>(i) * 2654435761u;
            for (int b = 0; b < 4; ++b) id[b] = static_cast<uint8_t>(mixed >> (24 - 8 * b));
            id[15] = static_cast<uint8_t>(i);
            rows->putBinary(id);
            rows->endRow();
        }
        rows->reset();
        // One transaction: a change outside one is written (and synced) on its own.
        storage_->beginTransaction();
        storage_->insertRecords(u"T", rows.get(), true, {});
        storage_->commitTransaction();
    }

    // A cursor whose statements run on the engine; the result columns get the names given.
    void open(const core::wstring& text, const std::vector<core::wstring>& names, const std::vector<int32_t>& kinds,
              const std::vector<KeySpec>& keys) {
        database_ = core::InterfacePtr<FakeSelectDatabase>(new FakeSelectDatabase(
            core::InterfacePtr<IDBSchema>(schema_.get()), [this, names, kinds](const core::wstring& statement) {
                core::InterfacePtr<IRecordReader> rows;
                storage_->execute(rows, statement, kinds, {}, {});
                auto named = RecordBuffer::create();
                named->begin(names);
                rows->reset();
                while (rows->next()) {
                    for (int32_t c = 0; c < rows->columnCount(); ++c) named->copyValue(rows.get(), c, 0);
                    named->endRow();
                }
                return core::InterfacePtr<IRecordReader>(named.get());
            }));
        auto opener = core::make_object<KeysetCursor, IKeysetCursorOpen>();
        opener->open(text, keys, database_.get());
        cursor_ = opener.query<IKeysetCursor>();
    }

    static std::vector<uint8_t> id_of(IRecordReader* rows) {
        std::vector<uint8_t> bytes;
        rows->getBinaryBytes(1, bytes);
        return bytes;
    }

    core::InterfacePtr<DBSchema> schema_;
    core::InterfacePtr<FakeSelectDatabase> database_;
    core::InterfacePtr<IKeysetCursor> cursor_;
};

std::vector<int> a_values(IRecordReader* rows) {
    std::vector<int> values;
    rows->reset();
    while (rows->next()) {
        core::Numeric n;
        values.push_back(rows->getNumeric(0, n) ? static_cast<int>(n.toInt64()) : -1);
    }
    return values;
}

TEST_F(EngineCursor, PagingForwardWithTiedKeysReturnsEveryRowOnce) {
    // 10,000 rows in groups of 37 equal key values; pages of 100 end inside the groups.
    insert(10000, [](int i) { return i / 37; });
    open(u"SELECT T.A, T.ID FROM T", {u"T.A", u"T.ID"}, {cell_numeric, cell_binary}, {{0, 0}});

    std::set<std::string> seen;  // the ids as byte strings
    int rows = 0;
    int previous = -1;
    core::InterfacePtr<IRecordReader> page;
    for (cursor_->fetchFirst(page, 100); page; cursor_->fetchNext(page, 100)) {
        page->reset();
        while (page->next()) {
            ++rows;
            const std::vector<uint8_t> id = id_of(page.get());
            seen.emplace(id.begin(), id.end());
            core::Numeric n;
            ASSERT_TRUE(page->getNumeric(0, n));
            EXPECT_LE(previous, n.toInt64());
            previous = static_cast<int>(n.toInt64());
        }
        ASSERT_LE(rows, 10000) << "a row came back twice";
    }
    EXPECT_EQ(rows, 10000);
    EXPECT_EQ(seen.size(), 10000u);
}

TEST_F(EngineCursor, WithoutTheRecordIdTiesAtAPageEndArePassedOver) {
    insert(4, [](int i) { return i < 2 ? 1 : 2; });  // 1, 1, 2, 2
    open(u"SELECT T.A FROM T", {u"T.A"}, {cell_numeric}, {{0, 0}});
    core::InterfacePtr<IRecordReader> page;
    cursor_->fetchFirst(page, 1);
    ASSERT_TRUE(page);
    EXPECT_EQ(a_values(page.get()), std::vector<int>{1});
    cursor_->fetchNext(page, 1);
    ASSERT_TRUE(page);
    EXPECT_EQ(a_values(page.get()), std::vector<int>{2});
    // Re-reading the current page includes both tied rows.
    cursor_->fetchCurrent(page, 5);
    EXPECT_EQ(a_values(page.get()), (std::vector<int>{2, 2}));
}

TEST_F(EngineCursor, LastPageAndBackwardPaging) {
    insert(10, [](int i) { return i + 1; });
    open(u"SELECT T.A, T.ID FROM T WHERE T.A > 0", {u"T.A", u"T.ID"}, {cell_numeric, cell_binary}, {{0, 0}});
    core::InterfacePtr<IRecordReader> page;
    cursor_->fetchLast(page, 3);
    ASSERT_TRUE(page);
    EXPECT_EQ(a_values(page.get()), (std::vector<int>{8, 9, 10}));
    cursor_->fetchPrevious(page, 3);
    ASSERT_TRUE(page);
    EXPECT_EQ(a_values(page.get()), (std::vector<int>{5, 6, 7}));
    core::InterfacePtr<ICursorPosition> position;
    cursor_->currentPosition(position);
    cursor_->fetchFirst(page, 2);
    EXPECT_EQ(a_values(page.get()), (std::vector<int>{1, 2}));
    cursor_->fetchFromPosition(page, position.get(), 2);
    ASSERT_TRUE(page);
    EXPECT_EQ(a_values(page.get()), (std::vector<int>{5, 6}));
    cursor_->fetchToPosition(page, position.get(), 2);
    ASSERT_TRUE(page);
    EXPECT_EQ(a_values(page.get()), (std::vector<int>{4, 5}));
}

TEST_F(EngineCursor, NullKeysArePagedInBothDirections) {
    // A descending nullable key: 3, 2, 1, then the Nulls.
    insert(5, [](int i) { return i < 2 ? -1 : i - 1; });
    open(u"SELECT T.A, T.ID FROM T", {u"T.A", u"T.ID"}, {cell_numeric, cell_binary}, {{0, 1}});
    std::vector<int> forward;
    core::InterfacePtr<IRecordReader> page;
    for (cursor_->fetchFirst(page, 2); page; cursor_->fetchNext(page, 2))
        for (int v : a_values(page.get())) forward.push_back(v);
    EXPECT_EQ(forward, (std::vector<int>{3, 2, 1, -1, -1}));
    std::vector<int> backward;
    for (cursor_->fetchLast(page, 2); page; cursor_->fetchPrevious(page, 2)) {
        auto values = a_values(page.get());
        backward.insert(backward.begin(), values.begin(), values.end());
    }
    EXPECT_EQ(backward, (std::vector<int>{3, 2, 1, -1, -1}));
}

}  // namespace
