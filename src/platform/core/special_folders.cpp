// The default special-folder provider over the environment, and the process's current provider.
#include "platform/core/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace core {

EnvironmentSpecialFolders::EnvironmentSpecialFolders(Lookup environment, std::string commonDirectory)
    : environment_(std::move(environment)), commonDirectory_(std::move(commonDirectory)) {}

// An empty variable counts as unset, so XDG_DATA_HOME="" falls through to HOME. Without a lookup
// function the real environment is read.
const char* EnvironmentSpecialFolders::variable(const char* name) const {
    const char* value = environment_ ? environment_(name) : std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::optional<std::string> EnvironmentSpecialFolders::applicationData(bool common) {
    if (common) {
        if (commonDirectory_.empty()) return std::nullopt;
        return commonDirectory_;
    }
    // A relative XDG_DATA_HOME is to be ignored: it would resolve against the working directory.
    if (const char* data = variable("XDG_DATA_HOME"); data != nullptr && data[0] == '/') return std::string(data);
    std::string home;
    // The account's directory is consulted only when HOME is unset or empty. A relative HOME such
    // as "home/u" is kept here and then ends in no value at the check below.
    if (const char* value = variable("HOME")) home = value;
    else if (const passwd* account = getpwuid(geteuid()); account != nullptr && account->pw_dir) home = account->pw_dir;
    if (home.empty() || home[0] != '/') return std::nullopt;
    // Both "/home/u" and "/home/u/" give "/home/u/.local/share".
    if (home.back() != '/') home += '/';
    return home + ".local/share";
}

std::string EnvironmentSpecialFolders::systemDirectory() {
    std::error_code error;
    // The error_code overload reports a failure instead of throwing, which lets the next line fall
    // back to /tmp.
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : temp.string();
}

namespace {

std::mutex g_folders_mutex;
std::string g_common_directory;
std::shared_ptr<SpecialFolders> g_injected;
std::shared_ptr<SpecialFolders> g_default;  // built on first use, again after a new common folder

}  // namespace

// The shared_ptr is returned by value, so a caller's provider stays alive even if another thread
// replaces it meanwhile.
std::shared_ptr<SpecialFolders> special_folders() {
    std::lock_guard lock(g_folders_mutex);
    if (g_injected) return g_injected;
    // The nullptr becomes an empty Lookup, which makes variable() use getenv.
    if (!g_default) g_default = std::make_shared<EnvironmentSpecialFolders>(nullptr, g_common_directory);
    return g_default;
}

void set_special_folders(std::shared_ptr<SpecialFolders> provider) {
    std::lock_guard lock(g_folders_mutex);
    g_injected = std::move(provider);
}

void set_common_data_directory(std::string directory) {
    std::lock_guard lock(g_folders_mutex);
    g_common_directory = std::move(directory);
    // The default provider copied the old folder when it was built, so it is dropped and the next
    // special_folders() builds a new one. Callers still holding the old provider keep the old
    // folder, and an injected provider is not affected.
    g_default.reset();
}

}  // namespace core
