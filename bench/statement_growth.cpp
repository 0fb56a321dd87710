// How the cost of reading, checking, compiling, writing and running one statement grows with the
// statement: each shape is run at a size n and at 4n, through ibtool's library path (the module
// loaded with dlopen, a file infobase opened through the infobase service, table T of three rows
// and tables U and V without rows made through the database component and offered to queries by
// the schema provider, W of three rows with a nested table beside them; the TOTALS shape reads V,
// so that its result does not grow as the square of its groupings): query language texts as "ibtool query" runs them
// (Text, SetParameter, Execute, every cell read), engine SQL texts as "ibtool sql" runs them (executeString, every
// result read). Each size runs five times, the two sizes in turns, each run the first run of its text in a process of
// its own (this program run again with "--first-run SHAPE N"), since a run after it in one process finds the text's
// compiled forms cached. A run's time is its processor time until the result or the refusal (the best of the five); its
// memory is the most C++ heap memory in use at once beyond what was in use before it (the largest of the five; this
// program counts every operator new and delete of the process). For each shape the program prints both sizes' figures
// and the growth from n to 4n of time and of memory, and exits non-zero when a growth is above 6 (linear within a
// factor of 1.5). A shape that stays below 5 ms of processor time or 4 MiB at 4n is judged against those floors instead
// (figures that small are the clock's and the allocator's noise). Given shape names as arguments it runs only those
// (for a profiler).
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "ibtool_library.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/query.h"
#include "interfaces/record_set.h"
#include "module_infobase.h"
#include "platform/core/exception.h"
#include "platform/core/icontext.h"
#include "platform/core/itype.h"
#include "platform/core/ivalue.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"
#include "platform/host/query_command.h"
#include "platform/host/record_set_table.h"
#include "ratio_timing.h"

// --- the heap memory in use, counted at every operator new and delete of the process

namespace {

std::atomic<size_t> heap_in_use{0};
std::atomic<size_t> heap_peak{0};

void* counted_allocation(size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    const size_t now =
        heap_in_use.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) + malloc_usable_size(block);
    size_t peak = heap_peak.load(std::memory_order_relaxed);
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return block;
}

void counted_release(void* block) noexcept {
    if (!block) return;
    heap_in_use.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

void* operator new(size_t size) { return counted_allocation(size); }
void* operator new[](size_t size) { return counted_allocation(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_allocation(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { counted_release(block); }
void operator delete[](void* block) noexcept { counted_release(block); }
void operator delete(void* block, size_t) noexcept { counted_release(block); }
void operator delete[](void* block, size_t) noexcept { counted_release(block); }

namespace {

using namespace korvane;

constexpr double kTarget = 6.0;           // 4 times the size, linear within a factor of 1.5
constexpr double kTimeFloor = 0.005;      // seconds of processor time
constexpr double kMemoryFloor = 4 << 20;  // bytes
constexpr int kRepetitions = 5;

core::wstring number(int i) { return core::from_utf8(std::to_string(i)); }

// One shape: its text at a size, and for a query the parameter P it sets (none when empty).
struct Shape {
    const char* name;
    const char* unit;
    bool sql;  // engine SQL through executeString; else the query language through Execute
    int n;
    std::function<core::wstring(int)> text;
    std::function<core::wstring(int)> parameter = nullptr;
    // The larger size is factor x n; the growth's target is linear within 1.5 of the factor.
    int factor = 4;
    // Bytes of the statement's text (UTF-16) at a size, for a shape judged by the heap it holds
    // at once for each of them too (none: 0).
    double (*statementBytes)(int) = nullptr;
};

// The heap a statement holds at once for each byte of its text, at most.
constexpr double kBytesPerStatementByte = 12.0;
constexpr int kLongParameter = 10000;  // characters of the long parameter

template <class Part>
core::wstring joined(int n, const core::wstring& separator, Part part) {
    core::wstring text;
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += separator;
        text += part(i);
    }
    return text;
}

// "SELECT" with n items, then `from`.
template <class Item>
core::wstring select_list(int n, Item item, const char16_t* from) {
    return u"SELECT " + joined(n, u", ", item) + from;
}

// The i-th of n distinct expressions over V's columns: a number, and a string.
core::wstring sum_term(int i) { return u"T.A + " + number(i); }
core::wstring case_term(int i) { return u"CASE WHEN T.A = " + number(i) + u" THEN \"a\" ELSE \"b\" END"; }

// The i-th term as the select item Gi.
template <class Term>
auto named(Term term) {
    return [term](int i) { return term(i) + u" AS G" + number(i); };
}

// n uses of the parameter P, each in a CASE that gives an empty string for T's rows (the value
// itself in every cell would make the result grow with it).
core::wstring parameter_uses_text(int n) {
    return u"SELECT " +
           joined(n, u", ", [](int i) { return u"CASE WHEN T.A < 0 THEN &P ELSE \"\" END AS C" + number(i); }) +
           u" FROM T AS T";
}

core::wstring nested_from(int levels, bool sql) {
    core::wstring text = sql ? u"SELECT A FROM T" : u"SELECT T.A AS A FROM T AS T";
    for (int i = 0; i < levels; ++i)
        text = sql ? u"SELECT A FROM (" + text + u") X" : u"SELECT X.A AS A FROM (" + text + u") AS X";
    return text;
}

core::wstring nested_period_start(int levels) {
    core::wstring text = u"T.D";
    for (int i = 0; i < levels; ++i) text = u"BEGINOFPERIOD(" + text + u", DAY)";
    return u"SELECT " + text + u" AS D FROM T AS T";
}

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        // 4n within the 500 parts the engine composes (more are refused as they are read).
        {"union_parts", "parts", false, 120,
         [](int n) {
             return u"SELECT T.A AS A FROM T AS T" +
                    joined(n - 1, u"", [](int) { return core::wstring(u" UNION ALL SELECT T.A FROM T AS T"); });
         }},
        // The same parts each with a nested table's column set.
        {"union_nested_parts", "parts", false, 120,
         [](int n) {
             return u"SELECT W.A AS A, W.Lines.(Q) AS L FROM W AS W" + joined(n - 1, u"", [](int) {
                        return core::wstring(u" UNION ALL SELECT W.A, W.Lines.(Q) FROM W AS W");
                    });
         }},
        // Beyond the engine's 500 parts, with nested tables: refused when the first part too many
        // is read, whatever the length of the rest.
        {"union_parts_refused", "parts", false, 2500,
         [](int n) {
             return u"SELECT W.A AS A, W.Lines.(Q) AS L FROM W AS W" + joined(n - 1, u"", [](int) {
                        return core::wstring(u" UNION ALL SELECT W.A, W.Lines.(Q) FROM W AS W");
                    });
         }},
        {"from_levels", "levels", false, 100, [](int n) { return nested_from(n, false); }},
        {"sql_from_levels", "levels", true, 100, [](int n) { return nested_from(n, true); }},
        {"select_items", "items", false, 5000,
         [](int n) {
             return select_list(
                 n, [](int i) { return u"T.A AS C" + number(i); }, u" FROM T AS T");
         }},
        {"select_stars", "stars", false, 5000,
         [](int n) {
             return select_list(
                 n, [](int) { return core::wstring(u"*"); }, u" FROM T AS T");
         }},
        {"joins", "joins", false, 1000,
         [](int n) {
             return u"SELECT T0.A AS A FROM T AS T0" + joined(n, u"", [](int i) {
                        return u" INNER JOIN T AS T" + number(i + 1) + u" ON T" + number(i + 1) + u".A = T" +
                               number(i) + u".A";
                    });
         }},
        {"totals_groupings", "groupings", false, 250,
         [](int n) {
             return u"SELECT " + joined(n, u", ", named(sum_term)) + u", SUM(T.B) AS B FROM V AS T GROUP BY " +
                    joined(n, u", ", sum_term) + u" TOTALS SUM(B) BY " +
                    joined(n, u", ", [](int i) { return u"G" + number(i); });
         }},
        // n groupings of a CASE each, every one a result column (a string: grouped by its
        // case fold, so SQLite cannot be given the column's number).
        {"case_groupings", "groupings", false, 250,
         [](int n) {
             return u"SELECT " + joined(n, u", ", named(case_term)) + u", SUM(T.B) AS B FROM V AS T GROUP BY " +
                    joined(n, u", ", case_term);
         }},
        // ORDER BY n expressions, each a result column.
        {"order_terms", "terms", false, 250,
         [](int n) {
             return u"SELECT " + joined(n, u", ", named(sum_term)) + u" FROM V AS T ORDER BY " +
                    joined(n, u", ", sum_term);
         }},
        // One field named n times in TOTALS BY over T's three rows: n levels of group records,
        // each showing the field and the sum, so the result grows as n.
        {"totals_by_items", "items", false, 250,
         [](int n) {
             return u"SELECT T.A AS A, T.B AS B FROM T AS T TOTALS SUM(B) BY A" +
                    joined(n - 1, u"", [](int) { return core::wstring(u", A"); });
         }},
        // 4n within the 1,000 branches a CASE may have.
        {"case_branches", "branches", false, 250,
         [](int n) {
             return u"SELECT CASE " +
                    joined(n, u" ", [](int i) { return u"WHEN T.A = " + number(i) + u" THEN " + number(i); }) +
                    u" ELSE 0 END AS C FROM T AS T";
         }},
        // Chains: 4n within the 999 terms a chain may have.
        {"or_chain", "terms", false, 249,
         [](int n) {
             return u"SELECT T.A AS A FROM T AS T WHERE " +
                    joined(n, u" OR ", [](int i) { return u"T.A = " + number(i); });
         }},
        {"sum_chain", "terms", false, 249,
         [](int n) {
             return u"SELECT " + joined(n, u" + ", [](int) { return core::wstring(u"T.B"); }) + u" AS S FROM T AS T";
         }},
        {"emptytable_columns", "columns", false, 5000,
         [](int n) {
             return u"SELECT EMPTYTABLE.(" + joined(n, u", ", [](int i) { return u"C" + number(i); }) +
                    u") AS E FROM T AS T";
         }},
        {"sql_select_columns", "columns", true, 5000,
         [](int n) {
             return select_list(
                 n, [](int) { return core::wstring(u"A"); }, u" FROM T");
         }},
        {"sql_inserts", "statements", true, 2000,
         [](int n) {
             return joined(n, u";\n", [](int i) { return u"INSERT INTO U (A) VALUES (" + number(i) + u")"; });
         }},
        {"period_start_levels", "levels", false, 3, [](int n) { return nested_period_start(n); }},
        // n uses of a text of 100 characters, each in a CASE that gives an empty string for T's
        // rows (the value itself in every cell would make the result grow with it). The value is
        // written into the statement at each use, so a value that grew with n would grow it as n
        // squared.
        {"parameter_uses", "uses", false, 250, parameter_uses_text, [](int) { return core::wstring(100, u'x'); }},
        // A long value: 100 and 1,000 uses of 10,000 characters, a statement of 1 and 10 million
        // characters, judged by its growth and by the heap held for each byte of the statement.
        {"long_parameter_uses", "uses", false, 100, parameter_uses_text,
         [](int) { return core::wstring(kLongParameter, u'x'); }, 10,
         [](int n) { return double(n) * kLongParameter * sizeof(char16_t); }},
    };
    return all;
}

// Runs one text as ibtool would and answers the number of cells read, or -1 when it was refused
// (the refusal's text goes to `refusal`).
long run_text(core::SCOM_Process& process, IDataBase& db, const Shape& shape, int n, std::string& refusal) {
    const core::wstring text = shape.text(n);
    try {
        long cells = 0;
        if (shape.sql) {
            core::InterfacePtr<IRecordReader> batch, rows;
            db.executeString(batch, text);
            while (batch && batch->next()) {
                if (!batch->getTable(0, rows) || !rows) continue;
                const host::ResultTable table = host::RecordSetTable::convert(*rows, nullptr);
                for (const auto& row : table.rows) cells += long(row.size());
            }
            return cells;
        }
        auto query = bench::new_script_query(process);
        host::ScriptCalls calls(*query);
        calls.setProperty(u"Text", core::Value(text));
        if (shape.parameter) calls.call(u"SetParameter", {core::Value(u"P"), core::Value(shape.parameter(n))});
        auto result = calls.call(u"Execute").getObject<core::IContext>();
        if (!result) throw std::runtime_error("Execute answered no result");
        const host::ResultTable table = host::QueryCommand::resultTable(*result);
        for (const auto& row : table.rows) cells += long(row.size());
        return cells;
    } catch (const core::Exception& error) {
        refusal = core::to_utf8(error.text()).substr(0, 100);
        std::replace(refusal.begin(), refusal.end(), '\n', ' ');
        return -1;
    }
}

struct Figures {
    double cpu = 0;
    double bytes = 0;
    long cells = 0;
    std::string refusal;
};

// One run of the shape at size n.
Figures measure_once(core::SCOM_Process& process, IDataBase& db, const Shape& shape, int n) {
    malloc_trim(0);
    const size_t before = heap_in_use.load();
    heap_peak.store(before);
    Figures figures;
    bench::Stopwatch watch;
    figures.cells = run_text(process, db, shape, n, figures.refusal);
    figures.cpu = watch.elapsed().cpu;
    figures.bytes = double(heap_peak.load() - before);
    return figures;
}

// The first run of the shape at size n in a child process: this program run with "--first-run".
Figures first_run_in_child(const std::string& self, const Shape& shape, int n) {
    const std::string command = "'" + self + "' --first-run " + shape.name + " " + std::to_string(n);
    FILE* child = popen(command.c_str(), "r");
    if (!child) throw std::runtime_error("cannot start " + command);
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, child) != nullptr;
    if (pclose(child) != 0 || !read) throw std::runtime_error("the run failed: " + command);
    Figures figures;
    char* rest = line;
    figures.cpu = std::strtod(rest, &rest);
    figures.bytes = std::strtod(rest, &rest);
    figures.cells = std::strtol(rest, &rest, 10);
    if (*rest == '\t') figures.refusal = std::string(rest + 1, std::strcspn(rest + 1, "\n"));
    return figures;
}

// Both sizes, in turns: a slow spell of the machine (they last seconds) meets runs of both sizes
// rather than every run of one. The fastest time and the largest memory of the runs.
void measure(const std::string& self, const Shape& shape, Figures& small, Figures& large) {
    for (int r = 0; r < kRepetitions; ++r) {
        for (Figures* figures : {&small, &large}) {
            const Figures run = first_run_in_child(self, shape, figures == &small ? shape.n : shape.n * shape.factor);
            if (r == 0 || run.cpu < figures->cpu) figures->cpu = run.cpu;
            figures->bytes = std::max(figures->bytes, run.bytes);
            figures->cells = run.cells;
            figures->refusal = run.refusal;
        }
    }
}

// The growth from `small` to `large`, both taken at least at `floor`.
double growth(double small, double large, double floor) { return std::max(large, floor) / std::max(small, floor); }

bool report(const Shape& shape, const Figures& small, const Figures& large) {
    const double time = growth(small.cpu, large.cpu, kTimeFloor);
    const double memory = growth(small.bytes, large.bytes, kMemoryFloor);
    const double target = kTarget * shape.factor / 4;
    bool within = time <= target && memory <= target;
    auto outcome = [](const Figures& f) {
        return f.cells >= 0 ? std::to_string(f.cells) + " cells" : "refused: " + f.refusal;
    };
    const int largeSize = shape.n * shape.factor;
    std::string perByte;
    if (shape.statementBytes) {
        // Heap bytes and processor nanoseconds for each byte of the statement, at both sizes.
        const double smallBytes = shape.statementBytes(shape.n);
        const double largeBytes = shape.statementBytes(largeSize);
        const double heapSmall = small.bytes / smallBytes;
        const double heapLarge = large.bytes / largeBytes;
        within = within && heapSmall <= kBytesPerStatementByte && heapLarge <= kBytesPerStatementByte &&
                 small.cells >= 0 && large.cells >= 0;
        char line[256];
        std::snprintf(line, sizeof line,
                      "; heap per statement byte %.2f and %.2f (target <= %.1f), time per statement byte "
                      "%.2f and %.2f ns",
                      heapSmall, heapLarge, kBytesPerStatementByte, small.cpu * 1e9 / smallBytes,
                      large.cpu * 1e9 / largeBytes);
        perByte = line;
    }
    std::printf(
        "%s: %d %s %.3f s %.1f MiB (%s); %d %s %.3f s %.1f MiB (%s); growth time %.2f, memory %.2f "
        "(target <= %.1f)%s%s\n",
        shape.name, shape.n, shape.unit, small.cpu, small.bytes / 1048576, outcome(small).c_str(), largeSize,
        shape.unit, large.cpu, large.bytes / 1048576, outcome(large).c_str(), time, memory, target, perByte.c_str(),
        within ? "" : "  ABOVE TARGET");
    std::fflush(stdout);
    return within;
}

void make_tables(IDataBase& db) {
    core::InterfacePtr<IRecordReader> none;
    db.executeString(none,
                     u"CREATE TABLE T (FIELD ID REF SELF, FIELD A NUMERIC(10,0), FIELD B NUMERIC(15,2), "
                     u"FIELD D DATETIME);"
                     u"CREATE TABLE U (FIELD A NUMERIC(10,0));"
                     u"CREATE TABLE V (FIELD ID REF SELF, FIELD A NUMERIC(10,0), FIELD B NUMERIC(15,2));"
                     u"CREATE TABLE W (FIELD ID REF SELF, FIELD A NUMERIC(10,0), TABLE Lines (FIELD Q NUMERIC(5,0)));"
                     u"INSERT INTO W (A, Lines.(Q)) VALUES ((1, ((3), (1))), (2, ()), (3, ((5))))");
    for (int i = 0; i < 3; ++i) {
        db.executeString(none, u"INSERT INTO T (A, B, D) VALUES (" + number(i) + u", " + number(i) +
                                   u".5, DATETIME(2026, 12, 1" + number(i) + u", 10, 30, 0))");
    }
}

// The child's part: the first run of one shape at one size in a new infobase, its figures printed
// as "cpu bytes cells" and a tab and the refusal when it was refused.
int first_run(const std::filesystem::path& dir, const std::string& name, int n) {
    const auto shape = std::find_if(shapes().begin(), shapes().end(), [&](const Shape& s) { return name == s.name; });
    if (shape == shapes().end()) return 2;
    bench::with_module_infobase(dir, [&](core::SCOM_Process& process, IInfoBaseService& service, IInfoBase& infoBase) {
        make_tables(*infoBase.database());
        bench::open_objects(infoBase);
        service.setCurrentInfoBase(&infoBase);
        auto db = infoBase.database();
        const Figures figures = measure_once(process, *db, *shape, n);
        std::printf("%.6f %.0f %ld", figures.cpu, figures.bytes, figures.cells);
        if (figures.cells < 0) std::printf("\t%s", figures.refusal.c_str());
        std::printf("\n");
        std::fflush(stdout);
        service.setCurrentInfoBase(nullptr);
        db = nullptr;
        infoBase.closeObjectManager();
        infoBase.closeConfiguration();
    });
    return 0;
}

int run(const std::vector<std::string>& only) {
    std::error_code failed;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", failed).string();
    if (failed) return 1;
    int status = 0;
    for (const Shape& shape : shapes()) {
        if (!only.empty() && std::find(only.begin(), only.end(), shape.name) == only.end()) continue;
        Figures small;
        Figures large;
        measure(self, shape, small, large);
        if (!report(shape, small, large)) status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--first-run") {
        const std::string name = argv[2];
        const int n = std::atoi(argv[3]);
        return bench::run_in_temp_dir("k5growth-",
                                      [&](const std::filesystem::path& dir) { return first_run(dir, name, n); });
    }
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
