// The brace-list reader: a one-unit look-ahead over a text or a block source, the separator rules,
// typed items with strict kind checks, and skipping of unknown items without recursion (so that
// deeply nested input cannot exhaust the stack).
#include "platform/core/list_in_stream.h"

#include <limits>
#include <string>

#include "platform/core/char_class.h"
#include "platform/core/date.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/numeric.h"

namespace core {

namespace {

// Reads items from a brace list one after another, taking units through peek and next from a
// buffer that refill renews block by block. Typed reads pass through beginItem, which settles the
// comma and notes where the item starts, then take the raw token or string, close the item and
// only then convert it. separatorDue_ says whether a comma must come before the next item, and
// depth_ counts the open lists. Errors are thrown as ListStreamException, so a read that returns
// has set its value.
constexpr size_t read_block = 1024;

// The end of the text (-1) ends a token too, so an unquoted item may be the last thing in the
// source.
bool ends_token(int c) { return c < 0 || c == u'{' || c == u'}' || c == u',' || c == u'"' || is_ascii_blank(c); }

// Shows at most 40 units, so a huge damaged item does not swell the error message.
wstring quoted_excerpt(wstring_view text) {
    constexpr size_t shown = 40;
    wstring result = u"\"";
    result += text.substr(0, shown);
    if (text.size() > shown) result += u"...";
    return result + u"\"";
}

}  // namespace

ListInStream::ListInStream(wstring text) : buffer_(std::move(text)) {}

// Only the address is kept, so the input must outlive the reader.
ListInStream::ListInStream(WideInput& input) : input_(&input) {}

void ListInStream::fail(const wstring& reason, int64_t at) const { throw ListStreamException(reason, at); }

bool ListInStream::refill() {
    if (input_ == nullptr) return false;
    // The old block's size is added before the buffer is resized, so consumed_ keeps counting the
    // units that came before the current block.
    consumed_ += buffer_.size();
    buffer_.resize(read_block);
    size_t n = input_->read(buffer_.data(), read_block);
    if (n > read_block) n = read_block;
    buffer_.resize(n);
    index_ = 0;
    if (n == 0) input_ = nullptr;  // the source has ended; never ask it again
    return n != 0;
}

// Returns int so that -1, the end of the text, differs from every UTF-16 unit. It may load a new
// block but takes nothing.
int ListInStream::peek() {
    if (index_ >= buffer_.size() && !refill()) return -1;
    return buffer_[index_];
}

int ListInStream::next() {
    int c = peek();
    if (c >= 0) ++index_;
    return c;
}

void ListInStream::skipBlanks() {
    while (is_ascii_blank(peek())) ++index_;
}

// Leaves the reader on the first unit of an item. In {1,2} the second call takes the comma and
// stops at 2; {1,,2} fails as an empty item and {1,} as a list that ends too soon.
void ListInStream::beginItem() {
    if (rawOpen_) failHere(u"a raw item is still open");
    skipBlanks();
    if (separatorDue_) {
        int c = peek();
        if (c < 0) failHere(u"another item was expected, the text ends");
        if (c == u'}') failHere(u"another item was expected, the list ends");
        if (c != u',') failHere(u"a comma was expected between items");
        next();
        skipBlanks();
    }
    int c = peek();
    if (c < 0) failHere(u"an item was expected, the text ends");
    if (c == u'}') failHere(u"an item was expected, the list ends");
    if (c == u',') failHere(u"an empty item");
    // Kept for errors found after the token has been read, when the current position is already
    // past the item.
    itemStart_ = position();
}

void ListInStream::getBeginOfList() {
    beginItem();
    if (peek() != u'{') fail(u"a list was expected", itemStart_);
    next();
    ++depth_;
    separatorDue_ = false;
}

// Items the caller has not read are skipped and checked, so a list may hold more items than its
// reader asks for.
void ListInStream::getEndOfList() {
    if (rawOpen_) failHere(u"a raw item is still open");
    if (depth_ == 0) failHere(u"end of list read with no list open");
    skipListContent();
    skipBlanks();
    if (peek() != u'}') failHere(u"the end of the list was expected");
    next();
    --depth_;
    endItem();
}

// Takes blanks but never the comma. After an item only a comma counts as more, so {1 2} gives
// false after the 1, and getEndOfList then fails at the 2.
bool ListInStream::hasMoreItems() {
    if (rawOpen_) failHere(u"a raw item is still open");
    skipBlanks();
    int c = peek();
    if (separatorDue_) return c == u',';
    return c >= 0 && c != u'}';
}

// Calling it again is harmless: once the comma is taken, separatorDue_ is clear and a second call
// looks at the same item. A comma with nothing behind it, as in {1,}, gives none.
ListItemKind ListInStream::peekItemKind() {
    if (!hasMoreItems()) return ListItemKind::none;
    if (separatorDue_) {
        // The comma is taken now; the item behind it then needs none.
        next();
        skipBlanks();
        separatorDue_ = false;
    }
    switch (peek()) {
        case u'{': return ListItemKind::list;
        case u'"': return ListItemKind::string;
        case u'}':
        case -1: return ListItemKind::none;
        default: return ListItemKind::other;
    }
}

bool ListInStream::atEnd() {
    skipBlanks();
    return peek() < 0;
}

void ListInStream::skipListContent() {
    while (hasMoreItems()) skipItem();
}

void ListInStream::skipItem() {
    // Lists are entered and left with the ordinary operations, so the skipped text is checked as
    // strictly as read text; only the depth counter remembers where the skipped item began.
    const int outer = depth_;
    // For {1,{2}} the depth goes to outer + 1, reads 1, goes to outer + 2, reads 2, and comes back
    // down by one at each closing brace.
    do {
        if (depth_ > outer && !hasMoreItems()) {
            skipBlanks();
            if (peek() != u'}') failHere(u"the end of the list was expected");
            next();
            --depth_;
            endItem();
            // In a do loop, continue goes to the condition, so closing the outermost skipped list
            // ends the loop.
            continue;
        }
        beginItem();
        int c = peek();
        if (c == u'{') {
            next();
            ++depth_;
            separatorDue_ = false;
            continue;
        }
        if (c == u'"') {
            readString();
        } else {
            // beginItem has ruled out blanks, commas and closing braces, and the branches above
            // the other marks, so the token has at least one unit and the loop moves on.
            readToken();
        }
        endItem();
    } while (depth_ > outer);
}

wstring ListInStream::readToken() {
    wstring token;
    while (!ends_token(peek())) token.push_back(static_cast<char16_t>(next()));
    return token;
}

// Called with the '#' still unread. The digits are added from the highest down: #0041 gives 4 * 16
// + 1 = 65, the letter A.
void ListInStream::readEscape(wstring& out) {
    // '#' and four hexadecimal digits: one UTF-16 unit that plain text cannot carry.
    next();
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        int digit = xdigit(peek());
        if (digit < 0) failHere(u"an escape in a string needs four hexadecimal digits");
        next();
        value = value * 16 + digit;
    }
    out.push_back(static_cast<char16_t>(value));
}

// Expects the reader on the opening quote. "a""b" gives a"b, and "ab"#000A"cd" gives ab, a line
// feed and cd as one value.
wstring ListInStream::readString() {
    wstring value;
    next();  // the opening quote
    for (;;) {
        int c = next();
        if (c < 0) failHere(u"the string is not closed");
        if (c != u'"') {
            value.push_back(static_cast<char16_t>(c));
            continue;
        }
        if (peek() == u'"') {  // a doubled quote stands for one quote
            next();
            value.push_back(u'"');
            continue;
        }
        // The quoted run is closed; escapes and further runs may follow without a gap.
        while (peek() == u'#') readEscape(value);
        // Anything but a quote here, even a blank, ends the string; a quote after an escape opens
        // a further run of the same value.
        if (peek() != u'"') return value;
        next();
    }
}

// The item is closed before the caller converts the token, so callers report a bad value at
// itemStart_. what names the expected kind in the messages.
wstring ListInStream::readUnquoted(const char* what) {
    beginItem();
    int c = peek();
    wstring expected = ascii_to_wide(what);
    if (c == u'{') fail(expected + u" was expected, found a list", itemStart_);
    if (c == u'"') fail(expected + u" was expected, found a string", itemStart_);
    wstring token = readToken();
    endItem();
    return token;
}

// min must be zero or negative, because a token without a minus sign is checked against max alone.
// A leading plus sign is refused.
int64_t ListInStream::readInteger(int64_t min, int64_t max, const char* what) {
    wstring token = readUnquoted(what);
    auto bad = [&]() { fail(ascii_to_wide(what) + u" was expected, found " + quoted_excerpt(token), itemStart_); };
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && token[i] == u'-') {
        negative = true;
        ++i;
    }
    // Catches a minus sign with no digits.
    if (i == token.size()) bad();
    uint64_t magnitude = 0;
    // The size of min is found without negating min itself, which would overflow for the lowest
    // value: -2147483648 gives 2147483647 + 1. A min of 0 gives limit 0, so -0 is read as 0 and -1
    // is out of range.
    const uint64_t limit = negative ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
    for (; i < token.size(); ++i) {
        char16_t c = token[i];
        if (c < u'0' || c > u'9') bad();
        uint64_t digit = static_cast<uint64_t>(c - u'0');
        // Tests before multiplying, so magnitude never overflows. With limit 2147483647 and
        // magnitude 214748364, a digit of 7 still fits and 8 fails.
        if (magnitude > limit / 10 || (magnitude == limit / 10 && digit > limit % 10)) {
            fail(ascii_to_wide(what) + u" is out of range: " + quoted_excerpt(token), itemStart_);
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<int64_t>(magnitude);
    // Zero must leave here, since magnitude - 1 below would wrap.
    if (magnitude == 0) return 0;
    // A magnitude of 2^63 does not fit int64_t, so one less is negated and the last 1 is
    // subtracted afterwards.
    return -static_cast<int64_t>(magnitude - 1) - 1;
}

void ListInStream::get(int& value) {
    value =
        static_cast<int>(readInteger(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "an integer"));
}

void ListInStream::get(unsigned& value) {
    value = static_cast<unsigned>(readInteger(0, std::numeric_limits<unsigned>::max(), "an unsigned integer"));
}

void ListInStream::get(long& value) {
    value = static_cast<long>(
        readInteger(std::numeric_limits<long>::min(), std::numeric_limits<long>::max(), "an integer"));
}

void ListInStream::get(bool& value) {
    wstring token = readUnquoted("a boolean");
    // Older writers stored flags as the integers 0 and 1; those are read as booleans too.
    if (token == u"true" || token == u"1") {
        value = true;
    } else if (token == u"false" || token == u"0") {
        value = false;
    } else {
        fail(u"a boolean was expected, found " + quoted_excerpt(token), itemStart_);
    }
}

// Takes only the 36-unit form without braces and writes out only on success. Each group has an
// even number of digits, so a pair never straddles a dash and text[i + 1] stays in range.
bool ListInStream::parseGuid(wstring_view text, GUID& out) {
    if (text.size() != 36) return false;
    uint8_t bytes[16];
    size_t b = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != u'-') return false;
            ++i;
            continue;
        }
        int high = xdigit(text[i]);
        int low = xdigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[b++] = static_cast<uint8_t>(high * 16 + low);
        i += 2;
    }
    GUID g;
    // Bytes are in text order and are joined by shifts, so the result does not depend on the
    // machine's byte order: 8182374E gives Data1 0x8182374E.
    g.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
              static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    g.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    g.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    out = g;
    return true;
}

void ListInStream::get(GUID& value) {
    wstring token = readUnquoted("a GUID");
    if (!parseGuid(token, value)) fail(u"a GUID was expected, found " + quoted_excerpt(token), itemStart_);
}

void ListInStream::get(Numeric& value) {
    wstring token = readUnquoted("a number");
    // The stream's number form is the canonical one: digits with an optional sign and fraction.
    // Forms the number parser would also take ("1.", ".5") are refused, so the text stays one form.
    bool digitBefore = false;
    bool digitAfter = false;
    bool point = false;
    bool valid = !token.empty();
    for (size_t i = 0; i < token.size() && valid; ++i) {
        char16_t c = token[i];
        // A minus sign passes only as the first unit; a later one falls through to the invalid
        // case.
        if (c == u'-' && i == 0) continue;
        if (c == u'.' && !point) {
            point = true;
        } else if (c >= u'0' && c <= u'9') {
            (point ? digitAfter : digitBefore) = true;
        } else {
            valid = false;
        }
    }
    // Digits are needed before the point, and after it if there is one, so a lone minus sign and
    // -.5 are refused too.
    if (!valid || !digitBefore || (point && !digitAfter))
        fail(u"a number was expected, found " + quoted_excerpt(token), itemStart_);
    // Turns the number parser's exception into a list error that tells where the item starts.
    try {
        value = Numeric::fromString(token);
    } catch (const NumericException&) {
        fail(u"the number does not fit: " + quoted_excerpt(token), itemStart_);
    }
}

void ListInStream::get(Date& value) {
    wstring token = readUnquoted("a date");
    auto bad = [&]() { fail(u"a date was expected, found " + quoted_excerpt(token), itemStart_); };
    const size_t length = token.size();
    // Either 14 digits, or those followed by a point and four digits of fraction, 19 units in all.
    if (length != 14 && length != 19) bad();
    for (size_t i = 0; i < length; ++i) {
        const bool point = i == 14;
        if (point ? token[i] != u'.' : (token[i] < u'0' || token[i] > u'9')) bad();
    }
    const wstring_view whole = wstring_view(token).substr(0, 14);
    Date date;
    try {
        date = Date::fromString(whole);
    } catch (const Exception&) {
        bad();
    }
    // The date parser gives the empty date for digits that name no real moment; in a list that is
    // damage, except for the two texts of the empty date itself.
    if (date.isEmpty() && whole != u"00010101000000" && whole != u"00000000000000") bad();
    if (length == 19) {
        uint64_t fraction = 0;
        // The four digits are added as ticks: a token ending in .2500 adds 2500 to the whole
        // second.
        for (size_t i = 15; i < 19; ++i) fraction = fraction * 10 + (token[i] - u'0');
        date = Date::fromTicks(date.ticks() + fraction);
    }
    value = date;
}

void ListInStream::get(wstring& value) {
    beginItem();
    int c = peek();
    if (c == u'{') fail(u"a string was expected, found a list", itemStart_);
    // The unquoted token is read here only to quote it in the message.
    if (c != u'"') fail(u"a string was expected, found " + quoted_excerpt(readToken()), itemStart_);
    value = readString();
    endItem();
}

// The variable may start unset in this and the next getters, because get either assigns it or
// throws.
int ListInStream::getInt() {
    int v;
    get(v);
    return v;
}
unsigned ListInStream::getUnsigned() {
    unsigned v;
    get(v);
    return v;
}
long ListInStream::getLong() {
    long v;
    get(v);
    return v;
}
bool ListInStream::getBool() {
    bool v;
    get(v);
    return v;
}
GUID ListInStream::getGUID() {
    GUID v;
    get(v);
    return v;
}
Numeric ListInStream::getNumeric() {
    Numeric v;
    get(v);
    return v;
}
Date ListInStream::getDate() {
    Date v;
    get(v);
    return v;
}
wstring ListInStream::getString() {
    wstring v;
    get(v);
    return v;
}

// Leaves the list open; the caller reads on and closes it with getEndOfList.
wstring ListInStream::getFirstString() {
    getBeginOfList();
    return getString();
}

// The comparison is exact, including case, and a mismatch is reported at the start of the word.
void ListInStream::getKeyword(wstring_view keyword) {
    wstring word = getString();
    if (word != keyword) fail(u"the word " + quoted_excerpt(keyword) + u" was expected", itemStart_);
}

// Takes a quoted or an unquoted word. The whole item is read before it is cut, so the stream stays
// in step: with maxLength 4, abcdef gives abcd without an error.
wstring ListInStream::getShortToken(size_t maxLength) {
    beginItem();
    int c = peek();
    if (c == u'{') fail(u"a short word was expected, found a list", itemStart_);
    wstring token = c == u'"' ? readString() : readToken();
    endItem();
    if (token.size() > maxLength) token.resize(maxLength);
    return token;
}

wstring ListInStream::getRawToken() { return readUnquoted("an unquoted item"); }

// Takes the comma and blanks before the item, then leaves its units to peekChar and getChar. Until
// endRawItem, other item reads fail.
void ListInStream::beginRawItem() {
    beginItem();
    rawOpen_ = true;
}

int ListInStream::peekChar() { return peek(); }

// Gives units as they stand, with no handling of quotes, escapes or braces, and -1 at the end of
// the text.
int ListInStream::getChar() { return next(); }

// Skips nothing: units of the item that the caller left unread are what the next read meets.
void ListInStream::endRawItem() {
    if (!rawOpen_) failHere(u"no raw item is open");
    rawOpen_ = false;
    endItem();
}

}  // namespace core
