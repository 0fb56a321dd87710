// What a row of a large result costs "ibtool sql" and "ibtool query" in memory: a table Big of four
// fields (REF SELF, NUMERIC(15,2), STRING(40), DATETIME) of n = 100,000 and 4n = 400,000 rows, each
// exported whole by a child process ("SELECT B.ID, B.N, B.S, B.D FROM Big B", as the query language
// "SELECT B.Ref AS ID, ...") in CSV and as a table, its output into a pipe that this program reads
// (the text is held until the command has let go of the infobase: a slow reader keeps no session
// waiting) and into a regular file (written as the rows come). A case's figure is the growth of the
// child's largest resident memory (wait4) from n to 4n rows divided by the 3n rows between them,
// the smallest of three runs, against the bytes of output a row; the process's own start and the
// infobase's open are the same at both sizes and drop out. Exits non-zero when a row costs more
// than 4 times its output (a row held in the printers' form, about 1 KB, cost 13 to 17 times it),
// or a run failed.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
constexpr double target = 4.0;         // bytes of memory a row, per byte of the row's output
constexpr int statement_rows = 1000;   // rows of one INSERT
constexpr int batch_statements = 100;  // INSERTs of one batch: 100,000 rows
constexpr int small_rows = 100000;
constexpr int large_rows = 400000;

struct Run {
    double cpu = 0;
    long maxRssKb = 0;
    size_t outBytes = 0;
};

// The child with its output into a pipe that is read to the end, as a reader of the output reads it.
Run run_into_pipe(const std::vector<std::string>& args) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::close(pipeEnds[0]);
        ::execvp(argv[0], argv.data());
        _exit(127);
    }
    ::close(pipeEnds[1]);
    Run run;
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        run.outBytes += size_t(n);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[3] + " failed");
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

Run run_into_file(const std::vector<std::string>& args, const std::filesystem::path& out) {
    const bench::ChildRun child = bench::run_child(args, &out);
    if (child.status != 0) throw std::runtime_error(args[3] + " failed");
    return {child.timing.cpu, child.maxRssKb, size_t(std::filesystem::file_size(out))};
}

void ok(const std::vector<std::string>& args) {
    const bench::ChildRun child = bench::run_child(args, nullptr);
    if (child.status != 0) throw std::runtime_error("making the infobase failed: " + args[1]);
}

// An infobase whose Big holds `rows` rows: batches of 100 INSERT statements of 1,000 rows each.
std::string infobase(const std::filesystem::path& dir, int rows) {
    const std::string ib = (dir / ("ib" + std::to_string(rows))).string();
    ok({IBTOOL_PATH, "create", ib});
    ok({IBTOOL_PATH, "sql", ib,
        "CREATE TABLE Big (FIELD ID REF SELF, FIELD N NUMERIC(15,2), FIELD S STRING(40) VARYING, "
        "FIELD D DATETIME)"});
    const std::filesystem::path batch = dir / "fill.sql";
    if (!std::filesystem::exists(batch)) {
        std::string fill;
        for (int s = 0; s < batch_statements; ++s) {
            fill += "INSERT INTO Big (N, S, D) VALUES (";
            for (int r = 0; r < statement_rows; ++r) {
                const int i = s * statement_rows + r;
                fill += (r ? ", (" : "(") + std::to_string(i * 37) + "." + std::to_string(10 + i % 90) +
                        ", \"the name of row " + std::to_string(i) + "\", DATETIME(2026, " +
                        std::to_string(1 + i % 12) + ", " + std::to_string(1 + i % 28) + ", 10, " +
                        std::to_string(i % 60) + ", 0))";
            }
            fill += ");\n";
        }
        std::ofstream(batch) << fill;
    }
    for (int done = 0; done < rows; done += batch_statements * statement_rows)
        ok({IBTOOL_PATH, "sql", ib, "-f", batch.string()});
    return ib;
}

struct Case {
    const char* name;
    std::vector<std::string> args;  // before the infobase
    bool sql;
    bool pipe;
};

}  // namespace

int main() {
    return bench::run_in_temp_dir("korvane-export-", [](const std::filesystem::path& dir) {
        const std::string small = infobase(dir, small_rows);
        const std::string large = infobase(dir, large_rows);
        const double smallRows = small_rows;
        const double largeRows = large_rows;
        const std::string sqlText = "SELECT B.ID, B.N, B.S, B.D FROM Big B";
        const std::string queryText = "SELECT B.ID AS ID, B.N AS N, B.S AS S, B.D AS D FROM Big AS B";
        const std::vector<Case> cases = {
            {"sql, CSV into a pipe", {"--format", "csv", "sql"}, true, true},
            {"sql, CSV into a file", {"--format", "csv", "sql"}, true, false},
            {"sql, table into a pipe", {"--format", "table", "sql"}, true, true},
            {"query, CSV into a pipe", {"--format", "csv", "query"}, false, true},
        };
        int status = 0;
        for (const Case& c : cases) {
            Run best[2];
            for (int r = 0; r < runs; ++r) {
                for (int size = 0; size < 2; ++size) {
                    std::vector<std::string> args = {IBTOOL_PATH};
                    args.insert(args.end(), c.args.begin(), c.args.end());
                    args.push_back(size == 0 ? small : large);
                    args.push_back(c.sql ? sqlText : queryText);
                    const Run run = c.pipe ? run_into_pipe(args) : run_into_file(args, dir / "out.txt");
                    Run& kept = best[size];
                    if (r == 0 || run.maxRssKb < kept.maxRssKb) kept.maxRssKb = run.maxRssKb;
                    if (r == 0 || run.cpu < kept.cpu) kept.cpu = run.cpu;
                    kept.outBytes = run.outBytes;
                }
            }
            const double rows = largeRows - smallRows;
            const double perRow = double(best[1].maxRssKb - best[0].maxRssKb) * 1024 / rows;
            const double outPerRow = double(best[1].outBytes - best[0].outBytes) / rows;
            const double ratio = perRow / outPerRow;
            const bool within = ratio <= target;
            if (!within) status = 1;
            std::printf(
                "%s: %.0f rows %.1f MiB %.2f s, %.0f rows %.1f MiB %.2f s; %.0f bytes a row against "
                "%.1f bytes of output a row: %.2f (target <= %.1f)%s\n",
                c.name, smallRows, best[0].maxRssKb / 1024.0, best[0].cpu, largeRows, best[1].maxRssKb / 1024.0,
                best[1].cpu, perRow, outPerRow, ratio, target, within ? "" : "  ABOVE TARGET");
            std::fflush(stdout);
        }
        return status;
    });
}
