// core::IFile: a counted byte stream with a 64-bit position (disk files, memory files, storage entries).
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"
#include "platform/core/url.h"

namespace core {

// Seek origins as the platform numbers them; any other value leaves the position unchanged.
enum SeekOrigin : int { seek_begin = 1, seek_current = 2, seek_end = 4 };

class IFile : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{BC354E75-3C37-11D4-985C-008048DA1252}");
    // The same interface under its second id.
    static constexpr GUID iid_alias = make_guid("{F85A2E9A-37AB-11D4-985A-008048DA1252}");

    virtual URL url() = 0;                                       // slot 3: the file's own URL
    virtual uint32_t read(void* buffer, uint32_t count) = 0;     // slot 4: bytes read, 0 at the end
    virtual void write(const void* buffer, uint32_t count) = 0;  // slot 5
    virtual void flush() = 0;                                    // slot 6
    virtual uint64_t seek(int64_t offset, int origin) = 0;       // slot 7: the new position
    virtual void setEndOfFile() = 0;                             // slot 8: cut or extend at the position

    // Helpers over the slots.
    uint64_t position() { return seek(0, seek_current); }
    uint64_t size() {
        uint64_t here = seek(0, seek_current);
        uint64_t end = seek(0, seek_end);
        seek(static_cast<int64_t>(here), seek_begin);
        return end;
    }
};

// The memory file class: an IFile over a growable byte buffer, with an empty URL.
inline constexpr GUID CLSID_MemoryFile = make_guid("{C1AF3F04-620A-40BC-8CA8-F6089B4A46F5}");

// Creates a new empty memory file.
InterfacePtr<IFile> create_memory_file();

}  // namespace core
