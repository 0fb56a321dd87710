// Block allocation of record set memory.
#include "schema/block_arena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace korvane {

namespace {
constexpr size_t alignment = alignof(std::max_align_t);
size_t aligned(size_t size) {
    return (size + alignment - 1) / alignment * alignment;
}
}  // namespace

core::Numeric numeric_of(const Cell& cell) {
    if (cell.inlined) return core::Numeric::fromScaled(cell.wide, static_cast<int>(cell.value));
    return core::Numeric::fromAscii(std::string_view(static_cast<const char*>(cell.block), cell.stored));
}

core::Date date_of(const Cell& cell) {
    if (cell.inlined) return core::Date::fromTicks(static_cast<uint64_t>(cell.wide));
    return core::Date::fromAscii(std::string_view(static_cast<const char*>(cell.block), cell.stored));
}

std::string ascii_text_of(const Cell& cell) {
    if (!cell.inlined) return std::string(static_cast<const char*>(cell.block), cell.stored);
    return cell.kind == cell_numeric ? numeric_of(cell).toAscii() : date_of(cell).toAscii();
}

void BlockArena::FreeBlock::operator()(uint8_t* block) const {
    std::free(block);
}

// calloc: fresh pages of the system come zeroed without being written.
BlockArena::Block BlockArena::zeroedBlock(size_t size) {
    auto* memory = static_cast<uint8_t*>(std::calloc(size, 1));
    if (memory == nullptr) throw std::bad_alloc();
    return Block(memory);
}

void* BlockArena::allocate(size_t size) {
    if (size == 0) return nullptr;
    if (size > own_block_threshold) {
        ownBlocks_.push_back(zeroedBlock(size));
        return ownBlocks_.back().get();
    }
    size = aligned(size);
    if (blockSize_ - fill_ < size) {
        const size_t next = blockSize_ == 0 ? block_size : std::min(blockSize_ * 2, largest_block_size);
        blocks_.push_back(zeroedBlock(next));
        blockSize_ = next;
        fill_ = 0;
    }
    void* at = blocks_.back().get() + fill_;
    fill_ += size;
    return at;
}

Cell* BlockArena::allocateRow(int32_t columnCount) {
    if (columnCount <= 0) return nullptr;
    void* memory = allocate(sizeof(Cell) * static_cast<size_t>(columnCount));
    Cell* row = static_cast<Cell*>(memory);
    for (int32_t i = 0; i < columnCount; ++i) new (row + i) Cell();
    return row;
}

TableData* BlockArena::newTable(int32_t columnCount) {
    tables_.emplace_back();
    tables_.back().columnCount = columnCount;
    return &tables_.back();
}

BinaryDataRef* BlockArena::keepBinary(BinaryDataRef value) {
    binaries_.push_back(std::move(value));
    return &binaries_.back();
}

core::IFile* BlockArena::holdStream(core::IFile* stream) {
    streams_.emplace_back(stream);
    return stream;
}

void BlockArena::adopt(std::shared_ptr<BlockArena> other) {
    if (other.get() == this || other == nullptr) return;
    if (std::find(adopted_.begin(), adopted_.end(), other) == adopted_.end())
        adopted_.push_back(std::move(other));
}

}  // namespace korvane
