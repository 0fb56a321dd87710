// SqlRowStore: the rows of a query's answer kept compactly. A row's cells lie one after another in
// large blocks shared by many rows (a kind byte, then an integer's eight bytes, or a text's or
// blob's length and bytes), found by the row's place; a row is read back into SqlValue cells. A
// row costs its values' bytes and a few more, not a cell object and a heap block per value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/sql_value.h"

namespace lodrix {

class SqlRowStore {
public:
    SqlRowStore() = default;
    SqlRowStore(const SqlRowStore&) = delete;
    SqlRowStore& operator=(const SqlRowStore&) = delete;
    SqlRowStore(SqlRowStore&&) noexcept = default;
    SqlRowStore& operator=(SqlRowStore&&) noexcept = default;

    // Drops every row; the rows that follow have `columns` cells each.
    void reset(size_t columns);
    size_t columnCount() const { return columns_; }
    size_t rowCount() const { return places_.size(); }
    // The bytes of the rows' cells.
    size_t byteCount() const { return bytes_; }

    // One row: its cells in column order, then endRow. A row not ended is not kept.
    void addNull();
    void addInteger(int64_t value);
    void addText(const char* bytes, size_t length);
    void addBlob(const char* bytes, size_t length);
    void endRow();
    // A whole row of cells.
    void addRow(const std::vector<SqlValue>& cells);

    // The row's cells into `out` (its strings' memory reused from row to row).
    void read(size_t row, std::vector<SqlValue>& out) const;
    // The kind of one cell.
    SqlValue::Type typeAt(size_t row, size_t column) const;

private:
    struct Place {
        uint32_t block;
        uint32_t offset;
    };
    static constexpr size_t block_bytes = size_t(1) << 20;

    void addBytes(SqlValue::Type type, const char* bytes, size_t length);
    const char* rowStart(size_t row) const;

    size_t columns_ = 0;
    size_t pendingCells_ = 0;
    std::string pending_;  // the cells of the row being added
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = 0;      // bytes used of the last block
    size_t capacity_ = 0;  // its size
    std::vector<Place> places_;
    size_t bytes_ = 0;
};

}  // namespace lodrix
