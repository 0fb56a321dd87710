// Helpers of the users tests: a private temporary directory, sample users and file bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "interfaces/infobase_user.h"
#include "platform/core/url.h"
#include "support/cheap_password_hashes.h"

namespace users_test {

// A new empty directory under the temporary directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The directory as a folder URL (with its trailing separator).
    core::URL url() const;
    std::filesystem::path file(const std::string& name) const { return path_ / name; }
    // The names of the entries of the directory, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

std::string read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

// A user with every field set to something other than its default.
korvane::InfoBaseUser sample_user(int n);
core::GUID guid_of(int n);

}  // namespace users_test
