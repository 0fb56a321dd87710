// The operations of the configuration storage and of profile objects that the infobase uses. The
// configuration storage folder owns these interfaces and completes them; slot numbers in comments
// are those of the whole interfaces.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/unknown.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace korvane {

// The configuration storage: the configuration kept in the "Config" storage of a data file (or in
// a configuration file), with the saved copy in "ConfigSave".
inline constexpr core::GUID CLSID_ConfigStorage = core::make_guid("{F5A94942-65E9-41A9-B7BC-2A65546D6C63}");

class IConfigStorage : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{DE9DE45C-5440-403A-840F-48AD6D581E35}");
    // slot 3: opens the configuration kept at `config` (mode 0 read, 1 read and write, 2 create)
    // with its saved copy at `configSave` (empty: none).
    virtual void open(const core::URL& config, int32_t mode, int32_t flags, const core::URL& configSave) = 0;
    // slot 31: the configuration's root metadata object (answers IMDObject), or null.
    virtual core::InterfacePtr<core::IUnknown> metadata() = 0;
    // slot 32: discards the loaded state; the next use reads the storage again.
    virtual void reset() = 0;
    // slot 60: whether one of the roles grants the right on the object (the configuration's rights
    // check).
    virtual bool hasRight(const core::GUID& objectId, const core::GUID& rightId,
                          const std::vector<core::GUID>& roles) = 0;
};

// A profile: saved settings kept in one file of a mounted profile storage.
inline constexpr core::GUID CLSID_Profile = core::make_guid("{9CD0CA02-5BC0-11D4-9418-008048DA11F9}");

class IProfile : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{9CD0CA00-5BC0-11D4-9418-008048DA11F9}");
    // slot 3: the URL text of the profile's file.
    virtual void setURL(const core::wstring& url) = 0;
};

}  // namespace korvane
