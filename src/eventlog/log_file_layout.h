// The layout of the event log file: page size, header fields, stream descriptors and index pages.
#pragma once

#include <cstdint>
#include <cstring>

namespace korvane::log_layout {

inline constexpr uint32_t page_size = 65536;
inline constexpr uint32_t page_shift = 16;
// Page offsets are 32-bit page numbers times the page size; the header page counts too.
inline constexpr uint64_t max_pages = 65536;
inline constexpr char magic[8] = {'Z', '7', 'K', '5', 'L', 'O', 'G', '_'};

inline constexpr uint32_t page_count_offset = 16;  // u32 page count, then u32 free-list head
inline constexpr uint32_t infobase_id_offset = 112;
inline constexpr uint32_t descriptor_size = 128;
inline constexpr unsigned max_stream = 496;
// The header bytes in use: the fields and the descriptors of streams 1 to 496.
inline constexpr uint32_t header_used = descriptor_size * (max_stream + 1);  // 63,616

inline constexpr unsigned index_slots = 28;               // index pages per stream
inline constexpr uint32_t index_entries = page_size / 4;  // data pages per index page (16,384)
inline constexpr uint32_t index_shift = 14;

// The descriptor of one stream as it is stored: length, generation, index page numbers.
struct StreamDescriptor {
    uint64_t length = 0;
    uint64_t generation = 0;
    uint32_t index[index_slots] = {};
};
static_assert(sizeof(StreamDescriptor) == descriptor_size, "a stream descriptor is 128 bytes");

// Data pages of a stream of `length` bytes.
inline uint64_t data_pages_for(uint64_t length) {
    return (length >> page_shift) + ((length & (page_size - 1)) != 0 ? 1 : 0);
}
// Index pages needed for `pages` data pages.
inline uint64_t index_pages_for(uint64_t pages) {
    return (pages >> index_shift) + ((pages & (index_entries - 1)) != 0 ? 1 : 0);
}

// Little-endian fields; the system runs on little-endian machines only, which the asserts state.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the log file layout is little-endian");
inline uint32_t get_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void put_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace korvane::log_layout
