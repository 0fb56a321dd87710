// The random-number service over the cryptographic library's generator.
#include "platform/core/random_service.h"

#include <sodium.h>

#include "platform/core/crypto_library.h"
#include "platform/core/exception.h"
#include "platform/core/object.h"

namespace core {

namespace {

// Hands out 32-bit random numbers straight from libsodium, holding no state of its own. Creation
// makes the library ready first and fails with E_FAIL if it cannot, so drawing a number needs no
// check and reports no error.
class RandomService final : public Implements<IRandom> {
public:
    HRESULT finalConstruct() override {
        try {
            ensure_crypto_library();
        } catch (const Exception&) {
            return E_FAIL;
        }
        return S_OK;
    }

    uint32_t random() override { return randombytes_random(); }
};

}  // namespace

HRESULT create_random_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<RandomService>(outer, riid, out);
}

}  // namespace core
