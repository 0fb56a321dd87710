// SharedEngineFile: the one loaded copy of a file of a data file's storage that every open of the
// file in this process shares; what changed goes back to the storage in one write.
#pragma once

#include <cstdint>

#include "interfaces/url_file_storage.h"
#include "platform/core/date.h"
#include "platform/core/file.h"
#include "platform/core/mutex.h"
#include "platform/core/object.h"
#include "platform/core/wstring.h"

namespace korvane {

// Each operation runs under the copy's own lock (offered as core::IMutex).
class SharedEngineFile final : public core::Implements<ISharedEngineFile, ISharedEngineFileTimes, core::MutexPart> {
public:
    // A copy with one open of `mode` registered.
    SharedEngineFile(core::InterfacePtr<core::IFile> contents, core::wstring path, core::wstring storageName,
                     const core::Date& modified, int32_t mode);

    core::wstring path() override { return path_; }
    uint32_t readAt(uint64_t position, void* buffer, uint32_t count) override;
    void writeAt(uint64_t position, const void* buffer, uint32_t count) override;
    void flush(IEngineConnection& provider) override;
    uint64_t size() override;
    core::Date modificationTime() override;
    void setSize(uint64_t size) override;
    void setModificationTime(const core::Date& time) override;

    const core::wstring& storageName() const { return storageName_; }
    // Whether the copy holds changes its storage has not been given yet.
    bool hasChanges();
    // A write-back of the copy failed and its caller was told (an open's flush): no write-back
    // makes those changes behind the caller's back (a close drops such a copy unwritten). A later
    // change of the copy, or a write-back that succeeds, ends it.
    void noteReportedFailure();
    bool writeBackReportedFailed();
    // The copy's contents (a platform temporary file).
    core::InterfacePtr<core::IFile> contents();
    // The contents of another copy (a copy onto this open file): changed, with the source's time.
    void replaceContents(core::InterfacePtr<core::IFile> contents, const core::Date& modified);

    // The sharing state of the opens (storage_sharing_allows) and their registration.
    int32_t openState();
    void registerOpen(int32_t mode);
    // True when this was the last open.
    bool unregisterOpen(int32_t mode);
    // Whether an open of the copy is registered.
    bool isOpen();

private:
    void changed();

    core::InterfacePtr<core::IFile> contents_;
    const core::wstring path_;
    const core::wstring storageName_;
    int32_t openCount_ = 0;
    bool modified_ = false;
    bool failureReported_ = false;
    core::Date modificationTime_;
    int32_t readers_ = 0, forbidRead_ = 0, writers_ = 0, forbidWrite_ = 0;
};

}  // namespace korvane
