// Start-up of the cryptographic library (libsodium), once per process.
#include "platform/core/crypto_library.h"

#include <sodium.h>

#include <mutex>

#include "platform/core/exception.h"

namespace core {

void ensure_crypto_library() {
    static std::once_flag once;
    static int result = 0;
    std::call_once(once, [] { result = sodium_init(); });
    // 1 means it was already set up elsewhere; only a negative answer is a failure.
    if (result < 0) throw Exception(u"the cryptographic library cannot start");
}

}  // namespace core
