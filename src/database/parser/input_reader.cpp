// The input reader of a batch: plain, capturing and replaying reading with one character of pushback.
#include "database/parser/input_reader.h"

#include "platform/core/char_class.h"

namespace korvane {

SqlCharClass sql_wide_char_class(int32_t c) {
    if (c < 0) return char_end;
    // Values below 128 go back to the table lookup in sql_char_class, which sends only the others
    // here, so the two functions cannot call each other endlessly.
    if (c < 128) return sql_char_class(c);
    return core::is_letter(static_cast<char16_t>(c)) ? char_letter : char_other;
}

void SqlInputReader::setSource(core::WideInputStream* source) {
    source_ = source;
    reset();
}

void SqlInputReader::reset() {
    pushedBack_ = false;
    readCount_ = 0;
    current_ = sql_end_of_input;
    class_ = char_end;
    startPlain();
}

int32_t SqlInputReader::readSource() {
    if (mode_ == Mode::replaying) {
        if (replayIndex_ >= capture_.size()) return sql_end_of_input;
        return capture_[replayIndex_++];
    }
    if (source_ == nullptr) return sql_end_of_input;
    int c = source_->get();
    if (c == core::WideInputStream::kEnd) return sql_end_of_input;
    // Only units taken from the source are recorded. The end is not, because replay reports it
    // once the recording runs out.
    if (mode_ == Mode::capturing) capture_.push_back(static_cast<char16_t>(c));
    return c;
}

// Handles what the inline read() leaves over: a character given back, capturing, replaying, or no
// source.
void SqlInputReader::readOther() {
    if (pushedBack_) {
        pushedBack_ = false;
        current_ = pushedChar_;
        class_ = pushedClass_;
        // A character given back before the recording began belongs to the recorded statement.
        if (mode_ == Mode::capturing && !pushedWasCaptured_ && current_ >= 0)
            capture_.push_back(static_cast<char16_t>(current_));
        lastCaptured_ = mode_ == Mode::capturing;
        if (current_ != sql_end_of_input) ++readCount_;
        return;
    }
    int32_t c = readSource();
    lastCaptured_ = mode_ == Mode::capturing;
    current_ = c;
    class_ = sql_char_class(c);
    if (c != sql_end_of_input) ++readCount_;
}

// There is one slot, so a second unread before a read gives back the same character. The count is
// reduced because the next read adds it again; the end is never counted.
void SqlInputReader::unread() {
    pushedBack_ = true;
    pushedChar_ = current_;
    pushedClass_ = class_;
    pushedWasCaptured_ = lastCaptured_;
    if (current_ != sql_end_of_input) --readCount_;
}

void SqlInputReader::startPlain() {
    mode_ = Mode::plain;
    capture_.clear();
    replayIndex_ = 0;
    lastCaptured_ = false;
}

void SqlInputReader::startCapture() {
    mode_ = Mode::capturing;
    capture_.clear();
    replayIndex_ = 0;
    lastCaptured_ = false;
}

// The recording is kept, so it can be replayed again. A character still given back is delivered
// ahead of it unless clearPushback is called.
void SqlInputReader::replayCapture(int32_t position) {
    mode_ = Mode::replaying;
    replayIndex_ = 0;
    readCount_ = position;
    lastCaptured_ = false;
}

}  // namespace korvane
