// SqlInputReader: delivers the characters of a batch one at a time to the engine SQL lexer, with one
// character of pushback, and records and replays them for statements that are parsed twice.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/wide_stream.h"

namespace korvane {

// Character classes of the lexer.
enum SqlCharClass : int32_t {
    char_letter = 0,
    char_digit = 1,
    char_blank = 2,
    char_punctuation = 3,
    char_angle = 4,
    char_quote = 5,
    char_line_break = 6,
    char_minus = 7,
    char_dot = 8,
    char_end = 9,
    char_colon = 10,
    char_other = 11,
};

// The end of the input: outside the range of a code unit, so that U+FFFF is an ordinary character.
inline constexpr int32_t sql_end_of_input = -1;

// The class of a unit at or above 128 (a letter or another character) and of the end.
SqlCharClass sql_wide_char_class(int32_t c);

namespace detail {
// The classes of the ASCII units, read from a table: the lexer asks for every unit of a batch.
inline constexpr auto sql_ascii_classes = [] {
    std::array<SqlCharClass, 128> classes{};
    for (int32_t c = 0; c < 128; ++c) {
        SqlCharClass cls = char_other;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '#') cls = char_letter;
        else if (c >= '0' && c <= '9') cls = char_digit;
        else if (c == '\t' || c == ' ') cls = char_blank;
        else if (c == '(' || c == ')' || c == '*' || c == '+' || c == ',' || c == '/' || c == ';' || c == '=' ||
                 c == '@')
            cls = char_punctuation;
        else if (c == '<' || c == '>') cls = char_angle;
        else if (c == '"') cls = char_quote;
        else if (c == '\n' || c == '\r') cls = char_line_break;
        else if (c == '-') cls = char_minus;
        else if (c == '.') cls = char_dot;
        else if (c == ':') cls = char_colon;
        classes[static_cast<size_t>(c)] = cls;
    }
    return classes;
}();
}  // namespace detail

inline SqlCharClass sql_char_class(int32_t c) {
    if (c >= 0 && c < 128) return detail::sql_ascii_classes[static_cast<size_t>(c)];
    return sql_wide_char_class(c);
}

class SqlInputReader {
public:
    // The source of the batch (not owned); resets the reader.
    void setSource(core::WideInputStream* source);
    // Before a batch: no pushback, nothing read, plain reading.
    void reset();

    // Delivers the next character into current() and currentClass().
    void read() {
        // Plain reading without a character given back, the lexer's usual step, here in line.
        if (!pushedBack_ && mode_ == Mode::plain && source_ != nullptr) {
            const int c = source_->get();
            current_ = c == core::WideInputStream::kEnd ? sql_end_of_input : c;
            class_ = sql_char_class(current_);
            lastCaptured_ = false;
            if (current_ != sql_end_of_input) ++readCount_;
            return;
        }
        readOther();
    }
    // Gives the current character back; the next read delivers it again.
    void unread();
    void clearPushback() { pushedBack_ = false; }

    // Plain reading from the source; the capture is dropped.
    void startPlain();
    // Reads from the source and records what is delivered.
    void startCapture();
    // Delivers the recorded characters again, counting from position; the end of the recording is
    // the end of input until startPlain.
    void replayCapture(int32_t position);

    int32_t current() const { return current_; }
    SqlCharClass currentClass() const { return class_; }
    int32_t readCount() const { return readCount_; }

private:
    enum class Mode { plain, capturing, replaying };
    int32_t readSource();
    void readOther();

    core::WideInputStream* source_ = nullptr;
    Mode mode_ = Mode::plain;
    int32_t current_ = sql_end_of_input;
    SqlCharClass class_ = char_end;
    bool pushedBack_ = false;
    int32_t pushedChar_ = sql_end_of_input;
    SqlCharClass pushedClass_ = char_end;
    bool pushedWasCaptured_ = false;  // the given-back character is already in the recording
    bool lastCaptured_ = false;
    int32_t readCount_ = 0;
    std::vector<char16_t> capture_;
    size_t replayIndex_ = 0;
};

}  // namespace korvane
