// What the pages of a log file are used for: each page from 1 on belongs to one stream, or to the
// free list, or to nothing (lost by a kill); a page listed twice or a listed page outside the file
// is damage.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "eventlog/log_file_layout.h"
#include "eventlog_test_support.h"

namespace korvane::testing {

// Counted by reading the file itself, not through the log.
struct PageCensus {
    unsigned lost = 0;
    unsigned listedTwice = 0;
    unsigned outside = 0;
};

inline PageCensus take_census(const std::string& path) {
    auto bytes = file_bytes(path);
    PageCensus census;
    uint32_t count = log_layout::get_u32(bytes.data() + log_layout::page_count_offset);
    std::vector<int> uses(count, 0);
    auto use = [&](uint32_t page) {
        if (page == 0 || page >= count || (uint64_t(page) + 1) * log_layout::page_size > bytes.size()) {
            ++census.outside;
            return false;
        }
        if (++uses[page] == 2) ++census.listedTwice;
        return true;
    };
    for (unsigned n = 1; n <= log_layout::max_stream; ++n) {
        log_layout::StreamDescriptor d;
        std::memcpy(&d, bytes.data() + n * log_layout::descriptor_size, log_layout::descriptor_size);
        uint64_t pages = log_layout::data_pages_for(d.length);
        for (uint64_t i = 0; i < log_layout::index_pages_for(pages); ++i) {
            if (!use(d.index[i])) continue;
            for (uint64_t k = 0;
                 k < std::min<uint64_t>(pages - i * log_layout::index_entries, log_layout::index_entries); ++k)
                use(log_layout::get_u32(bytes.data() + (uint64_t(d.index[i]) << log_layout::page_shift) + k * 4));
        }
    }
    for (uint32_t page = log_layout::get_u32(bytes.data() + log_layout::page_count_offset + 4); page != 0;) {
        if (!use(page) || uses[page] > 1) break;
        page = log_layout::get_u32(bytes.data() + (uint64_t(page) << log_layout::page_shift));
    }
    for (uint32_t page = 1; page < count; ++page) census.lost += uses[page] == 0 ? 1 : 0;
    return census;
}

}  // namespace korvane::testing
