// Which items of a long case this process runs, so that one case can run as several CTest tests,
// and which points of a sweep run in CI.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

namespace test_support {

// KORVANE_TEST_SHARD="K/N" (ctest sets it for the cases that tests/test_shards.txt lists) runs the
// items whose index leaves K when divided by N; unset, or not of that form, every item runs. Every
// item of the case runs in exactly one of its N tests, so the case checks what it checked alone.
inline bool in_this_shard(size_t item) {
    const char* text = std::getenv("KORVANE_TEST_SHARD");
    if (text == nullptr) return true;
    const std::string shard = text;
    const size_t slash = shard.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == shard.size()) return true;
    const unsigned long index = std::strtoul(shard.c_str(), nullptr, 10);
    const unsigned long count = std::strtoul(shard.c_str() + slash + 1, nullptr, 10);
    if (count == 0 || index >= count) return true;
    return item % count == index;
}

// A sweep over the points of a run (each change a child is killed at, each call made to fail) runs
// every second point in CI, the first and the last always: `point` counts from 0 to `last`.
// KORVANE_WHOLE_SWEEPS=1 runs every point (scripts/whole-sweeps.sh runs the sweeps so).
inline bool in_sweep(size_t point, size_t last) {
    const char* whole = std::getenv("KORVANE_WHOLE_SWEEPS");
    if (whole != nullptr && std::string(whole) == "1") return true;
    return point % 2 == 0 || point == last;
}

}  // namespace test_support
