// korvane::ConfigStorage: the configuration repository kept as entries of a configuration folder
// (and, in two-folder mode, of a save folder). Changes go to working copies (temporary files); the
// folders change only by the save and commit protocol, which stages new content as "name.new" and
// makes it current by renames under the "commit" marker. Opening for writing finishes a commit that
// was under way or removes the staged copies of one that was not begun; opening read only reads
// the folders as such a commit will leave them.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "cfgstore/config_entry_formats.h"
#include "cfgstore/config_entry_names.h"
#include "cfgstore/config_folder.h"
#include "interfaces/config_storage.h"
#include "interfaces/md_object.h"
#include "platform/core/container_file.h"
#include "platform/core/disk_file.h"
#include "platform/core/lock_rank.h"
#include "platform/core/mutex.h"
#include "platform/core/object.h"

namespace korvane {

class ConfigStorageSite;

// Whether the object's class keeps its objects in tree streams of their own.
bool is_stored_separately(IMDObject* object);

class ConfigStorage final : public core::Implements<IConfigStorage, IConfigStorageLock, IConfigStorageReadable> {
public:
    ConfigStorage() = default;

    void open(const core::URL& config, int32_t mode, int32_t twoFolders, const core::URL& save) override;
    ConfigStorageVersion version() override;
    void writeVersion() override;
    int32_t twoFolders() override { return twoFolders_; }
    int32_t mode() override { return mode_; }
    void setKeepReadCopies(bool keep) override;
    bool keepReadCopies() override { return keepReadCopies_; }
    bool isEmpty() override;
    void setBaseUrl(const core::URL& url) override { baseUrl_ = url; }
    core::URL baseUrl() override { return baseUrl_; }
    core::URL configUrl() override { return config_.url(); }
    core::URL saveUrl() override { return save_.url(); }

    core::InterfacePtr<core::IUnknown> loadObject(const core::URL& name, const core::GUID& classId,
                                                  bool* created) override;
    void saveObject(const core::URL& name) override;
    core::InterfacePtr<core::IUnknown> readObject(const core::URL& name, const core::GUID& classId) override;
    void writeObject(const core::URL& name, core::IUnknown* object) override;
    void removeEntry(const core::URL& name) override;
    bool entryExists(const core::URL& name) override;
    void findObjectFiles(const core::GUID& objectId, std::vector<core::URL>& out) override;
    core::InterfacePtr<core::IFile> openEntry(const core::URL& name) override;
    void writeEntry(const core::URL& name, core::IFile* source) override;

    void removeStream(const core::URL& name) override;
    bool streamExists(const core::URL& name) override;
    core::InterfacePtr<core::IFile> openStream(const core::URL& name) override;
    void writeStream(const core::URL& name, core::IFile* source) override;

    core::GUID configurationId() override { return configurationId_; }
    void setConfigurationId(const core::GUID& id) override { configurationId_ = id; }
    void setRootClass(const core::GUID& classId, int32_t argument) override;
    core::InterfacePtr<IConfiguration> metadata() override;
    void reload() override;
    void releaseMetadata() override;

    void saveAll(bool newVersion) override;
    void commitNew() override;
    void discardNew() override;
    void setCommitMarker(bool set) override;
    bool noCommitMarker() override;
    bool hasSavedEntries() override { return !savedNames_.empty(); }
    void copySavedToConfig() override;
    void commitSaved() override;
    void cleanConfigNew() override;
    void setConfigCommitMarker(bool set) override;
    bool noConfigCommitMarker() override;
    void setConvertPhaseMarker(bool set) override;
    bool noConvertPhaseMarker() override;
    void copyTo(IConfigStorage* target) override;
    void copyFrom(IConfigStorage* source) override;
    void reset() override;
    void eraseSave() override;
    bool noEraseSaveMarker() override;

    core::GUID entryVersion(const core::URL& name) override;
    void setEntryVersion(const core::URL& name, const core::GUID& version) override;
    ConfigVersionMap entryVersions() override { return entryVersions_; }
    void setEntryVersions(const ConfigVersionMap& versions) override { entryVersions_ = versions; }
    core::GUID streamVersion(const core::URL& name) override;
    void setStreamVersion(const core::URL& name, const core::GUID& version) override;
    ConfigVersionMap streamVersions() override { return streamVersions_; }
    void setStreamVersions(const ConfigVersionMap& versions) override { streamVersions_ = versions; }

    bool checkRight(const core::GUID& objectId, const core::GUID& rightId,
                    const std::vector<core::GUID>& roles) override;
    bool upgradeFormat() override;
    // IConfigStorageReadable.
    void checkReadable() override;

    // The site's way out of the object cache.
    void dropSite(ConfigStorageSite* site);

    // IConfigStorageLock: the storage's lock, for a component that takes it before its own.
    void lockStorage() override { access_.lock(); }
    void unlockStorage() override { access_.unlock(); }

protected:
    void finalRelease() override;

private:
    struct ListedObject {
        core::GUID id;
        bool registered;
    };
    using ChangedObjects = std::unordered_map<core::GUID, core::InterfacePtr<IMDObject>, core::GuidHash>;

    bool writable() const { return mode_ != 0; }
    const ConfigFolder& target() const { return twoFolders_ == 1 ? save_ : config_; }
    bool isSaved(const core::wstring& name) const { return savedNames_.count(name) != 0; }

    // Waits a bounded time for the lock of a disk configuration folder (config_storage.cpp).
    void lockFolder();

    // Entries (config_storage.cpp).
    core::InterfacePtr<core::IFile> readEntry(const core::wstring& name);
    core::InterfacePtr<core::IFile> beginWrite(const core::wstring& name, bool& isNew);
    void endWrite(const core::wstring& name, core::IFile* file, bool isNew);
    void writeListEntry(const core::wstring& name, const std::function<void(core::ListOutStream&)>& write);
    // Loads the object from an entry's content; a list that does not read names the entry.
    void loadInto(core::IUnknown* object, core::IFile* content, const core::wstring& name);
    // The file of an entry (in the save folder when it is a saved name), and of a container stream.
    core::URL entryURL(const core::wstring& name) const;
    core::URL streamURL(const core::wstring& name) const;
    bool saveFrom(core::IUnknown* object, core::IFile* file);
    void renewObjectVersion(const core::URL& name, bool markModified);
    void readSaveFolder();
    void readEntryVersions();
    void readRootStream();
    void discardReadCopies();
    void removeWorkingCopies(bool keepMetadata);
    // Removes a temporary file of the storage, or keeps it on the leftovers when it cannot go yet
    // (still open); the leftovers are tried again at every removal of all copies, last at the
    // storage's end.
    void removeTemporary(const core::URL& url);
    void removeLeftovers();
    void clearSites();

    // The container (config_storage.cpp).
    void openContainer(bool fresh);
    void closeContainer(bool writeOut);
    core::InterfacePtr<core::IFile> readStream(const core::wstring& name);
    core::InterfacePtr<core::IFile> openStreamForWrite(const core::wstring& name);

    // The tree (config_storage_tree.cpp).
    core::InterfacePtr<IConfiguration> createRoot();
    bool loadTreeFrom(const core::wstring& name, IMDObject* parent, int32_t index, IMDObject* object);
    void createNewConfiguration(IConfiguration* root);
    std::vector<ListedObject> walkTree(ChangedObjects* changed, bool modifiedOnly);
    void dropRoot();
    // Records the first stream of the stored configuration that the tree load missed.
    void noteUnreadable(const core::wstring& stream);
    // What the rights of the root rest on, as the "versions" entry records it.
    StoredRights rootRights();
    // The refusal of the rights checks when the root, roles and objects with rights that
    // "versions" records did not all load (empty when they did, or when nothing is recorded).
    core::wstring missingRights();
    // The message naming an id that two objects of a loaded configuration hold
    // (`first_repeated_id` finds it).
    static core::wstring listedTwice(const core::GUID& configuration, const core::GUID& id,
                                     const core::wstring& stream);

    // Saving and committing (config_storage_commit.cpp).
    void recoverFolders();
    [[noreturn]] void refuseUnlockedWriters() const;
    // Another session's writer kept this writer out past the wait (message 592 naming `url`).
    [[noreturn]] static void refuseSecondWriter(const core::URL& url);
    void finishConfigCommit(bool carryOver);
    void finishTargetDeletions(const ConfigFolder& folder);
    // Applies the target folder's deletion list; `carried` gets what travels on. False when a
    // save folder holds no list.
    bool applyTargetDeletions(const ConfigFolder& folder, NameMap<bool>& carried);
    void finishPendingCommit();
    // The steps of the target folder's pending commit, without its marker's removal.
    void finishTargetCommit();
    void markStoredContentDeleted();
    void writeDeletedList();
    // Removes the staged copies of the entries the deleted list names as unsaved (after the list
    // is whole on disk).
    void removeStagedCopiesOfDeleted();
    void viewPendingCommits();

    // Held by the rights check for its whole length and by the lazy loads (the tree, objects and
    // sites), which the checks of several threads reach at once. Recursive: a check loads.
    core::RankedMutex access_{core::LockRank::configuration_storage};
    ConfigFolder config_;
    ConfigFolder save_;
    // Held while the storage is open for writing on a disk folder: one writer at a time.
    core::FolderLock folderLock_;
    core::InterfacePtr<core::IUnknown> writersLock_;  // the writers' lock of a folder of another scheme
    int32_t mode_ = 0;
    int32_t twoFolders_ = 1;
    ConfigStorageVersion versionCache_{};
    NameMap<ConfigStorageSite*> sites_;  // each keeps one reference to its site
    NameMap<core::URL> workingCopies_;
    NameSet savedNames_;
    NameMap<bool> deleted_;
    core::InterfacePtr<core::IContainerFile> container_;
    bool keepReadCopies_ = false;
    NameMap<core::URL> readCopies_;
    // Temporary files that could not be removed yet (see removeTemporary).
    std::vector<core::URL> leftovers_;
    ConfigVersionMap entryVersions_;
    // What "versions" records of the rights (kept apart from the "metadata" entry, so that no damage
    // of the entry or its streams reads as a configuration without roles or objects).
    StoredRights storedRights_;
    core::GUID configurationId_{};
    ConfigVersionMap streamVersions_;
    std::vector<ListedObject> objectList_;
    core::URL baseUrl_;
    core::InterfacePtr<IConfiguration> root_;
    // Why the stored configuration could not be read when root_ was made (empty: it was read, or
    // none was stored); every rights check refuses with it.
    core::wstring unreadable_;
    // The refusal of the rights checks when a tree stream's load raised (set by the failed load).
    core::wstring damaged_;
    core::GUID rootClass_ = CLSID_ConfigurationObject;
    int32_t rootClassArgument_ = 0;
    ChangedObjects changed_;
    bool metadataChanged_ = false;
    // Set when the tree was loaded from the oldest format: the next save writes every object's
    // tree stream, not only the modified ones, as no stream of it exists yet.
    bool wholeTreeUnsaved_ = false;
};

}  // namespace korvane
