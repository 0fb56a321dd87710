// A replacement of the global operator new and operator delete (every form) for this test program
// alone: while a ReusedAddresses lives, a freed block is not given back to malloc but kept, and the
// next allocation of the same size and alignment gets the block of that size kept last. So an
// object made after another one was freed lands at the freed one's address, on demand.
#pragma once

#include <cstddef>

namespace reusing_allocator {

// One at a time. When it ends, the blocks still kept are freed.
class ReusedAddresses {
public:
    ReusedAddresses();
    ~ReusedAddresses();
    ReusedAddresses(const ReusedAddresses&) = delete;
    ReusedAddresses& operator=(const ReusedAddresses&) = delete;

    // Blocks kept now, and allocations served by a kept block since this began.
    std::size_t kept() const;
    std::size_t reused() const;
};

}  // namespace reusing_allocator
