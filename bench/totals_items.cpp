// What a long TOTALS BY list costs per record it shows: `ibtool query DIR -f FILE` (each a child
// process) of "SELECT T.A AS A, T.B AS B FROM T AS T TOTALS SUM(B) BY A, A, …" over rows of
// distinct values, which gives a group record per item and row and the row itself. Shapes: 100
// items over 1,000 rows (the floor), 1,000 items over 1,000 rows, and 100 items over 4,000 rows.
// Each shape runs three times; its processor time (wait4) and its largest resident memory
// (ru_maxrss, the whole process: the result, its walk and ibtool's table of the lines it prints)
// are taken from its best run and divided by its records. Prints both figures per shape and each
// other shape's growth per record against the floor; exits non-zero when a growth is above 1.5
// (a record costs the same in a longer list or among more rows, within noise) or a run failed.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_run.h"
#include "ratio_timing.h"

namespace {

constexpr int runs = 3;
constexpr double target = 1.5;

struct Shape {
    const char* name;
    int items;
    int rows;
};

struct Measure {
    double cpu = 0;    // seconds, the fastest run
    double maxKb = 0;  // KB, the smallest of the runs' largest resident memory
};

// One child run of `args`, its output to `out`; its processor time and largest resident memory.
Measure run(const std::vector<std::string>& args, const std::filesystem::path& out) {
    const bench::ChildRun child = bench::run_child(args, &out);
    if (child.status != 0) throw std::runtime_error(args[1] + " failed");
    return {child.timing.cpu, double(child.maxRssKb)};
}

std::string infobase(const std::filesystem::path& dir, int rows) {
    const std::string ib = (dir / ("ib" + std::to_string(rows))).string();
    const std::filesystem::path out = dir / "out.txt";
    run({IBTOOL_PATH, "create", ib}, out);
    std::string fill =
        "CREATE TABLE T (FIELD A NUMERIC(10,0), FIELD B NUMERIC(15,2));\nINSERT INTO T (A, B) "
        "VALUES (";
    for (int i = 0; i < rows; ++i) fill += (i ? ", (" : "(") + std::to_string(i) + ", " + std::to_string(i) + ".5)";
    std::ofstream(dir / "fill.sql") << fill << ")\n";
    run({IBTOOL_PATH, "sql", ib, "-f", (dir / "fill.sql").string()}, out);
    return ib;
}

}  // namespace

int main() {
    return bench::run_in_temp_dir("korvane-totals-items-", [](const std::filesystem::path& dir) {
        const std::vector<Shape> shapes = {{"100 items, 1,000 rows", 100, 1000},
                                           {"1,000 items, 1,000 rows", 1000, 1000},
                                           {"100 items, 4,000 rows", 100, 4000}};
        const std::string small = infobase(dir, 1000), large = infobase(dir, 4000);
        std::vector<double> cpuPerRecord, bytesPerRecord;
        for (const Shape& shape : shapes) {
            std::string text = "SELECT T.A AS A, T.B AS B FROM T AS T TOTALS SUM(B) BY A";
            for (int i = 1; i < shape.items; ++i) text += ", A";
            const std::filesystem::path file = dir / "query.txt";
            std::ofstream(file) << text;
            Measure best;
            for (int i = 0; i < runs; ++i) {
                const Measure m = run({IBTOOL_PATH, "query", shape.rows == 1000 ? small : large, "-f", file.string()},
                                      dir / "out.txt");
                best.cpu = i == 0 ? m.cpu : std::min(best.cpu, m.cpu);
                best.maxKb = i == 0 ? m.maxKb : std::min(best.maxKb, m.maxKb);
            }
            const double records = double(shape.rows) * (shape.items + 1);
            cpuPerRecord.push_back(best.cpu / records);
            bytesPerRecord.push_back(best.maxKb * 1024 / records);
            std::printf(
                "%s: %.0f records, processor %.3f s (%.2f us a record), largest resident %.0f MB "
                "(%.0f bytes a record)\n",
                shape.name, records, best.cpu, cpuPerRecord.back() * 1e6, best.maxKb / 1024, bytesPerRecord.back());
        }
        bool within = true;
        for (size_t i = 1; i < shapes.size(); ++i) {
            const double time = cpuPerRecord[i] / cpuPerRecord[0];
            const double bytes = bytesPerRecord[i] / bytesPerRecord[0];
            std::printf("%s against %s, per record: time %.2f, memory %.2f (target <= %.1f)%s\n", shapes[i].name,
                        shapes[0].name, time, bytes, target, time <= target && bytes <= target ? "" : "  ABOVE TARGET");
            within = within && time <= target && bytes <= target;
        }
        return within ? 0 : 1;
    });
}
