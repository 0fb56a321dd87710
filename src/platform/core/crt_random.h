// A C runtime's classic pseudo-random sequence (linear congruential), for byte-compatible files.
#pragma once

#include <cstdint>

namespace core {

// state = state * 214013 + 2531011; each draw is bits 16-30 of the state (0..32767). Used where a
// stored file must be read by readers of its format (it is no source of secrets).
class CrtRandom {
public:
    explicit CrtRandom(uint32_t seed = 1) : state_(seed) {}
    void seed(uint32_t seed) { state_ = seed; }
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

// srand/rand of the calling thread (each thread starts as if seeded with 1).
void crt_srand(uint32_t seed);
int crt_rand();

}  // namespace core
