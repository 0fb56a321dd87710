// The memory of record sets: cell payloads, rows and tables carved from large blocks and freed all
// at once with the last record set that holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "interfaces/record_set.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"

namespace korvane {

// One cell of a record set: 16 bytes.
struct Cell {
    uint8_t kind = cell_null;
    bool trimmed = false;  // a string or binary kept without its trailing blanks or zeros
    bool inlined = false;  // a numeric or date kept as `wide` (and `value`) instead of its text
    // Inline values: boolean, Int32, type code; an inlined numeric's scale. A cell with a payload
    // block: its length (the units kept of a string or binary, else the block's bytes).
    uint32_t value = 0;
    union {
        void* block = nullptr;  // payload in the arena, or the table, binary reference or stream
        int64_t wide;           // inlined: a numeric's units (value × 10^scale), a date's ticks
    };
};
static_assert(sizeof(Cell) == 16);

// A string's or binary's declared length: its units kept (`value`) unless the cell is trimmed,
// when the payload keeps the declared length in the bytes just before its units.
constexpr size_t units_header_size = 8;
uint32_t declared_of(const Cell& cell);

// A numeric or date cell (inlined or kept as text) read as its value, and as the text the record
// set would keep for it.
core::Numeric numeric_of(const Cell& cell);
core::Date date_of(const Cell& cell);
std::string ascii_text_of(const Cell& cell);

struct TableData;
inline TableData* table_of(const Cell& cell) { return static_cast<TableData*>(cell.block); }
inline core::IFile* stream_of(const Cell& cell) { return static_cast<core::IFile*>(cell.block); }
inline const BinaryDataRef* binary_of(const Cell& cell) { return static_cast<const BinaryDataRef*>(cell.block); }

// The memory of a table's list of rows: a long list lives in whole pages (core::allocate_pages), as
// an arena's large blocks do, so that its growth does not fault in new small pages at every
// doubling.
struct RowListAllocator {
    using value_type = Cell*;
    template <class Other>
    struct rebind {
        using other = RowListAllocator;
    };
    static constexpr size_t paged_size = size_t{2} << 20;

    Cell** allocate(size_t count);
    void deallocate(Cell** rows, size_t count);
    bool operator==(const RowListAllocator&) const { return true; }
};

// A table: rows of cells, row 0 being the header of column names.
struct TableData {
    int32_t columnCount = 0;
    // One array of columnCount cells per row (null for no columns).
    std::vector<Cell*, RowListAllocator> rows;
    // The next cell of the row being written and the end of that row; both null when no row is
    // open (before its first cell, and for a table without columns).
    Cell* writeAt = nullptr;
    Cell* writeEnd = nullptr;

    int32_t rowCount() const { return static_cast<int32_t>(rows.size()); }
};

class BlockArena {
public:
    // The first block is small, for the many record sets of a row or a few (a lookup's result); each
    // further block is twice the last, up to the largest, so that large record sets make few
    // allocations. Blocks from `paged_block_size` on are whole pages of the system
    // (core::allocate_pages), faulted in by huge pages and kept for the next record sets when freed.
    static constexpr size_t block_size = 1008;
    // The first block, kept in the arena itself: small enough that an arena is one allocation of
    // the C library's fastest sizes (under 1 KB).
    static constexpr size_t first_block_size = 512;
    static constexpr size_t paged_block_size = size_t{2} << 20;
    static constexpr size_t largest_block_size = size_t{32} << 20;
    static constexpr size_t own_block_threshold = 1024;

    // User-provided, so that an arena made by make_shared is not cleared whole first (its first
    // block is cleared piece by piece as it is handed out).
    BlockArena() {}
    // The current block may be the arena's own first block: an arena stays where it was made.
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // Zeroed memory of `size` bytes, aligned for any cell payload; null for 0 bytes.
    void* allocate(size_t size);
    // A row of `columnCount` null cells. Inline: a record set makes one for every row it writes, and
    // the row nearly always fits the current block.
    Cell* allocateRow(int32_t columnCount) {
        const size_t size = sizeof(Cell) * static_cast<size_t>(columnCount);
        if (columnCount <= 0 || size > own_block_threshold || blockSize_ - fill_ < size)
            return allocateRowSlow(columnCount);
        // A whole number of cells keeps the next piece aligned for any payload.
        static_assert(sizeof(Cell) % alignof(std::max_align_t) == 0);
        uint8_t* memory = current_ + fill_;
        fill_ += size;
        // Null cells are all zero bytes: cleared in whole words rather than field by field.
        static_assert(cell_null == 0 && std::is_trivially_copyable_v<Cell>);
        std::memset(memory, 0, size);
        return reinterpret_cast<Cell*>(memory);
    }
    // Zeroed memory of `size` bytes for the units of a string or binary cell, made its block: the
    // cell (its `trimmed` set) keeps `stored` units of `declared`.
    void* allocateUnits(Cell& cell, size_t size, uint32_t stored, uint32_t declared);
    TableData* newTable(int32_t columnCount);
    BinaryDataRef* keepBinary(BinaryDataRef value);
    core::IFile* holdStream(core::IFile* stream);
    // Keeps another arena alive as long as this one: its blocks now belong to this record set too.
    void adopt(std::shared_ptr<BlockArena> other);

private:
    struct FreeBlock {
        size_t pagedSize = 0;  // the size of a block of whole pages; 0 for a calloc block
        void operator()(uint8_t* block) const;
    };
    using Block = std::unique_ptr<uint8_t[], FreeBlock>;
    static Block newBlock(size_t size, bool zeroed);
    Cell* allocateRowSlow(int32_t columnCount);
    void* carve(size_t size);

    // The first block is the arena's own (most record sets need no other: a lookup's result, a row
    // or a few); the blocks after it are allocated.
    alignas(std::max_align_t) uint8_t firstBlock_[first_block_size];
    std::vector<Block> blocks_;
    std::vector<Block> ownBlocks_;
    uint8_t* current_ = nullptr;  // the last block
    size_t blockSize_ = 0;        // its size
    size_t fill_ = 0;
    // Most arenas hold one table and no binary: the first table is kept here, further ones and
    // binaries in deques made at the first (an empty deque allocates its map and a first chunk).
    TableData firstTable_;
    bool firstTableMade_ = false;
    std::optional<std::deque<TableData>> tables_;
    std::optional<std::deque<BinaryDataRef>> binaries_;
    std::vector<core::InterfacePtr<core::IFile>> streams_;
    std::vector<std::shared_ptr<BlockArena>> adopted_;
};

}  // namespace korvane
