// AliasFileRegistry: the process's open files of alias storages (one shared platform open per real
// file) and the alias storages by name with their base URLs.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "infobase/shared_alias_file.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace korvane {

class IMountedStorage;

class AliasFileRegistry {
  public:
    static AliasFileRegistry& instance();

    // Registers one open of the real file, opening it on its first open. FileException 5 for an
    // open that the file's other opens do not allow; the platform's errors pass on.
    std::shared_ptr<SharedAliasFile> open(const core::URL& url, int32_t mode, const core::wstring& path);
    // Ends one open; the last one flushes and closes the real file.
    void close(const SharedAliasFile& file, int32_t mode);
    std::shared_ptr<SharedAliasFile> findOpen(const core::URL& url);
    // The platform's copy and move between real files, refused (5) while an open does not allow it.
    void copy(const core::URL& from, const core::URL& to, const core::wstring& fromPath,
              const core::wstring& toPath);
    void move(const core::URL& from, const core::URL& to, const core::wstring& fromPath,
              const core::wstring& toPath);

    // A name registered again keeps its first base URL.
    void addStorage(const core::wstring& storageName, const core::URL& base, IMountedStorage* storage);
    // The first storage of the name (not counted) and its base URL; null when none.
    IMountedStorage* storageByName(const core::wstring& storageName, core::URL* base = nullptr);
    void removeStorage(const core::wstring& storageName, IMountedStorage* storage);

  private:
    struct Entry {
        std::set<IMountedStorage*> storages;
        core::URL base;
    };

    std::mutex mutex_;
    std::map<core::wstring, std::shared_ptr<SharedAliasFile>> files_;  // by folded real URL text
    std::map<core::wstring, Entry> storages_;                         // by lower-case storage name
};

}  // namespace korvane
