// Page memory: an anonymous private mapping, over-allocated by one huge page so that an aligned
// range can be kept and the rest unmapped; freed ranges wait in a bounded list for reuse.
#include "platform/core/page_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace core {

namespace {

size_t whole_pages(size_t size) { return (size + huge_page_size - 1) / huge_page_size * huge_page_size; }

void* map_pages(size_t size) {
    const size_t mapped = size + huge_page_size;
    void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t aligned = (start + huge_page_size - 1) / huge_page_size * huge_page_size;
    if (aligned > start) munmap(memory, aligned - start);
    const uintptr_t end = start + mapped;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Advice only: without huge pages the memory is the same, in small pages.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

struct KeptRange {
    void* memory;
    size_t size;
};

// The freed ranges waiting for reuse. Made once and never destroyed, so that memory freed while the
// process ends finds it still there.
struct KeptPages {
    std::mutex mutex;
    std::vector<KeptRange> ranges;
    size_t bytes = 0;
};

KeptPages& kept_pages() {
    static auto* pages = new KeptPages;
    return *pages;
}

}  // namespace

void* allocate_pages(size_t size, bool& reused) {
    const size_t wanted = whole_pages(size == 0 ? 1 : size);
    {
        KeptPages& kept = kept_pages();
        std::lock_guard<std::mutex> lock(kept.mutex);
        for (size_t i = kept.ranges.size(); i-- > 0;) {
            if (kept.ranges[i].size != wanted) continue;
            void* memory = kept.ranges[i].memory;
            kept.ranges.erase(kept.ranges.begin() + static_cast<std::ptrdiff_t>(i));
            kept.bytes -= wanted;
            reused = true;
            return memory;
        }
    }
    reused = false;
    return map_pages(wanted);
}

void free_pages(void* memory, size_t size) {
    if (memory == nullptr) return;
    const size_t whole = whole_pages(size == 0 ? 1 : size);
    {
        KeptPages& kept = kept_pages();
        std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.bytes + whole <= kept_pages_limit) {
            try {
                kept.ranges.push_back(KeptRange{memory, whole});
                kept.bytes += whole;
                return;
            } catch (const std::bad_alloc&) {
                // Not kept: returned to the system below.
            }
        }
    }
    munmap(memory, whole);
}

void release_kept_pages() {
    std::vector<KeptRange> ranges;
    {
        KeptPages& kept = kept_pages();
        std::lock_guard<std::mutex> lock(kept.mutex);
        ranges.swap(kept.ranges);
        kept.bytes = 0;
    }
    for (const KeptRange& range : ranges) munmap(range.memory, range.size);
}

}  // namespace core
