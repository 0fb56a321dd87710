// The per-thread state of crt_srand / crt_rand.
#include "platform/core/crt_random.h"

namespace core {

namespace {
CrtRandom& thread_random() {
    thread_local CrtRandom random;
    return random;
}
}  // namespace

void crt_srand(uint32_t seed) { thread_random().seed(seed); }

int crt_rand() { return thread_random().next(); }

}  // namespace core
