// The id set: linear probing over a power-of-two table kept at most half full.
#include "database/plan/record_id_set.h"

#include <cassert>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/core/page_memory.h"

namespace korvane {

namespace {

// The halves are copied out with memcpy, since an array of bytes need not be aligned for 64-bit
// reads. The closing shift folds high bits into the low ones, because the slot number is taken
// from the low bits.
uint64_t hash_of(const RecordId& id) {
    uint64_t a = 0;
    uint64_t b = 0;
    std::memcpy(&a, id.data(), 8);
    std::memcpy(&b, id.data() + 8, 8);
    const uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

// The slot's byte: the hash's top bits (the slot number comes from its low ones), never 0.
uint8_t tag_of(uint64_t hash) {
    const auto tag = static_cast<uint8_t>(hash >> 56);
    return tag != 0 ? tag : 1;
}

// The paged flag records which allocator gave the block, as release_memory must hand it back to
// the same one.
RecordIdSet::Memory take_memory(size_t bytes) {
    RecordIdSet::Memory memory;
    memory.bytes = bytes;
    memory.paged = bytes >= core::huge_page_size;
    if (!memory.paged) {
        memory.data = ::operator new(bytes);
        std::memset(memory.data, 0, bytes);
        return memory;
    }
    bool reused = false;
    memory.data = core::allocate_pages(bytes, reused);
    // Fresh pages read as zero; pages kept from before hold what was left in them.
    if (reused) std::memset(memory.data, 0, bytes);
    return memory;
}

void release_memory(RecordIdSet::Memory& memory) {
    if (memory.data == nullptr) return;
    if (memory.paged) core::free_pages(memory.data, memory.bytes);
    else ::operator delete(memory.data);
    // Clearing the descriptor makes a second release of it do nothing.
    memory = RecordIdSet::Memory{};
}

}  // namespace

RecordIdSet::~RecordIdSet() {
    release_memory(table_);
    release_memory(idMemory_);
}

// For 100 ids the slots double from 16 to 256, the first power of two that is not below 200, so
// insert does not have to grow the table on the way.
void RecordIdSet::reserve(size_t count) {
    size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    if (slots > slotCount_) grow(slots);
    if (count > idCapacity_) reserveIds(count);
}

// The ids move to a larger array, but the table needs no change: where_ holds positions in the
// list, not pointers.
void RecordIdSet::reserveIds(size_t count) {
    Memory memory = take_memory(count * sizeof(RecordId));
    if (count_ != 0) std::memcpy(memory.data, ids_, count_ * sizeof(RecordId));
    release_memory(idMemory_);
    idMemory_ = memory;
    ids_ = static_cast<RecordId*>(memory.data);
    idCapacity_ = count;
}

void RecordIdSet::grow(size_t slots) {
    assert((slots & (slots - 1)) == 0);
    // Taken before the old table is released, so a failed allocation leaves the set as it was. 16
    // slots take 80 bytes: 16 tags, then the indexes from byte 16, which keeps them aligned for
    // 32-bit access.
    Memory memory = take_memory(slots * (1 + sizeof(uint32_t)));
    release_memory(table_);
    table_ = memory;
    tags_ = static_cast<uint8_t*>(memory.data);
    where_ = reinterpret_cast<uint32_t*>(tags_ + slots);
    slotCount_ = slots;
    // The new table is filled from the list of ids, not from the old slots, which are already
    // gone.
    for (size_t i = 0; i < count_; ++i) place(i, hash_of(ids_[i]));
}

// Needs a table with a free slot, or the probe would not end; keeping it at most half full ensures
// that.
void RecordIdSet::place(size_t index, uint64_t hash) {
    const size_t mask = slotCount_ - 1;
    size_t at = static_cast<size_t>(hash) & mask;
    while (tags_[at] != 0) at = (at + 1) & mask;
    tags_[at] = tag_of(hash);
    where_[at] = static_cast<uint32_t>(index);
}

void RecordIdSet::prefetch(const RecordId& id) const {
    if (slotCount_ == 0) return;
    const size_t at = static_cast<size_t>(hash_of(id)) & (slotCount_ - 1);
    __builtin_prefetch(&tags_[at], 1);
    __builtin_prefetch(&where_[at], 1);
}

bool RecordIdSet::insert(const RecordId& id) {
    if (count_ >= std::numeric_limits<uint32_t>::max())
        throw std::length_error("a write of more than 4294967295 record ids");
    // Growing comes before the probe, because it would move the slot found. 16 slots hold 8 ids;
    // the ninth call gives 18 > 16 and doubles them to 32, even if its id proves a duplicate.
    if (2 * (count_ + 1) > slotCount_) grow(slotCount_ == 0 ? 16 : 2 * slotCount_);
    const uint64_t hash = hash_of(id);
    const uint8_t tag = tag_of(hash);
    const size_t mask = slotCount_ - 1;
    size_t at = static_cast<size_t>(hash) & mask;
    // Only a slot with the same byte is compared in full (about one new id in 200 does that).
    for (; tags_[at] != 0; at = (at + 1) & mask)
        if (tags_[at] == tag && std::memcmp(ids_[where_[at]].data(), id.data(), 16) == 0) return false;
    // Only the list of ids moves here, so the slot found stays valid. The tag is written
    // afterwards: if the allocation throws, no slot points at an id that was not stored.
    if (count_ == idCapacity_) reserveIds(idCapacity_ < 16 ? 16 : 2 * idCapacity_);
    tags_[at] = tag;
    where_[at] = static_cast<uint32_t>(count_);
    ids_[count_++] = id;
    return true;
}

}  // namespace korvane
