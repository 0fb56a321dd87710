// The stored list: a small data object of other components, with entries, strings, a header and a
// name-to-id map, persisted as one brace list.
#pragma once

#include <vector>

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

inline constexpr core::GUID CLSID_StoredList = core::make_guid("{D2EB9739-B115-41E6-9EE7-89FB7D57D1FD}");

// An entry of the list, and its header: what the strings and the id mean is the user's.
struct StoredListEntry {
    core::wstring first;
    core::wstring second;
    core::wstring third;
    core::GUID id{};
    friend bool operator==(const StoredListEntry&, const StoredListEntry&) = default;
};

// Slots from 3 on, in order.
class IStoredList : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{98847E3B-6AA7-4098-9511-5FEC7645B623}");
    virtual void addEntry(const StoredListEntry& entry) = 0;
    virtual void getEntries(std::vector<StoredListEntry>& out) = 0;
    virtual void addString(const core::wstring& text) = 0;
    virtual void getStrings(std::vector<core::wstring>& out) = 0;
    // Names compare without regard to letter case.
    virtual void setId(const core::wstring& name, const core::GUID& id) = 0;
    // False, with the null GUID, for a name that was never set.
    virtual bool findId(const core::wstring& name, core::GUID& out) = 0;
    virtual void setHeader(const StoredListEntry& header) = 0;
    virtual void getHeader(StoredListEntry& out) = 0;
};

}  // namespace korvane
