// The line-number cache of nested tables: per owner counting, eviction at capacity that spares the
// entries of writes in progress and remembers what it removed.
#include "database/run/line_number_cache.h"

#include <cassert>

namespace korvane {

// Hands out consecutive line numbers per key from memory and asks the caller's function for the
// highest stored number only when the key is not held. A writer brackets its calls with beginWrite
// and endWrite, and the entries it touches in between survive eviction. The next call drives the
// rest: it looks up, pins, evicts when full and inserts. Nothing here locks, so callers that share
// a cache must serialise their calls.
core::wstring LineNumberCache::keyOf(const core::wstring& physicalName, const uint8_t (&owner)[16]) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    core::wstring key;
    key.reserve(physicalName.size() + 33);
    key += physicalName;
    key += u':';
    for (uint8_t b : owner) {
        key += digits[b >> 4];
        key += digits[b & 15];
    }
    return key;
}

uint64_t LineNumberCache::beginWrite() {
    // Ids count upward, so an entry that still carries the id of an ended write is not pinned by a
    // later one.
    const uint64_t write = ++lastWrite_;
    writes_.emplace(write, 0);
    return write;
}

void LineNumberCache::endWrite(uint64_t write) {
    auto it = writes_.find(write);
    if (it == writes_.end()) return;
    assert(pinnedCount_ >= it->second);
    pinnedCount_ -= it->second;
    writes_.erase(it);
}

bool LineNumberCache::pinned(const Entry& entry) const { return entry.write != 0 && writes_.count(entry.write) != 0; }

void LineNumberCache::evict() {
    if (evicted_.empty()) evicted_.assign(evictedBits / 64, 0);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (pinned(it->second)) {
            ++it;
            continue;
        }
        // Bucket 70, for example, is bit 6 of word 1.
        const size_t bit = std::hash<core::wstring>{}(it->first) % evictedBits;
        evicted_[bit / 64] |= uint64_t{1} << (bit % 64);
        it = entries_.erase(it);
    }
}

bool LineNumberCache::wasEvicted(const core::wstring& key) const {
    if (evicted_.empty()) return false;
    const size_t bit = std::hash<core::wstring>{}(key) % evictedBits;
    return (evicted_[bit / 64] >> (bit % 64)) & 1;
}

int32_t LineNumberCache::next(const core::wstring& key, int32_t readExisting, uint64_t write,
                              const std::function<int32_t()>& highest) {
    auto pin = [&](Entry& entry) {
        if (write == 0 || entry.write == write) return;
        auto now = writes_.find(write);
        if (now == writes_.end()) return;
        // The entry moves from the other write's count to this one, so that endWrite subtracts it
        // once. The other write's key exists here, so nothing is inserted and `now` stays valid.
        if (pinned(entry)) {
            --writes_[entry.write];
            --pinnedCount_;
        }
        entry.write = write;
        ++now->second;
        ++pinnedCount_;
    };
    auto found = entries_.find(key);
    if (found != entries_.end()) {
        pin(found->second);
        return ++found->second.last;
    }
    // Asked before the cache changes, so an exception from highest() leaves it as it was. A
    // highest of 7 gives 8.
    const int32_t start = readExisting == 1 || wasEvicted(key) ? highest() : 0;
    const int32_t number = start + 1;
    // Entries of writes in progress do not count against the capacity: they cannot go.
    if (entries_.size() - pinnedCount_ >= capacity) evict();
    Entry& entry = entries_[key];
    entry.last = number;
    pin(entry);
    return number;
}

}  // namespace korvane
