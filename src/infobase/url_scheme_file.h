// UrlSchemeFile: the platform file object of one open of a file of a mounted storage, with its
// own position over the storage's handle.
#pragma once

#include <mutex>

#include "interfaces/mounted_storage.h"
#include "interfaces/url_scheme.h"
#include "platform/core/file.h"
#include "platform/core/object.h"

namespace korvane {

class UrlSchemeFile final : public core::Implements<core::IFile> {
public:
    static constexpr core::GUID clsid = CLSID_UrlSchemeFile;
    // A file object made by class id opens nothing: its operations fail with FileException 8.
    UrlSchemeFile() = default;
    UrlSchemeFile(core::wstring key, core::InterfacePtr<IStorageFileHandle> handle, uint64_t position);

    core::URL url() override;
    uint32_t read(void* buffer, uint32_t count) override;
    void write(const void* buffer, uint32_t count) override;
    void flush() override;
    uint64_t seek(int64_t offset, int origin) override;
    void setEndOfFile() override;

protected:
    void* findInterface(const core::GUID& riid) override;

private:
    // Runs a handle operation; its FileException comes again with this file's URL.
    template <class F>
    auto addressed(F&& operation);

    std::recursive_mutex mutex_;
    const core::wstring key_;  // lower case
    core::InterfacePtr<IStorageFileHandle> handle_;
    uint64_t position_ = 0;
};

}  // namespace korvane
