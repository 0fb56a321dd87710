// UsersFileStore: reads "users.usr" and replaces it whole, never leaving a half-written file.
#pragma once

#include <chrono>
#include <vector>

#include "interfaces/infobase_user.h"
#include "platform/core/file.h"
#include "platform/core/url.h"

namespace korvane {

// How long a file that another open holds is waited for: `attempts` opens in all, `pause` apart.
// The default waits about ten seconds; then the file system's error reaches the caller.
struct BusyFileRetry {
    int attempts = 400;
    std::chrono::milliseconds pause{25};
};

// Two ways of replacing the file, chosen by where it lies:
// - in a plain directory the new image goes into "users.usr.tmp" beside it, is flushed to the
//   disk and renamed over "users.usr", so a crash at any moment leaves either the old file or the
//   new one, both complete;
// - inside a storage of the data file the file is rewritten in one write through one open; the
//   storage commits the content of a file as one change when its last open closes.
class UsersFileStore {
public:
    UsersFileStore(core::URL fileUrl, BusyFileRetry retry);

    // The users of the file; a missing file gives the empty list and creates nothing.
    std::vector<InfoBaseUser> read();
    // Replaces the whole file with `users` (their clear passwords hashed).
    void replace(const std::vector<InfoBaseUser>& users);

    // Whether the file lies in a plain directory (not inside a storage).
    bool onDisk() const;
    const core::URL& fileUrl() const { return fileUrl_; }
    // The companion files in a plain directory.
    core::URL temporaryUrl() const;
    core::URL lockUrl() const;

    // Opens `url` in `mode`, opening again while the file system reports the file in use
    // (FileException 5), up to the retry bound. A missing file gives null unless the mode
    // creates.
    core::InterfacePtr<core::IFile> open(const core::URL& url, int mode) const;

private:
    void replaceOnDisk(const std::string& image);
    void replaceInStorage(const std::string& image);

    core::URL fileUrl_;
    BusyFileRetry retry_;
};

}  // namespace korvane
