// core::UTF8_InputFileStream: UTF-8 text of an IFile read as UTF-16.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/file.h"
#include "platform/core/wide_text_io.h"

namespace core {

// Reads from the file's current position. A byte-order mark at that position is skipped. Invalid
// UTF-8 raises core::Exception naming the byte offset from the start of reading.
class UTF8_InputFileStream : public WideInput {
public:
    static constexpr size_t block_size = 1024;

    // `mode` 1 is the plain UTF-8 text mode, the only one there is.
    explicit UTF8_InputFileStream(IFile* file = nullptr, int mode = 1);
    UTF8_InputFileStream(const UTF8_InputFileStream&) = delete;
    UTF8_InputFileStream& operator=(const UTF8_InputFileStream&) = delete;

    void setFile(IFile* file);
    IFile* file() const { return file_.get(); }

    // Fills `buffer` with up to `capacity` units; fewer only at the end of the text.
    size_t read(char16_t* buffer, size_t capacity) override;
    // The next unit, or -1 at the end.
    int get();

private:
    bool fillBytes();
    int nextByte();
    uint32_t decodeOne();  // UINT32_MAX at the end

    InterfacePtr<IFile> file_;
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
    uint64_t offset_ = 0;  // bytes consumed before bytes_[0]
    bool started_ = false;
    bool ended_ = false;
    char16_t pendingLow_ = 0;
};

}  // namespace core
