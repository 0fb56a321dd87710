// ProgressLine: one line of progress for long work, rewritten in place on a terminal and left out
// entirely when the stream is not one (a file or a pipe gets no progress text).
#pragma once

#include <cstdio>

#include "platform/core/wstring.h"

namespace host {

class ProgressLine {
public:
    // `enabled` false: every call does nothing. `columns` bounds the line (0: no bound).
    ProgressLine(std::FILE* out, bool enabled, size_t columns = 0);
    // On standard error, enabled when standard error is a terminal, as wide as the terminal.
    static ProgressLine onStandardError();
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ProgressLine(ProgressLine&& other) noexcept;

    // Shows the text in place of the previous one (cut to the terminal's width, control characters
    // shown as escapes); the same text again writes nothing.
    void show(const core::wstring& text);
    // Removes the line, so that what is written next starts on a clean line.
    void clear();
    bool enabled() const { return enabled_; }

private:
    std::FILE* out_;
    bool enabled_;
    size_t columns_;
    bool shown_ = false;
    core::wstring last_;
};

}  // namespace host
