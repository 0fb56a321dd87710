// One folder of a configuration storage as the storage reaches it through the file system: packed
// entries, listings, staged copies, markers, and the view of a commit that was under way.
#pragma once

#include <functional>
#include <vector>

#include "cfgstore/config_entry_names.h"
#include "platform/core/file.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/url.h"

namespace korvane {

class ConfigFolder {
public:
    ConfigFolder() = default;
    // The folder's URL; a missing trailing separator is added, so that names combine below it.
    explicit ConfigFolder(const core::URL& folder);

    const core::URL& url() const { return url_; }
    bool empty() const { return url_.empty(); }
    // The file of a name in this folder (names never climb out of it: core::URL::combine).
    core::URL fileURL(core::wstring_view name) const;

    // The file opened for reading as it lies (mode 264); null when it is absent.
    core::InterfacePtr<core::IFile> openRaw(core::wstring_view name) const;
    // The entry's content unpacked into a memory file at its start (the raw bytes when the file is
    // not packed); null when it is absent. Reads through the view of a pending commit.
    core::InterfacePtr<core::IFile> readPacked(core::wstring_view name) const;
    // Packs the source from its position to its end into the file of the name, replacing what it
    // held: the file is complete, its end set and flushed when this returns.
    void writePacked(core::wstring_view name, core::IFile* source) const;
    // Writes a brace list packed into the file of the name, as writePacked.
    void writeList(core::wstring_view name, const std::function<void(core::ListOutStream&)>& write) const;
    // Reads the brace list of a packed entry; false when it is absent.
    bool readList(core::wstring_view name, const std::function<void(core::ListInStream&)>& read) const;

    // Whether the file is there (no view).
    bool hasFile(core::wstring_view name) const;
    // The names of the files matching the mask, as they lie.
    std::vector<core::wstring> files(const char16_t* mask) const;
    // The names of the entries matching the mask: staged copies are never entries; with the view
    // of a pending commit, what that commit will leave.
    std::vector<core::wstring> entries(const char16_t* mask) const;
    // Whether the entry is there (through the view of a pending commit).
    bool hasEntry(core::wstring_view name) const;

    void remove(core::wstring_view name) const;   // a missing file is no error
    void removeMask(const char16_t* mask) const;  // a missing file is no error
    void move(core::wstring_view from, core::wstring_view to) const;
    // Moves every staged copy onto its entry.
    void moveStagedIntoPlace() const;
    // Copies a file as it lies into a file of another folder, complete and flushed.
    void copyFileTo(core::wstring_view name, const ConfigFolder& target, core::wstring_view targetName) const;
    // The names of a deletion list kept in the file (absent: none).
    NameMap<bool> readDeletedList(core::wstring_view name) const;
    // Creates an empty marker file (mode 18), flushed.
    void createMarker(core::wstring_view name, int mode = 18) const;

    // Reads the folder as a pending commit will leave it: staged copies stand for their entries
    // and the names of the deletion lists given are gone; with `listsGo` the lists themselves go
    // too (a carry-over removes them), else "deleted.new" becomes "deleted". Only a reader that
    // writes nothing uses it.
    void viewPendingCommit(const std::vector<const char16_t*>& deletionLists, bool listsGo);
    bool viewsPendingCommit() const { return pending_; }
    // Reads the folder as an erase under way will leave it: empty.
    void viewErased();
    // Reads the folder as it lies again.
    void clearView();

private:
    // The file that holds the entry under the view, or empty when the view hides it.
    core::wstring resolve(core::wstring_view name) const;

    core::URL url_;
    bool pending_ = false;
    bool erased_ = false;
    NameSet stagedEntries_;
    NameSet pendingDeletions_;
};

// A new memory file holding a brace list written through an output persistence storage.
core::InterfacePtr<core::IFile> list_file(const std::function<void(core::ListOutStream&)>& write);
// Reads a file through an input persistence storage, from its start. A list that does not read
// raises message 590 naming `source`, the configuration file it came from.
void read_persisted_file(core::IFile* file, const core::URL& source,
                         const std::function<void(core::IInPersistenceStorage&)>& read);
// The same for the brace list of the file.
void read_list_file(core::IFile* file, const core::URL& source, const std::function<void(core::ListInStream&)>& read);

}  // namespace korvane
