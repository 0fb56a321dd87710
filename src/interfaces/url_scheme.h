// IUrlScheme: the "k5srvr" URL scheme of the process, into which storages (IMountedStorage) are
// mounted; a mounted storage's folder is "k5srvr://name/id/storage/".
#pragma once

#include "interfaces/mounted_storage.h"
#include "platform/core/file_system.h"
#include "platform/core/url.h"

namespace korvane {

inline constexpr core::GUID CLSID_UrlScheme = core::make_guid("{4808CB4B-AE8E-4D8B-9521-2B0E88D5D9C0}");

class IUrlScheme : public core::IFileSystemScheme {
public:
    static constexpr core::GUID iid = core::make_guid("{AFA65C6E-3DC5-4682-869F-D2E6F730E96E}");
    // The same operation table answers these two ids too.
    static constexpr core::GUID iid_alias = core::make_guid("{94BDE991-BC08-41CD-94B1-63E890E4834F}");
    static bool also_answers(const core::GUID& riid) {
        return riid == iid_alias || riid == core::IFileSystemScheme::iid;
    }
    // slot 15: mounts the storage under its key (a key mounted already only counts one more
    // mount); the URL is the storage's folder.
    virtual void mount(core::URL& out, IMountedStorage* storage) = 0;
    // slot 16: takes back one mount of the storage at the URL; URLs of no mount are ignored.
    virtual void unmount(const core::URL& url) = 0;
};

inline constexpr const char16_t* url_scheme_name = u"k5srvr";

// The scheme's file object (core::IFile under both its ids) and its find iterator, by class id.
inline constexpr core::GUID CLSID_UrlSchemeFile = core::make_guid("{460BD18E-4976-4D13-BE09-603F0A506A17}");
inline constexpr core::GUID CLSID_UrlSchemeIterator = core::make_guid("{53F97B4F-EE7E-455E-B8BE-5E269A4C1902}");

// Gives an iterator made by class id the records of a find.
class IUrlSchemeIteratorInit : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{C6719E7C-C39F-463F-9401-1093345341FE}");
    // slot 3: the lower-case mount key, the storage's setter and the listed records; true.
    virtual bool init(const core::wstring& key, IStorageAttributeSetter* setter,
                      const std::vector<StorageFileRecord>& records) = 0;
};

}  // namespace korvane
