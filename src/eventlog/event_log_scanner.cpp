// Finding records in stream 1. A record is a brace list whose first item is a date (so it opens
// with "{" and a digit) and whose last item is a string (so it closes with a quote and "}");
// braces inside quoted strings do not count, and a doubled quote toggles the quoted state twice.
// A record cut short by a writer that died is passed over (the stream grows before the text is
// written, so a cut record is followed by zero bytes, which record text never holds): a damaged
// stretch costs only itself. Any other byte between records (other than the "," between them) is
// text the list reader cannot read: core::ListStreamException at its offset.
#include "eventlog/event_log_scanner.h"

#include <algorithm>
#include <cassert>

#include "interfaces/event_log.h"
#include "platform/core/list_stream_exception.h"

namespace korvane {

namespace {
constexpr char byte_order_mark[] = "\xEF\xBB\xBF";
bool is_digit(int c) { return c >= '0' && c <= '9'; }
}  // namespace

EventLogScanner::EventLogScanner(core::IFile* stream, uint32_t windowSize) : stream_(stream), window_(windowSize) {
    assert(stream != nullptr && windowSize >= 2);
}

void EventLogScanner::fill(uint64_t start) {
    windowStart_ = start;
    stream_->seek(static_cast<int64_t>(start), core::seek_begin);
    windowLength_ = stream_->read(window_.data(), static_cast<uint32_t>(window_.size()));
}

int EventLogScanner::forwardByte(uint64_t offset) {
    if (!inWindow(offset)) fill(offset);
    if (!inWindow(offset)) return -1;
    return static_cast<unsigned char>(window_[offset - windowStart_]);
}

int EventLogScanner::backwardByte(uint64_t offset) {
    if (!inWindow(offset)) {
        uint64_t end = offset + 1;
        fill(end > window_.size() ? end - window_.size() : 0);
    }
    if (!inWindow(offset)) return -1;
    return static_cast<unsigned char>(window_[offset - windowStart_]);
}

void EventLogScanner::beginOutput(core::IFile* out) {
    out->seek(0, core::seek_begin);
    out->write(byte_order_mark, 3);
    out->setEndOfFile();
}

void EventLogScanner::appendOutput(core::IFile* out, const std::string& bytes) {
    if (!bytes.empty()) out->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool EventLogScanner::isStray(int c, uint64_t offset) {
    if (c == 0 || c == ',') return false;
    return !(offset < 3 && c == static_cast<unsigned char>(byte_order_mark[offset]));
}

void EventLogScanner::throwStray(uint64_t offset) {
    throw core::ListStreamException(u"text between the records of the log", static_cast<int64_t>(offset));
}

unsigned EventLogScanner::scanForward(uint64_t& position, unsigned count, core::IFile* out) {
    if (count == 0) return 0;
    beginOutput(out);
    unsigned found = 0;
    std::string record;  // the record being copied
    int depth = 0;
    bool quoted = false;
    for (uint64_t at = position;; ++at) {
        int c = forwardByte(at);
        if (c < 0) break;
        if (depth == 0) {
            // Between records: only "{" followed by a digit opens the next one; the zeros after a
            // cut record and the separators are passed over, any other byte is stray.
            if (c != '{' || !is_digit(forwardByte(at + 1))) {
                if (isStray(c, at)) throwStray(at);
                continue;
            }
            record.assign(found == 0 ? "{" : ",{");
            depth = 1;
            quoted = false;
            continue;
        }
        if (c == 0) {
            // Record text has no zero bytes: this record was cut short (its writer died after the
            // stream grew), and what follows belongs to the next one.
            depth = 0;
            record.clear();
            continue;
        }
        record.push_back(static_cast<char>(c));
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '{') {
            ++depth;
        } else if (!quoted && c == '}' && --depth == 0) {
            appendOutput(out, record);
            record.clear();
            if (++found == count) {
                position = at + 1;
                return found;
            }
        }
    }
    // The stream ended; a record cut short by it is left out.
    position = event_log_end;
    return found;
}

unsigned EventLogScanner::scanBackward(uint64_t& position, unsigned count, core::IFile* out) {
    if (count == 0) return 0;
    if (position == 0) return 0;
    beginOutput(out);
    // A position past the end (event_log_end among them) stands for the end.
    uint64_t end = std::min(position, stream_->seek(0, core::seek_end));
    std::vector<std::string> records;  // latest first, each with its bytes reversed
    std::string record;
    int depth = 0;
    bool quoted = false;
    bool cut = false;  // within what a cut record left (from its zeros back to the previous record)
    uint64_t at = end;
    while (at > 0) {
        --at;
        int c = backwardByte(at);
        if (c < 0) break;
        if (depth == 0) {
            // Between records: only a quote followed by "}" closes the previous one; the zeros
            // after a cut record, what is left of it and the separators are passed over, any other
            // byte is stray.
            if (c != '}' || at == 0 || backwardByte(at - 1) != '"') {
                if (c == 0) cut = true;
                if (!cut && isStray(c, at)) throwStray(at);
                continue;
            }
            record.assign("}");
            depth = 1;
            quoted = false;
            continue;
        }
        if (c == 0) {
            depth = 0;  // a stretch of a cut record (see scanForward)
            cut = true;
            continue;
        }
        record.push_back(static_cast<char>(c));
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '}') {
            ++depth;
        } else if (!quoted && c == '{' && --depth == 0) {
            // Only a list that opens with a date is a record; anything else closed by a quote
            // and a brace is the tail of a cut record (its data list, say) and is passed over.
            if (!is_digit(record.size() >= 2 ? record[record.size() - 2] : 0)) {
                cut = true;
                continue;
            }
            records.push_back(std::move(record));
            record.clear();
            cut = false;
            position = at;
            if (records.size() == count) break;
        }
    }
    if (records.size() < count) position = 0;
    std::string text;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (!text.empty()) text.push_back(',');
        text.append(it->rbegin(), it->rend());
    }
    appendOutput(out, text);
    return static_cast<unsigned>(records.size());
}

}  // namespace korvane
