// A target that fails on purpose, for the test of the standalone driver: an input that starts with
// "abort" aborts, "throw" leaves an exception uncaught, "overflow" reads past a heap block (a
// sanitizer report), "segv" writes through a null pointer; any other input passes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

bool starts_with(const uint8_t* data, size_t size, const char* word) {
    const size_t n = std::strlen(word);
    return size >= n && std::memcmp(data, word, n) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (starts_with(data, size, "abort")) std::abort();
    if (starts_with(data, size, "throw")) throw std::runtime_error("uncaught");
    if (starts_with(data, size, "overflow")) {
        auto block = std::make_unique<volatile uint8_t[]>(size);
        return block[size];
    }
    if (starts_with(data, size, "segv")) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    return 0;
}
