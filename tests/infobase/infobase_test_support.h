// Helpers of the infobase tests: a fresh folder per test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/core/url.h"

namespace infobase_test {

// A fresh folder per test, removed afterwards (tests run in parallel).
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "infobase-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // The folder's "file" URL, ending in a separator.
    core::URL url() const { return core::URL::fromNativePath(path_.string() + "/"); }

  private:
    std::filesystem::path path_;
};

}  // namespace infobase_test
