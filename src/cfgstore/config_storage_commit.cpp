// The save and commit protocol of the configuration storage. New content is staged as "name.new"
// and becomes current by renames; commitNew and commitSaved run under their folder's "commit"
// marker (made here when the caller has not set it), so that a process killed half-way leaves a
// folder that the next writable open finishes (marker present) or cleans (marker absent), and that
// a read-only open reads as the commit will leave it: never a mix of two configurations.
#include <algorithm>
#include <functional>

#include "cfgstore/config_entry_formats.h"
#include "cfgstore/config_storage.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/guid_text.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"
#include "platform/core/uuid.h"

namespace korvane {

namespace {

bool is_marker(core::wstring_view name) {
    return core::equals_nocase(name, config_entry::commit_marker) ||
           core::equals_nocase(name, config_entry::convert_phase_marker) ||
           core::equals_nocase(name, config_entry::erase_save_marker);
}

// Whether a file of a folder is a stored entry that copies and deletions carry.
bool is_stored_entry(core::wstring_view name) { return !is_marker(name) && !is_staged_name(name); }

const core::wstring deleted_staged = staged_name(config_entry::deleted);

// The marker goes last, once everything of the commit is in place: every reader reads the new
// configuration from then on, and a marker left behind only has the next writer finish a commit
// with nothing left to do. A marker that cannot go is therefore no failed commit.
void remove_finished_marker(const ConfigFolder& folder) {
    try {
        folder.remove(config_entry::commit_marker);
    } catch (const core::FileException&) {
    }
}

// Runs the steps that finish a commit whose marker is on disk; false when one of them failed.
// From the marker on, every reader reads the staged configuration: the commit is made, and a step
// that fails (a removal, a rename, the folder's sync) leaves the marker for the next writer (a
// save, a writable open, the marker's clearing) to finish. It fails no commit.
bool finished_under_marker(const std::function<void()>& steps) {
    try {
        steps();
    } catch (const core::FileException&) {
        return false;
    }
    return true;
}

// Whether `folder` holds the commit marker: yes, no, or not known (the look at it failed).
enum class Marker { absent, present, unknown };

Marker look_for_marker(const ConfigFolder& folder) {
    try {
        return folder.hasFile(config_entry::commit_marker) ? Marker::present : Marker::absent;
    } catch (const core::FileException&) {
        return Marker::unknown;
    }
}

}  // namespace

// ---- opening: finishing or cleaning what an earlier process left ----

void ConfigStorage::recoverFolders() {
    const bool withSave = twoFolders_ == 1 && !save_.empty();
    if (withSave && save_.hasFile(config_entry::erase_save_marker)) {
        for (const core::wstring& file : save_.files(config_entry::every))
            if (!core::equals_nocase(file, config_entry::erase_save_marker)) save_.remove(file);
        save_.remove(config_entry::erase_save_marker);
    }
    if (config_.hasFile(config_entry::commit_marker)) {
        finishConfigCommit(withSave);
        config_.remove(config_entry::commit_marker);
    } else {
        config_.removeMask(config_entry::every_staged);
        if (twoFolders_ != 1) config_.remove(config_entry::deleted);
    }
    if (!withSave) return;
    if (save_.hasFile(config_entry::commit_marker)) {
        finishTargetDeletions(save_);
        save_.moveStagedIntoPlace();
        save_.remove(config_entry::commit_marker);
    } else {
        save_.removeMask(config_entry::every_staged);
    }
}

void ConfigStorage::viewPendingCommits() {
    config_.clearView();
    save_.clearView();
    if (config_.hasFile(config_entry::commit_marker))
        config_.viewPendingCommit({deleted_staged.c_str(), config_entry::deleted}, true);
    if (twoFolders_ != 1 || save_.empty()) return;
    // An erase that did not finish is repeated by the next writer: the save folder reads empty.
    if (save_.hasFile(config_entry::erase_save_marker)) save_.viewErased();
    else if (save_.hasFile(config_entry::commit_marker)) save_.viewPendingCommit({deleted_staged.c_str()}, false);
}

// The configuration folder's commit: its deletion lists (the carried-over "deleted.new", or the
// one-folder "deleted") are applied, the staged copies moved into place, and a carry-over ends by
// emptying the save folder. Every step may run again.
void ConfigStorage::finishConfigCommit(bool carryOver) {
    for (const core::wstring& list : {deleted_staged, core::wstring(config_entry::deleted)}) {
        // A list that is not there is not removed: in a one-file configuration every removal
        // writes the whole file again.
        if (!config_.hasFile(list)) continue;
        for (const auto& [name, flag] : config_.readDeletedList(list))
            if (is_single_entry_name(name) && is_stored_entry(name)) config_.remove(name);
        config_.remove(list);
    }
    config_.moveStagedIntoPlace();
    if (carryOver) save_.removeMask(config_entry::every);
}

// The target folder's deletions of a commit of new entries; the deletion list is what travels on
// to the configuration folder (two-folder mode) or nothing.
void ConfigStorage::finishTargetDeletions(const ConfigFolder& folder) {
    NameMap<bool> carried;
    if (applyTargetDeletions(folder, carried) || &folder == &config_) deleted_ = std::move(carried);
}

bool ConfigStorage::applyTargetDeletions(const ConfigFolder& folder, NameMap<bool>& carried) {
    if (&folder == &config_) {
        for (const auto& [name, flag] : config_.readDeletedList(config_entry::deleted))
            if (is_single_entry_name(name) && is_stored_entry(name)) config_.remove(name);
        config_.remove(config_entry::deleted);
        return true;
    }
    if (!folder.hasFile(deleted_staged)) return false;
    for (const auto& [name, flag] : folder.readDeletedList(deleted_staged)) {
        if (!is_single_entry_name(name) || !is_stored_entry(name)) continue;
        if (flag) folder.remove(name);
        // The configuration folder may hold the entry too: the deletion travels on to it.
        carried[name] = false;
    }
    if (!carried.empty()) {
        folder.move(deleted_staged, config_entry::deleted);
    } else {
        folder.remove(deleted_staged);
        folder.remove(config_entry::deleted);
    }
    return true;
}

// A commit left pending in the target folder (its marker there: a commit that failed after the
// marker was made) is finished before this save touches the folder. Its staged copies are a whole
// configuration that every reader already reads; a save that wrote over some of them, or removed
// some, would leave a folder whose recovery mixes two configurations. The in-memory deletion list
// stays: the working copies and the list still hold everything of that commit and more.
void ConfigStorage::finishPendingCommit() {
    const ConfigFolder& folder = target();
    if (folder.empty() || !folder.hasFile(config_entry::commit_marker)) return;
    finishTargetCommit();
    folder.remove(config_entry::commit_marker);
    if (twoFolders_ != 1) return;
    savedNames_.clear();
    for (const core::wstring& name : save_.entries(config_entry::every)) savedNames_.insert(name);
}

void ConfigStorage::finishTargetCommit() {
    const ConfigFolder& folder = target();
    if (&folder == &config_) {
        finishConfigCommit(false);
        return;
    }
    NameMap<bool> carried;
    applyTargetDeletions(folder, carried);
    folder.moveStagedIntoPlace();
}

// ---- saving ----

// The list goes whole: two-folder mode stages it (a staged copy is never read without its commit);
// one-folder mode writes it under its staged name, flushed, and renames it onto "deleted", so that
// no open ever meets a list cut short.
void ConfigStorage::writeDeletedList() {
    // One folder: written in place (read only under the commit marker, which is set after it).
    const ConfigFolder& folder = twoFolders_ == 1 ? save_ : config_;
    folder.writeList(twoFolders_ == 1 ? deleted_staged : config_entry::deleted,
                     [&](core::ListOutStream& out) { write_deleted_list(out, deleted_); });
}

void ConfigStorage::removeStagedCopiesOfDeleted() {
    if (target().empty()) return;
    for (const auto& [name, unsaved] : deleted_)
        if (unsaved) target().remove(staged_name(name));
}

void ConfigStorage::saveAll(bool newVersion) {
    if (!writable()) return;
    const bool empty = isEmpty();
    metadata();
    ChangedObjects changed;
    std::vector<ListedObject> fresh = walkTree(&changed, !empty && !wholeTreeUnsaved_);
    changed_ = std::move(changed);
    if (!empty) {
        auto byId = [](const ListedObject& a, const ListedObject& b) { return core::bytes_less(a.id, b.id); };
        std::vector<ListedObject> gone;
        std::set_difference(objectList_.begin(), objectList_.end(), fresh.begin(), fresh.end(),
                            std::back_inserter(gone), byId);
        for (const ListedObject& object : gone) {
            removeStream(core::URL::parse(core::to_string(object.id), false));
            if (!object.registered) continue;
            std::vector<core::URL> files;
            findObjectFiles(object.id, files);
            for (const core::URL& file : files) removeEntry(file);
        }
    }
    for (const auto& [id, object] : changed_) {
        if (!is_stored_separately(object.get())) continue;
        auto persist = core::query_interface<IMDTreePersist>(object.get());
        if (!persist || !container_) continue;
        auto stream = openStreamForWrite(core::to_string(id));
        auto storage = core::open_out_persistence_storage(stream.get());
        persist->saveTree(storage.get());
        core::close_persistence_storage(storage.get());
        stream->setEndOfFile();
        stream->flush();
        metadataChanged_ = true;
    }
    const bool onlyContainer =
        workingCopies_.empty() || (workingCopies_.size() == 1 && workingCopies_.count(config_entry::metadata));
    // A deletion since the last commit is a change too: without it being saved, the entry would
    // come back at the next open.
    const bool newDeletions = std::any_of(deleted_.begin(), deleted_.end(), [](const auto& d) { return d.second; });
    if (!metadataChanged_ && onlyContainer && !newDeletions) return;
    finishPendingCommit();
    writeVersion();
    if (newVersion) entryVersions_[core::wstring()] = core::create_UUID();
    if (container_) {
        auto rootStream =
            list_file([&](core::ListOutStream& out) { write_root_stream(out, configurationId_, streamVersions_); });
        core::InterfacePtr<core::IFile> stream;
        container_->openStream(stream, config_entry::root_stream,
                               core::open_read | core::open_write | core::open_create);
        stream->seek(0, core::seek_begin);
        stream->setEndOfFile();
        core::copy_file(rootStream.get(), stream.get());
        stream->setEndOfFile();
        stream->flush();
    }
    closeContainer(true);
    // A save folder that keeps a list of deletions gets a new one even when nothing is deleted any
    // more, so that the commit replaces the old list instead of leaving it to hide entries.
    // Copies staged before a deletion go with it, once the list is whole on disk.
    if (!deleted_.empty() || (twoFolders_ == 1 && isSaved(config_entry::deleted))) writeDeletedList();
    removeStagedCopiesOfDeleted();
    {
        bool isNew = false;
        auto file = beginWrite(config_entry::versions, isNew);
        // The entry's own version is renewed before its text is taken.
        // What the rights rest on goes beside the versions, out of reach of any damage of "metadata".
        StoredRights rights = rootRights();
        auto text = list_file([&](core::ListOutStream& out) { write_entry_versions(out, entryVersions_, rights); });
        core::copy_file(text.get(), file.get());
        endWrite(config_entry::versions, file.get(), isNew);
        storedRights_ = std::move(rights);
    }
    for (const auto& [name, url] : workingCopies_) {
        if (!metadataChanged_ && core::equals_nocase(name, config_entry::metadata)) continue;
        core::InterfacePtr<core::IFile> source;
        core::current_file_system()->open(source, url, core::open_read | core::open_share_read);
        target().writePacked(staged_name(name), source.get());
    }
    wholeTreeUnsaved_ = false;
    openContainer(false);
}

// ---- committing ----

void ConfigStorage::commitNew() {
    if (!writable()) return;
    const ConfigFolder& folder = target();
    // A caller's marker that cannot be looked at may be on disk, and every reader reads this
    // commit already: the commit goes on under a marker made here (opening a marker that is there
    // leaves it as it is), removed once the commit is finished like one this call made.
    const bool marked = look_for_marker(folder) == Marker::present;
    if (!marked) folder.createMarker(config_entry::commit_marker);
    const bool finished = finished_under_marker([&] {
        finishTargetDeletions(folder);
        folder.moveStagedIntoPlace();
    });
    if (!marked && finished) remove_finished_marker(folder);
    for (auto& [id, object] : changed_) object->setModified(false);
    changed_.clear();
    metadataChanged_ = false;
    metadata();
    objectList_ = walkTree(nullptr, false);
    versionCache_ = {2, 0};
}

void ConfigStorage::discardNew() {
    target().removeMask(config_entry::every_staged);
    if (twoFolders_ != 1) config_.remove(config_entry::deleted);
}

void ConfigStorage::setCommitMarker(bool set) {
    if (set) {
        target().createMarker(config_entry::commit_marker);
        return;
    }
    // A commit that did not finish is finished first: without its marker, readers would read the
    // entries it moved beside the old ones it did not. When it cannot be, the marker and the
    // working copies stay (this storage reads its own entries from them), for the next writer.
    // A marker that cannot be looked at is kept as one that cannot be cleared: it may mark a commit
    // that every reader reads, and the next writer finishes it (or finds none).
    const Marker marker = look_for_marker(target());
    if (marker == Marker::unknown) return;
    if (marker == Marker::present && !finished_under_marker([&] { finishTargetCommit(); })) return;
    remove_finished_marker(target());
    removeWorkingCopies(true);
    if (twoFolders_ == 1) {
        savedNames_.clear();
        for (const core::wstring& name : save_.entries(config_entry::every)) savedNames_.insert(name);
    }
}

bool ConfigStorage::noCommitMarker() { return !target().hasFile(config_entry::commit_marker); }

// ---- carrying committed entries into the configuration folder ----

void ConfigStorage::copySavedToConfig() {
    if (twoFolders_ != 1) return;
    // A commit of the save folder that did not finish is finished first: its staged copies and
    // marker are no entries to carry, and the carry-over empties the save folder.
    finishPendingCommit();
    for (const core::wstring& file : save_.files(config_entry::every))
        if (is_stored_entry(file)) save_.copyFileTo(file, config_, staged_name(file));
}

void ConfigStorage::commitSaved() {
    if (twoFolders_ != 1) return;
    // As in commitNew: a marker that cannot be looked at is made (or left as it is) here.
    const bool marked = look_for_marker(config_) == Marker::present;
    if (!marked) config_.createMarker(config_entry::commit_marker);
    const bool finished = finished_under_marker([&] {
        for (const auto& [name, flag] : config_.readDeletedList(deleted_staged)) {
            if (!is_single_entry_name(name) || !is_stored_entry(name)) continue;
            config_.remove(name);
            if (auto listed = deleted_.find(name); listed != deleted_.end() && !listed->second) deleted_.erase(listed);
        }
        config_.remove(deleted_staged);
        config_.moveStagedIntoPlace();
        save_.removeMask(config_entry::every);
        savedNames_.clear();
    });
    if (!marked && finished) remove_finished_marker(config_);
}

void ConfigStorage::cleanConfigNew() {
    if (twoFolders_ != 1) return;
    config_.removeMask(config_entry::deleted_lists);
    config_.removeMask(config_entry::every_staged);
}

void ConfigStorage::setConfigCommitMarker(bool set) {
    if (twoFolders_ != 1) return;
    if (set) {
        config_.createMarker(config_entry::commit_marker);
        return;
    }
    // As with the target folder's marker: a carry-over that did not finish is finished first, or
    // keeps its marker (and the save folder its entries, which this storage reads).
    const Marker marker = look_for_marker(config_);
    if (marker == Marker::unknown) return;
    if (marker == Marker::present && !finished_under_marker([&] {
            finishConfigCommit(true);
            savedNames_.clear();
        }))
        return;
    remove_finished_marker(config_);
}

bool ConfigStorage::noConfigCommitMarker() { return twoFolders_ != 1 || !config_.hasFile(config_entry::commit_marker); }

void ConfigStorage::setConvertPhaseMarker(bool set) {
    if (twoFolders_ != 1) return;
    if (set) config_.createMarker(config_entry::convert_phase_marker);
    else config_.remove(config_entry::convert_phase_marker);
}

bool ConfigStorage::noConvertPhaseMarker() {
    return twoFolders_ != 1 || !config_.hasFile(config_entry::convert_phase_marker);
}

// ---- whole storages ----

void ConfigStorage::markStoredContentDeleted() {
    discardReadCopies();
    removeWorkingCopies(false);
    for (const core::wstring& name : savedNames_)
        if (is_stored_entry(name)) deleted_[name] = true;
    for (const core::wstring& name : config_.entries(config_entry::every))
        if (is_stored_entry(name)) deleted_[name] = true;
    // What an earlier save staged goes too (an entry it added has no other file yet): the next
    // commit would otherwise make it current again.
    if (!target().empty())
        for (const core::wstring& staged : target().files(config_entry::every_staged))
            if (const core::wstring name = unstaged_name(staged);
                is_stored_entry(name) && !core::equals_nocase(name, config_entry::deleted))
                deleted_[name] = true;
    streamVersions_.clear();
    entryVersions_.clear();
    storedRights_ = {};
}

void ConfigStorage::reset() {
    closeContainer(false);
    markStoredContentDeleted();
    openContainer(true);
}

void ConfigStorage::copyTo(IConfigStorage* other) {
    if (other == nullptr) return;
    other->reset();
    other->setConfigurationId(configurationId_);
    other->setStreamVersions(streamVersions_);
    other->setEntryVersions(entryVersions_);
    const ConfigFolder destination(other->twoFolders() == 1 ? other->saveUrl() : other->configUrl());
    for (const core::wstring& name : savedNames_)
        if (!deleted_.count(name) && is_stored_entry(name)) save_.copyFileTo(name, destination, name);
    for (const core::wstring& name : config_.entries(config_entry::every))
        if (!deleted_.count(name) && !isSaved(name) && is_stored_entry(name))
            config_.copyFileTo(name, destination, name);
}

void ConfigStorage::copyFrom(IConfigStorage* other) {
    if (other == nullptr) return;
    // A commit left pending is finished first, as a save does: its staged copies are what every
    // reader reads, and copies written over some of them would leave a mix under its marker.
    finishPendingCommit();
    // The container holds its working copy open: it is closed first, so that the file can go.
    closeContainer(false);
    markStoredContentDeleted();
    configurationId_ = other->configurationId();
    streamVersions_ = other->streamVersions();
    entryVersions_ = other->entryVersions();
    const ConfigFolder source(other->configUrl());
    for (const core::wstring& name : source.entries(config_entry::every)) {
        if (!is_stored_entry(name)) continue;
        deleted_.erase(name);
        source.copyFileTo(name, target(), staged_name(name));
    }
    if (twoFolders_ == 1 && other->twoFolders() == 1) {
        const ConfigFolder otherSave(other->saveUrl());
        for (const core::wstring& name : otherSave.entries(config_entry::every)) {
            if (!is_stored_entry(name)) continue;
            deleted_.erase(name);
            otherSave.copyFileTo(name, save_, staged_name(name));
        }
    }
    if (!deleted_.empty()) writeDeletedList();
    // Copies staged by an earlier save of entries the other does not hold go, once the list is
    // whole on disk.
    removeStagedCopiesOfDeleted();
    openContainer(false);
}

void ConfigStorage::eraseSave() {
    if (twoFolders_ != 1) return;
    closeContainer(false);
    {
        core::InterfacePtr<core::IFile> marker;
        core::current_file_system()->open(marker, save_.fileURL(config_entry::erase_save_marker),
                                          core::open_read | core::open_write | core::open_create);
        marker->flush();
        for (const core::wstring& file : save_.files(config_entry::every))
            if (!core::equals_nocase(file, config_entry::erase_save_marker)) save_.remove(file);
    }
    save_.remove(config_entry::erase_save_marker);
    discardReadCopies();
    removeWorkingCopies(false);
    savedNames_.clear();
    for (const core::wstring& name : save_.entries(config_entry::every)) savedNames_.insert(name);
    openContainer(false);
}

bool ConfigStorage::noEraseSaveMarker() { return twoFolders_ != 1 || !save_.hasFile(config_entry::erase_save_marker); }

// ---- format upgrade ----

bool ConfigStorage::upgradeFormat() {
    // The root is replaced here: under the lock that the rights checks of other threads take.
    const std::lock_guard<core::RankedMutex> hold(access_);
    const ConfigStorageVersion current = version();
    if (current.major >= 2) return false;
    if (current == ConfigStorageVersion{0, 1}) {
        auto file = config_.openRaw(config_entry::metadata);
        auto root = createRoot();
        if (file) {
            if (auto serializable = core::query_interface<core::ISerializableObject>(root.get()))
                read_persisted_file(file.get(), config_.fileURL(config_entry::metadata),
                                    [&](core::IInPersistenceStorage& storage) { serializable->load(&storage); });
        }
        // A tree that holds one id twice is refused before anything of it is attached.
        if (const core::GUID twice = first_repeated_id(md_object_of(root.get()), root.get(), true);
            !core::is_null(twice))
            throw core::Exception(listedTwice(root->id(), twice, config_entry::metadata));
        root->attach();
        root->setNextRoot(rootClassArgument_);
        root->setContentStorage(this);
        dropRoot();
        root_ = root;
        configurationId_ = root->id();
        removeEntry(core::URL::parse(config_entry::uuids, false));
        metadataChanged_ = true;
        wholeTreeUnsaved_ = true;
        return true;
    }
    for (const core::wstring& name : savedNames_)
        if (!deleted_.count(name) && is_stored_entry(name) && !core::equals_nocase(name, config_entry::metadata))
            if (auto raw = save_.openRaw(name)) save_.writePacked(staged_name(name), raw.get());
    for (const core::wstring& name : config_.entries(config_entry::every))
        if (!deleted_.count(name) && !isSaved(name) && is_stored_entry(name) &&
            !core::equals_nocase(name, config_entry::metadata))
            if (auto raw = config_.openRaw(name)) config_.writePacked(staged_name(name), raw.get());
    metadataChanged_ = true;
    return true;
}

}  // namespace korvane
