// The IFile operations the writing filters share.
#include "platform/core/filter_writer_file.h"

#include "platform/core/exception.h"

namespace core {

wstring url_text(IFile* file) { return file != nullptr ? file->url().text() : wstring(); }

URL FilterWriterFile::url() {
    std::lock_guard lock(mutex_);
    return destination_ ? destination_->url() : URL();
}

uint32_t FilterWriterFile::read(void*, uint32_t) { throw FileException(8, urlText()); }

uint64_t FilterWriterFile::seek(int64_t offset, int origin) {
    std::lock_guard lock(mutex_);
    // Only the position can be asked for: the count of bytes written into the writer.
    if (offset == 0 && origin == seek_current) return written_;
    throw FileException(8, urlText());
}

void FilterWriterFile::setEndOfFile() { throw FileException(8, urlText()); }

void FilterWriterFile::requireAttached() const {
    if (!destination_) throw FileException(8, wstring(kind_) + u" without a file");
}

}  // namespace core
