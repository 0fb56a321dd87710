// The main program of a fuzz target where libFuzzer is not available (GCC): replays the inputs
// given as files or folders, then runs pseudo-random inputs made by mutating them. It has no
// coverage feedback, so libFuzzer finds more; this keeps the targets buildable and runnable anyway.
// As libFuzzer does, a run that fails (a sanitizer report, an abort, an uncaught exception, a
// fatal signal) leaves its input in the file "crash-<SHA-1 of the input>", in the working folder
// or after the prefix given with -artifact_prefix=, so that a long run's find can be replayed.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// The sanitizers' hook run before they end the process (absent without a sanitizer).
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

// UndefinedBehaviorSanitizer has a runtime of its own beside AddressSanitizer's under GCC, and
// the death callback reaches only one of them: its reports end in an abort, which writes the
// input as any abort does.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1"; }

namespace {

// ---- the input of a failing run

// SHA-1 of a byte string into 40 hex digits and a terminating zero: plain arithmetic on the stack,
// so that a signal handler may use it.
void sha1_hex(const uint8_t* data, size_t size, char out[41]) {
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    auto rotl = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
    auto block = [&](const uint8_t* b) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = (uint32_t(b[4 * i]) << 24) | (uint32_t(b[4 * i + 1]) << 16) | (uint32_t(b[4 * i + 2]) << 8) |
                   uint32_t(b[4 * i + 3]);
        for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], bb = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (bb & c) | (~bb & d);
                k = 0x5A827999u;
            } else if (i < 40) {
                f = bb ^ c ^ d;
                k = 0x6ED9EBA1u;
            } else if (i < 60) {
                f = (bb & c) | (bb & d) | (c & d);
                k = 0x8F1BBCDCu;
            } else {
                f = bb ^ c ^ d;
                k = 0xCA62C1D6u;
            }
            const uint32_t t = rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotl(bb, 30);
            bb = a;
            a = t;
        }
        h[0] += a;
        h[1] += bb;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    };
    size_t whole = size - size % 64;
    for (size_t at = 0; at < whole; at += 64) block(data + at);
    uint8_t tail[128] = {};
    const size_t rest = size - whole;
    for (size_t i = 0; i < rest; ++i) tail[i] = data[whole + i];
    tail[rest] = 0x80;
    const size_t tailSize = rest + 9 <= 64 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(size) * 8;
    for (int i = 0; i < 8; ++i) tail[tailSize - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    block(tail);
    if (tailSize == 128) block(tail + 64);
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 20; ++i) {
        const uint8_t byte = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
        out[2 * i] = digits[byte >> 4];
        out[2 * i + 1] = digits[byte & 15];
    }
    out[40] = 0;
}

// The input being run and where its file goes when the run fails.
const uint8_t* volatile current_data = nullptr;
volatile size_t current_size = 0;
volatile bool running = false;
char artifact_prefix[4096] = "";
volatile sig_atomic_t written = 0;

void put_error(const char* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    while (n > 0) {
        const ssize_t w = ::write(2, text, n);
        if (w <= 0) return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}

// Writes the input of the run under way to its crash file, once; only calls that a signal
// handler may make.
void write_failing_input() {
    if (!running || written) return;
    written = 1;
    const uint8_t* data = current_data;
    const size_t size = current_size;
    char digest[41];
    sha1_hex(data, size, digest);
    char path[sizeof artifact_prefix + 48];
    size_t n = 0;
    for (const char* p = artifact_prefix; *p != 0; ++p) path[n++] = *p;
    for (const char* p = "crash-"; *p != 0; ++p) path[n++] = *p;
    for (const char* p = digest; *p != 0; ++p) path[n++] = *p;
    path[n] = 0;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        put_error("==fuzz driver== cannot write the failing input to ");
        put_error(path);
        put_error("\n");
        return;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t w = ::write(fd, data + done, size - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    ::close(fd);
    put_error("==fuzz driver== the failing input is written to ");
    put_error(path);
    put_error("\n");
}

void on_fatal_signal(int number) {
    write_failing_input();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// An abort (a failed check, an uncaught exception) and the fatal signals that no sanitizer
// handles already write the input; a sanitizer's report writes it through its death callback.
void catch_failures() {
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(&write_failing_input);
    for (int number : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction old {};
        if (::sigaction(number, nullptr, &old) != 0) continue;
        const bool ownHandler = (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL;
        if (ownHandler && number != SIGABRT) continue;
        struct sigaction action {};
        action.sa_handler = &on_fatal_signal;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
    }
}

using Input = std::vector<uint8_t>;

// Bytes that the targets' texts are built of, so random inputs reach past the first check.
constexpr char structure[] = "{},\"#-.0123456789abcdefABCDEF%sdux \t\r\n;=':truefals";

bool read_file(const std::filesystem::path& path, Input& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void run(const Input& input) {
    current_data = input.data();
    current_size = input.size();
    running = true;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    running = false;
}

Input mutate(Input input, std::mt19937_64& random, size_t maxLen) {
    auto pick = [&](size_t bound) { return static_cast<size_t>(random() % bound); };
    const size_t steps = 1 + pick(8);
    for (size_t s = 0; s < steps; ++s) {
        switch (pick(6)) {
            case 0:  // insert a structure byte
                if (input.size() < maxLen)
                    input.insert(input.begin() + static_cast<long>(pick(input.size() + 1)),
                                 static_cast<uint8_t>(structure[pick(sizeof structure - 1)]));
                break;
            case 1:  // insert any byte
                if (input.size() < maxLen)
                    input.insert(input.begin() + static_cast<long>(pick(input.size() + 1)),
                                 static_cast<uint8_t>(random()));
                break;
            case 2:  // erase a run
                if (!input.empty()) {
                    size_t at = pick(input.size());
                    size_t n = 1 + pick(std::min<size_t>(8, input.size() - at));
                    input.erase(input.begin() + static_cast<long>(at), input.begin() + static_cast<long>(at + n));
                }
                break;
            case 3:  // change a byte
                if (!input.empty()) input[pick(input.size())] = static_cast<uint8_t>(random());
                break;
            case 4:  // duplicate a run
                if (!input.empty() && input.size() < maxLen) {
                    size_t at = pick(input.size());
                    size_t n = 1 + pick(std::min<size_t>(16, input.size() - at));
                    Input part(input.begin() + static_cast<long>(at), input.begin() + static_cast<long>(at + n));
                    input.insert(input.begin() + static_cast<long>(pick(input.size() + 1)), part.begin(), part.end());
                }
                break;
            default:  // flip a bit
                if (!input.empty()) input[pick(input.size())] ^= static_cast<uint8_t>(1u << pick(8));
                break;
        }
    }
    if (input.size() > maxLen) input.resize(maxLen);
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t runs = 100000;
    size_t maxLen = 4096;
    uint64_t seed = std::random_device{}();
    std::vector<Input> pool;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "-runs=", 6) == 0) {
            runs = std::strtoull(arg + 6, nullptr, 10);
        } else if (std::strncmp(arg, "-max_len=", 9) == 0) {
            maxLen = std::strtoull(arg + 9, nullptr, 10);
        } else if (std::strncmp(arg, "-seed=", 6) == 0) {
            seed = std::strtoull(arg + 6, nullptr, 10);
        } else if (std::strncmp(arg, "-artifact_prefix=", 17) == 0) {
            if (std::strlen(arg + 17) >= sizeof artifact_prefix) {
                std::fprintf(stderr, "artifact prefix too long\n");
                return 2;
            }
            std::strcpy(artifact_prefix, arg + 17);
        } else if (arg[0] == '-') {
            std::fprintf(stderr, "ignored option %s\n", arg);
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                Input input;
                if (entry.is_regular_file() && read_file(entry.path(), input)) pool.push_back(std::move(input));
            }
        } else {
            Input input;
            if (!read_file(arg, input)) {
                std::fprintf(stderr, "cannot read %s\n", arg);
                return 2;
            }
            pool.push_back(std::move(input));
        }
    }
    catch_failures();
    for (const Input& input : pool) run(input);
    std::fprintf(stderr, "replayed %zu inputs; seed %llu\n", pool.size(), static_cast<unsigned long long>(seed));
    if (pool.empty()) pool.emplace_back();

    std::mt19937_64 random(seed);
    for (uint64_t n = 0; n < runs; ++n) {
        Input input = mutate(pool[random() % pool.size()], random, maxLen);
        run(input);
        // Keep some inputs as seeds of later ones, so texts grow beyond a few bytes.
        if (random() % 64 == 0) {
            if (pool.size() < 4096) {
                pool.push_back(std::move(input));
            } else {
                pool[random() % pool.size()] = std::move(input);
            }
        }
    }
    std::fprintf(stderr, "Done %llu runs\n", static_cast<unsigned long long>(runs));
    return 0;
}
