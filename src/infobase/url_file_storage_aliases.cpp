// The open files of alias storages: the sharing rule between opens, closing at the last close, and
// the copies and moves that must know what is open.
#include "infobase/url_file_storage_aliases.h"

#include "infobase/alias_file_storage.h"
#include "infobase/infobase_support.h"
#include "infobase/url_file_storage.h"
#include "interfaces/mounted_storage.h"
#include "platform/core/case_fold.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/step_points.h"

namespace korvane {

namespace {

// Normalizing and then folding gives different spellings of one real URL the same key, so they
// share one entry. Every lookup in `files` has to go through this function, or an open file would
// be missed.
core::wstring key_of(const core::URL& url) { return url.normalized().foldedText(); }

}  // namespace

core::InterfacePtr<IUrlFileStorageAliases> url_file_storage_aliases() {
    return own_instance<UrlFileStorageAliases, IUrlFileStorageAliases>();
}

UrlFileStorageAliases::State& UrlFileStorageAliases::state() {
    // Initialized once even if threads race here, and not deleted, so a late close at process exit
    // still finds the registry.
    static State* const shared = new State();
    return *shared;
}

// Lets a caller hold the registry across several calls. The methods lock the same mutex again, and
// `copy` and `move` do so through `copyFile` and `moveFile`, so it has to stay re-entrant.
void UrlFileStorageAliases::lock() { state().mutex.lock(); }

void UrlFileStorageAliases::unlock() { state().mutex.unlock(); }

// The returned pointer is borrowed. Each successful open must be matched by one `close` with the
// same URL and mode.
ISharedAliasFile* UrlFileStorageAliases::open(const core::URL& real, int32_t mode, const core::wstring& path) {
    std::lock_guard lock(state().mutex);
    const core::wstring key = key_of(real);
    auto found = state().files.find(key);
    if (found != state().files.end()) {
        // Checked before the open is registered, so a refused one leaves the counts unchanged. The
        // error names the caller's path, not the real URL.
        if (!storage_sharing_allows(found->second->openState(), mode)) throw core::FileException(5, path);
        found->second->registerOpen(mode);
        // The map's reference holds the file until the close that ends this open.
        return found->second.get();
    }
    // The first open's mode goes through the constructor, not `registerOpen`. If construction
    // throws, nothing has been listed.
    core::InterfacePtr<SharedAliasFile> file(new SharedAliasFile(real.normalized(), path, mode));
    state().files.emplace(key, file);
    return file.get();
}

void UrlFileStorageAliases::close(const core::URL& real, int32_t mode) {
    std::lock_guard lock(state().mutex);
    auto found = state().files.find(key_of(real));
    if (found == state().files.end()) return;
    // With two opens of a file, the first close returns here and the second goes on to flush.
    if (!found->second->unregisterOpen(mode)) return;
    // This reference keeps the file alive once its entry is erased. Erasing first means that a
    // failing flush leaves no closed file listed, and the lock, held to the end, makes a new open
    // of the same URL wait for the flush.
    const core::InterfacePtr<SharedAliasFile> last = found->second;
    state().files.erase(found);
    last->flush();
}

// Gives a counted reference but registers no open, so it does not delay the last close. The holder
// may keep an object that is no longer listed.
core::InterfacePtr<ISharedAliasFile> UrlFileStorageAliases::findOpen(const core::URL& real) {
    core::InterfacePtr<ISharedAliasFile> held;
    {
        std::lock_guard lock(state().mutex);
        auto found = state().files.find(key_of(real));
        // Counted under the lock, as for UrlFileStorage.
        if (found != state().files.end()) held = core::InterfacePtr<ISharedAliasFile>(found->second.get());
    }
    core::reach_step(registry_handed_out_step);
    return held;
}

void UrlFileStorageAliases::remove(const core::wstring& path, const char16_t* mask, const core::URL& base) {
    std::lock_guard lock(state().mutex);
    // Open files are not looked up: the platform decides.
    core::current_file_system()->remove(path.empty() ? base : alias_real_url(base, path), mask);
}

// Takes no lock itself; the caller must hold the registry's.
core::URL UrlFileStorageAliases::realOf(const core::wstring& storageName, const core::wstring& path) {
    auto found = state().storages.find(core::to_lower(storageName));
    if (found == state().storages.end()) throw core::FileException(2, storageName + u"/" + path);
    return alias_real_url(found->second.base, path);
}

void UrlFileStorageAliases::copy(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
                                 const core::wstring& toStorage) {
    // Held from resolving the names to the end of the copy, so neither storage can be removed or
    // rebased in between.
    std::lock_guard lock(state().mutex);
    const core::URL source = realOf(fromStorage, from);
    const core::URL target = realOf(toStorage, to);
    copyFile(source, target, from, to);
}

void UrlFileStorageAliases::move(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
                                 const core::wstring& toStorage) {
    std::lock_guard lock(state().mutex);
    const core::URL source = realOf(fromStorage, from);
    const core::URL target = realOf(toStorage, to);
    moveFile(source, target, from, to);
}

void UrlFileStorageAliases::copyFile(const core::URL& from, const core::URL& to, const core::wstring& fromPath,
                                     const core::wstring& toPath) {
    std::lock_guard lock(state().mutex);
    auto target = state().files.find(key_of(to));
    // An open target is not refused outright: the copy is judged as if it were one more open, in
    // `copy_target_mode`. The target is tested before the source, so if both refuse, the error
    // names `toPath`.
    if (target != state().files.end() && !storage_sharing_allows(target->second->openState(), copy_target_mode))
        throw core::FileException(5, toPath);
    auto source = state().files.find(key_of(from));
    if (source != state().files.end() && !storage_sharing_allows(source->second->openState(), copy_source_mode))
        throw core::FileException(5, fromPath);
    core::current_file_system()->copy(from, to);
}

void UrlFileStorageAliases::moveFile(const core::URL& from, const core::URL& to, const core::wstring& fromPath,
                                     const core::wstring& toPath) {
    std::lock_guard lock(state().mutex);
    // Stricter than a copy: any open at either end refuses the move, whatever its mode. Moving an
    // open file would leave its entry under the old URL's key.
    if (state().files.count(key_of(from))) throw core::FileException(5, fromPath);
    if (state().files.count(key_of(to))) throw core::FileException(5, toPath);
    core::current_file_system()->move(from, to);
}

void UrlFileStorageAliases::addStorage(const core::wstring& storageName, const core::wstring& baseText,
                                       IMountedStorage* storage) {
    // The entry keeps the text as it was given; the storage's paths are read against it as a folder.
    const core::URL base = core::URL::parse(baseText, false);
    std::lock_guard lock(state().mutex);
    // The first storage of a name fixes the base. Adding "Docs" with base A and then "docs" with
    // base B gives one entry, "docs", that keeps A.
    auto [entry, added] = state().storages.try_emplace(core::to_lower(storageName));
    if (added) entry->second.base = base;
    // The map owns no reference, so a storage must be removed before it is freed. Adding the same
    // pointer twice leaves one record, which a single removal clears.
    entry->second.storages.emplace(storage, core::object_root_of(storage));
}

core::InterfacePtr<IMountedStorage> UrlFileStorageAliases::storageByName(const core::wstring& storageName) {
    core::InterfacePtr<IMountedStorage> held;
    {
        std::lock_guard lock(state().mutex);
        auto found = state().storages.find(core::to_lower(storageName));
        // As for UrlFileStorage: one still listed is whole; a dying one is passed over.
        if (found != state().storages.end())
            for (const auto& [storage, root] : found->second.storages)
                if ((held = core::hold_if_alive(storage, root))) break;
    }
    core::reach_step(registry_handed_out_step);
    return held;
}

// An unknown name gives a default-constructed URL, where `realOf` throws.
core::URL UrlFileStorageAliases::storageBase(const core::wstring& storageName) {
    std::lock_guard lock(state().mutex);
    auto found = state().storages.find(core::to_lower(storageName));
    return found == state().storages.end() ? core::URL() : found->second.base;
}

void UrlFileStorageAliases::removeStorage(const core::wstring& storageName, IMountedStorage* storage) {
    std::lock_guard lock(state().mutex);
    auto found = state().storages.find(core::to_lower(storageName));
    if (found == state().storages.end()) return;
    found->second.storages.erase(storage);
    // The base goes with the last storage, so the next `addStorage` of this name may set another.
    if (found->second.storages.empty()) state().storages.erase(found);
}

}  // namespace korvane
