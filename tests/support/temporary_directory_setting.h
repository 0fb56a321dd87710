// TMPDIR set to a folder for as long as the object lives, and what it was put back after (also
// when an assertion leaves the test early).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace test_support {

class TemporaryDirectorySetting {
public:
    explicit TemporaryDirectorySetting(const std::string& folder) {
        if (const char* outer = std::getenv("TMPDIR")) outer_ = outer;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryDirectorySetting() {
        if (outer_) ::setenv("TMPDIR", outer_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    TemporaryDirectorySetting(const TemporaryDirectorySetting&) = delete;
    TemporaryDirectorySetting& operator=(const TemporaryDirectorySetting&) = delete;

private:
    std::optional<std::string> outer_;
};

}  // namespace test_support
