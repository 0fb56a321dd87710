// The threads' tokens and the process's lock wait.
#include "platform/core/thread_token.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <optional>

#include "platform/core/numeric.h"
#include "platform/core/settings.h"
#include "platform/core/value.h"

namespace core {

namespace {

// Makes each thread's token on first use and reads the lock wait from the settings. Numbers come
// from one atomic counter, where relaxed order is enough because only uniqueness matters; adding 1
// keeps 0 free to mean no thread.
std::shared_ptr<const ThreadToken> new_token() {
    static std::atomic<uint64_t> last{0};
    auto token = std::make_shared<ThreadToken>();
    token->number = last.fetch_add(1, std::memory_order_relaxed) + 1;
    token->systemId = static_cast<int64_t>(::syscall(SYS_gettid));
    return token;
}

}  // namespace

const std::shared_ptr<const ThreadToken>& this_thread_token() {
    thread_local const std::shared_ptr<const ThreadToken> token = new_token();
    return token;
}

std::chrono::milliseconds lock_wait() {
    constexpr int64_t most = 3600000;
    constexpr int64_t otherwise = 30000;
    ISettings* settings = current_settings();
    if (settings == nullptr) return std::chrono::milliseconds(otherwise);
    const std::optional<Numeric> value = settings->get(u"Engine/LockWait").getNumeric();
    // The range is checked on the Numeric before conversion: 0 and 3600000 are accepted, while -1,
    // 3600001 or a non-numeric value gives 30000.
    if (!value || *value < Numeric(0) || *value > Numeric(most)) return std::chrono::milliseconds(otherwise);
    return std::chrono::milliseconds(value->toInt64());
}

}  // namespace core
