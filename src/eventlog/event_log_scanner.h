// EventLogScanner: finds whole records in stream 1 by their braces, forwards or backwards from a
// position, through a window of the stream, and copies them to a file for the list reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/file.h"

namespace korvane {

// The records copied to the output file are UTF-8 text after a byte-order mark, in file order,
// separated by commas: "{...},{...}". Positions are byte offsets of the stream at record
// boundaries; event_log_end stands for the end. The scanner keeps its window between calls, so
// it must not outlive the locked section of the log in which it was made.
class EventLogScanner {
public:
    EventLogScanner(core::IFile* stream, uint32_t windowSize);

    // Copies up to `count` complete records from `position` on; `position` becomes the offset
    // just after the last one copied, or event_log_end when the stream ended first. Returns the
    // number copied. A byte between records that neither separates them nor is left of a record
    // cut short raises core::ListStreamException (as in scanBackward).
    unsigned scanForward(uint64_t& position, unsigned count, core::IFile* out);
    // Copies up to `count` complete records that end before `position` (event_log_end: the end
    // of the stream); `position` becomes the offset of the earliest one copied, or 0 when the
    // beginning was reached. Returns the number copied.
    unsigned scanBackward(uint64_t& position, unsigned count, core::IFile* out);

private:
    // The byte at `offset`, or -1 beyond the stream; forward refills start at the offset,
    // backward ones end just after it.
    int forwardByte(uint64_t offset);
    int backwardByte(uint64_t offset);
    bool inWindow(uint64_t offset) const { return offset >= windowStart_ && offset - windowStart_ < windowLength_; }
    void fill(uint64_t start);
    static void beginOutput(core::IFile* out);
    static void appendOutput(core::IFile* out, const std::string& bytes);
    // Whether byte `c` at `offset`, between records, is neither a separator, a zero of a cut record
    // nor the stream's byte-order mark.
    static bool isStray(int c, uint64_t offset);
    [[noreturn]] static void throwStray(uint64_t offset);

    core::IFile* stream_;
    std::vector<char> window_;
    uint64_t windowStart_ = 0;
    uint32_t windowLength_ = 0;
};

}  // namespace korvane
