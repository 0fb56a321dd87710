// Block allocation of record set memory.
#include "schema/block_arena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/core/page_memory.h"

namespace korvane {

namespace {
constexpr size_t alignment = alignof(std::max_align_t);
size_t aligned(size_t size) { return (size + alignment - 1) / alignment * alignment; }
}  // namespace

core::Numeric numeric_of(const Cell& cell) {
    if (cell.inlined) return core::Numeric::fromScaled(cell.wide, static_cast<int>(cell.value));
    return core::Numeric::fromAscii(std::string_view(static_cast<const char*>(cell.block), cell.value));
}

core::Date date_of(const Cell& cell) {
    if (cell.inlined) return core::Date::fromTicks(static_cast<uint64_t>(cell.wide));
    return core::Date::fromAscii(std::string_view(static_cast<const char*>(cell.block), cell.value));
}

std::string ascii_text_of(const Cell& cell) {
    if (!cell.inlined) return std::string(static_cast<const char*>(cell.block), cell.value);
    return cell.kind == cell_numeric ? numeric_of(cell).toAscii() : date_of(cell).toAscii();
}

uint32_t declared_of(const Cell& cell) {
    if (!cell.trimmed) return cell.value;
    uint32_t declared = 0;
    std::memcpy(&declared, static_cast<const uint8_t*>(cell.block) - units_header_size, sizeof declared);
    return declared;
}

Cell** RowListAllocator::allocate(size_t count) {
    if (count > std::numeric_limits<size_t>::max() / sizeof(Cell*)) throw std::bad_alloc();
    const size_t size = count * sizeof(Cell*);
    if (size < paged_size) return static_cast<Cell**>(::operator new(size));
    bool reused = false;
    return static_cast<Cell**>(core::allocate_pages(size, reused));
}

void RowListAllocator::deallocate(Cell** rows, size_t count) {
    const size_t size = count * sizeof(Cell*);
    if (size < paged_size) ::operator delete(rows);
    else core::free_pages(rows, size);
}

void BlockArena::FreeBlock::operator()(uint8_t* block) const {
    if (pagedSize != 0) core::free_pages(block, pagedSize);
    else std::free(block);
}

// Large blocks are pages of the system (zero when fresh, not when kept from a record set freed
// before); smaller ones come from malloc. `zeroed` asks for the whole block cleared.
BlockArena::Block BlockArena::newBlock(size_t size, bool zeroed) {
    if (size >= paged_block_size) {
        bool reused = false;
        auto* memory = static_cast<uint8_t*>(core::allocate_pages(size, reused));
        if (zeroed && reused) std::memset(memory, 0, size);
        return Block(memory, FreeBlock{size});
    }
    auto* memory = static_cast<uint8_t*>(zeroed ? std::calloc(size, 1) : std::malloc(size));
    if (memory == nullptr) throw std::bad_alloc();
    return Block(memory);
}

// A piece of the current block, or of a new one twice its size; not cleared.
void* BlockArena::carve(size_t size) {
    size = aligned(size);
    if (blockSize_ - fill_ < size) {
        if (blockSize_ == 0 && size <= first_block_size) {
            current_ = firstBlock_;  // the arena's own block first
            blockSize_ = first_block_size;
        } else {
            // Then blocks from `block_size` on, each twice the last; a piece up to the own-block
            // threshold may be larger than the first of them.
            size_t next = blockSize_ <= first_block_size ? block_size : std::min(blockSize_ * 2, largest_block_size);
            next = std::max(next, size);
            // The doubling from the first block's odd size reaches a little below the paged size.
            if (next > paged_block_size / 2 && next < paged_block_size) next = paged_block_size;
            blocks_.push_back(newBlock(next, false));
            current_ = blocks_.back().get();
            blockSize_ = next;
        }
        fill_ = 0;
    }
    void* at = current_ + fill_;
    fill_ += size;
    return at;
}

void* BlockArena::allocate(size_t size) {
    if (size == 0) return nullptr;
    if (size > own_block_threshold) {
        ownBlocks_.push_back(newBlock(size, true));
        return ownBlocks_.back().get();
    }
    void* at = carve(size);
    std::memset(at, 0, size);
    return at;
}

Cell* BlockArena::allocateRowSlow(int32_t columnCount) {
    if (columnCount <= 0) return nullptr;
    const size_t size = sizeof(Cell) * static_cast<size_t>(columnCount);
    // Every cell is made below, so the row's memory need not be cleared first.
    void* memory = size > own_block_threshold ? allocate(size) : carve(size);
    Cell* row = static_cast<Cell*>(memory);
    for (int32_t i = 0; i < columnCount; ++i) new (row + i) Cell();
    return row;
}

void* BlockArena::allocateUnits(Cell& cell, size_t size, uint32_t stored, uint32_t declared) {
    cell.value = stored;
    if (!cell.trimmed) {
        cell.block = allocate(size);
        return cell.block;
    }
    auto* memory = static_cast<uint8_t*>(allocate(units_header_size + size));
    std::memcpy(memory, &declared, sizeof declared);
    cell.block = memory + units_header_size;
    return cell.block;
}

TableData* BlockArena::newTable(int32_t columnCount) {
    TableData* table = &firstTable_;
    if (firstTableMade_) {
        if (!tables_) tables_.emplace();
        table = &tables_->emplace_back();
    }
    firstTableMade_ = true;
    table->columnCount = columnCount;
    // The header and a few rows without growing the list again.
    table->rows.reserve(4);
    return table;
}

BinaryDataRef* BlockArena::keepBinary(BinaryDataRef value) {
    if (!binaries_) binaries_.emplace();
    return &binaries_->emplace_back(std::move(value));
}

core::IFile* BlockArena::holdStream(core::IFile* stream) {
    streams_.emplace_back(stream);
    return stream;
}

void BlockArena::adopt(std::shared_ptr<BlockArena> other) {
    if (other.get() == this || other == nullptr) return;
    if (std::find(adopted_.begin(), adopted_.end(), other) == adopted_.end()) adopted_.push_back(std::move(other));
}

}  // namespace korvane
