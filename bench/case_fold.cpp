// Benchmarks of the name operations every lookup pays for: case-insensitive compare and hash, and
// the typed formatter.
#include "platform/core/case_fold.h"

#include <benchmark/benchmark.h>

#include "platform/core/format.h"

namespace {

const core::wstring kNameA = u"СправочникНоменклатура.Наименование";
const core::wstring kNameB = u"СПРАВОЧНИКНОМЕНКЛАТУРА.НАИМЕНОВАНИЕ";

void BM_CompareNoCase(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(core::compare_nocase(kNameA, kNameB));
}
BENCHMARK(BM_CompareNoCase);

void BM_HashNoCase(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(core::hash_nocase(kNameA));
}
BENCHMARK(BM_HashNoCase);

void BM_FormatMessage(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            core::format(u"Table %s cannot take number %d: it already has number %d", {kNameA, 5, 7}));
}
BENCHMARK(BM_FormatMessage);

}  // namespace

BENCHMARK_MAIN();
