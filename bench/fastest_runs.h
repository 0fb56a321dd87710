// The Google Benchmark programs that judge themselves: a console reporter that keeps each
// benchmark's fastest run, by processor time and by the wall clock (in seconds an iteration), so
// that a program can judge its figures after the runs; it notes a run that failed. Give each
// benchmark a few repetitions: on this shared machine one run swings with the other work.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

class FastestRunReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: the judged lines follow the table.
    FastestRunReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    struct Best {
        double cpu = 0;   // processor seconds an iteration
        double wall = 0;  // wall-clock seconds an iteration
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            failed = failed || r.error_occurred;
            if (r.iterations <= 0) continue;
            Best& best = times[r.run_name.function_name];
            const double cpu = r.cpu_accumulated_time / double(r.iterations);
            const double wall = r.real_accumulated_time / double(r.iterations);
            if (best.cpu == 0 || cpu < best.cpu) best.cpu = cpu;
            if (best.wall == 0 || wall < best.wall) best.wall = wall;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Runs the benchmarks that the command line (given to benchmark::Initialize) selects, then
    // shuts the library down; answers false, and says so, when a run failed.
    bool runSelected() {
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
        if (failed) std::printf("a run failed\n");
        return !failed;
    }
    // Keyed by the benchmark's function name (without its repetition or argument suffixes).
    std::map<std::string, Best> times;
    bool failed = false;
};

}  // namespace bench
