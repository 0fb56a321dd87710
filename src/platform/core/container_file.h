// The container file: named streams kept together in one file (profiles, configuration containers).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/file.h"
#include "platform/core/wstring.h"

namespace core {

inline constexpr GUID CLSID_ContainerFile = make_guid("{1E87FC1E-F03C-44D3-B87E-1DB84EF2C70C}");

// Stream names ignore letter case. Every operation reads the container from its file and every
// change writes it back whole, under the file's IFileLock when the file has one, so that processes
// sharing the file see each other's streams and never lose each other's changes to other streams.
// A stream opened for writing is written back when it is flushed and when its last reference goes.
// A disk file (IDiskFileInfo) opened for writing is replaced whole by a new file renamed over its
// path, so that a kill never leaves a cut container; the container then works on the path's new
// file (opened again in the same mode), and the caller's own reference to the file it gave is
// left on the old one.
class IContainerFile : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{C6A8E687-B22A-476D-94A8-58F40BCB4710}");
    // Writes an empty container into the file (replacing its contents) and works on it. The flags
    // and the page size are accepted for the callers' sake; the format has no pages.
    virtual void create(IFile* file, uint32_t flags, uint32_t pageSize) = 0;  // slot 3
    // Works on a file that holds a container: mode 0 only checks it, 1 keeps it. StorageException
    // 1 when the file is not a container, 2 when it is damaged.
    virtual void attach(IFile* file, int mode) = 0;  // slot 4
    // Writes the whole container at the target's position.
    virtual void saveTo(IFile* target, uint32_t pageSize) = 0;  // slot 5
    // A stream in an open mode (file_system.h): a missing stream is made when the mode creates
    // (bit 2, or writing without reading), else StorageException 3.
    virtual void openStream(InterfacePtr<IFile>& out, const wstring& name, int mode) = 0;  // slot 6
    virtual bool removeStream(const wstring& name) = 0;  // slot 7: false when there was none
    // The names of the streams matching a mask ("*", "?"), in name order.
    virtual std::vector<wstring> findStreams(const wstring& mask) = 0;  // slot 8
    // Renames a stream, replacing a stream of the new name; false when `from` is missing.
    virtual bool renameStream(const wstring& from, const wstring& to) = 0;  // slot 9
    // The size of a stream, or -1 when there is none.
    virtual int64_t streamSize(const wstring& name) = 0;  // slot 10
};

InterfacePtr<IContainerFile> create_container_file();
HRESULT create_container_file_instance(IUnknown* outer, const GUID& riid, void** out);

// Replaces the disk file of a "file" URL whole, as the container replaces its file: `bytes` are
// written beside it, flushed and renamed over it, so that a kill at any moment leaves the old or
// the new file whole. False, touching nothing, when no file can be made beside it (the caller then
// writes in place); FileException when the new file cannot be written or renamed.
bool replace_disk_file(const URL& url, const std::vector<uint8_t>& bytes);

}  // namespace core
