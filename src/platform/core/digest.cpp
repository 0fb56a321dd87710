// The digest class: SHA-256 over length-framed UTF-16 texts, cut to 16 bytes.
#include "platform/core/digest.h"

#include <sodium.h>

#include <algorithm>
#include <mutex>

#include "platform/core/crypto_library.h"
#include "platform/core/exception.h"
#include "platform/core/object.h"

namespace core {

namespace {

// Hashes a sequence of texts with libsodium's streaming SHA-256. finalConstruct readies the
// library and the state before the first update; each update then appends one framed text, and
// result reads the digest at that point. The mutex keeps a text's frame and units together when
// several threads share the object.
class Digest final : public Implements<IDigest> {
public:
    HRESULT finalConstruct() override {
        try {
            ensure_crypto_library();
        } catch (const Exception&) {
            return E_FAIL;
        }
        crypto_hash_sha256_init(&state_);
        return S_OK;
    }

    ~Digest() override { sodium_memzero(&state_, sizeof(state_)); }

    void update(const wstring& text) override {
        std::lock_guard lock(mutex_);
        uint8_t frame[8];
        uint64_t units = text.size();
        // Lowest byte first: 300 units give 44, 1 and six zeros. An empty text still adds its
        // eight zero bytes and so changes the digest.
        for (uint8_t& b : frame) {
            b = static_cast<uint8_t>(units);
            units >>= 8;
        }
        crypto_hash_sha256_update(&state_, frame, sizeof(frame));
        // Units as little-endian bytes whatever the machine's order, in pieces of a small buffer.
        uint8_t bytes[512];
        size_t filled = 0;
        for (char16_t unit : text) {
            bytes[filled++] = static_cast<uint8_t>(unit);
            bytes[filled++] = static_cast<uint8_t>(unit >> 8);
            // Bytes enter in pairs and the buffer size is even, so it fills exactly, after 256
            // units, and is never overrun. Where the pieces are cut does not affect the hash.
            if (filled == sizeof(bytes)) {
                crypto_hash_sha256_update(&state_, bytes, filled);
                filled = 0;
            }
        }
        if (filled != 0) crypto_hash_sha256_update(&state_, bytes, filled);
        sodium_memzero(bytes, sizeof(bytes));  // the texts are often passwords
    }

    DigestResult result() override {
        std::lock_guard lock(mutex_);
        // Finishing a copy keeps the running state for later updates.
        crypto_hash_sha256_state copy = state_;
        uint8_t full[crypto_hash_sha256_BYTES];
        crypto_hash_sha256_final(&copy, full);
        DigestResult out;
        // Guards the copy below, which takes the first 16 of the 32 hash bytes.
        static_assert(sizeof(out) <= sizeof(full));
        std::copy(full, full + out.size(), out.begin());
        sodium_memzero(full, sizeof(full));
        sodium_memzero(&copy, sizeof(copy));
        return out;
    }

private:
    std::mutex mutex_;
    crypto_hash_sha256_state state_{};
};

}  // namespace

HRESULT create_digest_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<Digest>(outer, riid, out);
}

InterfacePtr<IDigest> create_digest() {
    InterfacePtr<IDigest> digest;
    if (failed(create_digest_instance(nullptr, IDigest::iid, digest.putVoid())))
        throw Exception(u"the digest cannot be created");
    return digest;
}

}  // namespace core
