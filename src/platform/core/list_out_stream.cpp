// The brace-list writer: separators, quoting with escapes for units that plain text cannot carry,
// GUIDs and numbers in the stream's forms, and checked raw tokens.
#include "platform/core/list_out_stream.h"

#include <cassert>
#include <string>
#include <utility>

#include "platform/core/date.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/numeric.h"

namespace core {

namespace {

// Text is handed to a WideOutput in blocks of about this many units.
constexpr size_t list_hand_over_size = 8192;

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Control characters other than tab, line feed and carriage return travel as escapes, so that the
// text stays plain printable UTF-8 (U+0000 in particular never reaches a file).
bool needs_escape(char16_t c) { return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; }

// A character that would end or break an unquoted item.
bool ends_raw_token(char16_t c) {
    return c == u'{' || c == u'}' || c == u',' || c == u'"' || c < 0x20 || c == u' ' || c == 0x7F;
}

const char16_t hex_digits[] = u"0123456789abcdef";
const char16_t upper_hex_digits[] = u"0123456789ABCDEF";

}  // namespace

ListOutStream::ListOutStream() = default;

ListOutStream::ListOutStream(WideOutput& output) : output_(&output) {}

ListOutStream::~ListOutStream() {
    try {
        flush();
    } catch (...) {
        // A destructor cannot report; callers that care flush first.
    }
}

void ListOutStream::emit(wstring_view text) {
    buffer_.append(text);
    handOverIfFull();
}

void ListOutStream::emit(char16_t c) {
    buffer_.push_back(c);
    handOverIfFull();
}

void ListOutStream::handOverIfFull() {
    if (output_ == nullptr || buffer_.size() < list_hand_over_size) return;
    output_->write(buffer_);
    buffer_.clear();
}

void ListOutStream::flush() {
    if (output_ == nullptr) return;
    if (!buffer_.empty()) {
        output_->write(buffer_);
        buffer_.clear();
    }
    output_->flush();
}

const wstring& ListOutStream::text() const {
    assert(output_ == nullptr && "text() is only kept by a stream over its own buffer");
    return buffer_;
}

void ListOutStream::beginItem() {
    if (rawOpen_) throw ListStreamException(u"a raw item is still open");
    if (separatorDue_) emit(u',');
}

void ListOutStream::putBeginOfList() {
    beginItem();
    emit(u'{');
    ++depth_;
    separatorDue_ = false;
}

void ListOutStream::putEndOfList() {
    if (rawOpen_) throw ListStreamException(u"a raw item is still open");
    if (depth_ == 0) throw ListStreamException(u"end of list written with no list open");
    emit(u'}');
    --depth_;
    endItem();
}

void ListOutStream::putNumber(int64_t value) {
    beginItem();
    emit(ascii_to_wide(std::to_string(value)));
    endItem();
}

void ListOutStream::put(int value) { putNumber(value); }
void ListOutStream::put(unsigned value) { putNumber(value); }
void ListOutStream::put(long value) { putNumber(value); }

void ListOutStream::put(bool value) {
    beginItem();
    emit(value ? u"true" : u"false");
    endItem();
}

wstring ListOutStream::guidText(const GUID& g) {
    wstring text;
    text.reserve(36);
    auto hex = [&text](uint64_t v, int digits) {
        for (int i = digits - 1; i >= 0; --i) text.push_back(hex_digits[(v >> (4 * i)) & 0xF]);
    };
    hex(g.Data1, 8);
    text.push_back(u'-');
    hex(g.Data2, 4);
    text.push_back(u'-');
    hex(g.Data3, 4);
    text.push_back(u'-');
    hex(g.Data4[0], 2);
    hex(g.Data4[1], 2);
    text.push_back(u'-');
    for (int i = 2; i < 8; ++i) hex(g.Data4[i], 2);
    return text;
}

void ListOutStream::put(const GUID& value) {
    beginItem();
    emit(guidText(value));
    endItem();
}

void ListOutStream::put(const Numeric& value) {
    beginItem();
    emit(value.toString());
    endItem();
}

void ListOutStream::put(const Date& value) {
    beginItem();
    emit(value.toString());
    // The 14-digit text holds whole seconds; a fraction is kept as four more digits, so that no
    // stored moment is changed by a save and load.
    if (int fraction = value.fractionTicks(); fraction != 0) {
        char16_t digits[5] = {u'.', 0, 0, 0, 0};
        for (int i = 4; i >= 1; --i, fraction /= 10) digits[i] = static_cast<char16_t>(u'0' + fraction % 10);
        emit(wstring_view(digits, 5));
    }
    endItem();
}

void ListOutStream::beginString() {
    beginItem();
    emit(u'"');
    inQuotes_ = true;
    pendingHigh_ = 0;
}

void ListOutStream::emitEscape(char16_t c) {
    if (inQuotes_) emit(u'"');
    inQuotes_ = false;
    const char16_t e[5] = {u'#', upper_hex_digits[(c >> 12) & 0xF], upper_hex_digits[(c >> 8) & 0xF],
                           upper_hex_digits[(c >> 4) & 0xF], upper_hex_digits[c & 0xF]};
    emit(wstring_view(e, 5));
}

void ListOutStream::emitLiteral(char16_t c) {
    if (!inQuotes_) emit(u'"');
    inQuotes_ = true;
    if (c == u'"') emit(u'"');
    emit(c);
}

void ListOutStream::appendStringPiece(wstring_view piece) {
    for (char16_t c : piece) {
        // A surrogate pair is kept literal even when a rope splits it between two pieces.
        if (pendingHigh_ != 0) {
            char16_t high = std::exchange(pendingHigh_, 0);
            if (is_low_surrogate(c)) {
                emitLiteral(high);
                emitLiteral(c);
                continue;
            }
            emitEscape(high);
        }
        if (is_high_surrogate(c)) {
            pendingHigh_ = c;
        } else if (is_low_surrogate(c) || needs_escape(c)) {
            emitEscape(c);
        } else {
            emitLiteral(c);
        }
    }
}

void ListOutStream::endString() {
    // A high surrogate at the very end has no partner: it travels as an escape.
    if (pendingHigh_ != 0) emitEscape(std::exchange(pendingHigh_, 0));
    if (inQuotes_) emit(u'"');
    inQuotes_ = false;
    endItem();
}

void ListOutStream::put(wstring_view value) {
    beginString();
    appendStringPiece(value);
    endString();
}

void ListOutStream::putPieces(std::initializer_list<wstring_view> pieces) {
    beginString();
    for (wstring_view piece : pieces) appendStringPiece(piece);
    endString();
}

namespace {
void check_raw_chars(wstring_view chars) {
    for (size_t i = 0; i < chars.size(); ++i) {
        char16_t c = chars[i];
        if (ends_raw_token(c)) throw ListStreamException(u"a raw item may not hold braces, commas, quotes or blanks");
        if (is_high_surrogate(c) && i + 1 < chars.size() && is_low_surrogate(chars[i + 1])) {
            ++i;
            continue;
        }
        if (is_high_surrogate(c) || is_low_surrogate(c))
            throw ListStreamException(u"a raw item may not hold a lone surrogate");
    }
}
}  // namespace

void ListOutStream::putRaw(wstring_view token) {
    if (token.empty()) throw ListStreamException(u"a raw item may not be empty");
    check_raw_chars(token);
    beginItem();
    emit(token);
    endItem();
}

void ListOutStream::beginRawItem() {
    beginItem();
    rawOpen_ = true;
    rawLength_ = 0;
}

void ListOutStream::putRawChars(wstring_view chars) {
    if (!rawOpen_) throw ListStreamException(u"raw characters written outside a raw item");
    check_raw_chars(chars);
    emit(chars);
    rawLength_ += chars.size();
}

void ListOutStream::endRawItem() {
    if (!rawOpen_) throw ListStreamException(u"no raw item is open");
    rawOpen_ = false;
    if (rawLength_ == 0) throw ListStreamException(u"a raw item may not be empty");
    endItem();
}

}  // namespace core
