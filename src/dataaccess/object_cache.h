// korvane::ObjectCache: recently used stored objects by record reference, with a capacity,
// eviction of the oldest entries and an optional maximum age.
#pragma once

#include <functional>
#include <map>

#include "dataaccess/tick_stamp.h"
#include "interfaces/object_cache.h"
#include "platform/core/object.h"

namespace korvane {

class ObjectCache : public core::Implements<IObjectCache, IObjectCacheSetup> {
public:
    ObjectCache();
    ~ObjectCache() override;

    // IObjectCacheSetup
    void init(int32_t capacity, uint32_t maxAgeLow, uint32_t maxAgeHigh) override;

    // IObjectCache
    void entries(CacheEntryList& out) override;
    void find(core::InterfacePtr<ICacheEntry>& out, const TableRecordRef& ref, int64_t& age) override;
    void putAll(const CacheEntryList& entries) override;
    void put(ICacheEntry* entry) override;
    void remove(const TableRecordRef& ref) override;
    void invalidate(const std::set<uint32_t>& tables, const std::set<TableRecordRef>& added,
                    const std::set<TableRecordRef>& changed, const std::set<TableRecordRef>& deleted) override;
    void clear() override;

    size_t size() const { return byRef_.size(); }
    // Replaces the millisecond tick counter (tests); the clock keeps its stamps rising.
    void setTickSource(std::function<uint32_t()> source) { tickSource_ = std::move(source); }

private:
    struct Slot {
        core::InterfacePtr<ICacheEntry> entry;
        uint64_t stamp = 0;
    };
    using RefMap = std::map<TableRecordRef, Slot>;

    uint64_t nextStamp();
    void age();
    void erase(RefMap::iterator it);
    void evictOldest(size_t count);

    std::function<uint32_t()> tickSource_;
    TickStamp clock_;
    RefMap byRef_;
    // Stamps are unique within one cache, so the age order maps each to the key it was put under
    // (the key as put, whatever the entry answers later).
    std::map<uint64_t, TableRecordRef> byAge_;
    int32_t capacity_ = 0;
    uint64_t maxAge_ = 0;
};

}  // namespace korvane
