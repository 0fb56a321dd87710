// The engine file storage: opens through the process's open-file registry (one shared copy per
// file), finds and removals through the provider, copies and moves between the storages of one
// data file through the registry.
#include "infobase/engine_file_storage.h"

#include "infobase/engine_attribute_setter.h"
#include "infobase/engine_file_handle.h"
#include "infobase/url_file_storage.h"
#include "infobase/url_file_storage_aliases.h"
#include "platform/core/disk_file.h"
#include "platform/core/exception.h"

namespace korvane {

namespace {

core::wstring pattern_of(const core::wstring& folder, const char16_t* mask) {
    return mask != nullptr ? folder + mask : folder;
}

}  // namespace

// Withdraws the registration made by init, with the same name and pointer. A storage that was
// never set up has an empty name and no provider, so there is nothing to withdraw.
EngineFileStorage::~EngineFileStorage() {
    if (!storageName_.empty() && provider_ && registry_) registry_->removeStorage(storageName_, this);
}

namespace {

// The writers' lock of a storage, held while the object lives.
class WritersLock final : public core::Implements<core::IUnknown> {
public:
    core::PathLock lock;
};

}  // namespace

void EngineFileStorage::setWritersLockPath(const std::string& nativePath) {
    std::lock_guard lock(mutex_);
    writersLockPath_ = nativePath;
}

// The result and `out` say different things. False means that no lock path is set; true means that
// one is set, even when the lock was not obtained, and then `out` stays null. A caller has to look
// at both.
bool EngineFileStorage::tryLockWriters(core::InterfacePtr<core::IUnknown>& out, const core::URL& folder) {
    out = nullptr;
    std::string path;
    {
        // The path is copied out so that mutex_ is not held while the lock file is tried.
        std::lock_guard lock(mutex_);
        path = writersLockPath_;
    }
    if (path.empty()) return false;
    core::InterfacePtr<WritersLock> held(new WritersLock());
    // On success `out` keeps the lock object alive after `held` goes; on refusal the object dies
    // here with `held`.
    if (held->lock.tryAcquire(path, true, folder)) out = core::InterfacePtr<core::IUnknown>(held.get());
    return true;
}

void EngineFileStorage::setUp(const core::wstring& name, const core::wstring& id, const core::wstring& storageName,
                              IEngineConnection* provider) {
    // An empty name is refused because the destructor reads it as a storage that was never set up.
    if (provider == nullptr || storageName.empty()) throw core::FileException(8, storageName);
    std::lock_guard lock(mutex_);
    // A second init would leave the first registration behind.
    if (provider_) throw core::FileException(8, key_);
    name_ = name;
    id_ = id;
    storageName_ = storageName;
    // For example, name "a", id "b" and storage "Params" give the key "a/b/Params".
    key_ = name + u"/" + id + u"/" + storageName;
    provider_ = core::InterfacePtr<IEngineConnection>(provider);
    registry_ = url_file_storage();
}

void EngineFileStorage::init(const core::wstring& name, const core::wstring& id, const core::wstring& storageName,
                             IEngineConnection* provider) {
    // This comes first because registry() throws until registry_ is set, and engineProvider()
    // returns null until provider_ is.
    setUp(name, id, storageName, provider);
    // Outside the storage's lock: the registry asks the storage for its data file.
    registry(storageName)->addStorage(storageName, this);
}

// The reference stays good after the lock is left, since provider_ is set once and then kept until
// the storage dies. The path only goes into the exception.
IEngineConnection& EngineFileStorage::provider(const core::wstring& path) {
    std::lock_guard lock(mutex_);
    if (!provider_) throw core::FileException(8, path);
    return *provider_;
}

core::InterfacePtr<IUrlFileStorage> EngineFileStorage::registry(const core::wstring& path) {
    std::lock_guard lock(mutex_);
    if (!registry_) throw core::FileException(8, path);
    return registry_;
}

// `out` is filled last, so a failure at any step leaves it null.
void EngineFileStorage::open(core::InterfacePtr<IStorageFileHandle>& out, const core::wstring& path, int32_t mode) {
    out = nullptr;
    if (path.empty()) throw core::FileException(3, path);
    bool create = false, truncate = false;
    // Access 16, 18 and 26 create a missing file and empty an existing one; 17 creates but keeps
    // existing content; 8 and 24 do neither. Any other value is refused before the registry is
    // touched.
    switch (mode & storage_mode_access_bits) {
        case 16:
        case 18:
        case 26: create = truncate = true; break;
        case 17: create = true; break;
        case 8:
        case 24: break;
        default: throw core::FileException(8, path);
    }
    IEngineConnection& engine = provider(path);
    core::InterfacePtr<IUrlFileStorage> files = registry(path);
    core::InterfacePtr<ISharedEngineFile> shared(files->open(path, create, mode, engine, storageName_));
    // From here the open is registered: the handle ends it, also when the cut fails.
    core::InterfacePtr<IStorageFileHandle> handle(
        new EngineFileHandle(files, shared, storageName_, mode, core::InterfacePtr<IEngineConnection>(&engine)));
    // The cut goes straight to the shared copy: the handle's own setSize would first demand the
    // write bit in the mode.
    if (truncate) shared->setSize(0);
    out = std::move(handle);
}

// When nothing matches, `out` is null and `records` keeps whatever the caller had in it, so test
// `out` before reading the records.
void EngineFileStorage::find(core::InterfacePtr<IStorageAttributeSetter>& out, const core::wstring& folder,
                             const char16_t* mask, std::vector<StorageFileRecord>& records) {
    out = nullptr;
    IEngineConnection& engine = provider(folder);
    core::InterfacePtr<IUrlFileStorage> files = registry(folder);
    std::vector<StoredFileEntry> entries;
    engine.listFiles(storageName_, pattern_of(folder, mask), entries);
    std::vector<StorageFileRecord> found;
    found.reserve(entries.size());
    for (const StoredFileEntry& entry : entries) {
        StorageFileRecord record{entry.name, entry.creation, entry.modified, entry.size, entry.attributes};
        // A file written through an open that is not closed yet shows its new state.
        if (auto open = files->findOpen(entry.name, storageName_, engine)) {
            // Only the time and size come from the open copy; name, creation time and attributes
            // stay as the provider listed them.
            record.modified = open->modificationTime();
            record.size = static_cast<uint32_t>(open->size());
        }
        found.push_back(std::move(record));
    }
    if (found.empty()) return;
    // Copied before the list is moved into the setter below; the other way round the caller would
    // receive an emptied list.
    records = found;
    out = core::InterfacePtr<IStorageAttributeSetter>(new EngineAttributeSetter(
        storageName_, std::move(found), core::InterfacePtr<IEngineConnection>(&engine), files));
}

// Folders exist here only as the leading part of file names, so every path is refused.
void EngineFileStorage::createFolder(const core::wstring& path) { throw core::FileException(8, path); }

void EngineFileStorage::remove(const core::wstring& path, const char16_t* mask) {
    const core::wstring pattern = pattern_of(path, mask);
    // Only an empty path with a null or empty mask ends here; an empty path with the mask "*" goes
    // on as the pattern "*".
    if (pattern.empty()) throw core::FileException(3, path);
    registry(path)->removeFiles(pattern, storageName_, provider(path));
}

core::wstring EngineFileStorage::key() {
    std::lock_guard lock(mutex_);
    return key_;
}

void EngineFileStorage::copy(const core::wstring& from, const core::wstring& to, const core::wstring& targetStorage) {
    byName(from, to, targetStorage, false);
}

void EngineFileStorage::move(const core::wstring& from, const core::wstring& to, const core::wstring& targetStorage) {
    byName(from, to, targetStorage, true);
}

// Shared body of copy and move. Both paths are checked before anything is looked up, so a bad call
// changes nothing.
void EngineFileStorage::byName(const core::wstring& from, const core::wstring& to, const core::wstring& targetStorage,
                               bool moving) {
    if (from.empty()) throw core::FileException(3, from);
    if (to.empty()) throw core::FileException(3, to);
    IEngineConnection& engine = provider(from);
    core::InterfacePtr<IUrlFileStorage> files = registry(from);
    // A storage of the same data file first; else an alias storage of the name, file to file.
    const auto lookup = files.query<IUrlFileStorageLookup>();
    if (!lookup) throw core::FileException(8, from);
    // The engine is passed with the name because another data file in the process may have a
    // storage of the same name.
    if (lookup->knowsStorage(targetStorage, engine)) {
        if (moving) files->rename(from, to, storageName_, targetStorage, engine);
        else files->copy(from, to, storageName_, targetStorage, engine);
        return;
    }
    // Held for the whole transfer: the last other holder may let it go meanwhile.
    const core::InterfacePtr<IMountedStorage> alias = url_file_storage_aliases()->storageByName(targetStorage);
    if (!alias) throw core::FileException(2, to);
    transfer_file(*this, from, *alias, to, moving);
}

// The pointer is not counted, so the caller may use it only while something else keeps the
// provider alive. It is null before init.
IEngineConnection* EngineFileStorage::engineProvider() {
    std::lock_guard lock(mutex_);
    return provider_.get();
}

core::wstring EngineFileStorage::storageName() {
    std::lock_guard lock(mutex_);
    return storageName_;
}

// Like byName, but the target is given as an object, so no name has to be found.
void EngineFileStorage::transferTo(const core::wstring& from, IMountedStorage& target, const core::wstring& to,
                                   bool moving) {
    if (from.empty()) throw core::FileException(3, from);
    if (to.empty()) throw core::FileException(3, to);
    IEngineConnection& engine = provider(from);
    // A target that does not offer IStorageTransfer gives null here and takes the file to file
    // path at the end.
    auto other = core::InterfacePtr<IMountedStorage>(&target).query<IStorageTransfer>();
    // The storages of one data file: the registry copies or renames within it.
    if (other && other->engineProvider() == &engine) {
        // Same data file means the same connection object, compared by address: "Params" and
        // "Config" set up over one connection meet here, two "Params" over different connections
        // do not.
        core::InterfacePtr<IUrlFileStorage> files = registry(from);
        if (moving) files->rename(from, to, storageName_, other->storageName(), engine);
        else files->copy(from, to, storageName_, other->storageName(), engine);
        return;
    }
    transfer_file(*this, from, target, to, moving);
}

}  // namespace korvane
