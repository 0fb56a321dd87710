// The persistence storages: a brace-list stream over a file, with binary side objects, through
// which component objects save and load themselves.
#pragma once

#include "platform/core/file.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/unknown.h"

namespace core {

// The writing side. The stream and every binary object belong to the storage; children are given
// the same storage to write into.
class IOutPersistenceStorage : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{24865123-AB36-11D4-B9A4-008048DA0334}");
    virtual ListOutStream& stream() = 0;                // slot 3
    virtual InterfacePtr<IFile> newBinaryObject() = 0;  // slot 4: a new empty file for a payload
};

// The reading side: binary objects come back in the order they were made.
class IInPersistenceStorage : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{24865124-AB36-11D4-B9A4-008048DA0334}");
    virtual ListInStream& stream() = 0;                  // slot 3
    virtual InterfacePtr<IFile> nextBinaryObject() = 0;  // slot 4: FileException 1 when none is left
};

// Attaches a storage to a file. A writer writes at the file's position from attach on and puts
// everything into the file when it is detached (attach(nullptr)); a reader reads from the file's
// position. Attaching while attached detaches first.
class IPersistenceStorageAttach : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{86EB9CD0-FFA0-4E4C-8134-05DCF57C253C}");
    virtual void attach(IFile* file) = 0;  // slot 3: null detaches (and flushes a writer)
};

inline constexpr GUID CLSID_OutPersistenceStorage = make_guid("{E3DDF5CD-4150-41B9-9D92-8B2E7CF39DD5}");
inline constexpr GUID CLSID_InPersistenceStorage = make_guid("{25802095-C067-4AD9-B340-B23A2349FEC3}");

// Creators in the form of class records (outer object, interface id, result).
HRESULT create_out_persistence_storage(IUnknown* outer, const GUID& riid, void** out);
HRESULT create_in_persistence_storage(IUnknown* outer, const GUID& riid, void** out);

// Conveniences: a storage attached to `file`.
InterfacePtr<IOutPersistenceStorage> open_out_persistence_storage(IFile* file);
InterfacePtr<IInPersistenceStorage> open_in_persistence_storage(IFile* file);
// Detaches a storage made by the functions above (a writer puts everything into its file).
void close_persistence_storage(IUnknown* storage);

}  // namespace core
