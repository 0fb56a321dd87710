// A replacement of the global operator new and operator delete for this test program alone: it
// counts the bytes every library of the process holds through them, and the most held at once.
#pragma once

#include <cstddef>

namespace counting_allocator {

// The bytes held now.
std::size_t in_use();
// Starts a new peak at what is held now; peak_since() answers the most held at once since, less
// what was held when it started.
void start_peak();
std::size_t peak_since();

}  // namespace counting_allocator
