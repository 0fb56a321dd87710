// The compact rows of a query's answer: every kind of cell comes back as it was added (lengths that
// take one, two and three bytes, bytes of zero, the largest and smallest integers), rows past the
// end of a block and a row larger than a block, a row read into cells that held longer values.
#include "platform/engine/sql_row_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using lodrix::SqlRowStore;
using lodrix::SqlValue;

std::string cell_text(const SqlValue& v) {
    switch (v.type) {
        case SqlValue::null: return "NULL";
        case SqlValue::integer: return "i" + std::to_string(v.number);
        case SqlValue::text: return "t" + std::to_string(v.bytes.size()) + ":" + v.bytes.substr(0, 8);
        case SqlValue::blob: {
            std::string hex = "b" + std::to_string(v.bytes.size()) + ":";
            for (unsigned char c : v.bytes.substr(0, 4))
                hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
            return hex;
        }
    }
    return "?";
}

std::string row_text(const std::vector<SqlValue>& row) {
    std::string text;
    for (const SqlValue& v : row) text += (text.empty() ? "" : "|") + cell_text(v);
    return text;
}

std::string all_rows(const SqlRowStore& store) {
    std::string text;
    std::vector<SqlValue> row;
    for (size_t r = 0; r < store.rowCount(); ++r) {
        store.read(r, row);
        text += (r ? "; " : "") + row_text(row);
    }
    return text;
}

TEST(SqlRowStoreTest, CellsComeBackAsAdded) {
    const int64_t most = std::numeric_limits<int64_t>::max();
    const int64_t least = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* what;
        std::vector<SqlValue> cells;
        std::string expected;
    } cases[] = {
        {"empty values",
         {SqlValue{}, SqlValue::ofText(""), SqlValue::ofBlob(""), SqlValue::ofInteger(0)},
         "NULL|t0:|b0:|i0"},
        {"integers at their ends",
         {SqlValue::ofInteger(most), SqlValue::ofInteger(least), SqlValue::ofInteger(-1), SqlValue{}},
         "i" + std::to_string(most) + "|i" + std::to_string(least) + "|i-1|NULL"},
        {"lengths of one, two and three bytes",
         {SqlValue::ofText(std::string(127, 'a')), SqlValue::ofText(std::string(128, 'b')),
          SqlValue::ofBlob(std::string(16383, 'c')), SqlValue::ofBlob(std::string(16384, '\xff'))},
         "t127:aaaaaaaa|t128:bbbbbbbb|b16383:63636363|b16384:ffffffff"},
        {"bytes of zero",
         {SqlValue::ofBlob(std::string("\0\1\0\2", 4)), SqlValue::ofText("ab"), SqlValue{}, SqlValue{}},
         "b4:00010002|t2:ab|NULL|NULL"},
    };
    SqlRowStore store;
    store.reset(4);
    std::string expected;
    for (const Case& c : cases) {
        store.addRow(c.cells);
        expected += (expected.empty() ? "" : "; ") + c.expected;
    }
    EXPECT_EQ(store.rowCount(), std::size(cases));
    EXPECT_EQ(all_rows(store), expected);
    EXPECT_EQ(store.typeAt(3, 0), SqlValue::blob);
    EXPECT_EQ(store.typeAt(3, 2), SqlValue::null);
    EXPECT_EQ(store.typeAt(1, 1), SqlValue::integer);
    // A row read into cells that held the longer values of another row.
    std::vector<SqlValue> row;
    store.read(2, row);
    store.read(0, row);
    EXPECT_EQ(row_text(row), "NULL|t0:|b0:|i0");
    for (const SqlValue& v : row) EXPECT_EQ(v.number, 0);
    store.reset(2);
    EXPECT_EQ(store.rowCount(), 0u);
    EXPECT_EQ(all_rows(store), "");
}

TEST(SqlRowStoreTest, RowsAcrossBlocksAndARowLargerThanABlock) {
    SqlRowStore store;
    store.reset(3);
    std::string expected;
    const auto add = [&](int n, const std::string& text) {
        store.addInteger(n);
        store.addText(text.data(), text.size());
        store.addNull();
        store.endRow();
        expected += (expected.empty() ? "" : "; ") + ("i" + std::to_string(n)) + "|t" + std::to_string(text.size()) +
                    ":" + text.substr(0, 8) + "|NULL";
    };
    // Some 2.5 MB of rows of 210 bytes, a row of 3 MB among them, then more rows.
    for (int n = 0; n < 6000; ++n) add(n, std::string(200, char('a' + n % 26)));
    add(6000, std::string(3 << 20, 'z'));
    for (int n = 6001; n < 12000; ++n) add(n, std::to_string(n) + std::string(200, 'q'));
    EXPECT_EQ(store.rowCount(), 12000u);
    EXPECT_EQ(all_rows(store), expected);
}

}  // namespace
