// The clocks of the ratio programs (ours against a floor in one run): wall-clock and processor
// time of this process, and the line each ratio is printed as. On a machine shared with other
// work the wall clock swings with the load, the processor time much less; a ratio is judged by its
// processor time, and both are printed.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace bench {

struct Timing {
    double wall = 0;
    double cpu = 0;
};

inline double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class Stopwatch {
public:
    Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(cpu_seconds()) {}
    Timing elapsed() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(), cpu_seconds() - cpu_};
    }

private:
    std::chrono::steady_clock::time_point wall_;
    double cpu_;
};

// The faster of two timings by processor time; a timing of no processor time is none yet.
inline Timing faster(const Timing& best, const Timing& timing) {
    return best.cpu == 0 || timing.cpu < best.cpu ? timing : best;
}

// Runs `rounds` rounds of both sides, the side that goes first alternating (a run meets the heap
// that the other side's run left), and hands each round's results to `each` (round, whether ours
// went first, ours' result, the floor's).
template <class RunOurs, class RunFloor, class Each>
void alternate_rounds(int rounds, RunOurs runOurs, RunFloor runFloor, Each each) {
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        decltype(runOurs()) ours{};
        decltype(runFloor()) floor{};
        if (oursFirst) {
            ours = runOurs();
            floor = runFloor();
        } else {
            floor = runFloor();
            ours = runOurs();
        }
        each(round, oursFirst, ours, floor);
    }
}

// Prints "what: ours … s, floor … s, ratio … (processor time …), target <= …" and answers whether
// the processor-time ratio is within the target.
inline bool report_ratio(const char* what, Timing ours, Timing floor, double target) {
    const double wall = ours.wall / floor.wall;
    const double cpu = ours.cpu / floor.cpu;
    std::printf(
        "%s: ours %.3f s (processor %.3f s), floor %.3f s (processor %.3f s), ratio %.2f, "
        "processor-time ratio %.2f (target <= %.1f)%s\n",
        what, ours.wall, ours.cpu, floor.wall, floor.cpu, wall, cpu, target, cpu <= target ? "" : "  ABOVE TARGET");
    return cpu <= target;
}

// Runs `work` on a new temporary folder whose name begins with `prefix` and removes the folder
// afterwards; answers work's status, or 1 when the folder cannot be made or work throws (the
// error is printed).
inline int run_in_temp_dir(const char* prefix, const std::function<int(const std::filesystem::path&)>& work) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const std::filesystem::path dir = pattern;
    int status = 0;
    try {
        status = work(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        status = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return status;
}

}  // namespace bench
