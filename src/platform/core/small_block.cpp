// The small-block allocator: the general allocator for now (see small_block.h).
#include "platform/core/small_block.h"

#include <new>

namespace core {

void* small_block_allocate(size_t size) { return ::operator new(size); }

void small_block_free(void* block, size_t size) noexcept { ::operator delete(block, size); }

}  // namespace core
