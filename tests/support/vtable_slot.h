// The slot of a virtual operation, read from its member pointer (the Itanium C++ ABI keeps the
// vtable offset plus one in the pointer's first word): what the slot comments of an interface
// promise, checked. A member that is no virtual operation (a convenience outside the slots) holds
// its function's even address there instead and has no slot: `no_slot`, which no row expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace test_support {

inline constexpr size_t no_slot = SIZE_MAX;

template <class F>
size_t slot_of(F member) {
    struct Representation {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } representation;
    static_assert(sizeof member == sizeof representation);
    std::memcpy(&representation, &member, sizeof representation);
    if ((representation.pointer & 1) == 0) return no_slot;
    return (representation.pointer - 1) / sizeof(void*);
}

}  // namespace test_support
