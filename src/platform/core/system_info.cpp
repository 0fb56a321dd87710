// Host name, account identity and tick count from the operating system.
#include "platform/core/system_info.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <mutex>

namespace core {

namespace {

// Answers questions about the host and the process account from system calls. Host and account
// names pass through one tolerant conversion to UTF-16, so a malformed name never raises a
// conversion error. The identity source is a shared object behind a mutex, made on first request
// and replaceable.
constexpr size_t computer_name_length = 15;

// System names are meant to be UTF-8; a name that is not keeps its ASCII and marks the rest.
wstring widen_system_text(std::string_view text) {
    try {
        return from_utf8(text);
    } catch (const std::exception&) {
        wstring result;
        for (char c : text) result += static_cast<unsigned char>(c) < 0x80 ? char16_t(c) : u'?';
        return result;
    }
}

class ProcessAccount final : public OsIdentity {
public:
    SecurityId processIdentity() override {
        uint32_t uid = static_cast<uint32_t>(geteuid());
        // Lowest byte first: user id 1000 (0x3E8) gives E8 03 00 00.
        return {static_cast<uint8_t>(uid), static_cast<uint8_t>(uid >> 8), static_cast<uint8_t>(uid >> 16),
                static_cast<uint8_t>(uid >> 24)};
    }
    wstring accountName() override {
        const passwd* account = getpwuid(geteuid());
        if (account == nullptr || account->pw_name == nullptr) return {};
        return widen_system_text(account->pw_name);
    }
};

std::mutex g_identity_mutex;
std::shared_ptr<OsIdentity> g_identity;

}  // namespace

wstring computer_name_of(std::string_view hostName) {
    wstring name = widen_system_text(hostName);
    if (name.size() <= computer_name_length) return name;
    // When a surrogate pair fills units 14 and 15, the cut falls between its halves and the result
    // has 14 units.
    size_t cut = computer_name_length;
    // Never leave half of a surrogate pair at the end.
    if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;
    return name.substr(0, cut);
}

wstring computer_name() {
    char buffer[HOST_NAME_MAX + 1] = {};
    // The last byte of the zeroed buffer is withheld from the call, so the text stays terminated
    // even if the name is truncated.
    if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return computer_name_of(buffer);
}

bool same_identity(const SecurityId& stored, const SecurityId& current) { return !stored.empty() && stored == current; }

std::shared_ptr<OsIdentity> os_identity() {
    std::lock_guard lock(g_identity_mutex);
    // Also runs after a null was set, which is how the real source returns.
    if (!g_identity) g_identity = std::make_shared<ProcessAccount>();
    return g_identity;
}

void set_os_identity(std::shared_ptr<OsIdentity> identity) {
    std::lock_guard lock(g_identity_mutex);
    g_identity = std::move(identity);
}

uint32_t tick_count() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace core
