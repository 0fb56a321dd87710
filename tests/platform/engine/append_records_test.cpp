// ITable::appendRecords: records filled by a feed, many to a statement, in one change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace lodrix {
namespace {

using test::error_code;

// Turns a callable into a record feed. The function fills the fields of one record through the
// exchange and returns true, or returns false to end the feed. The lambdas in this file capture
// local counters by reference, so a feed must not be used after the scope that made it.
class Feed : public core::Implements<IRecordFeed> {
public:
    using Function = std::function<bool(IRecordExchange*)>;
    explicit Feed(Function f) : f_(std::move(f)) {}
    bool nextRecord(IRecordExchange* exchange) override { return f_(exchange); }

private:
    Function f_;
};

// One stored record as read back in insertion order.
struct Stored {
    std::string id;
    core::wstring code;
    core::wstring note;
    // Set by the read in stored(); true means the note is NULL, which is different from an empty
    // text.
    bool noteNull = false;
    std::string amount;
    // The eight version bytes joined into one number, so that versions can be compared with the
    // usual operators.
    uint64_t version = 0;
};

// Keeps one table with an index and two helpers: append() drives the call under test, and stored()
// reads the result back through an ordinary cursor, so that the check does not depend on the feed.
class AppendRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = test::create_file(dir.file("bulk.z7d"));
        table = test::make_table(db.get(),
                                 u"_Bulk (_IDRRef BINARY(16), _Code NCHAR(4), _Note NVARCHAR(20) NULL, "
                                 u"_Amount NUMERIC(15,2), _V ROWVERSION)");
        core::InterfacePtr<IIndex> index;
        table->createIndex(index, u"_IDRRefIDX (_IDRRef)");
    }

    // Appends `count` records; record i gets id i, code "C<i%10>", amount i/3 (rounded to 2 decimals),
    // and no note. `fail` makes record `failAt` too long for its column.
    int64_t append(int count, int failAt = -1) {
        // Serves as both the number of the record being filled and the end condition; the feed
        // answers false once it reaches the count.
        int next = 0;
        core::InterfacePtr<IRecordFeed> feed(new Feed([&](IRecordExchange* e) {
            if (next == count) return false;
            std::string id(16, '\0');
            // The number goes into the first two bytes, low byte first: record 300 would give 0x2C
            // and 0x01.
            id[0] = static_cast<char>(next & 0xFF);
            id[1] = static_cast<char>(next >> 8);
            e->bytes(0, id, nullptr);
            // Seven characters cannot fit the NCHAR(4) column, which is how a chosen record is
            // made to fail.
            core::wstring code = next == failAt ? u"TOOLONG" : u"C" + core::from_utf8(std::to_string(next % 10));
            e->string(1, code, nullptr);
            core::Numeric amount = core::Numeric(next) / core::Numeric(3);
            // Columns 2 and 4 are not touched: the note is left to its empty value and the row
            // version to the engine.
            e->numeric(3, amount, nullptr);
            ++next;
            return true;
        }));
        return table->appendRecords(feed.get());
    }

    // Each successful cursor move runs the binder, which overwrites the one shared row; the loop
    // then copies that row into the result.
    std::vector<Stored> stored() {
        std::vector<Stored> out;
        Stored row;
        core::InterfacePtr<ICursor> cursor;
        table->openCursor(cursor);
        core::InterfacePtr<IRowBinder> binder = test::row_binder([&](IRecordExchange* e, bool) {
            e->bytes(0, row.id, nullptr);
            e->string(1, row.code, nullptr);
            e->string(2, row.note, &row.noteNull);
            core::Numeric amount;
            e->numeric(3, amount, nullptr);
            row.amount = amount.toAscii();
            uint8_t version[8] = {};
            e->eightBytes(4, version, nullptr);
            row.version = 0;
            // The first byte is the most significant: bytes ending in 1, 2 give 1 * 256 + 2 = 258.
            for (uint8_t b : version) row.version = row.version << 8 | b;
        });
        cursor->setBinder(binder.get());
        for (bool ok = cursor->first(); ok; ok = cursor->next()) out.push_back(row);
        // The binder writes into locals of this method, so it is detached before they go.
        cursor->setBinder(nullptr);
        return out;
    }

    test::TempDir dir;
    core::InterfacePtr<IDatabase> db;
    core::InterfacePtr<ITable> table;
};

TEST_F(AppendRecordsTest, RecordsOfSeveralBatchesKeepTheirOrderValuesAndRisingRowVersions) {
    // 64 records a statement: two whole batches and a part of one.
    ASSERT_EQ(append(150), 150);
    const std::vector<Stored> rows = stored();
    ASSERT_EQ(rows.size(), 150u);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Comparing the low byte is enough to tell the records apart, since 150 numbers fit in one
        // byte.
        EXPECT_EQ(static_cast<unsigned char>(rows[i].id[0]), i & 0xFF);
        EXPECT_EQ(rows[i].code, u"C" + core::from_utf8(std::to_string(i % 10)) + u"  ");  // NCHAR padded
        EXPECT_TRUE(rows[i].noteNull);  // not written: the column's empty value, NULL here
        // The column keeps two decimals, so record 1 reads back as 0.33 and record 2 as 0.67.
        EXPECT_EQ(rows[i].amount, (core::Numeric(static_cast<int64_t>(i)) / core::Numeric(3)).round(2).toAscii());
        if (i > 0) {
            EXPECT_GT(rows[i].version, rows[i - 1].version);
        }
    }
    EXPECT_EQ(table->recordCount(), 150);

    // A record posted afterwards gets a later version than every appended one.
    core::InterfacePtr<ICursor> cursor;
    table->openCursor(cursor);
    cursor->addNew();
    // No binder is set on this cursor, so the record is posted with the columns' empty values and
    // still receives a version.
    cursor->post(nullptr);
    EXPECT_GT(stored().back().version, rows.back().version);
}

TEST_F(AppendRecordsTest, AFeedWithoutRecordsAddsNothing) {
    EXPECT_EQ(append(0), 0);
    EXPECT_EQ(table->recordCount(), 0);
}

TEST_F(AppendRecordsTest, AValueThatDoesNotFitLeavesTheTableAsItWasOutsideATransaction) {
    ASSERT_EQ(append(3), 3);
    // Record 90 falls into the second statement, which covers 64 to 127. The 64 records of the
    // first statement must therefore be taken back too, and the count stays at the 3 added before.
    EXPECT_EQ(error_code([&] { append(100, 90); }), error_bad_value);
    EXPECT_EQ(table->recordCount(), 3);
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(AppendRecordsTest, InsideATransactionTheRecordsArePendingUntilItEnds) {
    db->begin();
    // Seventy records need a second statement, so the rollback has to reach across the batches of
    // one call.
    ASSERT_EQ(append(70), 70);
    EXPECT_GE(db->pendingChanges(), 70);
    db->rollback();
    EXPECT_EQ(table->recordCount(), 0);

    db->begin();
    ASSERT_EQ(append(70), 70);
    EXPECT_TRUE(db->commit());
    EXPECT_EQ(table->recordCount(), 70);
}

// With a parameter for each column, the usual 64 records would need 64 * 600 = 38400 parameters in
// one statement, so the batch size has to follow the column count.
TEST_F(AppendRecordsTest, ATableOfManyColumnsTakesFewerRecordsAStatement) {
    // 600 columns: a statement holds at most a few records within SQLite's parameter limit.
    std::u16string definition = u"Wide (";
    for (int i = 0; i < 600; ++i)
        definition += (i ? u", C" : u"C") + core::from_utf8(std::to_string(i)) + u" NUMERIC(5)";
    definition += u")";
    auto wide = test::make_table(db.get(), definition);
    int next = 0;
    core::InterfacePtr<IRecordFeed> feed(new Feed([&](IRecordExchange* e) {
        if (next == 7) return false;
        int32_t value = next++;
        // Only the last column is written, which also shows that the 599 before it may be left to
        // their empty values.
        e->int32(599, value, nullptr);
        return true;
    }));
    EXPECT_EQ(wide->appendRecords(feed.get()), 7);
    EXPECT_EQ(wide->recordCount(), 7);
}

TEST_F(AppendRecordsTest, AResultTableAndAMissingFeedAreRefused) {
    core::InterfacePtr<ITable> result;
    db->execute(result, u"SELECT COUNT(*) FROM _Bulk", {});
    ASSERT_TRUE(result);
    int next = 0;
    // This feed offers one record, so the refusal comes from the result table and not from having
    // nothing to append.
    core::InterfacePtr<IRecordFeed> feed(new Feed([&](IRecordExchange*) { return next++ == 0; }));
    EXPECT_EQ(error_code([&] { result->appendRecords(feed.get()); }), error_bad_usage);
    EXPECT_EQ(error_code([&] { table->appendRecords(nullptr); }), error_bad_usage);
}

}  // namespace
}  // namespace lodrix
