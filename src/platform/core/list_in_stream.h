// core::ListInStream: the reader of the brace-list text form (see README.md for the exact form).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/guid.h"
#include "platform/core/wide_text_io.h"
#include "platform/core/wstring.h"

namespace core {

class Numeric;
class Date;

// What the next item is, as far as its first character tells.
enum class ListItemKind { none, list, string, other };

// Every reading operation raises ListStreamException, with the position of the fault, when the
// text is malformed or the next item is not of the kind asked for. The one tolerated mismatch: a
// boolean may be read from the integers 0 and 1.
class ListInStream {
public:
    explicit ListInStream(wstring text);
    // Reads from `input` in blocks; `input` must outlive the stream.
    explicit ListInStream(WideInput& input);
    ListInStream(const ListInStream&) = delete;
    ListInStream& operator=(const ListInStream&) = delete;

    void getBeginOfList();
    // Skips the items of the current list that were not read (a later writer may have appended
    // them), then reads the closing brace.
    void getEndOfList();

    void get(int& value);
    void get(unsigned& value);
    void get(long& value);
    void get(bool& value);
    void get(GUID& value);
    void get(Numeric& value);
    void get(Date& value);
    void get(wstring& value);

    int getInt();
    unsigned getUnsigned();
    long getLong();
    bool getBool();
    GUID getGUID();
    Numeric getNumeric();
    Date getDate();
    wstring getString();

    // Opens a list and reads its first item, a string (the tag of tagged blocks).
    wstring getFirstString();
    // Reads a string that must equal `keyword` exactly.
    void getKeyword(wstring_view keyword);
    // Reads a short item, quoted or not, and gives at most its first `maxLength` units.
    wstring getShortToken(size_t maxLength = 16);
    // Reads an unquoted item whole.
    wstring getRawToken();

    // Raw access to the characters of an unquoted item: beginRawItem skips the separator and blanks,
    // peekChar/getChar give the next UTF-16 unit (-1 at the end of the text), endRawItem marks the
    // item read. The next item's separator check catches characters the caller left unread.
    void beginRawItem();
    int peekChar();
    int getChar();
    void endRawItem();

    // Whether another item follows at the current level (the comma test of lists of unknown length;
    // at the top level, whether the text goes on).
    bool hasMoreItems();
    // The kind of the next item at the current level (none: the list or the text ends). Consumes
    // the separator and blanks in front of it, nothing else.
    ListItemKind peekItemKind();
    // Skips the next item, whatever its kind, nested lists included.
    void skipItem();
    // Skips the remaining items of the current list, leaving its closing brace to getEndOfList.
    void skipListContent();
    // Whether only blanks remain.
    bool atEnd();

    // UTF-16 units consumed from the start of the text.
    int64_t position() const { return static_cast<int64_t>(consumed_ + index_); }
    int depth() const { return depth_; }

    // Parses the stream's GUID text (8-4-4-4-12 hexadecimal digits in either case, no braces).
    static bool parseGuid(wstring_view text, GUID& out);

private:
    int peek();
    int next();
    bool refill();
    void skipBlanks();
    void beginItem();
    void endItem() { separatorDue_ = true; }
    wstring readUnquoted(const char* what);
    wstring readToken();
    wstring readString();
    void readEscape(wstring& out);
    int64_t readInteger(int64_t min, int64_t max, const char* what);
    [[noreturn]] void fail(const wstring& reason, int64_t at) const;
    [[noreturn]] void failHere(const wstring& reason) const { fail(reason, position()); }

    WideInput* input_ = nullptr;
    wstring buffer_;
    size_t index_ = 0;       // next unit in buffer_
    uint64_t consumed_ = 0;  // units before buffer_[0]
    int depth_ = 0;
    bool separatorDue_ = false;  // an item has been read at the current level
    bool rawOpen_ = false;
    int64_t itemStart_ = 0;
};

}  // namespace core
