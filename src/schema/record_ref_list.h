// The brace-list items of record references, 16-byte ids and big-endian 4-byte values.
#pragma once

#include <cstdint>

#include "interfaces/table_record_ref.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"

namespace korvane {

// One unquoted item "number:32 hex digits".
void write_record_ref(core::ListOutStream& out, const TableRecordRef& ref);
// Reads that item (hexadecimal digits in either case); ListStreamException for anything else.
void read_record_ref(core::ListInStream& in, TableRecordRef& out);

// One unquoted item of 32 hexadecimal digits; reading fails unless it is exactly that.
void put_uuid(core::ListOutStream& out, const uint8_t (&bytes)[16]);
void get_uuid(core::ListInStream& in, uint8_t (&bytes)[16]);

// The 4 bytes read as a big-endian number (byte 0 the most significant), and back.
uint32_t read_be_uint32(const uint8_t (&bytes)[4]);
void write_be_uint32(uint32_t value, uint8_t (&bytes)[4]);

// The 4 bytes as a big-endian unsigned decimal number, and back.
void put_be_uint32(core::ListOutStream& out, const uint8_t (&bytes)[4]);
void get_be_uint32(core::ListInStream& in, uint8_t (&bytes)[4]);

}  // namespace korvane
