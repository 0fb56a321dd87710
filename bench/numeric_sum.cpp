// Summing 10,000,000 amounts with two decimals: core::Numeric against plain int64 cents, in one
// program and one run; prints both times and the ratio Numeric / int64, and exits non-zero when the
// ratio is above its target or the two sums disagree.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/numeric.h"
#include "ratio_timing.h"

namespace {

constexpr int64_t value_count = 10'000'000;
constexpr size_t pool_size = 10'000;  // the values repeat, so the data stays in cache for both
constexpr int repetitions = 200;      // the best of 200 for each side (a run takes about 10 ms): the machine is shared
constexpr double target = 1.3;

// Amounts from -500.00 to 499.99, as cents.
std::vector<int64_t> make_cents() {
    std::vector<int64_t> cents(pool_size);
    uint64_t x = 88172645463325252ull;
    for (int64_t& c : cents) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<int64_t>(x % 100'000) - 50'000;
    }
    return cents;
}

bench::Timing fastest(bench::Timing a, bench::Timing b) { return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)}; }

}  // namespace

int main() {
    const std::vector<int64_t> cents = make_cents();
    std::vector<core::Numeric> values;
    values.reserve(pool_size);
    for (int64_t c : cents) values.push_back(core::Numeric::fromScaled(c, 2));

    bench::Timing numericTime{1e30, 1e30};
    bench::Timing centsTime{1e30, 1e30};
    core::Numeric numericSum;
    int64_t centsSum = 0;
    for (int r = 0; r < repetitions; ++r) {
        bench::Stopwatch numericWatch;
        core::Numeric sum;
        for (int64_t i = 0; i < value_count; ++i) sum += values[static_cast<size_t>(i) % pool_size];
        numericTime = fastest(numericTime, numericWatch.elapsed());
        numericSum = sum;

        bench::Stopwatch centsWatch;
        int64_t plain = 0;
        for (int64_t i = 0; i < value_count; ++i) {
            plain += cents[static_cast<size_t>(i) % pool_size];
            // Keep the loop a loop of additions, as the Numeric one is (what benchmark::DoNotOptimize does).
            asm volatile("" : "+r,m"(plain) : : "memory");
        }
        centsTime = fastest(centsTime, centsWatch.elapsed());
        centsSum = plain;
    }
    if (numericSum != core::Numeric::fromScaled(centsSum, 2)) {
        std::fprintf(stderr, "the sums differ: %s / %lld\n", numericSum.toAscii().c_str(),
                     static_cast<long long>(centsSum));
        return 1;
    }
    std::printf("%lld amounts, sum %s, the fastest of %d runs each\n", static_cast<long long>(value_count),
                numericSum.toAscii().c_str(), repetitions);

    // The canonical text both ways (what the engine and the record sets do with every decimal):
    // shown, not judged.
    std::vector<std::string> texts;
    texts.reserve(pool_size);
    for (const core::Numeric& v : values) texts.push_back(v.toAscii());
    bench::Timing textTime{1e30, 1e30};
    size_t written = 0;
    for (int r = 0; r < 7; ++r) {
        bench::Stopwatch watch;
        for (int k = 0; k < 100; ++k)
            for (const std::string& text : texts) written += core::Numeric::fromAscii(text).toAscii().size();
        textTime = fastest(textTime, watch.elapsed());
    }
    std::printf("text read and written again: %.0f ns an amount (processor time, %zu characters)\n",
                textTime.cpu * 1e9 / (100.0 * static_cast<double>(pool_size)), written);
    return bench::report_ratio("core::Numeric sum against int64 cents", numericTime, centsTime, target) ? 0 : 1;
}
