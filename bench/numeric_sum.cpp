// Summing 10,000,000 amounts with two decimals: core::Numeric against plain int64 cents.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/numeric.h"

namespace {

constexpr int64_t value_count = 10'000'000;
constexpr size_t pool_size = 10'000;  // the values repeat, so the data stays in cache for both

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

int64_t expected_cents() {
    int64_t sum = 0;
    std::vector<int64_t> cents = make_cents();
    for (int64_t i = 0; i < value_count; ++i) sum += cents[static_cast<size_t>(i) % pool_size];
    return sum;
}

void BM_SumNumeric(benchmark::State& state) {
    std::vector<core::Numeric> values;
    for (int64_t c : make_cents()) values.push_back(core::Numeric::fromScaled(c, 2));
    core::Numeric sum;
    for (auto _ : state) {
        sum = core::Numeric();
        for (int64_t i = 0; i < value_count; ++i) sum += values[static_cast<size_t>(i) % pool_size];
        benchmark::DoNotOptimize(sum);
    }
    if (sum != core::Numeric::fromScaled(expected_cents(), 2)) state.SkipWithError("wrong sum");
    state.SetItemsProcessed(state.iterations() * value_count);
}

void BM_SumInt64Cents(benchmark::State& state) {
    std::vector<int64_t> values = make_cents();
    int64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int64_t i = 0; i < value_count; ++i) {
            sum += values[static_cast<size_t>(i) % pool_size];
            benchmark::DoNotOptimize(sum);  // keep the loop a loop of additions, as the Numeric one is
        }
    }
    if (sum != expected_cents()) state.SkipWithError("wrong sum");
    state.SetItemsProcessed(state.iterations() * value_count);
}

}  // namespace

BENCHMARK(BM_SumNumeric)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumInt64Cents)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
