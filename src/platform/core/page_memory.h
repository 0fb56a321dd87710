// Memory of whole pages taken straight from the system, for large buffers that are filled once and
// freed at once. Fresh pages read as zero until written and are asked to be backed by huge pages
// where the system offers them (one page fault for every 2 MB written instead of one for every
// 4 KB). Freed pages are kept for the next request of the same size, up to `kept_pages_limit`
// bytes in all, so that a program that builds and drops large buffers in turn does not have the
// system fault in and clear new pages every time.
#pragma once

#include <cstddef>

namespace core {

constexpr size_t huge_page_size = size_t{2} << 20;
constexpr size_t kept_pages_limit = size_t{128} << 20;

// `size` bytes (rounded up to whole huge pages) aligned to a huge page; throws std::bad_alloc when
// the system has none to give. `reused` tells whether they are pages freed before, which hold
// what was left in them, rather than fresh ones, which read as zero.
void* allocate_pages(size_t size, bool& reused);
// Frees memory of allocate_pages, given the size it was asked for; null does nothing.
void free_pages(void* memory, size_t size);
// Gives every kept page back to the system.
void release_kept_pages();

}  // namespace core
