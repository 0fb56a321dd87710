// Staging directories are named after their target and the process that made them, so that a
// later run recognises the leftovers of a killed one by a process that no longer exists.
#include "platform/host/staging_directory.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/core/wstring.h"

namespace host {

namespace {

std::string staging_prefix(const std::filesystem::path& target) { return "." + target.filename().string() + ".new-"; }

bool process_gone(const std::string& digits) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const long pid = std::stol(digits);
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void remove_leftovers(const std::filesystem::path& target) {
    const std::string prefix = staging_prefix(target);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !process_gone(name.substr(prefix.size()))) continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

}  // namespace

core::Exception StagingDirectory::cannot(const std::string& path, int error) {
    return core::Exception(
        core::from_utf8("cannot put the new infobase in place: " + path + ": " + std::strerror(error)));
}

StagingDirectory::StagingDirectory(const std::filesystem::path& target)
    : target_(target), path_(target.parent_path() / (staging_prefix(target) + std::to_string(::getpid()))) {
    remove_leftovers(target_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    if (::mkdir(path_.c_str(), 0700) != 0)
        throw std::filesystem::filesystem_error("cannot make a directory", path_,
                                                std::error_code(errno, std::generic_category()));
}

StagingDirectory::~StagingDirectory() {
    if (placed_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void StagingDirectory::putInPlace() {
    // An empty directory that stands in the target's place keeps its owner and its mode: what a
    // run of another account (root) builds in it becomes the directory owner's, so that the owner
    // is never locked out of their own directory. The files keep their own bits.
    struct stat target = {};
    if (::lstat(target_.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
        if (target.st_uid != ::geteuid() || target.st_gid != ::getegid()) {
            std::error_code error;
            for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
                 !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
                if (::lchown(it->path().c_str(), target.st_uid, target.st_gid) != 0 && errno != EPERM)
                    throw cannot(it->path().string(), errno);
            if (error) throw cannot(path_.string(), error.value());
            if (::lchown(path_.c_str(), target.st_uid, target.st_gid) != 0 && errno != EPERM)
                throw cannot(path_.string(), errno);
        }
        if (::chmod(path_.c_str(), target.st_mode & 07777) != 0) throw cannot(path_.string(), errno);
    }
    // rename(2) takes the place of a missing or empty directory, never of one with content.
    if (::rename(path_.c_str(), target_.c_str()) != 0) throw cannot(target_.string(), errno);
    placed_ = true;
}

}  // namespace host
