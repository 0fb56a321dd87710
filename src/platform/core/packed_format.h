// The platform's packed format, shared by the packing and unpacking filters.
#pragma once

#include <cstdint>

namespace core::packed_format {

// Packed data: these eight bytes, then one or more zlib streams (deflate with the zlib header and
// its Adler-32 check) one after another. The first byte is not ASCII and the line-end bytes catch
// text-mode damage, so neither plain text nor a brace list can be taken for packed data.
inline constexpr uint8_t magic[8] = {0x89, 'K', '5', 'Z', 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr unsigned chunk_size = 64 * 1024;

}  // namespace core::packed_format
