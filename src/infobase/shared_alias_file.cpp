// The shared platform open of a real file of alias storages and its reopening as opens come and go.
#include "infobase/shared_alias_file.h"

#include "interfaces/mounted_storage.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"

namespace korvane {

namespace {

// Several opens of one real file are served by a single platform handle, whose mode is worked out
// from counters of readers, writers and opens that forbid sharing. Registering or unregistering an
// open changes the counters and, when the resulting state differs, swaps the handle for one opened
// in the new state. Reads, writes and size changes all move that handle's one position, so the
// lock is held from the seek to the transfer.
core::InterfacePtr<core::IFile> open_real(const core::URL& url, int32_t mode) {
    core::InterfacePtr<core::IFile> file;
    core::current_file_system()->open(file, url, mode);
    return file;
}

}  // namespace

SharedAliasFile::SharedAliasFile(core::URL url, core::wstring path, int32_t mode)
    : url_(std::move(url)), path_(std::move(path)), file_(open_real(url_, mode)) {
    count(mode, 1);
}

// Sharing is counted by its absence, so one open that forbids it outweighs all that allow it.
// Undoing an open needs the same mode with step -1.
void SharedAliasFile::count(int32_t mode, int32_t step) {
    if (mode & storage_mode_read) readers_ += step;
    if (mode & storage_mode_write) writers_ += step;
    if (!(mode & storage_mode_share_read)) forbidRead_ += step;
    if (!(mode & storage_mode_share_write)) forbidWrite_ += step;
    openCount_ += step;
}

// An open that reads and shares both ways, joined by one that writes and shares only reading,
// gives readers_ 1, writers_ 1, forbidRead_ 0 and forbidWrite_ 1: the state is read, write and
// share_read. The caller holds the lock.
int32_t SharedAliasFile::stateLocked() const {
    int32_t state = 0;
    if (readers_ > 0) state |= storage_mode_read;
    if (writers_ > 0) state |= storage_mode_write;
    if (forbidRead_ == 0) state |= storage_mode_share_read;
    if (forbidWrite_ == 0) state |= storage_mode_share_write;
    return state;
}

int32_t SharedAliasFile::openState() {
    std::lock_guard lock(mutex());
    return stateLocked();
}

void SharedAliasFile::reopen(int32_t state, int32_t previous) {
    if (modified_) file_->flush();
    modified_ = false;
    // The old handle goes before the new open, because its own sharing mode could refuse a second
    // open of the same file.
    file_ = nullptr;
    try {
        file_ = open_real(url_, state);
    } catch (...) {
        file_ = open_real(url_, previous);
        throw;
    }
}

void SharedAliasFile::registerOpen(int32_t mode) {
    std::lock_guard lock(mutex());
    const int32_t before = stateLocked();
    count(mode, 1);
    const int32_t after = stateLocked();
    if (after == before) return;
    // The open joins only when the real file can be opened for the opens together.
    try {
        reopen(after, before);
    } catch (...) {
        count(mode, -1);
        throw;
    }
}

bool SharedAliasFile::unregisterOpen(int32_t mode) {
    std::lock_guard lock(mutex());
    const int32_t before = stateLocked();
    count(mode, -1);
    // With no opens left there is no state to reopen for; the handle stays until the object goes.
    if (openCount_ == 0) return true;
    const int32_t after = stateLocked();
    if (after == before) return false;
    try {
        reopen(after, before);
    } catch (...) {
        // The open is gone; the real file stays open as it was, which allows no less.
    }
    return false;
}

uint32_t SharedAliasFile::readAt(uint64_t position, void* buffer, uint32_t count) {
    std::lock_guard lock(mutex());
    file_->seek(static_cast<int64_t>(position), core::seek_begin);
    return file_->read(buffer, count);
}

void SharedAliasFile::writeAt(uint64_t position, const void* buffer, uint32_t count) {
    std::lock_guard lock(mutex());
    if (count == 0) return;
    file_->seek(static_cast<int64_t>(position), core::seek_begin);
    file_->write(buffer, count);
    modified_ = true;
}

void SharedAliasFile::setSize(uint64_t size) {
    std::lock_guard lock(mutex());
    file_->seek(static_cast<int64_t>(size), core::seek_begin);
    file_->setEndOfFile();
    modified_ = true;
}

uint64_t SharedAliasFile::size() {
    std::lock_guard lock(mutex());
    // This leaves the position at the end, which is harmless because readAt, writeAt and setSize
    // each seek first.
    return file_->seek(0, core::seek_end);
}

void SharedAliasFile::flush() {
    std::lock_guard lock(mutex());
    if (!modified_) return;
    file_->flush();
    modified_ = false;
}

}  // namespace korvane

namespace korvane {

core::Date SharedAliasFile::modificationTime() {
    std::lock_guard lock(mutex());
    core::InterfacePtr<core::IFileIterator> entry;
    try {
        core::current_file_system()->find(entry, url_, nullptr);
    } catch (const core::FileException&) {
        // Not listed (gone from its folder): no time.
    }
    return entry ? entry->modificationTime() : core::Date();
}

}  // namespace korvane
