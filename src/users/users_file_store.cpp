// Reading and atomically replacing the users file, with bounded waits for a file in use.
#include "users/users_file_store.h"

#include <ctime>
#include <thread>

#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "users/users_file.h"

namespace korvane {

namespace {

// Loads the users list from one file and replaces that file whole, with UsersFile converting
// between records and bytes. Reading and both ways of writing go through open, which waits out a
// busy file. replace encodes the image before it opens anything, so a failure to encode leaves the
// stored file untouched. onDisk then picks between a temporary file with a rename and a direct
// rewrite.
constexpr int mode_read = core::open_read | core::open_share_read;   // 264
constexpr int mode_read_write = core::open_read | core::open_write;  // 24

// Runs `step` again while it fails with FileException `busyCode`, pausing between attempts.
template <class Step>
auto retry_while_busy(const BusyFileRetry& retry, int busyCode, Step step) {
    for (int attempt = 1;; ++attempt) {
        try {
            return step();
        } catch (const core::FileException& e) {
            // The last attempt rethrows without pausing, so 400 attempts at 25 ms sleep 399 times,
            // just under ten seconds.
            if (e.code() != busyCode || attempt >= retry.attempts) throw;
        }
        std::this_thread::sleep_for(retry.pause);
    }
}

}  // namespace

UsersFileStore::UsersFileStore(core::URL fileUrl, BusyFileRetry retry) : fileUrl_(std::move(fileUrl)), retry_(retry) {}

bool UsersFileStore::onDisk() const { return fileUrl_.isRelative() || fileUrl_.isFile(); }

core::URL UsersFileStore::temporaryUrl() const { return core::URL(fileUrl_.scheme(), fileUrl_.path() + u".tmp"); }

core::URL UsersFileStore::lockUrl() const { return core::URL(fileUrl_.scheme(), fileUrl_.path() + u".lck"); }

core::InterfacePtr<core::IFile> UsersFileStore::open(const core::URL& url, int mode) const {
    if (url.empty()) throw core::FileException(3, url.text());
    return retry_while_busy(retry_, 5, [&] {
        core::InterfacePtr<core::IFile> file;
        try {
            core::current_file_system()->open(file, url, mode);
        } catch (const core::FileException& e) {
            // Returning null ends the retry loop at once, so a missing file costs no waiting.
            if (e.code() == 1 && (mode & core::open_create) == 0) return file;
            throw;
        }
        // Keeps null unambiguous for callers: it can only mean a missing file.
        if (!file) throw core::FileException(8, url.text());
        return file;
    });
}

std::vector<InfoBaseUser> UsersFileStore::read() {
    core::InterfacePtr<core::IFile> file = open(fileUrl_, mode_read);
    // An existing file of zero bytes does not stop here; decode throws for it.
    if (!file) return {};
    return UsersFile::decode(UsersFile::readAll(*file));
}

void UsersFileStore::replace(const std::vector<InfoBaseUser>& users) {
    // encode takes its own copy, so hashing leaves the caller's records unchanged.
    std::string image = UsersFile::encode(users, static_cast<uint32_t>(std::time(nullptr)));
    if (onDisk()) {
        replaceOnDisk(image);
    } else {
        replaceInStorage(image);
    }
}

void UsersFileStore::replaceOnDisk(const std::string& image) {
    core::URL temporary = temporaryUrl();
    {
        // A leftover from a writer that died is simply cut and reused.
        core::InterfacePtr<core::IFile> file = open(temporary, mode_read_write | core::open_create);
        // The mode creates, so open returns a file or throws, never null.
        UsersFile::writeAll(*file, image);
    }
    // The rename waits while a reader holds the old file open; readers are short.
    retry_while_busy(retry_, 5, [&] {
        // This wait has its own bound, on top of the one spent opening the temporary file.
        core::current_file_system()->move(temporary, fileUrl_);
        return 0;
    });
}

void UsersFileStore::replaceInStorage(const std::string& image) {
    core::InterfacePtr<core::IFile> file = open(fileUrl_, mode_read_write | core::open_create);
    UsersFile::writeAll(*file, image);
}

}  // namespace korvane
