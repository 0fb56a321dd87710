// UrlFileStorageAliases: the process's open files of alias storages (one shared platform open per
// real file) and the alias storages by name with their base URLs. A process-wide service of
// IUrlFileStorageAliases (aggregate-only).
#pragma once

#include <map>

#include "infobase/shared_alias_file.h"
#include "interfaces/alias_file_storage.h"
#include "platform/core/mutex.h"
#include "platform/core/object.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace korvane {

// Every operation runs under the registry's lock (offered as core::IMutex); a shared file's lock
// is taken under it, never before it.
class UrlFileStorageAliases final
    : public core::Implements<IUrlFileStorageAliases, IUrlFileStorageAliasTransfer, core::IMutex> {
public:
    static constexpr core::GUID clsid = CLSID_UrlFileStorageAliases;

    void lock() override;
    void unlock() override;

    ISharedAliasFile* open(const core::URL& real, int32_t mode, const core::wstring& path) override;
    void close(const core::URL& real, int32_t mode) override;
    core::InterfacePtr<ISharedAliasFile> findOpen(const core::URL& real) override;
    void remove(const core::wstring& path, const char16_t* mask, const core::URL& base) override;
    void copy(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
              const core::wstring& toStorage) override;
    void move(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
              const core::wstring& toStorage) override;
    void addStorage(const core::wstring& storageName, const core::wstring& baseText, IMountedStorage* storage) override;
    core::InterfacePtr<IMountedStorage> storageByName(const core::wstring& storageName) override;
    void removeStorage(const core::wstring& storageName, IMountedStorage* storage) override;
    core::URL storageBase(const core::wstring& storageName) override;
    void copyFile(const core::URL& from, const core::URL& to, const core::wstring& fromPath,
                  const core::wstring& toPath) override;
    void moveFile(const core::URL& from, const core::URL& to, const core::wstring& fromPath,
                  const core::wstring& toPath) override;

private:
    struct Entry {
        std::map<IMountedStorage*, core::ObjectRoot*> storages;  // with the component object a lookup counts
        core::URL base;
    };
    // The real URL of `path` in the base folder of the storage name; FileException 2 naming
    // "storage/path" when no storage has the name.
    core::URL realOf(const core::wstring& storageName, const core::wstring& path);

    // The one registry of the process, as for UrlFileStorage.
    struct State {
        core::IMutexImpl mutex;
        std::map<core::wstring, core::InterfacePtr<SharedAliasFile>> files;  // by folded real URL text
        std::map<core::wstring, Entry> storages;                             // by lower-case storage name
    };
    static State& state();
};

// The module's own instance, which lives as long as the library (the process's service is another
// instance over the same registry). Holders keep the reference for as long as they use it.
core::InterfacePtr<IUrlFileStorageAliases> url_file_storage_aliases();

}  // namespace korvane
