// korvane::TableRecordRef: the reference to one stored record, its table number and 16-byte id.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/core/guid.h"
#include "platform/core/wstring.h"

namespace korvane {

struct TableRecordRef {
    uint32_t tableNumber = 0;
    uint8_t recordId[16] = {};  // storage order: the bytes as a GUID holds them in memory

    TableRecordRef() = default;
    TableRecordRef(uint32_t number, const uint8_t (&id)[16]) : tableNumber(number) {
        std::memcpy(recordId, id, sizeof recordId);
    }
    TableRecordRef(uint32_t number, const core::GUID& id);

    // The empty reference of its table has an all-zero id.
    bool isEmpty() const;
    core::GUID recordGuid() const;

    // The text form: the decimal table number, ":" and the 32 hexadecimal digits of the id.
    void toText(core::wstring& out) const;
    core::wstring toText() const;

    // Compared as the 20 bytes they are made of.
    friend bool operator==(const TableRecordRef& a, const TableRecordRef& b) {
        return std::memcmp(&a, &b, sizeof(TableRecordRef)) == 0;
    }
    friend bool operator<(const TableRecordRef& a, const TableRecordRef& b) {
        return std::memcmp(&a, &b, sizeof(TableRecordRef)) < 0;
    }
};

static_assert(sizeof(TableRecordRef) == 20, "a record reference is 20 bytes");

// A hash of all 20 bytes, for hashed containers keyed by reference; its low bits are mixed, so it
// also serves tables that take a slot from them.
struct TableRecordRefHash {
    size_t operator()(const TableRecordRef& r) const noexcept {
        uint64_t low = 0;
        uint64_t high = 0;
        std::memcpy(&low, r.recordId, sizeof low);
        std::memcpy(&high, r.recordId + sizeof low, sizeof high);
        uint64_t h = (low * 0x9E3779B97F4A7C15ULL) ^ high ^ r.tableNumber;
        h *= 0xFF51AFD7ED558CCDULL;
        return static_cast<size_t>(h ^ (h >> 33));
    }
};

// Reads the text form at text[pos...]: an unsigned decimal number (at most 32 bits) immediately
// followed by ":" and 32 hexadecimal digits in either case. On success pos is after the last digit.
bool parse_record_ref(core::wstring_view text, size_t& pos, TableRecordRef& out);

}  // namespace korvane
