// core::FilterReaderFile: the IFile face shared by the filters that read content out of another
// file.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/core/file.h"
#include "platform/core/unknown.h"

namespace core {

// Reads up to `count` bytes, fewer only at the end of the file.
uint32_t read_fully(IFile* file, void* buffer, uint32_t count);

// A part for Implements<...> of the unpacking and deciphering readers. Positions are those of the
// content: reading goes on from the position, going forward decodes and drops, going back starts
// again from the beginning of the data. No writing and no cut (FileException 4). The filter
// attaches under `mutex_` and supplies the decoding.
class FilterReaderFile : public IFile {
public:
    URL url() override;
    uint32_t read(void* buffer, uint32_t count) override;
    void write(const void* buffer, uint32_t count) override;
    void flush() override {}
    uint64_t seek(int64_t offset, int origin) override;
    void setEndOfFile() override;

protected:
    // Content from the current place into `out`; fewer than `count` bytes only at its end.
    // Damaged data raises FileException 8.
    virtual uint32_t readContent(uint8_t* out, uint32_t count) = 0;
    // Resets the decoding to the start of the data (the source is placed there already).
    virtual void restartContent() = 0;
    // Passes over up to `count` bytes of content; fewer only at its end. By default reads them
    // into a scratch buffer; a filter that must not leave content behind in memory passes over
    // its own buffer instead.
    virtual uint64_t skipContent(uint64_t count);

    // Reads the format's magic header and then `extraSize` bytes into `extra` from the source's
    // position. When they are not there, puts the position back (so the caller can read the
    // content as it is) and raises FileException 8. Returns where the data after them starts.
    static uint64_t read_header(IFile* source, const uint8_t* magic, uint32_t magicSize, uint8_t* extra = nullptr,
                                uint32_t extraSize = 0);
    // Back to the start of the content: the source at `dataStart_`, position 0, then restartContent.
    void rewind();
    wstring urlText();
    [[noreturn]] void damaged();

    std::recursive_mutex mutex_;
    InterfacePtr<IFile> source_;
    uint64_t dataStart_ = 0;
    uint64_t position_ = 0;
    const char16_t* kind_ = u"filter";  // set by the filter: "unpacking reader", ...

private:
    void requireAttached() const;
    // Moves forward to `target` or the end, whichever comes first; the new position.
    uint64_t skipTo(uint64_t target);
};

}  // namespace core
