// The layout of a persistence storage file, shared by its writer and reader.
#pragma once

#include <cstdint>

namespace core::persistence_format {

// A storage file: a UTF-8 byte-order mark and the brace-list text (top-level items); then, only
// when binary objects were made, their bytes one after another and a directory:
//   u64 length of each object, in order; u32 object count; u64 length of the text part counted
//   from the start of the storage (byte-order mark included); the 8-byte magic.
// All numbers are little-endian. The magic begins with 0xFF, a byte that UTF-8 text never holds,
// so a text that happens to end like a directory cannot be taken for one.
inline constexpr uint8_t magic[8] = {0xFF, 'K', '5', 'B', 'L', 'O', 'B', 0x01};
inline constexpr uint8_t bom[3] = {0xEF, 0xBB, 0xBF};
inline constexpr uint64_t tail_size = 4 + 8 + sizeof(magic);  // count, text length, magic

}  // namespace core::persistence_format
