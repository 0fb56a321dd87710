// RecordIdSet: the record ids one write has made or read, told apart in one flat open-addressing
// table (a write of a million records asks it a million times; a node per id cost more than the
// rest of the check).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

using RecordId = std::array<uint8_t, 16>;

class RecordIdSet {
public:
    // Makes room for `count` ids without growing.
    void reserve(size_t count);
    // False when the id is in the set already.
    bool insert(const RecordId& id);
    size_t size() const { return size_; }

private:
    void grow(size_t slots);

    std::vector<RecordId> slots_;  // the all-zero id marks a free slot
    size_t size_ = 0;
    bool hasZero_ = false;  // the all-zero id itself
};

}  // namespace korvane
