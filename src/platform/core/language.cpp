// The process language, kept as one atomic number so any thread may read it.
#include "platform/core/language.h"

#include <atomic>

namespace core {

namespace {
std::atomic<int> g_language{0};
}

int current_language() { return g_language.load(std::memory_order_relaxed); }

void set_current_language(int language) {
    if (language == 0 || language == 1) g_language.store(language, std::memory_order_relaxed);
}

}  // namespace core
