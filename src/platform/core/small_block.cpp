// The small-block allocator: the general allocator for now (see small_block.h).
#include "platform/core/small_block.h"

#include <new>

namespace core {

void* small_block_allocate(size_t size) { return ::operator new(size); }

void small_block_free(void* block, size_t size) noexcept {
    // The size is for a pool; the general allocator does not need it (and the sized form of
    // operator delete is not declared by every compiler by default).
    (void)size;
    ::operator delete(block);
}

}  // namespace core
