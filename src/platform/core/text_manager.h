// core::TextManager: a text document in memory, loaded from and saved to UTF-8 file streams and strings.
#pragma once

#include "platform/core/wstring.h"

namespace core {

class UTF8_InputFileStream;
class UTF8_OutputFileStream;

// The text passes through unchanged: line ends and every unit stay as they were read. The
// operations answer false instead of raising when the text cannot be read or written (invalid
// UTF-8, a file error); a failed load keeps the previous text.
class TextManager {
public:
    TextManager() = default;
    explicit TextManager(wstring text) : text_(std::move(text)) {}
    TextManager(const TextManager&) = default;
    TextManager& operator=(const TextManager&) = default;
    virtual ~TextManager() = default;

    // Reads the rest of the stream and replaces the text with it.
    bool load(UTF8_InputFileStream& in);
    // Writes the text to the stream and flushes it.
    bool save(UTF8_OutputFileStream& out) const;
    bool load(wstring_view text);
    bool save(wstring& out) const;
    void clearText() { text_.clear(); }

    const wstring& text() const { return text_; }

    // Called by the owner of a document right after it loaded or cleared the text, so that a
    // derived document can rebuild what it keeps beside the text. Nothing here.
    virtual void afterLoad() {}
    virtual void afterClear() {}

private:
    wstring text_;
};

}  // namespace core
