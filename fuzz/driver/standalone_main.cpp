// The main program of a fuzz target where libFuzzer is not available (GCC): replays the inputs
// given as files or folders, then runs pseudo-random inputs made by mutating them. It has no
// coverage feedback, so libFuzzer finds more; this keeps the targets buildable and runnable anyway.
#include <algorithm>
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

namespace {

using Input = std::vector<uint8_t>;

// Bytes that the targets' texts are built of, so random inputs reach past the first check.
constexpr char structure[] = "{},\"#-.0123456789abcdefABCDEF%sdux \t\r\n;=':truefals";

bool read_file(const std::filesystem::path& path, Input& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void run(const Input& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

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
