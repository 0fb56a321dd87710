// The platform's enciphered format, shared by the enciphering writer and the deciphering reader.
#pragma once

#include <sodium.h>

#include <cstdint>

namespace core::cipher_format {

// Enciphered data: these eight bytes, the 24-byte header of an XChaCha20-Poly1305 secret stream,
// then chunks, each a 4-byte little-endian length and that many bytes: one enciphered and
// authenticated piece of at most chunk_size plain bytes. The last chunk carries the stream's final
// tag, so a cut-off end is seen. The cipher key is the 32-byte BLAKE2b digest of the key bytes
// given to attach; the header is random, so one text enciphers differently each time.
inline constexpr uint8_t magic[8] = {0x89, 'K', '5', 'C', 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr unsigned header_size = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
inline constexpr unsigned chunk_size = 64 * 1024;
inline constexpr unsigned chunk_overhead = crypto_secretstream_xchacha20poly1305_ABYTES;
inline constexpr unsigned key_size = crypto_secretstream_xchacha20poly1305_KEYBYTES;

// The cipher key of the key bytes; false for an empty key.
inline bool derive_key(const void* key, uint32_t keyLength, uint8_t (&out)[key_size]) {
    if (key == nullptr || keyLength == 0) return false;
    crypto_generichash(out, key_size, static_cast<const unsigned char*>(key), keyLength, nullptr, 0);
    return true;
}

}  // namespace core::cipher_format
