// The hexadecimal text of 16-byte ids and the big-endian form of 4-byte values.
#pragma once

#include <cstdint>

#include "platform/core/wstring.h"

namespace korvane {

// 32 upper-case hexadecimal digits, the high nibble of each byte first, bytes in storage order.
core::wstring uuid_bytes_to_hex(const uint8_t (&bytes)[16]);
void write_uuid_hex(const uint8_t (&bytes)[16], core::wstring& out);

// Skips leading white space at text[pos...], then reads up to 16 pairs of hexadecimal digits in
// either case. True after the 16th byte; false at the first character that is not a digit, which
// stays unread (pos stands on it).
bool read_uuid_hex(core::wstring_view text, size_t& pos, uint8_t (&out)[16]);

// The 4 bytes read as a big-endian number (byte 0 the most significant), and back.
uint32_t read_be_uint32(const uint8_t (&bytes)[4]);
void write_be_uint32(uint32_t value, uint8_t (&bytes)[4]);

}  // namespace korvane
