// A file of a mounted storage as a platform file: reads and writes at its own position.
#include "infobase/url_scheme_file.h"

#include <cassert>

#include "interfaces/url_scheme.h"
#include "platform/core/exception.h"
#include "platform/core/exception_object.h"

namespace korvane {

// Gives one open of a mounted storage's file its own byte position, so that positioned handle
// calls become sequential reads and writes. Handle operations run through addressed, which
// rethrows a FileException with the same code under this file's URL. The mutex keeps a handle call
// and the move of the position together; it is recursive because url() locks it again while a
// failing operation builds its error.
UrlSchemeFile::UrlSchemeFile(core::wstring key, core::InterfacePtr<IStorageFileHandle> handle, uint64_t position)
    : key_(std::move(key)), handle_(std::move(handle)), position_(position) {
    assert(handle_);
}

void* UrlSchemeFile::findInterface(const core::GUID& riid) {
    if (riid == core::IFile::iid_alias) return static_cast<core::IFile*>(this);
    return Implements::findInterface(riid);
}

core::URL UrlSchemeFile::url() {
    std::lock_guard lock(mutex_);
    return core::URL(url_scheme_name, key_ + u"/" + (handle_ ? handle_->path() : core::wstring()));
}

template <class F>
auto UrlSchemeFile::addressed(F&& operation) {
    if (!handle_) throw core::FileException(8, url().text());
    try {
        return operation();
    } catch (const core::FileException& e) {
        throw core::FileException(e.code(), url().text(), core::make_exception_object(e));
    }
}

uint32_t UrlSchemeFile::read(void* buffer, uint32_t count) {
    std::lock_guard lock(mutex_);
    // A short read moves the position only by the count the handle returned, so the next read goes
    // on from there.
    const uint32_t done = addressed([&] { return handle_->readAt(position_, buffer, count); });
    position_ += done;
    return done;
}

void UrlSchemeFile::write(const void* buffer, uint32_t count) {
    std::lock_guard lock(mutex_);
    addressed([&] { handle_->writeAt(position_, buffer, count); });
    // Reached only when writeAt did not throw, so a failed write leaves the position where it was.
    position_ += count;
}

void UrlSchemeFile::flush() {
    std::lock_guard lock(mutex_);
    addressed([&] { handle_->flush(); });
}

uint64_t UrlSchemeFile::seek(int64_t offset, int origin) {
    std::lock_guard lock(mutex_);
    int64_t base = 0;
    switch (origin) {
        case core::seek_begin: break;
        case core::seek_current: base = static_cast<int64_t>(position_); break;
        case core::seek_end: base = static_cast<int64_t>(addressed([&] { return handle_->size(); })); break;
        default: return position_;
    }
    // A position before the start of the file is refused rather than wrapped around.
    if (offset < 0 && base < -offset) throw core::FileException(8, url().text());
    // With size 100, seek_end and -30 give 70, while -101 has thrown above; there is no upper
    // limit here, so +20 gives 120.
    position_ = static_cast<uint64_t>(base + offset);
    return position_;
}

void UrlSchemeFile::setEndOfFile() {
    std::lock_guard lock(mutex_);
    addressed([&] { handle_->setSize(position_); });
}

}  // namespace korvane
