// One result value from its storage columns: composite items by their type column, references to
// any table from their table number and id, plain references with their table's number.
#include "database/run/result_value_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fakes/fake_date_converter.h"
#include "platform/core/numeric.h"
#include "schema/record_buffer.h"

using namespace korvane;

namespace {

// These tests put one engine row into a record buffer, let storeResultValue turn the storage
// columns from column 0 on into one value, and read that value back from a second buffer. The
// layout passed along says how many columns the item takes, which column holds which kind, and
// which table number or date converter applies. Together they cover composite items, references
// with and without a stored table number, dates, plain values and NULL. The 16 different id bytes
// make any change of byte order visible.
const uint8_t id_bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

core::GUID id() {
    // The bytes are copied as they lie in memory, so the record id read back can be compared with
    // id_bytes by memcmp.
    core::GUID g;
    std::memcpy(&g, id_bytes, 16);
    return g;
}

// One engine row whose cells the test fills, and the value read back from column 0.
struct OneValue {
    core::InterfacePtr<RecordBuffer> row = RecordBuffer::create();
    core::InterfacePtr<RecordBuffer> out = RecordBuffer::create();
    // In these tests entry c is the number of columns from c to the end of the item. {3, 2, 1} is
    // one item of three columns, and {1} is an item of one column.
    std::vector<int32_t> counts;
    // Leads from a type code to the offset of the value's column within the item. The flag is true
    // for a reference, which takes two columns from that offset: table number, then id.
    ResultKindMap map;
    explicit OneValue(size_t columns) {
        row->begin(std::vector<core::wstring>(columns));
        out->begin({u"v"});
    }
    // Call this after all cells are put, since it closes the row. The layout only points to counts
    // and map, which live as long as this object. A failed ASSERT leaves read but not the calling
    // test.
    void read(uint32_t tableNumber = 0, IDateConverter* dates = nullptr) {
        row->endRow();
        ASSERT_TRUE(row->next());
        ResultItemLayout layout{&counts, &map, tableNumber, dates};
        storeResultValue(*row, 0, layout, *out);
        out->endRow();
        ASSERT_TRUE(out->next());
    }
};

TEST(ResultValueReader, ValueTypesMapBackToKinds) {
    // Pairs of value type and expected kind. Several types may share one kind: 3 and 17 both give
    // 3, and 6, 16 and 18 all give 6. Types such as 11, 14 and 15 give 0.
    const int32_t expected[][2] = {{1, 1}, {2, 2}, {3, 3},  {17, 3}, {4, 4}, {5, 5}, {6, 6},  {16, 6}, {18, 6},
                                   {7, 7}, {8, 8}, {10, 8}, {12, 8}, {9, 9}, {0, 0}, {11, 0}, {14, 0}, {15, 0}};
    for (const auto& e : expected) EXPECT_EQ(kindOfValueType(e[0]), e[1]) << e[0];
}

TEST(ResultValueReader, ACompositeItemFollowsItsTypeColumn) {
    // Type column, NUMERIC, STRING.
    {
        OneValue v(3);
        v.counts = {3, 2, 1};
        v.map[3] = {1, false};
        v.map[5] = {2, false};
        // Type code 1 has no entry in the map and still gives an undefined value, which is kept
        // apart from the NULL of the cases below.
        v.row->putTypeCode(1);
        v.row->putNull();
        v.row->putNull();
        v.read();
        EXPECT_EQ(v.out->valueKind(0), cell_undefined);
    }
    {
        OneValue v(3);
        v.counts = {3, 2, 1};
        v.map[3] = {1, false};
        v.map[5] = {2, false};
        // Code 3 leads to column 1, which is NULL, so the value is NULL. The string in column 2
        // must not be picked up just because it is filled.
        v.row->putTypeCode(3);
        v.row->putNull();
        v.row->putString(u"x");
        v.read();
        EXPECT_EQ(v.out->valueKind(0), cell_null);
    }
    {
        OneValue v(3);
        v.counts = {3, 2, 1};
        v.map[3] = {1, false};
        v.map[5] = {2, false};
        v.row->putTypeCode(5);
        v.row->putNull();
        v.row->putString(u"x");
        v.read();
        core::wstring s;
        ASSERT_TRUE(v.out->getString(0, s));
        EXPECT_EQ(s, u"x");
    }
    {
        // A kind without a column of its own.
        OneValue v(3);
        v.counts = {3, 2, 1};
        v.map[3] = {1, false};
        // Code 4 is missing from the map, so the result is NULL and not an error.
        v.row->putTypeCode(4);
        v.row->putNull();
        v.row->putNull();
        v.read();
        EXPECT_EQ(v.out->valueKind(0), cell_null);
    }
}

TEST(ResultValueReader, AReferenceToAnyTableTakesItsNumberMostSignificantByteFirst) {
    {
        OneValue v(2);
        v.counts = {2, 1};
        // 1 * 256 + 0x2C (44) = 300. Read in the opposite byte order the same four bytes would
        // give a far larger number.
        const uint8_t number[4] = {0, 0, 1, 0x2C};
        v.row->putBytes4A(number);
        v.row->putGuid(id());
        v.read();
        TableRecordRef ref;
        ASSERT_TRUE(v.out->getReference(0, ref));
        EXPECT_EQ(ref.tableNumber, 300u);
        EXPECT_EQ(std::memcmp(ref.recordId, id_bytes, 16), 0);
    }
    {
        OneValue v(2);
        v.counts = {2, 1};
        const uint8_t number[4] = {0, 0, 1, 0x2C};
        v.row->putBytes4A(number);
        // Without an id there is no reference: the value is NULL although the table number column
        // is filled.
        v.row->putNull();
        v.read();
        EXPECT_EQ(v.out->valueKind(0), cell_null);
    }
    {
        // Inside a composite item.
        OneValue v(4);
        v.counts = {4, 3, 2, 1};
        v.map[3] = {1, false};
        // Code 8 leads to offset 2 with the reference flag set, so the table number is read from
        // column 2 and the id from column 3. Column 1 stays the numeric one.
        v.map[8] = {2, true};
        const uint8_t number[4] = {0, 0, 0, 7};
        v.row->putTypeCode(8);
        v.row->putNull();
        v.row->putBytes4A(number);
        v.row->putGuid(id());
        v.read();
        TableRecordRef ref;
        ASSERT_TRUE(v.out->getReference(0, ref));
        EXPECT_EQ(ref.tableNumber, 7u);
    }
}

TEST(ResultValueReader, APlainReferenceTakesItsTablesNumberFromTheSchema) {
    OneValue v(1);
    v.counts = {1};
    v.row->putGuid(id());
    // The row stores just the id, so the table number has to come from the layout, here 42.
    v.read(42);
    TableRecordRef ref;
    ASSERT_TRUE(v.out->getReference(0, ref));
    EXPECT_EQ(ref.tableNumber, 42u);
}

TEST(ResultValueReader, DatesPassTheConverterAndOtherValuesAreCopied) {
    // The server keeps its dates 2000 years later; results carry them as the caller wrote them.
    auto server = korvane::testing::FakeDateConverter::create(2000);
    {
        OneValue v(1);
        v.counts = {1};
        // 29 February exists in both 4004 and 2004, so taking off 2000 years keeps the day. The
        // call count below shows that the date is converted once.
        v.row->putDateTime(core::Date(4004, 2, 29, 13, 30, 5));
        v.read(0, server.get());
        core::Date d;
        ASSERT_TRUE(v.out->getDateTime(0, d));
        EXPECT_EQ(d, core::Date(2004, 2, 29, 13, 30, 5));
        EXPECT_EQ(server->fromEngineCalls, 1);
    }
    {
        OneValue v(1);
        v.counts = {1};
        v.row->putNumeric(core::Numeric::fromAscii("376.25"));
        v.read();
        core::Numeric n;
        ASSERT_TRUE(v.out->getNumeric(0, n));
        EXPECT_EQ(n.toAscii(), "376.25");
    }
    {
        OneValue v(1);
        v.counts = {1};
        v.row->putNull();
        v.read();
        EXPECT_EQ(v.out->valueKind(0), cell_null);
    }
}

}  // namespace
