// core::ListOutStream: the writer of the brace-list text form (see README.md for the exact form).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/core/guid.h"
#include "platform/core/wide_text_io.h"
#include "platform/core/wstring.h"

namespace core {

class Numeric;
class Date;

class ListOutStream {
public:
    // Writes into its own buffer, read back with text().
    ListOutStream();
    // Writes into `output`; the stream buffers and hands text over on flush() and when full.
    explicit ListOutStream(WideOutput& output);
    ListOutStream(const ListOutStream&) = delete;
    ListOutStream& operator=(const ListOutStream&) = delete;
    // Hands over what is still buffered; errors at this point are lost, so call flush() first.
    ~ListOutStream();

    void putBeginOfList();
    void putEndOfList();  // raises ListStreamException when no list is open

    void put(int value);
    void put(unsigned value);
    void put(long value);
    void put(bool value);
    void put(const GUID& value);
    void put(const Numeric& value);
    void put(const Date& value);
    void put(wstring_view value);
    void put(const wstring& value) { put(wstring_view(value)); }
    // Without this overload a string literal would turn into a bool.
    void put(const char16_t* value) { put(wstring_view(value)); }
    // Several pieces (a rope) written as one string item.
    void putPieces(std::initializer_list<wstring_view> pieces);
    template <class Range>
    void putPiecesOf(const Range& pieces) {
        beginString();
        for (const auto& piece : pieces) appendStringPiece(wstring_view(piece));
        endString();
    }

    // An unquoted item written as it is. It must be non-empty and hold none of the characters that
    // end an item (braces, comma, quote, blanks, control characters) and no lone surrogate;
    // otherwise ListStreamException is raised and nothing is written.
    void putRaw(wstring_view token);
    // The same in steps, for writers that compose a token piece by piece: beginRawItem writes the
    // separator, putRawChars the characters (checked as above), endRawItem marks the item written.
    void beginRawItem();
    void putRawChars(wstring_view chars);
    void endRawItem();

    // The stream's text of a GUID: lower-case 8-4-4-4-12 without braces.
    static wstring guidText(const GUID& value);

    // Hands the buffered text to the output and flushes it.
    void flush();
    // The text written so far (streams over their own buffer only).
    const wstring& text() const;
    // The number of open lists.
    int depth() const { return depth_; }

private:
    void beginItem();
    void endItem() { separatorDue_ = true; }
    void beginString();
    void appendStringPiece(wstring_view piece);
    void endString();
    void emitEscape(char16_t c);
    void emitLiteral(char16_t c);
    void putNumber(int64_t value);
    void emit(wstring_view text);
    void emit(char16_t c);
    void handOverIfFull();

    WideOutput* output_ = nullptr;
    wstring buffer_;
    int depth_ = 0;
    bool separatorDue_ = false;  // an item has been written at the current level
    bool rawOpen_ = false;
    size_t rawLength_ = 0;
    bool inQuotes_ = false;     // inside a quoted run of a string item
    char16_t pendingHigh_ = 0;  // a high surrogate waiting for its low half
};

}  // namespace core
