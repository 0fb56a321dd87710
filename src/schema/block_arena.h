// The memory of record sets: cell payloads, rows and tables carved from large blocks and freed all
// at once with the last record set that holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "interfaces/record_set.h"

namespace korvane {

// One cell of a record set.
struct Cell {
    uint8_t kind = cell_null;
    bool trimmed = false;   // a string or binary kept without its trailing blanks or zeros
    uint32_t value = 0;     // inline values: boolean, Int32, type code
    uint32_t declared = 0;  // strings and binaries: the declared length
    uint32_t stored = 0;    // strings and binaries: the units kept; other blocks: their size
    void* block = nullptr;  // payload in the arena, or the table, binary reference or stream
};

struct TableData;
inline TableData* table_of(const Cell& cell) {
    return static_cast<TableData*>(cell.block);
}
inline core::IFile* stream_of(const Cell& cell) {
    return static_cast<core::IFile*>(cell.block);
}
inline const BinaryDataRef* binary_of(const Cell& cell) {
    return static_cast<const BinaryDataRef*>(cell.block);
}

// A table: rows of cells, row 0 being the header of column names.
struct TableData {
    int32_t columnCount = 0;
    std::vector<Cell*> rows;  // one array of columnCount cells per row (null for no columns)
    int32_t writeColumn = 0;  // the next cell of the row being written
    bool rowOpen = false;     // the row being written has been made

    int32_t rowCount() const { return static_cast<int32_t>(rows.size()); }
};

class BlockArena {
  public:
    static constexpr size_t block_size = 8172;
    static constexpr size_t own_block_threshold = 1024;

    // Zeroed memory of `size` bytes, aligned for any cell payload; null for 0 bytes.
    void* allocate(size_t size);
    Cell* allocateRow(int32_t columnCount);
    TableData* newTable(int32_t columnCount);
    BinaryDataRef* keepBinary(BinaryDataRef value);
    core::IFile* holdStream(core::IFile* stream);
    // Keeps another arena alive as long as this one: its blocks now belong to this record set too.
    void adopt(std::shared_ptr<BlockArena> other);

  private:
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    std::vector<std::unique_ptr<uint8_t[]>> ownBlocks_;
    size_t fill_ = block_size;
    std::deque<TableData> tables_;
    std::deque<BinaryDataRef> binaries_;
    std::vector<core::InterfacePtr<core::IFile>> streams_;
    std::vector<std::shared_ptr<BlockArena>> adopted_;
};

}  // namespace korvane
