// The open files of data-file storages: loading on first open, the sharing rule between opens,
// writing back at the last close, and the copies, renames and removals that must know what is open.
#include "infobase/url_file_storage.h"

#include <algorithm>
#include <vector>

#include "dataaccess/file_engine_storage.h"
#include "infobase/infobase_support.h"
#include "infobase/storage_transfer.h"
#include "interfaces/engine_connection.h"
#include "interfaces/mounted_storage.h"
#include "platform/core/case_fold.h"
#include "platform/core/exception.h"
#include "platform/core/lock_rank.h"
#include "platform/core/step_points.h"
#include "platform/core/temp_file.h"

namespace korvane {

namespace {

// The shared copy's contents: a platform temporary file (kept in memory only up to 32768 bytes, so
// a large stored file does not sit in memory).
core::InterfacePtr<core::IFile> new_copy_file() {
    core::InterfacePtr<core::IFile> file = core::create_temp_file();
    if (auto temp = file.query<core::ITempFile>()) temp->setMemoryThreshold(32768);
    return file;
}

core::InterfacePtr<core::IFile> stored_copy(const void* data, size_t size) {
    core::InterfacePtr<core::IFile> file = new_copy_file();
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(size - done, 32768));
        file->write(bytes + done, piece);
        done += piece;
    }
    file->seek(0, core::seek_begin);
    return file;
}

std::vector<uint8_t> whole_contents(ISharedEngineFile& file) {
    std::vector<uint8_t> bytes(static_cast<size_t>(file.size()));
    uint32_t done = 0;
    while (done < bytes.size()) {
        const uint32_t n = file.readAt(done, bytes.data() + done, static_cast<uint32_t>(bytes.size()) - done);
        if (n == 0) break;
        done += n;
    }
    bytes.resize(done);
    return bytes;
}

// The listed record of one stored file (creation time and attributes), or FileException 1.
StoredFileEntry stored_entry(IEngineConnection& provider, const core::wstring& storageName, const core::wstring& path) {
    std::vector<StoredFileEntry> entries;
    provider.listFiles(storageName, path, entries);
    for (const StoredFileEntry& entry : entries)
        if (core::equals_nocase(entry.name, path)) return entry;
    throw core::FileException(1, path);
}

void set_times_and_attributes(IEngineConnection& provider, const core::wstring& storageName, const core::wstring& path,
                              const core::Date& creation, const core::Date& modified, uint32_t attributes) {
    const uint64_t created = creation.ticks();
    const uint64_t changed = modified.ticks();
    provider.setFileProperty(storageName, path, file_property_creation, &created, sizeof created);
    provider.setFileProperty(storageName, path, file_property_modified, &changed, sizeof changed);
    provider.setFileProperty(storageName, path, file_property_attributes, &attributes, sizeof attributes);
}

}  // namespace

core::InterfacePtr<IUrlFileStorage> url_file_storage() { return own_instance<UrlFileStorage, IUrlFileStorage>(); }

UrlFileStorage::State& UrlFileStorage::state() {
    static State* const shared = new State();
    return *shared;
}

void UrlFileStorage::lock() { state().mutex.lock(); }

void UrlFileStorage::unlock() { state().mutex.unlock(); }

UrlFileStorage::Key UrlFileStorage::keyOf(IEngineConnection& provider, const core::wstring& storageName,
                                          const core::wstring& path) {
    return {&provider, core::to_lower(storageName + u"/" + path)};
}

core::InterfacePtr<SharedEngineFile> UrlFileStorage::load(const core::wstring& path, const core::wstring& storageName,
                                                          int32_t mode, bool create, IEngineConnection& provider) {
    StoredFileContent stored;
    if (provider.readFile(storageName, path, stored)) {
        if ((mode & storage_mode_write) && (stored.attributes & 1)) throw core::FileException(4, path);
        const size_t size = stored.data ? stored.data->size() : 0;
        auto contents = stored_copy(size ? stored.data->data() : nullptr, size);
        return core::InterfacePtr<SharedEngineFile>(
            new SharedEngineFile(contents, path, storageName, stored.modified, mode));
    }
    if (!create) return nullptr;
    provider.createFile(storageName, path);
    return core::InterfacePtr<SharedEngineFile>(
        new SharedEngineFile(new_copy_file(), path, storageName, core::Date::getCurrentDate(), mode));
}

ISharedEngineFile* UrlFileStorage::open(const core::wstring& path, bool create, int32_t mode,
                                        IEngineConnection& provider, const core::wstring& storageName) {
    const core::LockRankMark rank(core::LockRank::file_storage);
    std::lock_guard lock(state().mutex);
    const Key key = keyOf(provider, storageName, path);
    auto found = state().files.find(key);
    if (found != state().files.end()) {
        if (!storage_sharing_allows(found->second->openState(), mode)) throw core::FileException(5, path);
        found->second->registerOpen(mode);
        // The map's reference holds the file until the close that ends this open.
        return found->second.get();
    }
    core::InterfacePtr<SharedEngineFile> file = load(path, storageName, mode, create, provider);
    if (!file) throw core::FileException(1, path);
    state().files.emplace(key, file);
    return file.get();
}

core::InterfacePtr<SharedEngineFile> UrlFileStorage::endOpen(const core::wstring& path,
                                                             const core::wstring& storageName, int32_t mode,
                                                             IEngineConnection& provider) {
    auto found = state().files.find(keyOf(provider, storageName, path));
    if (found == state().files.end()) return {};
    if (!found->second->unregisterOpen(mode)) return {};
    return found->second;
}

void UrlFileStorage::forgetClosed(const core::wstring& path, const core::wstring& storageName,
                                  IEngineConnection& provider) {
    auto found = state().files.find(keyOf(provider, storageName, path));
    if (found == state().files.end() || found->second->isOpen() || found->second->hasChanges()) return;
    state().files.erase(found);
}

void UrlFileStorage::close(const core::wstring& path, const core::wstring& storageName, int32_t mode,
                           IEngineConnection& provider) {
    const core::LockRankMark rank(core::LockRank::file_storage);
    std::lock_guard lock(state().mutex);
    const core::InterfacePtr<SharedEngineFile> last = endOpen(path, storageName, mode, provider);
    if (!last) return;
    // Changes whose write-back failed and was reported to the caller (a flush) are not made by the
    // close behind its back: the copy goes unwritten, and the next open reads the stored file.
    if (last->writeBackReportedFailed()) {
        state().files.erase(keyOf(provider, storageName, path));
        return;
    }
    // A copy whose write-back fails here stays listed, closed, with its changes (a close cannot
    // report): the next open shares it and its last close writes it again.
    last->flush(provider);
    forgetClosed(path, storageName, provider);
}

void UrlFileStorage::closeUnwritten(const core::wstring& path, const core::wstring& storageName, int32_t mode,
                                    IEngineConnection& provider) {
    const core::LockRankMark rank(core::LockRank::file_storage);
    std::lock_guard lock(state().mutex);
    const core::InterfacePtr<SharedEngineFile> last = endOpen(path, storageName, mode, provider);
    if (!last) return;
    if (last->writeBackReportedFailed()) {
        state().files.erase(keyOf(provider, storageName, path));
        return;
    }
    forgetClosed(path, storageName, provider);
}

core::InterfacePtr<SharedEngineFile> UrlFileStorage::openFile(const core::wstring& path,
                                                              const core::wstring& storageName,
                                                              IEngineConnection& provider) {
    std::lock_guard lock(state().mutex);
    auto found = state().files.find(keyOf(provider, storageName, path));
    return found == state().files.end() ? nullptr : found->second;
}

core::InterfacePtr<ISharedEngineFile> UrlFileStorage::findOpen(const core::wstring& path,
                                                               const core::wstring& storageName,
                                                               IEngineConnection& provider) {
    // Counted under the registry's lock: another thread's last close from here on leaves the
    // caller's copy whole.
    core::InterfacePtr<ISharedEngineFile> found(openFile(path, storageName, provider).get());
    core::reach_step(registry_handed_out_step);
    return found;
}

void UrlFileStorage::removeFiles(const core::wstring& pattern, const core::wstring& storageName,
                                 IEngineConnection& provider) {
    const core::LockRankMark rank(core::LockRank::file_storage);
    std::lock_guard lock(state().mutex);
    // The provider compares stored names with these: the open files of this storage.
    std::vector<core::wstring> open;
    for (const auto& [key, file] : state().files)
        if (key.first == &provider && core::equals_nocase(file->storageName(), storageName))
            open.push_back(file->path());
    provider.removeFiles(storageName, pattern, open);
}

void UrlFileStorage::rename(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
                            const core::wstring& toStorage, IEngineConnection& provider) {
    const core::LockRankMark rank(core::LockRank::file_storage);
    std::lock_guard lock(state().mutex);
    if (state().files.count(keyOf(provider, fromStorage, from))) throw core::FileException(5, from);
    if (state().files.count(keyOf(provider, toStorage, to))) throw core::FileException(5, to);
    provider.moveFile(fromStorage, from, toStorage, to);
}

void UrlFileStorage::copy(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
                          const core::wstring& toStorage, IEngineConnection& provider) {
    const core::LockRankMark rank(core::LockRank::file_storage);
    std::lock_guard lock(state().mutex);
    core::InterfacePtr<SharedEngineFile> source = openFile(from, fromStorage, provider);
    core::InterfacePtr<SharedEngineFile> target = openFile(to, toStorage, provider);
    if (target && !storage_sharing_allows(target->openState(), copy_target_mode)) throw core::FileException(5, to);
    if (source) {
        if (!storage_sharing_allows(source->openState(), copy_source_mode)) throw core::FileException(5, from);
        const StoredFileEntry entry = stored_entry(provider, fromStorage, from);
        const core::Date modified = source->modificationTime();
        if (target) {
            const uint64_t total =
                copy_in_steps([&](uint64_t at, void* buffer, uint32_t n) { return source->readAt(at, buffer, n); },
                              [&](uint64_t at, const void* buffer, uint32_t n) { target->writeAt(at, buffer, n); });
            target->setSize(total);
            target->setModificationTime(modified);
            set_times_and_attributes(provider, toStorage, to, entry.creation, modified, entry.attributes);
            return;
        }
        // Makes the destination in the engine when it is missing.
        load(to, toStorage, copy_target_mode, true, provider);
        const std::vector<uint8_t> bytes = whole_contents(*source);
        provider.setFileProperty(toStorage, to, file_property_content, bytes.data(),
                                 static_cast<uint32_t>(bytes.size()));
        set_times_and_attributes(provider, toStorage, to, entry.creation, modified, entry.attributes);
        return;
    }
    if (target) {
        core::InterfacePtr<SharedEngineFile> loaded = load(from, fromStorage, copy_source_mode, false, provider);
        if (!loaded) throw core::FileException(1, from);
        const StoredFileEntry entry = stored_entry(provider, fromStorage, from);
        const std::vector<uint8_t> bytes = whole_contents(*loaded);
        target->replaceContents(stored_copy(bytes.data(), bytes.size()), entry.modified);
        set_times_and_attributes(provider, toStorage, to, entry.creation, entry.modified, entry.attributes);
        return;
    }
    provider.copyFile(fromStorage, from, toStorage, to);
}

namespace {

// The data file a storage is over: the one it answers, null for a storage that answers none.
IEngineConnection* provider_of(IMountedStorage* storage) {
    auto transfer = core::query_interface<IStorageTransfer>(storage);
    return transfer ? transfer->engineProvider() : nullptr;
}

}  // namespace

void UrlFileStorage::addStorage(const core::wstring& storageName, IMountedStorage* storage) {
    if (storage == nullptr) return;
    IEngineConnection* provider = provider_of(storage);
    std::lock_guard lock(state().mutex);
    state().storages[Key{provider, core::to_lower(storageName + u"/")}].emplace(storage, core::object_root_of(storage));
}

bool UrlFileStorage::knowsStorage(const core::wstring& storageName, IEngineConnection& provider) {
    std::lock_guard lock(state().mutex);
    return state().storages.count(keyOf(provider, storageName, {})) != 0;
}

core::InterfacePtr<IMountedStorage> UrlFileStorage::storageByName(const core::wstring& storageName) {
    core::InterfacePtr<IMountedStorage> held;
    {
        std::lock_guard lock(state().mutex);
        const core::wstring name = core::to_lower(storageName + u"/");
        // A storage's destructor takes it out under this lock: one still listed is whole, and the
        // reference is taken only while its count has not reached zero.
        for (const auto& [key, storages] : state().storages) {
            if (key.second != name) continue;
            for (const auto& [storage, root] : storages)
                if ((held = core::hold_if_alive(storage, root))) break;
            if (held) break;
        }
    }
    core::reach_step(registry_handed_out_step);
    return held;
}

void UrlFileStorage::removeStorage(const core::wstring& storageName, IMountedStorage* storage) {
    std::vector<core::InterfacePtr<SharedEngineFile>> unwritten;
    IEngineConnection* provider = nullptr;
    {
        std::lock_guard lock(state().mutex);
        // The storage is not asked (it may be going): its data file is the one it was added under.
        const core::wstring name = core::to_lower(storageName + u"/");
        auto found = state().storages.begin();
        for (; found != state().storages.end(); ++found)
            if (found->first.second == name && found->second.count(storage) != 0) break;
        if (found == state().storages.end()) return;
        provider = const_cast<IEngineConnection*>(found->first.first);
        found->second.erase(storage);
        if (!found->second.empty()) return;
        state().storages.erase(found);
        // The storage's last object goes: the copies kept closed because their write-back failed
        // leave the registry (another provider may come at the same address).
        for (auto file = state().files.begin(); file != state().files.end();) {
            if (provider != nullptr && file->first.first == provider && !file->second->isOpen() &&
                core::equals_nocase(file->second->storageName(), storageName)) {
                unwritten.push_back(file->second);
                file = state().files.erase(file);
            } else {
                ++file;
            }
        }
    }
    // Each is written once more, without waiting for another thread's transaction, through the
    // data file's files gate (taken before any storage lock).
    auto* gate = dynamic_cast<FileEngineStorage*>(provider);
    for (const core::InterfacePtr<SharedEngineFile>& file : unwritten) {
        if (file->writeBackReportedFailed()) continue;
        try {
            if (gate != nullptr) gate->passFilesGate(storageName, file->path(), false);
        } catch (const std::exception&) {
            continue;
        }
        try {
            file->flush(*provider);
        } catch (const std::exception&) {
            // The storage is going: nothing is left to write it later.
        }
        if (gate != nullptr) gate->leaveFilesGate();
    }
}

}  // namespace korvane
