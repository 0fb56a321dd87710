// core::FilterWriterFile: the IFile face shared by the filters that write into another file.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/core/file.h"
#include "platform/core/unknown.h"

namespace core {

// The URL text of a file; empty for none.
wstring url_text(IFile* file);

// A part for Implements<...> of the packing, unpacking and enciphering writers: the attached
// file's URL, no reading and no cut (FileException 8), and a position that is the count of
// bytes written into the filter (the only seek answered). The filter writes, flushes and attaches
// under `mutex_`.
class FilterWriterFile : public IFile {
public:
    URL url() override;
    uint32_t read(void* buffer, uint32_t count) override;
    uint64_t seek(int64_t offset, int origin) override;
    void setEndOfFile() override;

protected:
    wstring urlText() { return url_text(destination_.get()); }
    // FileException 8 "<kind> without a file" when no file is attached.
    void requireAttached() const;

    std::recursive_mutex mutex_;
    InterfacePtr<IFile> destination_;
    uint64_t written_ = 0;
    const char16_t* kind_ = u"filter";  // set by the filter: "packing writer", ...
};

}  // namespace core
