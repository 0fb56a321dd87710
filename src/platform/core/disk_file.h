// Disk files: opening a "file" URL as an IFile with the platform's open modes and sharing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/file.h"
#include "platform/core/url.h"

namespace core {

// What an open disk file tells code that replaces the file whole by renaming a new file over its
// path (the container file): the mode it was opened in, and whether its path still names it.
class IDiskFileInfo : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{6F1D0B52-3C8E-4E55-9C21-7A0C4D2E9B31}");
    virtual int openMode() = 0;
    // False once another file was renamed over the path, and whenever the file or its path
    // cannot be looked at (an error never reads as current); true while the path names this file
    // or names nothing (a removed file is worked on as it is).
    virtual bool isCurrent() = 0;
};

// Opens the file of a "file" (or relative) URL in an OpenMode (file_system.h). Errors are
// FileException: 1 missing file, 2 missing folder, 3 empty path, 4 access denied or a folder,
// 5 sharing conflict, 8 other failures. The result answers IFile under both ids, IFileLock and
// IDiskFileInfo.
InterfacePtr<IFile> open_disk_file(const URL& url, int mode);

// An exclusive lock on a disk folder, held until `release` or the object's end (and dropped by the
// kernel when the holder dies): an flock of the folder itself, so that it holds between any two
// processes that reach the folder and conflicts between two holders in one process as between
// processes. Nothing is written into the folder.
class FolderLock {
public:
    FolderLock();
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of the folder of a "file" URL; false while another holder has it.
    // FileException 1 or 2 when the folder is missing, 4 when it is a file, 8 on other failures.
    bool tryAcquire(const URL& folder);
    void release();
    bool held() const;

private:
    int fd_ = -1;
};

// Replaces the disk file at the native `path` whole by a new file holding `bytes`: written beside
// it under a name of its own ("<name>.k5w~" and a random part, made exclusively), flushed, renamed
// over it and the folder flushed, so that a kill at any moment leaves the old or the new file
// whole. Writers of one file take turns (a lock file "<name>.k5w.lck" beside it, there while one
// writes), so each answer is true exactly when its own image became the file; each removes the
// images that killed writers left. A symbolic link keeps pointing at its file, which is the one
// replaced. The new file keeps the old one's mode, extended attributes (its access lists among
// them), and its owner and group where the writer may give them; a file that did not exist gets
// the mode the umask allows. Where a file cannot be replaced safely it is left as it is and the
// call fails, never falling back to a write in place: FileException 5 naming `url` while another
// open holds the file without sharing writing, as an open for writing meets it (`own`, the
// caller's own open of the file, is not counted), or while another writer keeps its turn past
// the wait; FileException 4 when no file
// can be made beside it (a folder the writer may not create files in) or the path is a folder;
// core::Exception when the file has other hard links (they would keep the old content) or is no
// regular file (a named pipe, a device). Other failures are FileException 8. True once replaced.
bool replace_whole(const std::string& path, const URL& url, const std::vector<uint8_t>& bytes, IFile* own = nullptr);
// replace_whole for an open of this process that goes on working on the file (a container): the
// new file is opened in `own`'s mode and named as `own` is, taking `own`'s sharing before it is
// renamed over the path, so that no other open gets in between the replacement and the holder's
// next operation. Answers that open (null when `own` is no disk file of this process).
InterfacePtr<IFile> replace_whole_and_reopen(const std::string& path, const URL& url, const std::vector<uint8_t>& bytes,
                                             IFile* own);
// Replaces the disk file at `path` whole as replace_whole does, with what `write` writes into the
// file it is given (a writer in order: its position is the count written, it seeks nowhere else).
// What `write` throws leaves the file as it was and passes on. `admit`, when given, is asked about
// the file the replacement would land on (`path` with its symbolic links followed, be it missing)
// before anything is made or written, and refuses it by raising, which passes on.
void replace_whole_by(const std::string& path, const URL& url, const std::function<void(IFile*)>& write,
                      const std::function<void(const std::string& file)>& admit = {});
// A file that writes through the descriptor `fd` in order (a named pipe, a device, standard
// output): its position is the count written; it reads nothing and seeks nowhere else
// (FileException 4 and 8). The descriptor is closed with the file when `owned`.
InterfacePtr<IFile> open_stream_writer(int fd, const URL& url, bool owned);
// Opens what the native `path` names for writing in order where it is no regular file (a named
// pipe, a device): neither made nor cut, written through as open_stream_writer. Null where the
// path names a regular file or nothing (the caller replaces it whole). FileException 4 for a
// folder, else the open's file error (an error looking at the path is never taken for no file).
// `admit`, when given, is asked about the opened descriptor before anything is written to it and
// refuses it by raising, which passes on with the descriptor closed.
InterfacePtr<IFile> open_stream_at(const std::string& path, const URL& url,
                                   const std::function<void(int fd)>& admit = {});
// Whether the native `path` names a regular file that has other names (hard links): replacing it
// whole would leave them the old content. False for anything else, a path that names nothing too.
bool has_other_hard_links(const std::string& path);
// Copies what remains of `source` into the disk file at `path` replacing it whole as replace_whole
// does (nothing is written in place, so a kill leaves the old or the new file); FileException 5
// while any open holds the destination. False, doing nothing, where the path names no regular
// file with one name (a device, a file with other hard links): the caller copies in place.
bool copy_whole(IFile* source, const std::string& path, const URL& url);
// Removes the images that killed writers of replace_whole left beside the file at `path`, if no
// writer is at work on it. The folder is read only where a writers' lock file was left there (the
// sign of a writer killed with its image); replace_whole itself does the same before its write.
void remove_replacement(const std::string& path);
// Flushes the folder that holds `path` (its entries: a name made, renamed or removed there), so
// that the change outlives a power cut; a folder that cannot be opened is left as it is.
void flush_folder(const std::string& path);

// A lock that follows a path, not the file it names: an flock of the lock file "<file>.lck" beside
// the file the path names once its symbolic links are followed (so every name of one file has
// one lock), so that it holds across the new files that replace_whole renames over the path. A
// writer takes it exclusive, making the lock file (writable for the group and others as the umask
// allows), and removes that file when it lets go; readers take it shared where it exists (a reader
// makes nothing). A lock file this process may not write (another account's) is opened for
// reading, which is all an flock needs. Held until `release` or the object's end, and dropped by
// the kernel when the holder dies.
class PathLock {
public:
    PathLock() = default;
    ~PathLock();
    PathLock(const PathLock&) = delete;
    PathLock& operator=(const PathLock&) = delete;

    // False while another holder keeps it: any holder for an exclusive lock, a writer for a
    // shared one. A lock file that cannot be made or opened gives FileException (4 access denied)
    // naming the lock file.
    bool tryAcquire(const std::string& path, bool exclusive, const URL& url);
    void release();
    // The native path of the lock file held (empty when none is).
    const std::string& lockPath() const;
    // The native path of the lock file of `path`: beside the file it names.
    static std::string lockPathOf(const std::string& path);

private:
    int fd_ = -1;
    bool exclusive_ = false;
    std::string lockPath_;
};

// Gives a file that this process has just made at the native `path` (open as `fd`) what every
// user of its folder needs to open it for reading and writing, whatever the maker's umask or
// account: the folder's owner and group where the maker may give them (else the group alone),
// and the folder's read and write bits for its group and others beside the owner's. For the
// lock files that every session of a folder opens (a run by another account, root among them,
// never leaves one its owner cannot open). A failure leaves the file as it was made.
void share_with_folder(int fd, const std::string& path);
// Makes the file at the native `path` when there is none, empty and shared with its folder as
// share_with_folder does (a file that every session of the folder opens: a turn file); a file
// that is there already, or cannot be made, is left to the caller's open.
void make_shared_file(const std::string& path);
// The owner and group part of share_with_folder alone, for a file that keeps the mode it was made
// with (a data file, owner only).
void give_to_folder_owner(int fd, const std::string& path);
// Makes the file at the native `path` when there is none, empty, with the folder's owner (as
// give_to_folder_owner) and the read and write bits of the file at `model` (a data file beside it;
// owner only when there is none): a file that a run of another account (root) makes beside a data
// file is the owner's, as open to others as the data file and no more. A file that is there
// already, or cannot be made, is left to the caller's open.
void make_file_like(const std::string& path, const std::string& model);
// Gives the file at the native `path` (just made by this process) the read and write bits of the
// file at `model`, by its name: no descriptor of it is opened or closed (a database library's
// locks on it stay). Nothing changes when either cannot be looked at.
void take_bits_of(const std::string& path, const std::string& model);

// The FileException code for an errno of an operation on the native path.
int file_error_code(int error, const std::string& path);

}  // namespace core
