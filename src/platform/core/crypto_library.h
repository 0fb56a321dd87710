// Start-up of the cryptographic library behind digests, ciphers, random numbers and password hashes.
#pragma once

namespace core {

// Makes sure the library is set up (once per process); raises core::Exception when it cannot start.
void ensure_crypto_library();

}  // namespace core
