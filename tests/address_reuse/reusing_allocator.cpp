// The replaced allocation functions: every block carries a header just below it with the size and
// alignment it was asked for, so that any form of delete can keep it and a later new of the same
// size and alignment can take it back. Underneath, malloc and free (which the sanitizer build
// intercepts as usual); a kept block is simply not freed until the reuse ends.
#include "address_reuse/reusing_allocator.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>

namespace reusing_allocator {

namespace {

constexpr std::size_t default_alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

struct Header {
    std::size_t size;
    std::size_t alignment;
};
static_assert(sizeof(Header) <= default_alignment);

// A kept block's first bytes link it to the block kept before it.
struct Kept {
    Kept* next;
};

// Constant-initialised: allocations before main and after it (static objects of the libraries)
// find the state ready.
std::mutex g_mutex;
bool g_reusing = false;
Kept* g_kept = nullptr;
std::size_t g_kept_count = 0;
std::size_t g_reused_count = 0;

Header* header_of(const void* block) {
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(Header));
}

// The header sits in the last bytes of the space before the block; the space keeps the alignment.
std::size_t space_before(std::size_t alignment) { return std::max(alignment, default_alignment); }

void* raw_of(void* block) { return static_cast<char*>(block) - space_before(header_of(block)->alignment); }

void* allocate(std::size_t size, std::size_t alignment) {
    {
        const std::lock_guard lock(g_mutex);
        if (g_reusing) {
            for (Kept** link = &g_kept; *link != nullptr; link = &(*link)->next) {
                const Header* header = header_of(*link);
                if (header->size != size || header->alignment != alignment) continue;
                void* block = *link;
                *link = (*link)->next;
                --g_kept_count;
                ++g_reused_count;
                return block;
            }
        }
    }
    const std::size_t before = space_before(alignment);
    std::size_t total = before + std::max(size, sizeof(Kept));
    void* raw = nullptr;
    if (alignment > default_alignment) {
        total = (total + alignment - 1) / alignment * alignment;
        raw = std::aligned_alloc(alignment, total);
    } else {
        raw = std::malloc(total);
    }
    if (raw == nullptr) return nullptr;
    void* block = static_cast<char*>(raw) + before;
    *header_of(block) = Header{size, alignment};
    return block;
}

void release(void* block) noexcept {
    if (block == nullptr) return;
    {
        const std::lock_guard lock(g_mutex);
        if (g_reusing) {
            auto* kept = static_cast<Kept*>(block);
            kept->next = g_kept;
            g_kept = kept;
            ++g_kept_count;
            return;
        }
    }
    std::free(raw_of(block));
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
    void* block = allocate(size, alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

ReusedAddresses::ReusedAddresses() {
    const std::lock_guard lock(g_mutex);
    g_reusing = true;
    g_reused_count = 0;
}

ReusedAddresses::~ReusedAddresses() {
    Kept* kept = nullptr;
    {
        const std::lock_guard lock(g_mutex);
        g_reusing = false;
        kept = g_kept;
        g_kept = nullptr;
        g_kept_count = 0;
    }
    while (kept != nullptr) {
        Kept* next = kept->next;
        std::free(raw_of(kept));
        kept = next;
    }
}

std::size_t ReusedAddresses::kept() const {
    const std::lock_guard lock(g_mutex);
    return g_kept_count;
}

std::size_t ReusedAddresses::reused() const {
    const std::lock_guard lock(g_mutex);
    return g_reused_count;
}

}  // namespace reusing_allocator

namespace ra = reusing_allocator;

void* operator new(std::size_t size) { return ra::allocate_or_throw(size, ra::default_alignment); }
void* operator new[](std::size_t size) { return ra::allocate_or_throw(size, ra::default_alignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return ra::allocate(size, ra::default_alignment);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return ra::allocate(size, ra::default_alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return ra::allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return ra::allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return ra::allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return ra::allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { ra::release(block); }
void operator delete[](void* block) noexcept { ra::release(block); }
void operator delete(void* block, std::size_t) noexcept { ra::release(block); }
void operator delete[](void* block, std::size_t) noexcept { ra::release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { ra::release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { ra::release(block); }
void operator delete(void* block, std::align_val_t) noexcept { ra::release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { ra::release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { ra::release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { ra::release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { ra::release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { ra::release(block); }
