// LineNumberCache: the numbers of the rows of nested tables, per table and owner: the next free
// number of an owner, counted on in memory after the first request.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/core/wstring.h"

namespace korvane {

class LineNumberCache {
public:
    static constexpr size_t capacity = 4096;

    // The key of a table and owner: physical name, ":" and the owner's 32 hexadecimal digits.
    static core::wstring keyOf(const core::wstring& physicalName, const uint8_t (&owner)[16]);

    // A write during which the entries it touches stay cached; the id is never 0.
    uint64_t beginWrite();
    void endWrite(uint64_t write);

    // The next number of the owner. A key seen before counts on; an unknown key starts after
    // highest() when readExisting is 1, else at 1. A key that an eviction removed asks highest()
    // again whatever readExisting says, so no number is handed out twice.
    int32_t next(const core::wstring& key, int32_t readExisting, uint64_t write,
                 const std::function<int32_t()>& highest);

    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        int32_t last = 0;
        uint64_t write = 0;  // the write that last used it (0: none)
    };
    bool pinned(const Entry& entry) const;
    // Removes every entry that no write in progress uses, remembering their keys.
    void evict();

    std::map<core::wstring, Entry> entries_;
    // Writes in progress, with the number of entries that each keeps.
    std::unordered_map<uint64_t, size_t> writes_;
    size_t pinnedCount_ = 0;
    uint64_t lastWrite_ = 0;
    bool wasEvicted(const core::wstring& key) const;

    // One bit per hash bucket of the evicted keys, made at the first eviction. Its size is fixed
    // however many owners pass through, so a long session keeps no memory per owner; a false
    // match only costs one more engine question.
    static constexpr size_t evictedBits = size_t{1} << 16;
    std::vector<uint64_t> evicted_;
};

}  // namespace korvane
