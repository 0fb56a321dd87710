// SharedAliasFile: the one platform open of a real file of alias storages that every open of the
// file in this process shares, opened with the union of the opens' access and the intersection of
// their sharing.
#pragma once

#include <cstdint>

#include "interfaces/alias_file_storage.h"
#include "platform/core/file.h"
#include "platform/core/mutex.h"
#include "platform/core/object.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace korvane {

// Each operation and each reopening runs under the file's own lock (offered as core::IMutex).
class SharedAliasFile final : public core::Implements<ISharedAliasFile, core::MutexPart> {
public:
    // Opens the real file with `mode` (FileException of the platform when it cannot) and registers
    // that open.
    SharedAliasFile(core::URL url, core::wstring path, int32_t mode);

    core::wstring path() override { return path_; }
    uint32_t readAt(uint64_t position, void* buffer, uint32_t count) override;
    void writeAt(uint64_t position, const void* buffer, uint32_t count) override;
    void flush() override;
    uint64_t size() override;
    core::Date modificationTime() override;
    void setSize(uint64_t size) override;

    const core::URL& url() const { return url_; }

    // The sharing state of the opens (storage_sharing_allows) and their registration. When the
    // state changes the real file is opened again with the new state; when that fails, it is opened
    // with the previous state, the registration is undone and the platform's error passes on.
    int32_t openState();
    void registerOpen(int32_t mode);
    // True when this was the last open. A reopen that fails keeps the previous real file's state.
    bool unregisterOpen(int32_t mode);

private:
    int32_t stateLocked() const;
    void count(int32_t mode, int32_t step);
    // Opens the real file again for `state`, flushing what is pending first; when that fails, opens
    // it again for `previous` and passes the failure on.
    void reopen(int32_t state, int32_t previous);

    const core::URL url_;
    const core::wstring path_;
    core::InterfacePtr<core::IFile> file_;
    int32_t openCount_ = 0;
    bool modified_ = false;
    int32_t readers_ = 0, forbidRead_ = 0, writers_ = 0, forbidWrite_ = 0;
};

}  // namespace korvane
