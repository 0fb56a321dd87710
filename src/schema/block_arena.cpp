// Block allocation of record set memory.
#include "schema/block_arena.h"

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {
constexpr size_t alignment = alignof(std::max_align_t);
size_t aligned(size_t size) {
    return (size + alignment - 1) / alignment * alignment;
}
}  // namespace

void* BlockArena::allocate(size_t size) {
    if (size == 0) return nullptr;
    if (size > own_block_threshold) {
        ownBlocks_.push_back(std::make_unique<uint8_t[]>(size));  // value-initialised: zeroed
        return ownBlocks_.back().get();
    }
    size = aligned(size);
    if (block_size - fill_ < size) {
        blocks_.push_back(std::make_unique<uint8_t[]>(block_size));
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
