// The configuration storage's entries: the open, the read and write paths through working copies
// and read copies, objects kept in entries, the "metadata" container and its streams, versions.
#include "cfgstore/config_storage.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "cfgstore/config_entry_formats.h"
#include "cfgstore/config_file_modes.h"
#include "cfgstore/config_storage_site.h"
#include "module/module_instance.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/guid_text.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/messages.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"
#include "platform/core/storage_exception.h"
#include "platform/core/temp_file.h"
#include "platform/core/url_names.h"
#include "platform/core/uuid.h"

namespace korvane {

namespace {

// Errors of the open, an absent file included, pass to the caller; readEntry catches them where it
// has another source to fall back on.
core::InterfacePtr<core::IFile> open_url(const core::URL& url, int mode) {
    core::InterfacePtr<core::IFile> file;
    config_file_system().open(file, url, mode);
    return file;
}

// The URL of a temporary file's disk file, which from then on belongs to the caller.
core::URL temp_url(core::IFile* file) {
    // Stays empty for a file that does not offer ITempFile; callers take an empty URL to mean that
    // there is no disk file to reopen or record.
    core::URL url;
    if (auto temp = core::query_interface<core::ITempFile>(file)) temp->fileURL(url);
    return url;
}

// Whether the file is gone (or there was none); a file that cannot go is left behind.
bool remove_quietly(const core::URL& url) {
    if (url.empty()) return true;
    try {
        config_file_system().remove(url, nullptr);
    } catch (const core::FileException&) {
        return false;
    }
    return true;
}

// The whole text of the URL is the key of the entry, stream, site and version maps, which compare
// it without regard to letter case.
core::wstring name_of(const core::URL& url) { return url.text(); }

// "The configuration %s cannot be opened for writing: its folder has no writers' lock".
constexpr unsigned message_no_writers_lock = 591;

// "The stored configuration %s cannot be read: its stream "%s" is damaged (%s). No right is
// granted until the configuration is saved again"
constexpr unsigned message_root_stream_damaged = 612;

// "The configuration %s cannot be opened for writing: it is being changed by another session".
constexpr unsigned message_changed_by_another_session = 592;

// How long a writable open waits for another session's writer to go.
constexpr auto writer_patience = std::chrono::seconds(3);

}  // namespace

// ---- open ----

void ConfigStorage::open(const core::URL& config, int32_t mode, int32_t twoFolders, const core::URL& save) {
    // A storage opened again on another folder keeps nothing of the first one's lock.
    folderLock_.release();
    // Any lock of a former folder is let go before lockFolder asks for the new one.
    writersLock_ = nullptr;
    config_ = ConfigFolder(config);
    mode_ = mode;
    twoFolders_ = twoFolders;
    save_ = ConfigFolder(save);
    // A writer takes the lock before recovery touches the folders. A reader takes none and
    // therefore has to look at a pending commit instead of finishing it.
    if (writable()) {
        lockFolder();
        recoverFolders();
    } else {
        viewPendingCommits();
    }
    // Comes before the versions are read: readEntry consults the deletions and saved names
    // gathered here to choose the folder.
    if (twoFolders_ == 1) readSaveFolder();
    readEntryVersions();
    // A container that is already open is kept, and with it the configuration id and stream
    // versions read earlier.
    if (container_) return;
    openContainer(false);
    if (mode_ != 2) readRootStream();
}

// A writer holds the lock of its configuration folder for as long as it is open, so that no second
// writer's recovery removes the first one's staged copies and no two commits mix: a disk folder's
// own lock, the writers' lock of the object this storage is part of (a mounted configuration file's
// holder locks the file), or the writers' lock of the folder's scheme (an infobase's own storage,
// an alias of a disk folder). A folder that none of them can lock refuses writers. A folder made
// by this open (mode 2) is locked once it is there.
void ConfigStorage::lockFolder() {
    const core::URL& url = config_.url();
    if (url.empty()) return;
    const bool disk = url.isFile() || url.scheme().empty();
    core::InterfacePtr<core::IFolderWriterLock> lock;
    if (!disk) {
        lock = core::query_interface<core::IFolderWriterLock>(static_cast<IConfigStorage*>(this));
        if (!lock)
            lock = core::query_interface<core::IFolderWriterLock>(config_file_system().getScheme(url.scheme()).get());
        if (!lock) refuseUnlockedWriters();
    }
    // The deadline is set once for all attempts, so making the folder on the way does not start
    // the wait anew.
    const auto deadline = std::chrono::steady_clock::now() + writer_patience;
    bool made = false;
    for (;;) {
        try {
            if (disk && folderLock_.tryAcquire(url)) return;
            if (!disk) {
                core::InterfacePtr<core::IUnknown> held;
                // Two different refusals: false means that the folder cannot be locked at all,
                // which ends the open at once; true with an empty `held` means that another writer
                // has the lock, which is worth waiting for.
                if (!lock->tryLockWriters(held, url)) refuseUnlockedWriters();
                if (held) {
                    writersLock_ = std::move(held);
                    return;
                }
            }
        } catch (const core::FileException& e) {
            if (e.code() != 1 && e.code() != 2) throw;
            // No folder: a creating open makes it and locks it; any other open has nothing to
            // keep apart (it writes nowhere).
            if (mode_ != 2 || made) return;
            // Done at most once per open, as `made` records. The lock is then tried again at once,
            // without the pause or the look at the deadline.
            config_file_system().createFolder(url);
            made = true;
            continue;
        }
        // Checked after an attempt, so at least one is made. With 3 seconds of patience and 20 ms
        // pauses there are about 150 attempts at most.
        if (std::chrono::steady_clock::now() >= deadline) refuseSecondWriter(url);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ConfigStorage::refuseSecondWriter(const core::URL& url) {
    core::wstring text = core::format_message(message_changed_by_another_session, {core::url_display_text(url.text())});
    // The refusal still has a readable text when the message yields none.
    if (text.empty()) text = u"the configuration is being changed by another session";
    throw core::Exception(std::move(text));
}

void ConfigStorage::refuseUnlockedWriters() const {
    throw core::Exception(
        core::format_message(message_no_writers_lock, {core::url_display_text(config_.url().text())}));
}

void ConfigStorage::readSaveFolder() {
    // Cleared before the test for an empty URL, so that without a save folder nothing of an
    // earlier reading stays.
    deleted_.clear();
    savedNames_.clear();
    if (save_.empty()) return;
    NameMap<bool> stored;
    save_.readList(config_entry::deleted, [&](core::ListInStream& in) { read_deleted_list(in, stored); });
    // The stored flag is not used. Whatever the list says, these deletions are already in the save
    // folder and still have to reach the configuration folder, which is what false stands for.
    for (const auto& [name, flag] : stored) deleted_[name] = false;
    for (const core::wstring& name : save_.entries(config_entry::every)) savedNames_.insert(name);
}

void ConfigStorage::readEntryVersions() {
    entryVersions_.clear();
    storedRights_ = {};
    auto content = readEntry(config_entry::versions);
    if (!content) return;
    // Read into locals and moved over when the whole list has been read: a damaged "versions"
    // leaves the members empty, not half filled.
    NameMap<core::GUID> versions;
    StoredRights rights;
    read_list_file(content.get(), entryURL(config_entry::versions),
                   [&](core::ListInStream& in) { read_entry_versions(in, versions, rights); });
    entryVersions_ = std::move(versions);
    storedRights_ = std::move(rights);
}

void ConfigStorage::readRootStream() {
    auto content = readStream(config_entry::root_stream);
    if (!content) return;
    // Locals again, so that an error leaves the members as they were.
    core::GUID id{};
    NameMap<core::GUID> versions;
    try {
        read_list_file(content.get(), streamURL(config_entry::root_stream),
                       [&](core::ListInStream& in) { read_root_stream(in, id, versions); });
    } catch (const core::Exception& e) {
        // The configuration that "versions" records is the one that cannot be read: it is named.
        if (!storedRights_.present ||
            (e.kind() != core::generic_exception_kind && e.kind() != core::ListStreamException::kind_id))
            throw;
        // Reached when "versions" gave a configuration to name and the error is a plain or a list
        // error; errors of other kinds went on unchanged above.
        throw core::Exception(
            core::format_message(message_root_stream_damaged,
                                 {core::to_string(storedRights_.configuration), config_entry::root_stream, e.text()}));
    }
    configurationId_ = id;
    streamVersions_ = std::move(versions);
}

ConfigStorageVersion ConfigStorage::version() {
    // A default value means that the version has not been determined yet.
    if (!(versionCache_ == ConfigStorageVersion{})) return versionCache_;
    if (isEmpty()) {
        // An empty storage counts as having the version that writeVersion gives to a new one.
        versionCache_ = {2, 0};
        return versionCache_;
    }
    auto content = readEntry(config_entry::version);
    // Content without a "version" entry counts as 0.1. This answer is not cached, so an entry
    // written later is still found.
    if (!content) return {0, 1};
    uint32_t major = 0, minor = 0;
    read_list_file(content.get(), entryURL(config_entry::version),
                   [&](core::ListInStream& in) { read_format_version(in, major, minor); });
    versionCache_ = {major, minor};
    return versionCache_;
}

// Like other entries, the version goes into a working copy; the folder itself is not written here.
void ConfigStorage::writeVersion() {
    if (!writable()) return;
    writeListEntry(config_entry::version, [](core::ListOutStream& out) { write_format_version(out, 2, 0); });
}

bool ConfigStorage::isEmpty() {
    // openContainer makes a working copy of "metadata" even for a storage without content, so that
    // copy alone does not count. For example, "metadata" alone leaves the answer to the folder,
    // while "metadata" and "version" together (2 copies) mean not empty. A changed container is
    // told by metadataChanged_ instead.
    if (metadataChanged_ || !savedNames_.empty()) return false;
    if (workingCopies_.size() > 1) return false;
    if (workingCopies_.size() == 1 && !workingCopies_.count(config_entry::metadata)) return false;
    return config_.entries(config_entry::every).empty();
}

// ---- read and write paths ----

core::InterfacePtr<core::IFile> ConfigStorage::readEntry(const core::wstring& name) {
    // The sources are tried from the newest to the oldest: a deletion hides everything, then come
    // the open container, the working copy, the read copy, and last the save folder or the
    // configuration folder.
    if (deleted_.count(name)) return nullptr;
    // The open container holds its working copy unshared: the reader gets the container as it is.
    if (container_ && core::equals_nocase(name, config_entry::metadata)) {
        auto copy = core::create_memory_file();
        container_->saveTo(copy.get(), 512);
        copy->seek(0, core::seek_begin);
        return copy;
    }
    if (auto working = workingCopies_.find(name); working != workingCopies_.end())
        return open_url(working->second, config_mode_read);
    if (keepReadCopies_)
        if (auto copy = readCopies_.find(name); copy != readCopies_.end() && !copy->second.empty()) {
            // A read copy that no longer opens is no error: the content is read from the folder
            // again and the record below is replaced.
            try {
                if (auto file = open_url(copy->second, config_mode_read)) return file;
            } catch (const core::FileException&) {
            }
        }
    auto content = (isSaved(name) ? save_ : config_).readPacked(name);
    if (!content || !keepReadCopies_) return content;
    auto temp = core::create_temp_file();
    core::copy_file(content.get(), temp.get());
    const core::URL url = temp_url(temp.get());
    readCopies_[name] = url;
    // Without a disk file there is nothing to reopen, so the memory file is handed out, rewound
    // because copying left it at its end. The empty record is passed over by the lookup above.
    if (url.empty()) {
        content->seek(0, core::seek_begin);
        return content;
    }
    // This method's own handle goes before the file is opened again by its URL; the reader gets a
    // handle for reading only.
    temp = nullptr;
    return open_url(url, config_mode_read);
}

core::InterfacePtr<core::IFile> ConfigStorage::beginWrite(const core::wstring& name, bool& isNew) {
    // Writing an entry takes back its deletion; otherwise readEntry would go on answering that it
    // is absent.
    deleted_.erase(name);
    core::InterfacePtr<core::IFile> file;
    isNew = false;
    if (auto working = workingCopies_.find(name); working != workingCopies_.end()) {
        // An existing working copy is emptied and written in place. A new temporary file is not
        // recorded yet: endWrite does that, so each beginWrite needs its endWrite with the same
        // `isNew`.
        file = open_url(working->second, config_mode_write_create);
        file->seek(0, core::seek_begin);
        file->setEndOfFile();
    } else {
        file = core::create_temp_file();
        isNew = true;
    }
    if (keepReadCopies_)
        if (auto copy = readCopies_.find(name); copy != readCopies_.end()) {
            // The read copy holds the content from before this write.
            remove_quietly(copy->second);
            readCopies_.erase(copy);
        }
    entryVersions_[name] = core::create_UUID();
    return file;
}

void ConfigStorage::endWrite(const core::wstring& name, core::IFile* file, bool isNew) {
    // Cuts the file at its current position, so the caller must leave the position at the end of
    // what it wrote.
    file->setEndOfFile();
    file->flush();
    if (!isNew) return;
    if (file->size() == 0) return;  // an empty new content leaves no working copy
    const core::URL url = temp_url(file);
    if (!url.empty()) workingCopies_[name] = url;
}

void ConfigStorage::writeListEntry(const core::wstring& name, const std::function<void(core::ListOutStream&)>& write) {
    // The list is built in memory first: if `write` throws, beginWrite has not yet emptied a
    // working copy, taken back a deletion or changed the version.
    auto content = list_file(write);
    bool isNew = false;
    auto file = beginWrite(name, isNew);
    core::copy_file(content.get(), file.get());
    endWrite(name, file.get(), isNew);
}

// IFilePersistent comes first, then ISerializableObject, in the same order as saveFrom, so that an
// object reads the form it wrote. An object with neither interface stays as it was created.
void ConfigStorage::loadInto(core::IUnknown* object, core::IFile* content, const core::wstring& name) {
    content->seek(0, core::seek_begin);
    if (auto persistent = core::query_interface<IFilePersistent>(object)) {
        persistent->load(content);
        return;
    }
    if (auto serializable = core::query_interface<core::ISerializableObject>(object))
        read_persisted_file(content, entryURL(name),
                            [&](core::IInPersistenceStorage& storage) { serializable->load(&storage); });
}

// Names the entry's file in its folder, for error texts too, even when the content at hand came
// from a working copy.
core::URL ConfigStorage::entryURL(const core::wstring& name) const {
    return (isSaved(name) ? save_ : config_).fileURL(name);
}

core::URL ConfigStorage::streamURL(const core::wstring& name) const {
    // A stream has no file of its own; the URL serves to name it in errors. With the container at
    // /cfg/metadata, the stream "root" is shown as /cfg/metadata/root.
    const core::URL container = entryURL(config_entry::metadata);
    return core::URL(container.scheme(), container.path() + u"/" + name);
}

// False means that the object has neither interface and nothing was written.
bool ConfigStorage::saveFrom(core::IUnknown* object, core::IFile* file) {
    if (auto persistent = core::query_interface<IFilePersistent>(object)) {
        persistent->save(file);
        return true;
    }
    if (auto serializable = core::query_interface<core::ISerializableObject>(object)) {
        auto storage = core::open_out_persistence_storage(file);
        serializable->save(storage.get());
        core::close_persistence_storage(storage.get());
        return true;
    }
    return false;
}

void ConfigStorage::renewObjectVersion(const core::URL& name, bool markModified) {
    if (!root_) return;
    // Entries of a metadata object are named by its id and an extension; a name whose base is not
    // an id, such as "versions", has no object to renew.
    const auto id = core::from_string(name.baseNameWithoutExtension());
    if (!id) return;
    auto object = root_->objectWithId(*id);
    if (!object) return;
    // The key is the id without the extension, so writing any file of an object renews the one
    // version they share.
    streamVersions_[core::to_string(*id)] = core::create_UUID();
    if (markModified) object->setModified(true);
}

// ---- objects ----

core::InterfacePtr<core::IUnknown> ConfigStorage::loadObject(const core::URL& url, const core::GUID& classId,
                                                             bool* created) {
    const std::lock_guard<core::RankedMutex> hold(access_);
    if (created != nullptr) *created = false;
    const core::wstring name = name_of(url);
    // A site whose object is gone gives no living object; a new one is then made and its site
    // takes the place of the old.
    if (auto cached = sites_.find(name); cached != sites_.end())
        if (auto living = cached->second->living()) return living;
    auto object = create_module_instance(classId, core::IUnknown::iid);
    if (!object) return nullptr;
    if (auto client = core::query_interface<IConfigStorageClient>(object.get())) {
        auto* site = new ConfigStorageSite(this, object.get());
        // This reference belongs to sites_, which holds plain pointers: whoever takes a site out
        // of the map must release it.
        site->addRef();
        if (auto old = sites_.find(name); old != sites_.end()) {
            old->second->clear();
            old->second->release();
        }
        sites_[name] = site;
        client->setSite(site);
    }
    // An object without stored content is returned as created, and `created` tells the caller so.
    if (auto content = readEntry(name)) loadInto(object.get(), content.get(), name);
    else if (created != nullptr) *created = true;
    return object;
}

core::InterfacePtr<core::IUnknown> ConfigStorage::readObject(const core::URL& url, const core::GUID& classId) {
    const std::lock_guard<core::RankedMutex> hold(access_);
    // Unlike loadObject, this gives null for an absent entry, makes a new object at each call and
    // gives it no site, so saveObject does not know it.
    auto content = readEntry(name_of(url));
    if (!content) return nullptr;
    auto object = create_module_instance(classId, core::IUnknown::iid);
    if (object) loadInto(object.get(), content.get(), name_of(url));
    return object;
}

void ConfigStorage::writeObject(const core::URL& url, core::IUnknown* object) {
    // Takes no lock itself, because saveObject calls it with access_ already held.
    if (!writable() || object == nullptr) return;
    const core::wstring name = name_of(url);
    bool isNew = false;
    auto file = beginWrite(name, isNew);
    if (!saveFrom(object, file.get())) return;
    renewObjectVersion(url, true);
    endWrite(name, file.get(), isNew);
}

void ConfigStorage::saveObject(const core::URL& url) {
    const std::lock_guard<core::RankedMutex> hold(access_);
    if (!writable()) return;
    // Finds just the objects that loadObject gave a site and that are still living; for others the
    // call does nothing.
    auto cached = sites_.find(name_of(url));
    if (cached == sites_.end()) return;
    const core::InterfacePtr<core::IUnknown> object = cached->second->living();
    if (object) writeObject(url, object.get());
}

void ConfigStorage::dropSite(ConfigStorageSite* site) {
    const std::lock_guard<core::RankedMutex> hold(access_);
    // Searched by pointer, not by name: loadObject may have put a newer site under the same name,
    // and that one must stay.
    for (auto it = sites_.begin(); it != sites_.end(); ++it)
        if (it->second == site) {
            sites_.erase(it);
            site->release();
            return;
        }
}

void ConfigStorage::clearSites() {
    NameMap<ConfigStorageSite*> sites;
    // The map is emptied first. Should clearing a site lead back into dropSite, it finds nothing
    // there, so no site is released twice and the loop is not disturbed.
    sites.swap(sites_);
    for (auto& [name, site] : sites) {
        site->clear();
        site->release();
    }
}

void ConfigStorage::removeEntry(const core::URL& url) {
    if (!writable()) return;
    const core::wstring name = name_of(url);
    if (auto cached = sites_.find(name); cached != sites_.end()) {
        ConfigStorageSite* site = cached->second;
        // Taken out of the map before it is cleared, for the same reason as in clearSites.
        sites_.erase(cached);
        site->clear();
        site->release();
    }
    if (auto copy = readCopies_.find(name); copy != readCopies_.end()) {
        remove_quietly(copy->second);
        readCopies_.erase(copy);
    }
    if (auto working = workingCopies_.find(name); working != workingCopies_.end()) {
        remove_quietly(working->second);
        workingCopies_.erase(working);
    }
    // The folders keep their files for now; the deletion is only recorded, with true for one made
    // since the last commit. The copies had to go as well, as they hold content of the removed
    // entry.
    deleted_[name] = true;
    entryVersions_.erase(name);
}

bool ConfigStorage::entryExists(const core::URL& url) {
    const core::wstring name = name_of(url);
    if (deleted_.count(name)) return false;
    if (auto working = workingCopies_.find(name); working != workingCopies_.end()) {
        // The record of a working copy is not enough: its file is looked up on disk.
        core::InterfacePtr<core::IFileIterator> found;
        config_file_system().find(found, working->second, nullptr);
        return static_cast<bool>(found);
    }
    if (isSaved(name)) return true;
    return config_.hasEntry(name);
}

void ConfigStorage::findObjectFiles(const core::GUID& objectId, std::vector<core::URL>& out) {
    const core::wstring mask = object_files_mask(objectId);
    std::vector<core::wstring> names;
    if (!savedNames_.empty())
        for (core::wstring& name : save_.entries(mask.c_str())) names.push_back(std::move(name));
    for (core::wstring& name : config_.entries(mask.c_str())) names.push_back(std::move(name));
    // An object's file can lie in both folders. Sorting puts equal names side by side, which
    // std::unique needs, and both steps disregard letter case as the maps do.
    std::sort(names.begin(), names.end(), core::NoCaseLess());
    names.erase(std::unique(names.begin(), names.end(), core::NoCaseEqual()), names.end());
    for (const core::wstring& name : names)
        if (!deleted_.count(name)) out.push_back(core::URL::parse(name, false));
}

core::InterfacePtr<core::IFile> ConfigStorage::openEntry(const core::URL& url) { return readEntry(name_of(url)); }

void ConfigStorage::writeEntry(const core::URL& url, core::IFile* source) {
    if (!writable() || source == nullptr) return;
    const core::wstring name = name_of(url);
    const bool isMetadata = url.equalBase(config_entry::metadata) &&
                            url.baseName().size() == core::wstring_view(config_entry::metadata).size();
    if (isMetadata) {
        metadataChanged_ = true;
        // The open container works in the very file that is about to be replaced, so it is closed
        // first. Nothing is written out, since the new content takes the place of the whole
        // container; it is opened again from that content at the end.
        closeContainer(false);
    }
    bool isNew = false;
    auto file = beginWrite(name, isNew);
    core::copy_file(source, file.get());
    renewObjectVersion(url, false);
    endWrite(name, file.get(), isNew);
    if (isMetadata) openContainer(false);
}

// ---- read copies and working copies ----

void ConfigStorage::setKeepReadCopies(bool keep) {
    // Copies are dropped while they are still recorded; with the flag off readEntry would no
    // longer look at them.
    if (!keep) discardReadCopies();
    keepReadCopies_ = keep;
}

void ConfigStorage::discardReadCopies() {
    // Every record goes; every file that can go goes, and one that cannot (still open) is tried
    // again later: stopping at it would leave the files after it in the temporary folder for good.
    for (const auto& [name, url] : readCopies_) removeTemporary(url);
    readCopies_.clear();
    // Tries the files that just failed once more, along with those left from earlier calls.
    removeLeftovers();
}

void ConfigStorage::removeWorkingCopies(bool keepMetadata) {
    // As with the read copies.
    for (auto it = workingCopies_.begin(); it != workingCopies_.end();) {
        // A caller that keeps the container open passes true, as the container works in this file.
        if (keepMetadata && core::equals_nocase(it->first, config_entry::metadata)) {
            ++it;
            continue;
        }
        removeTemporary(it->second);
        it = workingCopies_.erase(it);
    }
    removeLeftovers();
}

void ConfigStorage::removeTemporary(const core::URL& url) {
    if (!remove_quietly(url)) leftovers_.push_back(url);
}

void ConfigStorage::removeLeftovers() {
    // The list is built anew from the files that still cannot go, so each is kept once per record
    // and tried again at the next call.
    std::vector<core::URL> left;
    for (const core::URL& url : leftovers_)
        if (!remove_quietly(url)) left.push_back(url);
    leftovers_ = std::move(left);
}

// ---- the container ----

void ConfigStorage::openContainer(bool fresh) {
    // The old container lets go of its file before that file is opened again below.
    container_ = nullptr;
    if (!fresh)
        if (auto working = workingCopies_.find(config_entry::metadata); working != workingCopies_.end()) {
            // An existing working copy is the container's latest state and goes before both
            // folders. container_ is set after the attach succeeds, so a failure leaves no
            // container open.
            auto file = open_url(working->second, config_mode_read_write);
            auto container = core::create_container_file();
            container->attach(file.get(), 1);
            container_ = container;
            return;
        }
    core::URL url;
    // A fresh container and a deleted "metadata" both leave `url` empty, which leads to a new
    // empty container below.
    if (!fresh && !deleted_.count(config_entry::metadata)) {
        const core::wstring name = config_entry::metadata;
        core::InterfacePtr<core::IFile> content;
        try {
            content = (isSaved(name) ? save_ : config_).readPacked(name);
        } catch (const core::Exception& e) {
            // An entry that cannot be read (unpacked or at all) is an error, never an empty
            // configuration; the configuration that "versions" records is named.
            if (!storedRights_.present) throw;
            throw core::Exception(core::format_message(message_root_stream_damaged,
                                                       {core::to_string(storedRights_.configuration), name, e.text()}));
        }
        if (content) {
            auto temp = core::create_temp_file();
            core::copy_file(content.get(), temp.get());
            temp->seek(0, core::seek_begin);
            try {
                // A trial: a throwaway container shows whether the content loads. Its URL is taken
                // only afterwards, so a file that fails the trial is not claimed and `url` stays
                // empty.
                core::create_container_file()->attach(temp.get(), 0);
                url = temp_url(temp.get());
            } catch (const core::StorageException&) {
                // A container that does not load counts as none; the folder keeps it until a save.
            }
        }
    }
    auto container = core::create_container_file();
    try {
        if (!url.empty()) {
            auto file = open_url(url, config_mode_read_write);
            container->attach(file.get(), 1);
        } else {
            // The temporary file is made for its name and closed again; the container then gets
            // its own handle with the mode it needs.
            auto temp = core::create_temp_file();
            url = temp_url(temp.get());
            temp = nullptr;
            auto file = open_url(url, config_mode_write_create);
            container->create(file.get(), 1, 512);
        }
    } catch (...) {
        // The named working copy that did not become the container is no working copy.
        remove_quietly(url);
        throw;
    }
    // Recorded once the container is open, so after a failure the map does not point at a removed
    // file.
    workingCopies_[config_entry::metadata] = url;
    container_ = container;
}

void ConfigStorage::closeContainer(bool writeOut) {
    if (!container_) return;
    // Lets the container go without saving it anew; its working copy stays recorded.
    if (!writeOut) {
        container_ = nullptr;
        return;
    }
    // The container is saved whole into a new file, since it is still reading from the old one. It
    // is then let go before the old working copy is removed, and the record passes to the new
    // file.
    auto temp = core::create_temp_file();
    container_->saveTo(temp.get(), 512);
    temp->flush();
    container_ = nullptr;
    const core::URL url = temp_url(temp.get());
    if (auto old = workingCopies_.find(config_entry::metadata); old != workingCopies_.end())
        remove_quietly(old->second);
    workingCopies_[config_entry::metadata] = url;
}

core::InterfacePtr<core::IFile> ConfigStorage::readStream(const core::wstring& name) {
    if (!container_) return nullptr;
    core::InterfacePtr<core::IFile> stream;
    try {
        container_->openStream(stream, name, config_mode_read);
    } catch (const core::FileException& e) {
        // An absent stream is reported in either of two ways, both of which give null; other
        // errors pass on.
        if (e.code() != 1) throw;
        return nullptr;
    } catch (const core::StorageException& e) {
        if (e.code() != core::StorageException::no_such_stream) throw;
        return nullptr;
    }
    if (!stream) return nullptr;
    // The reader gets a copy in memory and so keeps no stream of the container open.
    auto content = core::create_memory_file();
    core::copy_file(stream.get(), content.get());
    content->seek(0, core::seek_begin);
    return content;
}

core::InterfacePtr<core::IFile> ConfigStorage::openStreamForWrite(const core::wstring& name) {
    core::InterfacePtr<core::IFile> stream;
    // The container must be open; the caller checks that. The stream is made if absent, emptied,
    // and given a new version before its content is written.
    container_->openStream(stream, name, config_mode_write_create);
    stream->seek(0, core::seek_begin);
    stream->setEndOfFile();
    streamVersions_[name] = core::create_UUID();
    return stream;
}

void ConfigStorage::removeStream(const core::URL& url) {
    if (!writable() || !container_) return;
    const core::wstring name = name_of(url);
    container_->removeStream(name);
    streamVersions_.erase(name);
    // Tells isEmpty that the container holds a change, which its working copy alone does not show.
    metadataChanged_ = true;
}

bool ConfigStorage::streamExists(const core::URL& url) {
    return container_ && !container_->findStreams(name_of(url)).empty();
}

core::InterfacePtr<core::IFile> ConfigStorage::openStream(const core::URL& url) { return readStream(name_of(url)); }

void ConfigStorage::writeStream(const core::URL& url, core::IFile* source) {
    if (!writable() || !container_ || source == nullptr) return;
    auto stream = openStreamForWrite(name_of(url));
    core::copy_file(source, stream.get());
    // The stream ends where the copied content ended.
    stream->setEndOfFile();
    stream->flush();
    metadataChanged_ = true;
}

// ---- versions ----

core::GUID ConfigStorage::entryVersion(const core::URL& url) {
    auto found = entryVersions_.find(name_of(url));
    // A zero id means that no version is recorded for the name.
    return found != entryVersions_.end() ? found->second : core::GUID{};
}

void ConfigStorage::setEntryVersion(const core::URL& url, const core::GUID& version) {
    // No version is recorded for an entry that does not exist; an empty URL is let through without
    // that test.
    if (url.empty() || entryExists(url)) entryVersions_[name_of(url)] = version;
}

core::GUID ConfigStorage::streamVersion(const core::URL& url) {
    auto found = streamVersions_.find(name_of(url));
    return found != streamVersions_.end() ? found->second : core::GUID{};
}

void ConfigStorage::setStreamVersion(const core::URL& url, const core::GUID& version) {
    // As with entries, an absent stream gets no version.
    if (streamExists(url)) streamVersions_[name_of(url)] = version;
}

// ---- reload and the end ----

void ConfigStorage::reload() {
    const std::lock_guard<core::RankedMutex> hold(access_);
    dropRoot();
    objectList_.clear();
    wholeTreeUnsaved_ = false;
    // The container is closed before the working copies go, because it holds the one of
    // "metadata". Unsaved changes are dropped with them.
    closeContainer(false);
    discardReadCopies();
    removeWorkingCopies(false);
    deleted_.clear();
    // A reader looks again for a commit under way, as another session may have begun or finished
    // one since the open.
    if (!writable()) viewPendingCommits();
    if (twoFolders_ == 1) readSaveFolder();
    configurationId_ = core::GUID{};
    streamVersions_.clear();
    versionCache_ = {};
    // Comes before openContainer, which names the configuration from the rights record when
    // "metadata" cannot be read.
    readEntryVersions();
    openContainer(false);
}

void ConfigStorage::finalRelease() {
    // Sites are cleared first, so that objects that outlive the storage are cut off from it. The
    // container goes before the files it works in.
    clearSites();
    dropRoot();
    closeContainer(false);
    discardReadCopies();
    removeWorkingCopies(false);
    // The locks go last: until the temporary files are gone, no other writer gets at the folder.
    folderLock_.release();
    writersLock_ = nullptr;
}

}  // namespace korvane
