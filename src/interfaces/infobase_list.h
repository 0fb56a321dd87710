// IInfoBaseList: the per-user list of known infobases ("ib.lst") and the holders of their lock files.
#pragma once

#include <vector>

#include "platform/core/guid.h"
#include "platform/core/unknown.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace korvane {

// One listed infobase. The empty entry (all three empty) is what look-ups answer for nothing found.
struct InfoBaseListEntry {
    core::wstring name;              // unique in the list, ignoring letter case
    core::wstring connectionString;  // the short form of the infobase service
    core::GUID id{};

    bool isEmpty() const { return name.empty() && connectionString.empty() && id == core::null_guid; }
    bool operator==(const InfoBaseListEntry&) const = default;
};

// Holding a reference is holding the infobase's lock file open, shared, in this process.
class IInfoBaseLock : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{F0DBD9F9-61C3-4E6C-9D78-B406EC3BFA15}");
};

// The process-wide service; its interface id is also its category.
class IInfoBaseList : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{9B4212CD-65A1-4327-95B8-42520BF28D65}");
    // slot 3: adds the entry, or replaces the entry of its id in place. InfoBaseException 3 when
    // another entry has its name (ignoring case) or names the same infobase, 4 while the listed
    // infobase is locked by any process.
    virtual void putInfoBase(const InfoBaseListEntry& entry) = 0;
    // slot 4: removes the entry and its folder; 4 while the infobase is locked by any process.
    virtual void removeInfoBase(const core::GUID& id) = 0;
    // slot 5: every entry, in list order.
    virtual std::vector<InfoBaseListEntry> getInfoBases() = 0;
    // slot 6 / 7: the entry of the infobase named by a connection string, or of an id; else empty.
    virtual InfoBaseListEntry findInfoBase(const core::wstring& connectionString) = 0;
    virtual InfoBaseListEntry getInfoBase(const core::GUID& id) = 0;
    // slot 8: the infobase's own folder (made when asked for), ending in "/".
    virtual core::URL infoBaseDirectory(const core::GUID& id) = 0;
    // slot 9: the lock holder of a listed infobase; null when it is not listed or its lock file
    // cannot be opened. One holder per id in a process.
    virtual core::InterfacePtr<IInfoBaseLock> lockInfoBase(const core::GUID& id) = 0;
};

inline constexpr core::GUID CLSID_InfoBaseList = core::make_guid("{D8D0F67C-F851-4355-A7A9-83838298E5E6}");

}  // namespace korvane
