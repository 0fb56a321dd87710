// Helpers of the infobase tests: a fresh folder per test, connection strings, error codes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "infobase/infobase_exception.h"
#include "interfaces/alias_file_storage.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"
#include "support/cheap_password_hashes.h"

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

// The connection string of the file infobase in `directory`, with `rest` after it.
inline core::wstring file_string(const std::string& directory, const char16_t* rest = u"") {
    return u"File=\"" + core::from_utf8(directory) + u"\";" + rest;
}

// Creates a file infobase in `directory` (locale en_US) and opens it through `service`, logged in
// without a user name, with its configuration and database open; null when it does not open.
inline core::InterfacePtr<korvane::IInfoBase> open_new_file_infobase(korvane::IInfoBaseService& service,
                                                                     const std::string& directory) {
    core::InterfacePtr<core::IUnknown> made;
    made = service.connect(file_string(directory, u"Locale=en_US"), 2, u"Config");
    made = nullptr;
    made = service.connect(file_string(directory), 0, u"");
    auto infobase = made.query<korvane::IInfoBase>();
    if (!infobase) return infobase;
    infobase->logIn(u"", u"");
    infobase->openConfiguration();
    infobase->openDatabase(0);
    return infobase;
}

// The code of the InfoBaseException the call raises, 0 when it raises none.
inline int32_t error_code(const std::function<void()>& call) {
    try {
        call();
    } catch (const korvane::InfoBaseException& e) {
        return e.code();
    }
    return 0;
}

// The first base of the alias storage name, asked of the registry's class's own transfers (beside
// the registry's table; a service's or an aggregate's outer object does not answer them).
inline core::URL storage_base(korvane::IUrlFileStorageAliases& registry, const core::wstring& storageName) {
    auto* const transfers = dynamic_cast<korvane::IUrlFileStorageAliasTransfer*>(&registry);
    EXPECT_TRUE(transfers) << "the alias registry's class answers its transfers";
    return transfers != nullptr ? transfers->storageBase(storageName) : core::URL();
}

}  // namespace infobase_test
