// EngineOpenFileRegistry: the process's open files of data-file storages (one shared copy per
// file, whatever storage object or thread opens it) and the engine storages by name, so that
// copies and moves find their destination.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "infobase/shared_engine_file.h"
#include "platform/core/wstring.h"

namespace korvane {

class IEngineConnection;
class IMountedStorage;

// Files and storages are told apart by their provider (the adapter of one data file) as well as
// by storage name and path: two infobases of one process both have a "Params" storage, and each
// must reach its own files.
class EngineOpenFileRegistry {
  public:
    static EngineOpenFileRegistry& instance();

    // Registers one open of the file, loading it on its first open (created in the storage when
    // missing and `create` is set). FileException 1 missing, 4 a read-only file opened for
    // writing, 5 an open that the file's other opens do not allow.
    std::shared_ptr<SharedEngineFile> open(const core::wstring& path, bool create, int32_t mode,
                                           IEngineConnection& provider, const core::wstring& storageName);
    // Ends one open; the last one writes what changed back and forgets the copy.
    void close(const SharedEngineFile& file, int32_t mode, IEngineConnection& provider);
    std::shared_ptr<SharedEngineFile> findOpen(const core::wstring& path, const core::wstring& storageName,
                                               IEngineConnection& provider);
    // Removes the files matching the pattern; files open in this process stay (the provider
    // refuses them with FileException 4).
    void removeFiles(const core::wstring& pattern, const core::wstring& storageName, IEngineConnection& provider);
    void copy(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
              const core::wstring& toStorage, IEngineConnection& provider);
    // A rename in the engine; FileException 5 while either file is open.
    void rename(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
                const core::wstring& toStorage, IEngineConnection& provider);

    void addStorage(const core::wstring& storageName, IEngineConnection& provider, IMountedStorage* storage);
    bool knowsStorage(const core::wstring& storageName, IEngineConnection& provider);
    // An engine storage of the name over any data file (the first by provider and address), not
    // counted; null when none.
    IMountedStorage* storageByName(const core::wstring& storageName);
    void removeStorage(const core::wstring& storageName, IEngineConnection& provider, IMountedStorage* storage);

  private:
    using Key = std::pair<const IEngineConnection*, core::wstring>;  // provider, lower-case "storage/path"
    static Key keyOf(IEngineConnection& provider, const core::wstring& storageName, const core::wstring& path);
    std::shared_ptr<SharedEngineFile> load(const core::wstring& path, const core::wstring& storageName, int32_t mode,
                                           bool create, IEngineConnection& provider);

    std::recursive_mutex mutex_;
    std::map<Key, std::shared_ptr<SharedEngineFile>> files_;
    std::map<Key, std::set<IMountedStorage*>> storages_;  // the key's path is empty
};

}  // namespace korvane
