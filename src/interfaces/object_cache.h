// The object cache as its owners see it: ICacheEntry (what a cached object answers),
// IObjectCacheSetup and IObjectCache.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "interfaces/table_record_ref.h"
#include "platform/core/unknown.h"

namespace korvane {

// Implemented by every object that may stand in an object cache.
class ICacheEntry : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{FB662CA8-6A7B-4EF1-8A0A-2A0AA480A0E7}");
    virtual TableRecordRef reference() = 0;  // slot 3
};

class IObjectCacheSetup : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{DEA321AA-E48A-4406-ABEF-01B3EEF04CF3}");
    // The maximum age is in stamp units (about a microsecond each); 0 keeps entries for ever.
    virtual void init(int32_t capacity, uint32_t maxAgeLow, uint32_t maxAgeHigh) = 0;  // slot 3
};

using CacheEntryList = std::vector<core::InterfacePtr<ICacheEntry>>;

class IObjectCache : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A6D14BE2-7EC1-4406-A18F-B20CB775C377}");
    virtual void entries(CacheEntryList& out) = 0;  // slot 3: in key order
    // A hit sets `age` to the stamp units since the entry was put; a miss sets 0; a reference
    // with a null record id leaves it unchanged.
    virtual void find(core::InterfacePtr<ICacheEntry>& out, const TableRecordRef& ref,
                      int64_t& age) = 0;                     // slot 4
    virtual void putAll(const CacheEntryList& entries) = 0;  // slot 5
    virtual void put(ICacheEntry* entry) = 0;                // slot 6
    virtual void remove(const TableRecordRef& ref) = 0;      // slot 7
    // Drops the entries of the tables and the changed or deleted references (added ones are new
    // to everybody, so no cached entry can be stale because of them).
    virtual void invalidate(const std::set<uint32_t>& tables, const std::set<TableRecordRef>& added,
                            const std::set<TableRecordRef>& changed,
                            const std::set<TableRecordRef>& deleted) = 0;  // slot 8
    virtual void clear() = 0;                                              // slot 9
};

inline constexpr core::GUID CLSID_ObjectCache = core::make_guid("{6E44C5B3-2422-4033-90E4-F5E466D89869}");

}  // namespace korvane
