// UrlFileStorage: the process's open files of data-file storages (one shared copy per file,
// whatever storage object or thread opens it) and the engine storages by name, so that copies and
// moves find their destination. A process-wide service of IUrlFileStorage (aggregate-only).
#pragma once

#include <map>
#include <utility>

#include "infobase/shared_engine_file.h"
#include "interfaces/url_file_storage.h"
#include "platform/core/mutex.h"
#include "platform/core/object.h"
#include "platform/core/wstring.h"

namespace korvane {

// The step reached right after the open-files registries (this one and the alias files') let go of
// their lock while handing out a file or a storage (`core::reach_step`).
inline constexpr const char* registry_handed_out_step = "registry.handed-out";

// Every operation runs under the registry's lock (offered as core::IMutex), the provider's calls
// and the loading of contents included; a shared file's lock is taken under it, never before it.
class UrlFileStorage final : public core::Implements<IUrlFileStorage, IUrlFileStorageLookup, core::IMutex> {
public:
    static constexpr core::GUID clsid = CLSID_UrlFileStorage;

    void lock() override;
    void unlock() override;

    ISharedEngineFile* open(const core::wstring& path, bool create, int32_t mode, IEngineConnection& provider,
                            const core::wstring& storageName) override;
    void close(const core::wstring& path, const core::wstring& storageName, int32_t mode,
               IEngineConnection& provider) override;
    core::InterfacePtr<ISharedEngineFile> findOpen(const core::wstring& path, const core::wstring& storageName,
                                                   IEngineConnection& provider) override;
    void removeFiles(const core::wstring& pattern, const core::wstring& storageName,
                     IEngineConnection& provider) override;
    void copy(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
              const core::wstring& toStorage, IEngineConnection& provider) override;
    void rename(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
                const core::wstring& toStorage, IEngineConnection& provider) override;
    void addStorage(const core::wstring& storageName, IMountedStorage* storage) override;
    core::InterfacePtr<IMountedStorage> storageByName(const core::wstring& storageName) override;
    void removeStorage(const core::wstring& storageName, IMountedStorage* storage) override;
    bool knowsStorage(const core::wstring& storageName, IEngineConnection& provider) override;
    // A close whose write-back was refused (another thread's transaction holds the data file): as
    // `close`, but the last close does not write the copy, rather than waiting again; a changed copy
    // stays listed, closed, for the next open's last close to write.
    void closeUnwritten(const core::wstring& path, const core::wstring& storageName, int32_t mode,
                        IEngineConnection& provider);

private:
    using Key = std::pair<const IEngineConnection*, core::wstring>;  // provider, lower-case "storage/path"
    static Key keyOf(IEngineConnection& provider, const core::wstring& storageName, const core::wstring& path);
    core::InterfacePtr<SharedEngineFile> openFile(const core::wstring& path, const core::wstring& storageName,
                                                  IEngineConnection& provider);
    core::InterfacePtr<SharedEngineFile> load(const core::wstring& path, const core::wstring& storageName, int32_t mode,
                                              bool create, IEngineConnection& provider);
    // Under the registry's lock: ends an open of `mode`; the file when that was its last open, else
    // null. The file stays listed until `forgetClosed`.
    core::InterfacePtr<SharedEngineFile> endOpen(const core::wstring& path, const core::wstring& storageName,
                                                 int32_t mode, IEngineConnection& provider);
    // Under the registry's lock: takes the file out of the registry when it is closed and holds no
    // change its storage has not been given.
    void forgetClosed(const core::wstring& path, const core::wstring& storageName, IEngineConnection& provider);

    // The one registry of the process: every instance of the class (the process's service and the
    // module's own) works on it. Never destroyed: handles released by static destructors of other
    // objects may still close.
    struct State {
        core::IMutexImpl mutex;
        std::map<Key, core::InterfacePtr<SharedEngineFile>> files;
        // The key's path is empty; each storage with its component object, which a lookup counts.
        std::map<Key, std::map<IMountedStorage*, core::ObjectRoot*>> storages;
    };
    static State& state();
};

// The module's own instance, which lives as long as the library (the process's service is another
// instance over the same registry). Holders keep the reference for as long as they use it.
core::InterfacePtr<IUrlFileStorage> url_file_storage();

}  // namespace korvane
