// The record ids the benchmarks write: 16 bytes made from a row number, distinct per row and the
// same in every program, so both sides of a comparison key the same rows.
#pragma once

#include <cstdint>

namespace bench {

inline void make_id(int i, uint8_t (&id)[16]) {
    for (int b = 0; b < 16; ++b) id[b] = uint8_t((i >> ((b % 4) * 8)) * (b + 3));
    id[0] = uint8_t(i);
    id[1] = uint8_t(i >> 8);
    id[2] = uint8_t(i >> 16);
    id[3] = 0x5A;
}

}  // namespace bench
