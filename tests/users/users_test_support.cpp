// Helpers of the users tests.
#include "users_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace users_test {

// Gives each test its own directory on disk and users whose values can be worked out from a small
// number. TempDir creates the directory under a unique name, throws if it cannot, and removes the
// tree when it goes out of scope. guid_of supplies the ids that sample_user builds on, so a test
// can name a record without storing its id.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-users-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure through it instead of throwing, which would
    // end the program from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

core::URL TempDir::url() const { return core::URL::fromNativePath(path_.string() + "/"); }

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

core::GUID guid_of(int n) {
    core::GUID g{};
    // Data1 keeps the ids distinct even where the last byte wraps: 401 gives 0x10000191 here but
    // only 0x91 below.
    g.Data1 = 0x10000000u + static_cast<uint32_t>(n);
    g.Data2 = 0x1234;
    g.Data3 = 0x4567;
    g.Data4[0] = 0x89;
    g.Data4[7] = static_cast<uint8_t>(n);
    return g;
}

korvane::InfoBaseUser sample_user(int n) {
    korvane::InfoBaseUser user;
    std::u16string number = core::ascii_to_wide(std::to_string(n));
    user.id = guid_of(n);
    user.name = u"User \"" + number + u"\", Пользователь";
    user.setPassword(u"pass" + number);
    user.fullName = u"Full {name} " + number;
    user.auxId = guid_of(100 + n);
    user.roles = {guid_of(200 + n), guid_of(300 + n)};
    user.languageId = guid_of(400 + n);
    // The flags vary with n: user 1 is listed without password login, user 2 has both, user 3
    // neither.
    user.passwordLogin = n % 2 == 0;
    user.listed = n % 3 != 0;
    user.osAccountSid = {0x01, 0x05, 0x00, 0xAB, static_cast<uint8_t>(n)};
    user.osLogin = true;
    return user;
}

}  // namespace users_test
