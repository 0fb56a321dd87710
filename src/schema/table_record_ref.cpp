// Record references: construction from GUIDs and the "number:hex" text form.
#include "interfaces/table_record_ref.h"

#include <optional>
#include <string>

#include "platform/core/guid_text.h"

namespace korvane {

// Converts record references between a GUID, the raw bytes they keep and a text form. The text is
// the decimal table number, a colon and the storage hex of the id; toText() and parse_record_ref()
// use the matching pair of hex conversions, so one reads what the other writes. Parsing starts at
// a position inside a longer text and moves it past the reference.
TableRecordRef::TableRecordRef(uint32_t number, const core::GUID& id) : tableNumber(number) {
    static_assert(sizeof(core::GUID) == 16, "a GUID is 16 bytes");
    std::memcpy(recordId, &id, sizeof recordId);
}

// Only the id decides: a reference with a table number but an all-zero id is empty.
bool TableRecordRef::isEmpty() const {
    for (uint8_t b : recordId)
        if (b != 0) return false;
    return true;
}

core::GUID TableRecordRef::recordGuid() const {
    core::GUID id;
    std::memcpy(&id, recordId, sizeof recordId);
    return id;
}

void TableRecordRef::toText(core::wstring& out) const {
    out += core::ascii_to_wide(std::to_string(tableNumber));
    out += u':';
    out += core::to_storage_hex(recordGuid());
}

core::wstring TableRecordRef::toText() const {
    core::wstring out;
    toText(out);
    return out;
}

// `pos` and `out` are written only on success, so after a false result the caller can try another
// form at the same place.
bool parse_record_ref(core::wstring_view text, size_t& pos, TableRecordRef& out) {
    size_t at = pos;
    uint64_t number = 0;
    const size_t firstDigit = at;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        number = number * 10 + static_cast<uint64_t>(text[at] - u'0');
        // Checking after each digit keeps the next multiplication far within 64 bits. "4294967295"
        // passes and "4294967296" fails on its last digit.
        if (number > UINT32_MAX) return false;
        ++at;
    }
    if (at == firstDigit || at >= text.size() || text[at] != u':') return false;
    ++at;
    TableRecordRef parsed;
    parsed.tableNumber = static_cast<uint32_t>(number);
    // Exactly 32 digits follow the colon directly; what comes after them is the caller's.
    constexpr size_t id_digits = 32;
    if (text.size() - at < id_digits) return false;
    const std::optional<core::GUID> id = core::from_storage_hex(text.substr(at, id_digits));
    if (!id) return false;
    parsed = TableRecordRef(parsed.tableNumber, *id);
    at += id_digits;
    out = parsed;
    pos = at;
    return true;
}

}  // namespace korvane
