// The progress line: carriage return, the text, erase to the end of the line.
#include "platform/host/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/core/display_width.h"
#include "platform/host/result_table.h"
#include "platform/host/table_printer.h"

namespace host {

namespace {

const char erase_line[] = "\r\x1b[K";

// The longest start of `text` that fits in `columns` terminal columns.
core::wstring cut_to(const core::wstring& text, size_t columns) {
    // A width of 0 means no bound, so the text comes back whole.
    if (columns == 0 || core::display_width(text) <= columns) return text;
    core::wstring out;
    size_t width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        size_t length = 1;
        // A high surrogate is taken together with the unit after it, so the cut never falls inside
        // a pair.
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) length = 2;
        const core::wstring piece = text.substr(i, length);
        const size_t pieceWidth = core::display_width(piece);
        // The first piece that would pass the bound ends the line: with 5 columns and pieces 2
        // wide, two are kept and the third, reaching 6, is not.
        if (width + pieceWidth > columns) break;
        out += piece;
        width += pieceWidth;
        i += length - 1;
    }
    return out;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* out, bool enabled, size_t columns)
    : out_(out), enabled_(enabled && out != nullptr), columns_(columns) {}

ProgressLine ProgressLine::onStandardError() {
    const int fd = fileno(stderr);
    if (isatty(fd) == 0) return ProgressLine(stderr, false);
    winsize size{};
    // Stays 0, no bound, when the size cannot be read; 80 columns give 79.
    size_t columns = 0;
    // The last column stays free: writing into it makes some terminals wrap.
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) columns = size.ws_col - 1u;
    return ProgressLine(stderr, true, columns);
}

ProgressLine::ProgressLine(ProgressLine&& other) noexcept
    : out_(other.out_),
      enabled_(other.enabled_),
      columns_(other.columns_),
      shown_(other.shown_),
      last_(std::move(other.last_)) {
    // The source's destructor still runs; left enabled and shown, it would erase the line that now
    // belongs to the new object.
    other.enabled_ = false;
    other.shown_ = false;
}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::show(const core::wstring& text) {
    if (!enabled_) return;
    // Escapes take columns of their own, so they are made before the cut.
    const core::wstring line = cut_to(TablePrinter::cellText(ResultCell::of(text)), columns_);
    // Compared after the cut, so a change beyond the visible width writes nothing.
    if (shown_ && line == last_) return;
    std::fputs(erase_line, out_);
    std::fputs(core::to_utf8(line).c_str(), out_);
    std::fflush(out_);
    last_ = line;
    shown_ = true;
}

void ProgressLine::clear() {
    if (!enabled_ || !shown_) return;
    std::fputs(erase_line, out_);
    std::fflush(out_);
    shown_ = false;
    last_.clear();
}

}  // namespace host
