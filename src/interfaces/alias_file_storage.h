// The alias file storage: a mountable storage whose files are ordinary files of the platform file
// system under a base URL, so that a folder looks like one of the infobase's named storages.
#pragma once

#include "platform/core/unknown.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace korvane {

inline constexpr core::GUID CLSID_AliasFileStorage = core::make_guid("{17CA7170-94AE-4C61-A286-3AAB9C052FB2}");

class IAliasFileStorageInit : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{9A6E956F-5E43-40C2-B494-40CF113C928F}");
    // slot 3: once, before the storage is mounted. The mount key is "name/id/storageName"; a path
    // inside the storage is the base URL combined with it and never leaves the base folder.
    virtual void init(const core::wstring& name, const core::wstring& id, const core::wstring& storageName,
                      const core::URL& base) = 0;
};

}  // namespace korvane
