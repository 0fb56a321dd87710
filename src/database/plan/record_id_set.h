// RecordIdSet: the record ids one write has made or read, told apart in one flat open-addressing
// table (a write of a million records asks it a million times; a node per id cost more than the
// rest of the check). The table holds a byte of each id's hash and where the id lies in the list
// of ids, which keeps them in the order they came: a new id reads only the byte of its slot
// (2 MB for a million ids) where a table of the ids themselves (32 MB) cost a miss of the cache
// for every id. Large arrays lie in whole pages of the system (core::allocate_pages): one fault
// for every 2 MB first written instead of one for every 4 KB, and pages kept for the next write.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvane {

using RecordId = std::array<uint8_t, 16>;

class RecordIdSet {
public:
    RecordIdSet() = default;
    ~RecordIdSet();
    RecordIdSet(const RecordIdSet&) = delete;
    RecordIdSet& operator=(const RecordIdSet&) = delete;

    // Makes room for `count` ids without growing.
    void reserve(size_t count);
    // False when the id is in the set already.
    bool insert(const RecordId& id);
    // Asks the processor to fetch the slot the id is looked up in, for an insert soon after (a
    // writer that knows the ids of its next rows overlaps their misses of the cache).
    void prefetch(const RecordId& id) const;
    size_t size() const { return count_; }

    // Zeroed memory of `bytes`, from whole pages when large; given back by release_memory.
    struct Memory {
        void* data = nullptr;
        size_t bytes = 0;
        bool paged = false;
    };

private:
    void grow(size_t slots);
    void reserveIds(size_t count);
    // Puts ids_[index], known to be new, in the table.
    void place(size_t index, uint64_t hash);

    Memory table_;               // the slots: slotCount_ tag bytes, then slotCount_ 32-bit indexes
    uint8_t* tags_ = nullptr;    // per slot: a byte of the id's hash, never 0; 0 marks a free slot
    uint32_t* where_ = nullptr;  // per slot: the id's index in ids_
    size_t slotCount_ = 0;       // a power of two
    Memory idMemory_;
    RecordId* ids_ = nullptr;  // in the order they came
    size_t count_ = 0;
    size_t idCapacity_ = 0;
};

}  // namespace korvane
