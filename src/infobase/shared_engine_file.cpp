// The shared copy of a stored file: reads and writes on a platform temporary file under the copy's own lock,
// written back through the provider as one change of the file's contents.
#include "infobase/shared_engine_file.h"

#include <cassert>
#include <vector>

#include "interfaces/engine_connection.h"
#include "interfaces/mounted_storage.h"
#include "platform/core/exception.h"
#include "platform/core/lock_rank.h"

namespace korvane {

// Opens of one stored file work on a single temporary file, and the storage sees their changes
// only when flush hands the whole contents to the provider as one value. A write or resize marks
// the copy modified and stamps the current time; a successful flush clears the mark. A second flag
// remembers that a failed write-back was already reported for the pending changes. Counters of the
// registered opens give the combined access and sharing state, and unregistering must repeat the
// mode that was registered.
SharedEngineFile::SharedEngineFile(core::InterfacePtr<core::IFile> contents, core::wstring path,
                                   core::wstring storageName, const core::Date& modified, int32_t mode)
    : contents_(std::move(contents)),
      path_(std::move(path)),
      storageName_(std::move(storageName)),
      modificationTime_(modified) {
    assert(contents_);
    registerOpen(mode);
}

uint32_t SharedEngineFile::readAt(uint64_t position, void* buffer, uint32_t count) {
    std::lock_guard lock(mutex());
    contents_->seek(static_cast<int64_t>(position), core::seek_begin);
    return contents_->read(buffer, count);
}

void SharedEngineFile::writeAt(uint64_t position, const void* buffer, uint32_t count) {
    // An empty write returns before changed(), so it neither marks the copy modified nor moves its
    // time.
    if (count == 0) return;
    std::lock_guard lock(mutex());
    contents_->seek(static_cast<int64_t>(position), core::seek_begin);
    contents_->write(buffer, count);
    changed();
}

void SharedEngineFile::setSize(uint64_t size) {
    std::lock_guard lock(mutex());
    contents_->seek(static_cast<int64_t>(size), core::seek_begin);
    contents_->setEndOfFile();
    changed();
}

uint64_t SharedEngineFile::size() {
    std::lock_guard lock(mutex());
    return contents_->seek(0, core::seek_end);
}

void SharedEngineFile::flush(IEngineConnection& provider) {
    const core::LockRankMark rank(core::LockRank::file_storage);
    std::lock_guard lock(mutex());
    if (!modified_) return;
    const uint64_t size = contents_->seek(0, core::seek_end);
    // The provider takes the contents in one call with a 32-bit length, so a copy above 4294967295
    // bytes is refused before the buffer is allocated and stays modified.
    if (size > UINT32_MAX) throw core::FileException(8, path_);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    contents_->seek(0, core::seek_begin);
    uint32_t done = 0;
    // One read may give less than was asked for, so the loop goes on from done, which is also the
    // length handed to the provider.
    while (done < bytes.size()) {
        const uint32_t n = contents_->read(bytes.data() + done, static_cast<uint32_t>(bytes.size()) - done);
        if (n == 0) break;
        done += n;
    }
    provider.setFileProperty(storageName_, path_, file_property_content, bytes.data(), done);
    // Reached only when the provider call did not throw; after a failure modified_ stays set and a
    // later flush tries the same changes again.
    modificationTime_ = core::Date::getCurrentDate();
    modified_ = false;
    failureReported_ = false;
}

bool SharedEngineFile::hasChanges() {
    std::lock_guard lock(mutex());
    return modified_;
}

void SharedEngineFile::noteReportedFailure() {
    std::lock_guard lock(mutex());
    // Without pending changes there is nothing the failure could refer to, so the flag stays
    // clear.
    if (modified_) failureReported_ = true;
}

bool SharedEngineFile::writeBackReportedFailed() {
    std::lock_guard lock(mutex());
    return modified_ && failureReported_;
}

core::Date SharedEngineFile::modificationTime() {
    std::lock_guard lock(mutex());
    return modificationTime_;
}

void SharedEngineFile::setModificationTime(const core::Date& time) {
    std::lock_guard lock(mutex());
    // Only the time held here changes: modified_ is left alone, so this alone gives flush nothing
    // to write.
    modificationTime_ = time;
}

void SharedEngineFile::replaceContents(core::InterfacePtr<core::IFile> contents, const core::Date& modified) {
    assert(contents);
    std::lock_guard lock(mutex());
    contents_ = std::move(contents);
    // Set by hand instead of through changed(), which would replace the source's time with the
    // current one.
    modificationTime_ = modified;
    modified_ = true;
    failureReported_ = false;
}

int32_t SharedEngineFile::openState() {
    std::lock_guard lock(mutex());
    return (readers_ > 0 ? storage_mode_read : 0) | (writers_ > 0 ? storage_mode_write : 0) |
           (forbidRead_ == 0 ? storage_mode_share_read : 0) | (forbidWrite_ == 0 ? storage_mode_share_write : 0);
}

void SharedEngineFile::registerOpen(int32_t mode) {
    std::lock_guard lock(mutex());
    // Each comparison adds 0 or 1, so an open that both reads and writes counts in readers_ and in
    // writers_.
    readers_ += (mode & storage_mode_read) != 0;
    writers_ += (mode & storage_mode_write) != 0;
    forbidRead_ += (mode & storage_mode_share_read) == 0;
    forbidWrite_ += (mode & storage_mode_share_write) == 0;
    ++openCount_;
}

bool SharedEngineFile::unregisterOpen(int32_t mode) {
    std::lock_guard lock(mutex());
    assert(openCount_ > 0);
    readers_ -= (mode & storage_mode_read) != 0;
    writers_ -= (mode & storage_mode_write) != 0;
    forbidRead_ -= (mode & storage_mode_share_read) == 0;
    forbidWrite_ -= (mode & storage_mode_share_write) == 0;
    return --openCount_ == 0;
}

bool SharedEngineFile::isOpen() {
    std::lock_guard lock(mutex());
    return openCount_ > 0;
}

// Takes no lock itself: writeAt and setSize call it while they hold the copy's lock.
void SharedEngineFile::changed() {
    modified_ = true;
    failureReported_ = false;
    modificationTime_ = core::Date::getCurrentDate();
}

core::InterfacePtr<core::IFile> SharedEngineFile::contents() {
    std::lock_guard lock(mutex());
    // The caller gets the same file object, not a duplicate, and what it does with it runs outside
    // this lock.
    return contents_;
}

}  // namespace korvane
