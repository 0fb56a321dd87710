// core::UTF8_OutputFileStream: UTF-16 text written into an IFile as UTF-8.
#pragma once

#include <string>

#include "platform/core/file.h"
#include "platform/core/wide_text_io.h"

namespace core {

// Writes at the file's current position, buffering; setFile(nullptr) or flush() puts everything
// written into the file. No byte-order mark is written (the persistence storages write their own).
// A surrogate without its partner cannot be encoded and is written as U+FFFD; a pair split between
// two writes is kept whole.
class UTF8_OutputFileStream : public WideOutput {
public:
    // `mode` 1 is the plain UTF-8 text mode, the only one there is; it is accepted for the callers
    // that pass it.
    explicit UTF8_OutputFileStream(IFile* file = nullptr, int mode = 1);
    UTF8_OutputFileStream(const UTF8_OutputFileStream&) = delete;
    UTF8_OutputFileStream& operator=(const UTF8_OutputFileStream&) = delete;
    // Flushes; errors at this point are lost, so detach or flush first.
    ~UTF8_OutputFileStream();

    // Flushes into the previous file, then writes into `file` (null: only detach).
    void setFile(IFile* file);
    IFile* file() const { return file_.get(); }
    void close() { setFile(nullptr); }

    void write(wstring_view text) override;
    void put(char16_t c) { write(wstring_view(&c, 1)); }
    void flush() override;

private:
    void encode(uint32_t codePoint);
    void handOver();

    InterfacePtr<IFile> file_;
    std::string bytes_;
    char16_t pendingHigh_ = 0;
};

}  // namespace core
