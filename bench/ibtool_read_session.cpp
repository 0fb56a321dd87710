// What a session that only reads costs: `ibtool sql DIR "SELECT COUNT(*) AS C FROM T"` on a small
// infobase, each run its own process (the module loaded, the infobase opened, the session
// registered in the temporary database, the statement, the close), against the sqlite3 shell
// counting the same rows in the same data file, each run its own process too. Prints the
// processor-time ratio (the children's user and system time) and the sync calls one read makes
// (counted with strace); exits non-zero above the target or when a read makes any sync call.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_run.h"
#include "ratio_timing.h"

namespace {

constexpr int runs = 20;   // processes a side in a round
constexpr int rounds = 3;  // rounds a side, in turns; the fastest round of each side counts
constexpr double target = 2.5;
constexpr const char* statement = "SELECT COUNT(*) AS C FROM T";

using Run = bench::ChildRun;

Run run(const std::vector<std::string>& args, const std::filesystem::path* out = nullptr) {
    return bench::run_child(args, out);
}

Run checked(const std::vector<std::string>& args, const std::filesystem::path& out) {
    Run result = run(args, &out);
    if (result.status != 0)
        throw std::runtime_error(args[0] + " " + args[1] + " failed with status " + std::to_string(result.status));
    return result;
}

// `runs` processes of `args`, one after the other: their processor and wall time added up.
bench::Timing side(const std::vector<std::string>& args) {
    bench::Timing sum;
    for (int i = 0; i < runs; ++i) {
        const Run one = run(args);
        if (one.status != 0) throw std::runtime_error(args[0] + " exited with status " + std::to_string(one.status));
        sum.wall += one.timing.wall;
        sum.cpu += one.timing.cpu;
    }
    return sum;
}

// The sync calls (fsync, fdatasync, msync, sync_file_range, syncfs, sync) that one run of `args`
// makes, counted by strace; -1 when strace cannot be run.
int syncs_of(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    const std::filesystem::path counts = dir / "syncs.txt";
    std::vector<std::string> traced = {"strace", "-f",
                                       "-qq",    "-c",
                                       "-o",     counts.string(),
                                       "-e",     "trace=fsync,fdatasync,msync,sync_file_range,syncfs,sync"};
    traced.insert(traced.end(), args.begin(), args.end());
    if (run(traced).status != 0) return -1;
    std::ifstream in(counts);
    int total = 0;
    for (std::string line; std::getline(in, line);) {
        // "% time  seconds  usecs/call  calls  errors syscall": a row of a call ends with its name.
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        if (fields.size() < 5 || fields.back() == "total" || fields.back() == "syscall") continue;
        const std::string& name = fields.back();
        if (name.find("sync") == std::string::npos) continue;
        total += std::atoi(fields[3].c_str());
    }
    return total;
}

}  // namespace

int main() {
    return bench::run_in_temp_dir("korvane-read-session-", [](const std::filesystem::path& dir) {
        const std::string ib = (dir / "ib").string();
        const std::filesystem::path out = dir / "out.txt";
        checked({IBTOOL_PATH, "create", ib}, out);
        std::string fill =
            "CREATE TABLE T (FIELD ID REF SELF, FIELD Name STRING(20) VARYING, FIELD N NUMERIC(10,0));\n";
        for (int i = 1; i <= 100; ++i)
            fill += "INSERT INTO T (Name, N) VALUES (\"row " + std::to_string(i) + "\", " + std::to_string(i) + ");\n";
        std::ofstream(dir / "fill.sql") << fill;
        checked({IBTOOL_PATH, "sql", ib, "-f", (dir / "fill.sql").string()}, out);

        // The floor reads the same rows in the same file: the storage table that holds T.
        const std::string data = ib + "/Z7k5.z7d";
        const Run name = checked({"sqlite3", data,
                                  "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                  "name GLOB 'T[0-9]*' ORDER BY rowid DESC LIMIT 1"},
                                 out);
        const std::string table = name.out.substr(0, name.out.find('\n'));
        if (table.empty()) throw std::runtime_error("no storage table in " + data);
        const std::vector<std::string> ours = {IBTOOL_PATH, "sql", ib, statement};
        const std::vector<std::string> floor = {"sqlite3", data, "SELECT COUNT(*) AS C FROM " + table};
        const Run oursOnce = checked(ours, out);
        const Run floorOnce = checked(floor, out);
        if (oursOnce.out != "  C\n---\n100\n(1 row)\n" || floorOnce.out != "100\n")
            throw std::runtime_error("the two reads disagree: \"" + oursOnce.out + "\" against \"" + floorOnce.out +
                                     "\"");

        bench::Timing bestOurs, bestFloor;
        bench::alternate_rounds(
            rounds, [&] { return side(ours); }, [&] { return side(floor); },
            [&](int round, bool, bench::Timing o, bench::Timing f) {
                std::printf("round %d: ours %.3f s (processor %.3f s), floor %.3f s (processor %.3f s), %d runs each\n",
                            round + 1, o.wall, o.cpu, f.wall, f.cpu, runs);
                bestOurs = bench::faster(bestOurs, o);
                bestFloor = bench::faster(bestFloor, f);
            });
        const bool within = bench::report_ratio("ibtool sql read / sqlite3 shell read", bestOurs, bestFloor, target);

        const int syncs = syncs_of(ours, dir);
        if (syncs < 0) {
            std::printf("sync calls of one read: not counted (strace cannot be run)\n");
            return within ? 0 : 1;
        }
        std::printf("sync calls of one read: %d (target 0)%s\n", syncs, syncs == 0 ? "" : "  ABOVE TARGET");
        return within && syncs == 0 ? 0 : 1;
    });
}
