// The file-system service over URLs: open modes, the file lock, the iterator, schemes and IFileSystem.
#pragma once

#include <cstdint>

#include "platform/core/date.h"
#include "platform/core/file.h"
#include "platform/core/unknown.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace core {

// Open-mode bits. Sharing is enforced between every open of a file, in this process and in others:
// an open fails with FileException 5 when it wants to read (write) a file that another open does not
// share for reading (writing), or when it refuses to share what another open already does.
// No mode truncates: a caller that wants a shorter file sets its end.
enum OpenMode : int {
    open_append = 1,  // kept for schemes that honour it; disk files ignore it
    open_create = 2,  // a missing file is created
    open_read = 8,
    open_write = 16,  // a missing file is also created when the mode writes without reading
    open_share_read = 256,
    open_share_write = 512,
};

// Cross-process byte-range lock of an open file, asked for by query-interface on the IFile. A range
// locked through one open cannot be locked through any other open (in this process or another)
// until it is unlocked or its holder closes the file or dies.
class IFileLock : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{3A6C219A-45C3-11D4-985D-008048DA1252}");
    // FileException 6 while another open holds any byte of the range.
    virtual void lock(uint32_t offset, uint32_t offsetHigh, uint32_t length) = 0;    // slot 3
    virtual void unlock(uint32_t offset, uint32_t offsetHigh, uint32_t length) = 0;  // slot 4
};

// Walks the entries that a find matched. A new iterator stands on the first entry.
class IFileIterator : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{3A6C219B-45C3-11D4-985D-008048DA1252}");
    virtual URL url() = 0;                                   // slot 3
    virtual Date creationTime() = 0;                         // slot 4
    virtual Date modificationTime() = 0;                     // slot 5
    virtual uint64_t size() = 0;                             // slot 6
    virtual uint32_t attributes() = 0;                       // slot 7: file_attribute_* bits
    virtual bool setCreationTime(const Date& time) = 0;      // slot 8
    virtual bool setModificationTime(const Date& time) = 0;  // slot 9
    virtual bool setAttributes(uint32_t attributes) = 0;     // slot 10
    virtual bool next() = 0;                                 // slot 11: false past the last entry
};

// Attribute bits of an iterator entry.
enum FileAttribute : uint32_t {
    file_attribute_readonly = 1,
    file_attribute_hidden = 2,
    file_attribute_directory = 16,
    file_attribute_normal = 128,
};

// Answered by a URL scheme (and by the storages mounted into one) whose folders have a writers'
// lock that holds between processes: the lock of a storage that one writer at a time may change.
class IFolderWriterLock : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{EFFE9CC5-D0FE-4F0F-BC2E-3F2FD8592ED5}");
    // slot 3: takes the writers' lock of the folder: `out` holds it (it goes with the last
    // reference), null while another holder keeps it. False when the folder has no such lock.
    virtual bool tryLockWriters(InterfacePtr<IUnknown>& out, const URL& folder) = 0;
};

// A URL scheme registered with the file system: URL text rules, then the file operations of its URLs.
class IFileSystemScheme : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{3A6C2187-45C3-11D4-985D-008048DA1252}");
    virtual wstring schemeName() = 0;                                           // slot 3
    virtual wstring createURLString(const wstring& path) = 0;                   // slot 4
    virtual bool parseURL(const wstring& text, URL& out) = 0;                   // slot 5
    virtual void normalizeURL(URL& url) = 0;                                    // slot 6
    virtual bool equal(const URL& a, const URL& b) = 0;                         // slot 7
    virtual wstring escape(const wstring& text) = 0;                            // slot 8
    virtual void open(InterfacePtr<IFile>& out, const URL& url, int mode) = 0;  // slot 9
    virtual void find(InterfacePtr<IFileIterator>& out, const URL& folder,
                      const char16_t* mask) = 0;                    // slot 10
    virtual void createFolder(const URL& url) = 0;                  // slot 11
    virtual void remove(const URL& url, const char16_t* mask) = 0;  // slot 12
    virtual void copy(const URL& from, const URL& to) = 0;          // slot 13
    virtual void move(const URL& from, const URL& to) = 0;          // slot 14
};

// The process's file system: "file" URLs (and relative ones) reach the disk, other schemes go to
// the scheme registered under their name. Errors are FileException with the platform's codes.
class IFileSystem : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{3A6C2186-45C3-11D4-985D-008048DA1252}");
    // Registers (or replaces) the scheme under a name; names ignore letter case.
    virtual void registerScheme(const wstring& name, IFileSystemScheme* scheme) = 0;  // slot 3
    virtual void revokeScheme(const wstring& name) = 0;                               // slot 4
    // The scheme registered under the name, or null.
    virtual InterfacePtr<IFileSystemScheme> getScheme(const wstring& name) = 0;  // slot 5
    // Opens a file in an OpenMode; a missing file without a creating mode gives FileException 1
    // (2 when its folder is missing), a sharing conflict FileException 5.
    virtual void open(InterfacePtr<IFile>& out, const URL& url, int mode) = 0;  // slot 6
    // The entries of the folder matching the mask ("*" and "?", letter case ignored), or the URL
    // itself for a null mask; `out` is null when nothing matches.
    virtual void find(InterfacePtr<IFileIterator>& out, const URL& url,
                      const char16_t* mask) = 0;  // slot 7
    // Creates the folder and any missing folders above it; an existing folder is no error.
    virtual void createFolder(const URL& url) = 0;  // slot 8
    // With a mask: removes the files of the folder that match it. Without: removes the file, or the
    // folder with everything in it. A file that is open anywhere is not removed: FileException 4.
    // Removing what does not exist is no error.
    virtual void remove(const URL& url, const char16_t* mask) = 0;  // slot 9
    // Copies a file, replacing the destination.
    virtual void copy(const URL& from, const URL& to) = 0;  // slot 10
    // Moves a file or folder, replacing an existing destination file (FileException 5 while the
    // destination is open anywhere).
    virtual void move(const URL& from, const URL& to) = 0;  // slot 11
};

// The class of the file-system service (a process service reached by the category IFileSystem::iid).
// Every instance shares one table of schemes, so the service of a process and the file system used
// without a process see the same registrations.
inline constexpr GUID CLSID_FileSystem = make_guid("{E386F21F-9FFA-4A69-BC05-C331699B6FFB}");
HRESULT create_file_system_instance(IUnknown* outer, const GUID& riid, void** out);

// The file system of the current process's service, or, without a process or that service, the
// process-independent one. No reference is given to the caller: its owner keeps it alive.
IFileSystem* current_file_system();

// Copies `count` bytes (all that remain when negative) from src's position to dst's position;
// both positions advance. Returns the number of bytes copied.
uint64_t copy_file(IFile* src, IFile* dst, int64_t count = -1);

}  // namespace core
