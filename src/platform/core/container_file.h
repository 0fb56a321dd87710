// The container file: one file holding named streams, each opened as an IFile of its own.
#pragma once

#include <vector>

#include "platform/core/file.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace core {

// The streams live in memory while the container is open. create() and attach() bind the container
// to a file; saveTo() writes the whole container into any file; flush() writes it back into its own
// file. Releasing the container writes nothing: changes not saved or flushed are dropped, which is
// how a caller discards them. Stream names compare without regard to letter case.
class IContainerFile : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{C6A8E687-B22A-476D-94A8-58F40BCB4710}");

    // A new, empty container bound to `file` (written at once). `mode` is the open mode the caller
    // opened the file with, `flags` and `pageSize` are kept for the format and do not change it.
    virtual void create(IFile* file, int mode, int flags, int pageSize) = 0;  // slot 3
    // Reads the container in `file` from its start. use 0 only validates (the container is left
    // unbound); use 1 binds it. A file that is not a container raises StorageException 1, a damaged
    // one StorageException 2.
    virtual void attach(IFile* file, int use) = 0;  // slot 4
    // Writes the whole container into `file` at its position.
    virtual void saveTo(IFile* file, int pageSize) = 0;  // slot 5
    // Opens a stream in an open mode (file_system.h): a mode that creates (open_create, or
    // open_write without open_read) makes a missing stream; otherwise a missing stream raises
    // StorageException 3. A mode without open_write gives a read-only stream. No mode truncates.
    virtual InterfacePtr<IFile> openStream(const wstring& name, int mode) = 0;  // slot 6
    // Removes a stream; false when there was none.
    virtual bool removeStream(const wstring& name) = 0;  // slot 7
    // The names of the streams matching `mask` (`*` any run, `?` one unit, without regard to case),
    // in the order they were made.
    virtual std::vector<wstring> listStreams(const wstring& mask) = 0;  // slot 8
    // Writes the container back into the file it is bound to.
    virtual void flush() = 0;  // slot 9
};

inline constexpr GUID CLSID_ContainerFile = make_guid("{1E87FC1E-F03C-44D3-B87E-1DB84EF2C70C}");

// The creator in the form of a class record (outer object, interface id, result).
HRESULT create_container_file(IUnknown* outer, const GUID& riid, void** out);
InterfacePtr<IContainerFile> make_container_file();

}  // namespace core
