// The alias file storage: real files under a base folder, shared opens through the alias registry,
// copies and moves within alias storages through the registry and to other kinds file to file.
#include "infobase/alias_file_storage.h"

#include "infobase/url_file_storage.h"
#include "infobase/url_file_storage_aliases.h"
#include "infobase/url_scheme.h"
#include "platform/core/disk_file.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"

namespace korvane {

namespace {

// The registry's own base and file-to-file operations (the registry object answers them too).
core::InterfacePtr<IUrlFileStorageAliasTransfer> transfers_of(
    const core::InterfacePtr<IUrlFileStorageAliases>& registry, const core::wstring& path) {
    auto transfers = registry.query<IUrlFileStorageAliasTransfer>();
    if (!transfers) throw core::FileException(8, path);
    return transfers;
}

}  // namespace

core::URL alias_base_folder(const core::URL& base) {
    core::URL folder = base.normalized();
    // Without the separator the last part of the base would be taken for a file name when a
    // relative path is combined with it, and the prefix test in alias_real_url would accept
    // sibling folders.
    if (!folder.endsWithSeparator()) folder = core::URL(folder.scheme(), folder.path() + u"/");
    return folder;
}

core::URL alias_real_url(const core::URL& given, const core::wstring& path) {
    const core::URL relative = core::URL::parse(path, false);
    if (!relative.isRelative()) throw core::FileException(4, path);
    // A base registered as its storage was given it may lack the closing separator.
    const core::URL base = alias_base_folder(given);
    core::URL real;
    try {
        real = base.combine(relative).normalized();
    } catch (const core::FileException&) {
        // The error is given again with the caller's path, so it names what the caller passed and
        // not the real location.
        throw core::FileException(4, path);
    }
    // Whatever the combination gave, only the base folder and what lies below it are reached.
    const core::wstring folder = base.foldedText();
    // The folder text ends with a separator, which makes this a test of whole folder names: under
    // a base ending in /data/a/, a result in /data/ab/ differs at the character after the a and is
    // refused. Both sides are case-folded.
    if (real.foldedText().compare(0, folder.size(), folder) != 0) throw core::FileException(4, path);
    return real;
}

AliasFileStorage::~AliasFileStorage() {
    // The registry was given a bare pointer to this object in init, so it must be taken out before
    // the object goes. An object that was never initialised has an empty name and skips this.
    if (!storageName_.empty() && registry_) registry_->removeStorage(storageName_, this);
}

void AliasFileStorage::init(const core::wstring& name, const core::wstring& id, const core::wstring& storageName,
                            const core::URL& base) {
    // A registration that the storage's end could not take out again is refused: under no name
    // (an empty one is never removed), or a second one (only the last would be removed).
    if (storageName.empty() || base.empty()) throw core::FileException(8, storageName);
    std::lock_guard lock(mutex_);
    if (!storageName_.empty()) throw core::FileException(8, key_);
    name_ = name;
    id_ = id;
    storageName_ = storageName;
    key_ = name + u"/" + id + u"/" + storageName;
    base_ = alias_base_folder(base);
    registry_ = url_file_storage_aliases();
    // The registry gets the base as it was given, while base_ has the closing separator;
    // alias_real_url adds the separator again for bases that come back from the registry.
    registry_->addStorage(storageName_, base.text(), this);
}

// Like base(), hands out a copy taken under the lock, so the file operations that follow run
// without holding mutex_.
core::InterfacePtr<IUrlFileStorageAliases> AliasFileStorage::registry(const core::wstring& path) {
    std::lock_guard lock(mutex_);
    if (!registry_) throw core::FileException(8, path);
    return registry_;
}

core::URL AliasFileStorage::base(const core::wstring& path) {
    std::lock_guard lock(mutex_);
    if (storageName_.empty()) throw core::FileException(8, path);
    return base_;
}

// Unlike base(), does not throw before init: it answers an empty URL, which transferTo reads as a
// storage that is not an alias.
core::URL AliasFileStorage::aliasBase() {
    std::lock_guard lock(mutex_);
    return base_;
}

core::wstring AliasFileStorage::storageName() {
    std::lock_guard lock(mutex_);
    return storageName_;
}

core::wstring AliasFileStorage::key() {
    std::lock_guard lock(mutex_);
    return key_;
}

void AliasFileStorage::open(core::InterfacePtr<IStorageFileHandle>& out, const core::wstring& path, int32_t mode) {
    out = nullptr;
    if (path.empty()) throw core::FileException(3, path);
    bool truncate = false;
    // Six values of the access bits are accepted. 16, 18 and 26 empty the file once it is open, 8,
    // 17 and 24 keep its contents, and another value is refused before the registry is asked.
    switch (mode & storage_mode_access_bits) {
        case 8:
        case 17:
        case 24: break;
        case 16:
        case 18:
        case 26: truncate = true; break;
        default: throw core::FileException(8, path);
    }
    const core::URL real = alias_real_url(base(path), path);
    core::InterfacePtr<IUrlFileStorageAliases> files = registry(path);
    core::InterfacePtr<ISharedAliasFile> shared(files->open(real, mode, path));
    // The handle is made before the truncation so that, if setSize throws, its release ends the
    // open just registered. Truncating only after files->open means that an open refused by the
    // sharing rule leaves the contents alone.
    core::InterfacePtr<IStorageFileHandle> handle(new AliasFileHandle(files, shared, real, mode));
    if (truncate) shared->setSize(0);
    out = std::move(handle);
}

void AliasFileStorage::find(core::InterfacePtr<IStorageAttributeSetter>& out, const core::wstring& folder,
                            const char16_t* mask, std::vector<StorageFileRecord>& records) {
    out = nullptr;
    const core::URL root = base(folder);
    core::URL where = folder.empty() ? root : alias_real_url(root, folder);
    const core::wstring text = where.path();
    // The base ends with a separator and a caller's folder may too; the search gets the folder
    // without it, so both spellings of a folder look in the same place.
    if (!text.empty() && (text.back() == u'/' || text.back() == u'\\'))
        where = core::URL(where.scheme(), text.substr(0, text.size() - 1));
    const size_t n = root.text().size();
    core::InterfacePtr<core::IFileIterator> entries;
    core::current_file_system()->find(entries, where, mask);
    std::vector<StorageFileRecord> found;
    // The iterator already stands on its first entry when find returns it, so next() is called
    // only after the body. A null iterator means no pass at all.
    for (bool more = static_cast<bool>(entries); more; more = entries->next()) {
        const core::wstring entry = entries->url().normalized().text();
        if (entry.size() <= n) continue;
        // Names are cut at the length of the root's text, not of the searched folder's, so they
        // are relative to the base: with a root ending in /data/, the entry /data/docs/a.txt is
        // listed as docs/a.txt. The cut goes by length alone, so both texts must be in normalised
        // form.
        const core::wstring name = entry.substr(n);
        if (name == u"." || name == u"..") continue;
        found.push_back(StorageFileRecord{name, entries->creationTime(), entries->modificationTime(),
                                          static_cast<uint32_t>(entries->size()), entries->attributes()});
    }
    // With nothing found, out stays null and the caller's records are left as they were.
    if (found.empty()) return;
    records = std::move(found);
    // Given the root and not the searched folder, because the listed names are relative to the
    // root and can be passed back to the setter unchanged.
    out = core::InterfacePtr<IStorageAttributeSetter>(new AliasAttributeSetter(root));
}

void AliasFileStorage::createFolder(const core::wstring& path) {
    core::current_file_system()->createFolder(alias_real_url(base(path), path));
}

void AliasFileStorage::remove(const core::wstring& path, const char16_t* mask) {
    const core::URL root = base(path);
    registry(path)->remove(path, mask, root);
}

void AliasFileStorage::copy(const core::wstring& from, const core::wstring& to, const core::wstring& targetStorage) {
    byName(from, to, targetStorage, false);
}

void AliasFileStorage::move(const core::wstring& from, const core::wstring& to, const core::wstring& targetStorage) {
    byName(from, to, targetStorage, true);
}

void AliasFileStorage::byName(const core::wstring& from, const core::wstring& to, const core::wstring& targetStorage,
                              bool moving) {
    if (from.empty()) throw core::FileException(3, from);
    if (to.empty()) throw core::FileException(3, to);
    // Alias storages are looked up first. An empty base means that the registry has no alias
    // storage of that name, and only then are the other mounted storages asked.
    const core::URL targetBase = transfers_of(registry(from), from)->storageBase(targetStorage);
    if (!targetBase.empty()) {
        betweenAliases(from, targetBase, to, moving);
        return;
    }
    // Held for the whole transfer: the last other holder may let it go meanwhile.
    const core::InterfacePtr<IMountedStorage> engine = url_file_storage()->storageByName(targetStorage);
    if (!engine) throw core::FileException(2, to);
    transfer_file(*this, from, *engine, to, moving);
}

void AliasFileStorage::betweenAliases(const core::wstring& from, const core::URL& targetBase, const core::wstring& to,
                                      bool moving) {
    // Each end is resolved against its own base before the registry is called, so a path that
    // leaves either base fails with 4 while both files are still untouched.
    const core::URL source = alias_real_url(base(from), from);
    const core::URL destination = alias_real_url(targetBase, to);
    const core::InterfacePtr<IUrlFileStorageAliasTransfer> files = transfers_of(registry(from), from);
    if (moving) files->moveFile(source, destination, from, to);
    else files->copyFile(source, destination, from, to);
}

void AliasFileStorage::transferTo(const core::wstring& from, IMountedStorage& target, const core::wstring& to,
                                  bool moving) {
    if (from.empty()) throw core::FileException(3, from);
    if (to.empty()) throw core::FileException(3, to);
    // Here the target is an object, not a name, so it is asked itself: one without
    // IStorageTransfer, or with an empty alias base, gets the file-to-file transfer.
    auto transfer = core::InterfacePtr<IMountedStorage>(&target).query<IStorageTransfer>();
    const core::URL targetBase = transfer ? transfer->aliasBase() : core::URL();
    if (!targetBase.empty()) {
        betweenAliases(from, targetBase, to, moving);
        return;
    }
    transfer_file(*this, from, target, to, moving);
}

namespace {

// A held disk folder lock, released with the last reference.
class HeldFolderLock final : public core::Implements<core::IUnknown> {
public:
    core::FolderLock lock;
};

}  // namespace

// The result and out say different things. For a disk folder the result is true even when another
// writer holds the lock, and out is then null; false comes back when the base's scheme offers no
// writer lock.
bool AliasFileStorage::tryLockWriters(core::InterfacePtr<core::IUnknown>& out, const core::URL& folder) {
    out = nullptr;
    const core::wstring path = UrlScheme::pathInStorage(folder);
    const core::URL root = base(path);
    const core::URL real = path.empty() ? root : alias_real_url(root, path);
    // A URL with no scheme is treated as a disk folder, like a file URL.
    if (!real.isFile() && !real.scheme().empty()) {
        auto scheme = core::current_file_system()->getScheme(real.scheme());
        auto lock = core::query_interface<core::IFolderWriterLock>(scheme.get());
        return lock && lock->tryLockWriters(out, real);
    }
    core::InterfacePtr<HeldFolderLock> held(new HeldFolderLock());
    // If the lock is not acquired, held is the only reference and the object goes away on return;
    // otherwise out keeps the lock until the caller lets go.
    if (held->lock.tryAcquire(real)) out = core::InterfacePtr<core::IUnknown>(held.get());
    return true;
}

AliasFileHandle::AliasFileHandle(core::InterfacePtr<IUrlFileStorageAliases> registry,
                                 core::InterfacePtr<ISharedAliasFile> file, core::URL real, int32_t mode)
    : registry_(std::move(registry)),
      file_(std::move(file)),
      real_(std::move(real)),
      mode_(mode & storage_mode_sharing_bits) {}

core::wstring AliasFileHandle::path() { return file_->path(); }

uint32_t AliasFileHandle::readAt(uint64_t position, void* buffer, uint32_t count) {
    return file_->readAt(position, buffer, count);
}

void AliasFileHandle::writeAt(uint64_t position, const void* buffer, uint32_t count) {
    // The check belongs to this handle, because file_ is shared: another open of the same file may
    // have write access that this one did not ask for.
    if ((mode_ & storage_mode_write) == 0) throw core::FileException(4, file_->path());
    file_->writeAt(position, buffer, count);
}

void AliasFileHandle::setSize(uint64_t size) {
    if ((mode_ & storage_mode_write) == 0) throw core::FileException(4, file_->path());
    file_->setSize(size);
}

uint64_t AliasFileHandle::size() { return file_->size(); }

void AliasFileHandle::flush() { file_->flush(); }

// Ends the one open that AliasFileStorage::open registered, under the same real URL. file_ is
// still held here, so the shared object outlives the close.
void AliasFileHandle::finalRelease() {
    try {
        registry_->close(real_, mode_);
    } catch (...) {
        // A close cannot report; callers that must know flush first.
    }
}

AliasAttributeSetter::AliasAttributeSetter(core::URL base) : base_(std::move(base)) {}

// Looks the entry up afresh for each change, so a file removed since the listing gives null and
// the setters return false. A path outside the base throws 4 instead.
core::InterfacePtr<core::IFileIterator> AliasAttributeSetter::entry(const core::wstring& path) {
    core::InterfacePtr<core::IFileIterator> found;
    core::current_file_system()->find(found, alias_real_url(base_, path), nullptr);
    return found;
}

bool AliasAttributeSetter::setCreationTime(const core::wstring& path, const core::Date& time) {
    auto found = entry(path);
    return found && found->setCreationTime(time);
}

bool AliasAttributeSetter::setModificationTime(const core::wstring& path, const core::Date& time) {
    auto found = entry(path);
    return found && found->setModificationTime(time);
}

bool AliasAttributeSetter::setAttributes(const core::wstring& path, uint32_t attributes) {
    auto found = entry(path);
    return found && found->setAttributes(attributes);
}

}  // namespace korvane
