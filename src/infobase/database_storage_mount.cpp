// Mounting the named storages of a data file: one engine file storage object per mount.
#include "infobase/database_storage_mount.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "infobase/infobase_service.h"
#include "interfaces/engine_connection.h"
#include "interfaces/engine_file_storage.h"
#include "interfaces/url_scheme.h"
#include "module/module_instance.h"
#include "platform/core/exception.h"
#include "platform/core/url_names.h"

namespace korvane {

// Puts a storage of a data file behind a folder URL: a new engine file storage object receives a
// fresh id, the storage's name and the adapter, then goes to the infobase service's URL scheme,
// which fills in the URL. That URL is the key for the later steps, naming the folder for messages
// and unmounting it.
core::wstring engine_storage_id_text(uint64_t number) {
    char text[32];
    // The letter, sixteen digits and the terminator take 18 of the 32 bytes; 26 gives
    // F000000000000001A.
    std::snprintf(text, sizeof text, "F%016llX", static_cast<unsigned long long>(number));
    return core::ascii_to_wide(text);
}

core::wstring engine_storage_id() {
    static std::atomic<uint64_t> counter{0};
    // The increment comes first, so ids start at 1, and being atomic it gives concurrent mounts
    // different ids.
    return engine_storage_id_text(++counter);
}

core::URL mount_database_storage(IEngineConnection* adapter, const core::wstring& storageName,
                                 const std::string& writersLockPath) {
    if (adapter == nullptr) throw core::FileException(3, storageName);
    auto storage = create_module_instance<IEngineFileStorageInit>(CLSID_EngineFileStorage);
    if (!storage) throw core::Exception(u"the engine file storage class is not available");
    storage->init(engine_storage_name, engine_storage_id(), storageName, adapter);
    // Set before the mount, so the storage cannot be reached through its URL without its lock
    // path.
    if (!writersLockPath.empty()) {
        const auto lock = storage.query<IEngineFileStorageLock>();
        if (!lock) throw core::Exception(u"the engine file storage cannot keep a writers' lock");
        lock->setWritersLockPath(writersLockPath);
    }
    core::InterfacePtr<IMountedStorage> mounted = storage.query<IMountedStorage>();
    if (!mounted) throw core::Exception(u"the engine file storage cannot be mounted");
    core::URL url;
    InfoBaseService::urlScheme()->mount(url, mounted.get());
    return url;
}

namespace {

// Naming and forgetting a folder both build their key here, so the two texts match with or without
// a final separator in the URL.
core::wstring folder_text(const core::URL& url) {
    core::wstring text = url.text();
    if (!text.empty() && !core::is_path_separator(text.back())) text += u'/';
    return text;
}

}  // namespace

void unmount_database_storage(const core::URL& url) {
    if (url.empty()) return;
    core::forget_url_folder(folder_text(url));
    InfoBaseService::urlScheme()->unmount(url);
}

void name_database_storage(const core::URL& url, const core::URL& directory, const core::wstring& storageName) {
    if (url.empty()) return;
    // Trailing slashes are dropped, so /srv/ib// becomes /srv/ib; the size test keeps a lone /
    // intact.
    std::string owner = directory.nativePath();
    while (owner.size() > 1 && owner.back() == '/') owner.pop_back();
    core::name_url_folder(folder_text(url), core::from_utf8(owner), storageName);
}

}  // namespace korvane
