// The temporary file: an IFile that stays in memory up to a threshold and moves to a disk file beyond it.
#pragma once

#include <cstdint>

#include "platform/core/file.h"

namespace core {

inline constexpr GUID CLSID_TempFile = make_guid("{4FBE2375-4CED-4038-A89A-1C772F305CBE}");

// The temporary file's own interface, beside IFile (answered under both file ids).
class ITempFile : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{0C6E9F49-A3CA-4C45-B078-5871639BF726}");
    // The URL of its disk file, under the temporary directory. Asking for it moves the contents to
    // that file, so that opening the URL elsewhere sees them; such a file outlives the object and
    // belongs to whoever asked (a file nobody asked for goes with the object). The file operation
    // url answers that URL only once it was given here, and an empty URL before.
    virtual void fileURL(URL& out) = 0;  // slot 3
    // Whether the contents are still held in memory.
    virtual bool inMemory() = 0;  // slot 4
    // The largest size kept in memory (65536 at first); a larger size moves the contents to disk.
    virtual void setMemoryThreshold(uint32_t bytes) = 0;  // slot 5
};

inline constexpr uint32_t default_temp_file_threshold = 65536;

// A new empty temporary file.
InterfacePtr<IFile> create_temp_file();

// The creator of the class record: create_instance for the temporary file.
HRESULT create_temp_file_instance(IUnknown* outer, const GUID& riid, void** out);

}  // namespace core
