// The application-data folders of the user and of all users, behind a provider tests can replace.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace core {

// Stands for the shell's folder lookup. Paths are UTF-8, without any promise of a trailing
// separator; the caller appends its own subfolders.
class SpecialFolders {
public:
    virtual ~SpecialFolders() = default;
    // The application-data folder (of all users when `common`), or no value when it cannot be
    // told; the caller then builds on systemDirectory().
    virtual std::optional<std::string> applicationData(bool common) = 0;
    // The directory the fallback paths are built on.
    virtual std::string systemDirectory() = 0;
};

// The provider of this system: per user $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share (the account's home directory when $HOME is unset); all users: the folder the
// host configured, if any. The fallback base is the temporary-files directory.
class EnvironmentSpecialFolders : public SpecialFolders {
public:
    using Lookup = std::function<const char*(const char*)>;
    explicit EnvironmentSpecialFolders(Lookup environment = {}, std::string commonDirectory = {});

    std::optional<std::string> applicationData(bool common) override;
    std::string systemDirectory() override;

private:
    const char* variable(const char* name) const;
    Lookup environment_;
    std::string commonDirectory_;
};

// The process's provider; by default an EnvironmentSpecialFolders over the real environment with
// the common folder of set_common_data_directory().
std::shared_ptr<SpecialFolders> special_folders();
// Replaces the provider (null: back to the default).
void set_special_folders(std::shared_ptr<SpecialFolders> provider);
// The all-users data folder the host chose; empty: none.
void set_common_data_directory(std::string directory);

}  // namespace core
