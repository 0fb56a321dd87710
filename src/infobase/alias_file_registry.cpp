// The open files of alias storages: the sharing rule between opens, closing at the last close, and
// the copies and moves that must know what is open.
#include "infobase/alias_file_registry.h"
#include "infobase/infobase_support.h"

#include "interfaces/mounted_storage.h"
#include "platform/core/case_fold.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"

namespace korvane {

namespace {

// Keeps one shared open per real file in a map keyed by normalised, case-folded URL text, so
// spellings that differ only in case meet at one entry. An open joins or makes the entry, a close
// takes its mode back out and drops the entry after the last one, and copy and move consult the
// map before they touch the file system. A second map holds the storages under each name. One
// mutex guards both maps and stays held through the file operations, so no open can slip in
// between a check and the copy or move relying on it.
core::wstring key_of(const core::URL& url) { return url.normalized().foldedText(); }

}  // namespace

AliasFileRegistry& AliasFileRegistry::instance() {
    // Never destroyed: handles released by static destructors of other objects may still close.
    static AliasFileRegistry* registry = new AliasFileRegistry();
    return *registry;
}

std::shared_ptr<SharedAliasFile> AliasFileRegistry::open(const core::URL& url, int32_t mode,
                                                         const core::wstring& path) {
    std::lock_guard lock(mutex_);
    const core::wstring key = key_of(url);
    auto found = files_.find(key);
    if (found != files_.end()) {
        // Checked before registerOpen, so a refused open changes nothing in the entry.
        if (!storage_sharing_allows(found->second->openState(), mode)) throw core::FileException(5, path);
        found->second->registerOpen(mode);
        return found->second;
    }
    // Made before the entry is added: if the constructor throws, the map keeps no trace of the
    // file.
    auto file = std::make_shared<SharedAliasFile>(url.normalized(), path, mode);
    files_.emplace(key, file);
    return file;
}

void AliasFileRegistry::close(const SharedAliasFile& file, int32_t mode) {
    std::lock_guard lock(mutex_);
    auto found = files_.find(key_of(file.url()));
    // The URL alone is not enough: a later open may have put another object under the same key,
    // and its opens must not be ended here.
    if (found == files_.end() || found->second.get() != &file) return;
    if (!found->second->unregisterOpen(mode)) return;
    // Keeps the object alive past the erase, which also invalidates found. The entry goes first,
    // so a flush that throws leaves no finished file in the map.
    const std::shared_ptr<SharedAliasFile> last = found->second;
    files_.erase(found);
    last->flush();
}

std::shared_ptr<SharedAliasFile> AliasFileRegistry::findOpen(const core::URL& url) {
    std::lock_guard lock(mutex_);
    auto found = files_.find(key_of(url));
    return found == files_.end() ? nullptr : found->second;
}

void AliasFileRegistry::copy(const core::URL& from, const core::URL& to, const core::wstring& fromPath,
                             const core::wstring& toPath) {
    std::lock_guard lock(mutex_);
    auto target = files_.find(key_of(to));
    if (target != files_.end() && !storage_sharing_allows(target->second->openState(), copy_target_mode))
        throw core::FileException(5, toPath);
    auto source = files_.find(key_of(from));
    if (source != files_.end() && !storage_sharing_allows(source->second->openState(), copy_source_mode))
        throw core::FileException(5, fromPath);
    core::current_file_system()->copy(from, to);
}

void AliasFileRegistry::move(const core::URL& from, const core::URL& to, const core::wstring& fromPath,
                             const core::wstring& toPath) {
    std::lock_guard lock(mutex_);
    // Stricter than copy: one open of either end refuses the move, whatever sharing it allows.
    if (files_.count(key_of(from))) throw core::FileException(5, fromPath);
    if (files_.count(key_of(to))) throw core::FileException(5, toPath);
    core::current_file_system()->move(from, to);
}

void AliasFileRegistry::addStorage(const core::wstring& storageName, const core::URL& base,
                                   IMountedStorage* storage) {
    std::lock_guard lock(mutex_);
    auto [entry, added] = storages_.try_emplace(core::to_lower(storageName));
    if (added) entry->second.base = base;
    entry->second.storages.insert(storage);
}

IMountedStorage* AliasFileRegistry::storageByName(const core::wstring& storageName, core::URL* base) {
    std::lock_guard lock(mutex_);
    auto found = storages_.find(core::to_lower(storageName));
    if (found == storages_.end()) return nullptr;
    if (base != nullptr) *base = found->second.base;
    // An entry holds at least one storage, because removeStorage drops it with its last one, so
    // begin() can be dereferenced.
    return *found->second.storages.begin();
}

void AliasFileRegistry::removeStorage(const core::wstring& storageName, IMountedStorage* storage) {
    std::lock_guard lock(mutex_);
    auto found = storages_.find(core::to_lower(storageName));
    if (found == storages_.end()) return;
    found->second.storages.erase(storage);
    if (found->second.storages.empty()) storages_.erase(found);
}

}  // namespace korvane
