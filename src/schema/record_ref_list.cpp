// Record references and ids as unquoted brace-list items.
#include "schema/record_ref_list.h"

#include <optional>

#include "platform/core/guid_text.h"
#include "platform/core/list_stream_exception.h"

namespace korvane {

void write_record_ref(core::ListOutStream& out, const TableRecordRef& ref) { out.putRaw(ref.toText()); }

// The whole token must be used up by the parser, so text after a valid reference is refused. out
// is assigned last and keeps its old value when the item is malformed.
void read_record_ref(core::ListInStream& in, TableRecordRef& out) {
    const int64_t at = in.position();
    const core::wstring token = in.getRawToken();
    size_t pos = 0;
    TableRecordRef parsed;
    if (!parse_record_ref(token, pos, parsed) || pos != token.size())
        throw core::ListStreamException(u"a record reference was expected", at);
    out = parsed;
}

void put_uuid(core::ListOutStream& out, const uint8_t (&bytes)[16]) {
    out.putRaw(core::to_storage_hex(core::guid_from_bytes(bytes)));
}

void get_uuid(core::ListInStream& in, uint8_t (&bytes)[16]) {
    // The position is taken before the token is read, so the error points at the start of the id.
    const int64_t at = in.position();
    const core::wstring token = in.getRawToken();
    const std::optional<core::GUID> id = core::from_storage_hex(token);
    if (!id) throw core::ListStreamException(u"32 hexadecimal digits were expected", at);
    core::guid_to_bytes(*id, bytes);
}

// Each byte is widened to 32 unsigned bits before the shift; as a signed int, 0x80 shifted by 24
// would not fit. Bytes 00 00 01 02 give 256 + 2 = 258.
uint32_t read_be_uint32(const uint8_t (&bytes)[4]) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
}

void write_be_uint32(uint32_t value, uint8_t (&bytes)[4]) {
    // Fills from the last byte, the least significant, and shifts the value down each time: 258
    // gives 02, 01, 00, 00 for bytes 3 to 0.
    for (int i = 3; i >= 0; --i) {
        bytes[i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

void put_be_uint32(core::ListOutStream& out, const uint8_t (&bytes)[4]) {
    out.put(static_cast<unsigned>(read_be_uint32(bytes)));
}

void get_be_uint32(core::ListInStream& in, uint8_t (&bytes)[4]) { write_be_uint32(in.getUnsigned(), bytes); }

}  // namespace korvane
