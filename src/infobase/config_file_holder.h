// ConfigFileHolder: a configuration file opened on its own (not an infobase's storage), mounted as a
// container folder of the "k5stg" scheme, with the configuration storage over it as the inner part
// of this object. A disk file's path is locked for the holder's life (core::PathLock): a writer
// keeps every other opener out, readers keep writers out, across the renames of its saves. The
// holder answers IConfigStorage through that inner part, and lets the mount go when its last
// reference goes. The lock is taken beside the file a symbolic link names (the file that a save
// replaces), so that every name of one file shares one lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "interfaces/config_storage.h"
#include "platform/core/disk_file.h"
#include "platform/core/file.h"
#include "platform/core/object.h"
#include "platform/core/url.h"

namespace korvane {

class IConfigFileHolder : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{5C2D7A40-8E13-4B9F-A6D1-3F0E2B7C9D58}");
    // slot 3: mounts the open file and opens the configuration in it (mode 0 read, 1 read and
    // write, 2 create). An empty mount raises core::FileException 8 with the file's URL.
    virtual void open(core::IFile* file, int32_t mode) = 0;
    // slot 4: the same for the file at a URL, opened with the file mode of `mode`.
    virtual void openURL(const core::URL& url, int32_t mode) = 0;
};

class ConfigFileHolder : public core::Implements<IConfigFileHolder, core::IFolderWriterLock> {
public:
    ConfigFileHolder() = default;

    void open(core::IFile* file, int32_t mode) override;
    void openURL(const core::URL& url, int32_t mode) override;
    // The inner configuration storage's interface (the holder's IConfigStorage), or null.
    core::InterfacePtr<IConfigStorage> configStorage();
    const core::URL& mountURL() const { return url_; }
    // The inner storage's writers' lock: held by the holder itself when it opened the file for
    // writing (the path lock of a disk file, the file's unshared open otherwise); false for a
    // holder that reads.
    bool tryLockWriters(core::InterfacePtr<core::IUnknown>& out, const core::URL& folder) override;

protected:
    void* findInterface(const core::GUID& riid) override;
    void finalRelease() override;

private:
    // Takes the lock that follows the path of a disk file (exclusive for a writer), waiting a
    // bounded time for another session.
    void lockPath(const core::URL& url, int32_t mode);

    std::mutex mutex_;
    core::PathLock pathLock_;  // the file's path, for as long as the holder lives
    core::InterfacePtr<core::IUnknown> inner_;
    core::URL url_;
    bool writer_ = false;
};

}  // namespace korvane
