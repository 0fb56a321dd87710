// StagingDirectory: a directory beside a target directory in which the tool builds something whole
// (a new infobase) before one rename gives it the target's name.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/exception.h"

namespace host {

class StagingDirectory {
public:
    // Makes ".NAME.new-PID" beside `target` (owner only); first removes such directories of
    // `target` whose process has ended (the leftovers of a run that was killed).
    explicit StagingDirectory(const std::filesystem::path& target);
    // Removes the directory with its content unless it was put in place.
    ~StagingDirectory();
    StagingDirectory(const StagingDirectory&) = delete;
    StagingDirectory& operator=(const StagingDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Renames the directory to the target, which must be missing or an empty directory; an
    // empty directory there gives the new one its owner and mode. A failure is a core::Exception
    // naming the file and the system's error.
    void putInPlace();

private:
    static core::Exception cannot(const std::string& path, int error);

    std::filesystem::path target_;
    std::filesystem::path path_;
    bool placed_ = false;
};

}  // namespace host
