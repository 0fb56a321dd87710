// Support of the configuration storage tests: a started module, a private temporary directory (so
// that leftover temporary files show), configuration folders and storages over them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "infobase/infobase_test_support.h"
#include "interfaces/config_storage.h"
#include "interfaces/md_object.h"
#include "platform/core/file.h"
#include "platform/core/file_system.h"
#include "platform/core/scom_process.h"
#include "support/cheap_password_hashes.h"
#include "support/started_module.h"

namespace cfgstore_test {

using infobase_test::TempDir;

inline core::URL relative(const char16_t* name) { return core::URL::parse(name, false); }

inline core::InterfacePtr<core::IFile> memory_file(const std::string& bytes) {
    auto file = core::create_memory_file();
    file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file->seek(0, core::seek_begin);
    return file;
}

inline std::string read_all(core::IFile* file) {
    std::string bytes;
    if (file == nullptr) return bytes;
    char buffer[4096];
    for (uint32_t n; (n = file->read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
}

// The names of the files in a folder, sorted.
inline std::set<std::string> listing(const std::filesystem::path& folder) {
    std::set<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The temporary directory of this test program: its own, set before anything makes a temporary
// file (the file-lock companions keep the directory they first used), removed at its end.
inline const std::string& private_temp_directory() {
    // Never destroyed: the handler that removes the directory at exit still reads it.
    static const std::string* const directory = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "cfgstore-tmp-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) return new std::string();
        ::setenv("TMPDIR", made, 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(private_temp_directory(), ignored);
        });
        return new std::string(made);
    }();
    return *directory;
}
inline const bool private_temp_directory_set = !private_temp_directory().empty();

class ConfigStorageTest : public test_support::StartedModuleTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.path() / "Config");
        std::filesystem::create_directories(dir_.path() / "ConfigSave");
        StartedModuleTest::SetUp();
    }

    core::URL configURL() const { return core::URL::fromNativePath((dir_.path() / "Config").string() + "/"); }
    core::URL saveURL() const { return core::URL::fromNativePath((dir_.path() / "ConfigSave").string() + "/"); }
    std::filesystem::path configPath() const { return dir_.path() / "Config"; }
    std::filesystem::path savePath() const { return dir_.path() / "ConfigSave"; }

    core::InterfacePtr<korvane::IConfigStorage> open(int32_t mode, int32_t twoFolders = 0) {
        auto storage = process_->createObject<korvane::IConfigStorage>(korvane::CLSID_ConfigStorage);
        if (storage) storage->open(configURL(), mode, twoFolders, saveURL());
        return storage;
    }
    // The root of the storage's configuration.
    static core::InterfacePtr<korvane::IConfiguration> root(korvane::IConfigStorage* storage) {
        return core::query_interface<korvane::IConfiguration>(storage->metadata().get());
    }
    // Temporary files left in the private temporary directory.
    std::set<std::string> temporaryFiles() const {
        std::set<std::string> files;
        for (const std::string& name : listing(private_temp_directory()))
            if (name.rfind("k5tmp-", 0) == 0) files.insert(name);
        return files;
    }

    TempDir dir_;
};

}  // namespace cfgstore_test
