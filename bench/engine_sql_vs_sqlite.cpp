// The engine's SQL executor against SQLite itself, in one program and one run: the same
// statements over 1,000,000 rows through IDatabase::execute and straight on SQLite (native
// types), and the ratio ours / raw of each: an aggregate with a join and GROUP BY, a filtered
// scan, and 100,000 point lookups by a BINARY(16) key. Each side runs three times (the scan nine)
// and is judged by its fastest run by processor time; the program exits non-zero when a ratio is
// above its target or a run failed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "fastest_runs.h"
#include "platform/core/file.h"
#include "platform/core/locale.h"
#include "platform/core/object.h"
#include "platform/engine/interfaces.h"

namespace {

using namespace lodrix;

constexpr int kLookups = 100000;

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// The 16-byte key of row i (its digits as bytes, zero padded), as both databases store it.
std::string keyOf(int i) {
    std::string key(16, '\0');
    for (int d = 5; d >= 0; --d) {
        key[size_t(d)] = char(i % 10);
        i /= 10;
    }
    return key;
}

// Reads every row of a result through a binder, as a caller of the engine does.
class CountingBinder : public core::Implements<IRowBinder> {
public:
    void bind(IRecordExchange* x, bool) override {
        Numeric n;
        bool isNull = false;
        x->numeric(column, n, &isNull);
        ++rows;
    }
    int column = 0;
    int64_t rows = 0;
};

int64_t drain(ITable* result, int column) {
    core::InterfacePtr<CountingBinder> binder(new CountingBinder);
    binder->column = column;
    core::InterfacePtr<ICursor> cursor;
    result->openCursor(cursor);
    cursor->setBinder(binder.get());
    for (bool ok = cursor->first(); ok; ok = cursor->next()) {
    }
    return binder->rows;
}

struct Fixture {
    std::filesystem::path dir;
    core::InterfacePtr<IDatabase> engine;
    sqlite3* raw = nullptr;

    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lodrix-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        dir = pattern;
        engine = create_database();
        engine->create(core::from_utf8((dir / "bench.z7d").string()), core::Locale("en_US"));
        run(u"");
        core::InterfacePtr<ITable> t;
        engine->createTable(t, u"D (N NUMERIC(1,0), B BINARY(1))");
        engine->createTable(t, u"Groups (GroupId NUMERIC(10,0), Title NVARCHAR(20) NOCASE)");
        engine->createTable(t,
                            u"Items (Id BINARY(16), GroupId NUMERIC(10,0), Amount "
                            u"NUMERIC(15,2), Name NVARCHAR(20) NOCASE)");
        core::InterfacePtr<IIndex> index;
        t->createIndex(index, u"ById (Id)");
        std::u16string digits = u"INSERT INTO D (N, B) SELECT 0, 0x00";
        for (int i = 1; i < 10; ++i) {
            digits += u" UNION ALL SELECT " + core::from_utf8(std::to_string(i)) + u", 0x0" +
                      core::from_utf8(std::to_string(i));
        }
        run(digits);
        run(u"INSERT INTO Groups (GroupId, Title) SELECT A.N * 10 + B.N, N'Group ' FROM D A, D B");
        engine->begin();
        run(u"INSERT INTO Items (Id, GroupId, Amount, Name) SELECT A.B + B.B + C.B + E.B + F.B + "
            u"G.B, "
            u"E.N * 10 + F.N, G.N + C.N / 100, N'Item' FROM D A, D B, D C, D E, D F, D G");
        engine->commit();

        check(sqlite3_open((dir / "raw.db").string().c_str(), &raw), raw);
        exec(
            "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
            "CREATE TABLE Groups(GroupId INTEGER, Title TEXT COLLATE NOCASE);"
            "CREATE TABLE Items(Id BLOB, GroupId INTEGER, Amount REAL, Name TEXT COLLATE NOCASE);"
            "CREATE INDEX ById ON Items(Id);"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99)"
            " INSERT INTO Groups SELECT i, 'Group ' FROM n;"
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999)"
            " INSERT INTO Items SELECT zeroblob(0), (i / 100) % 100, (i % 10) + ((i / 1000) % 10) "
            "/ 100.0, 'Item' FROM n;"
            "COMMIT;");
        // The raw keys are the same 16 bytes as the engine's.
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(raw, "UPDATE Items SET Id = ? WHERE rowid = ?", -1, &st, nullptr), raw);
        exec("BEGIN");
        for (int i = 0; i < 1000000; ++i) {
            std::string key = keyOf(i);
            sqlite3_bind_blob(st, 1, key.data(), 16, SQLITE_STATIC);
            sqlite3_bind_int(st, 2, i + 1);
            check(sqlite3_step(st), raw);
            sqlite3_reset(st);
        }
        exec("COMMIT");
        sqlite3_finalize(st);
    }
    ~Fixture() {
        engine = nullptr;
        sqlite3_close(raw);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    core::InterfacePtr<ITable> run(const std::u16string& sql, const std::vector<Parameter>& p = {}) {
        core::InterfacePtr<ITable> out;
        if (sql.empty()) return out;
        engine->execute(out, sql, {}, p);
        return out;
    }
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(raw, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string e = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(e);
        }
    }
    int64_t rawRows(sqlite3_stmt* st) {
        int64_t rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Read the value as a caller would.
            benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
            ++rows;
        }
        sqlite3_reset(st);
        return rows;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

const char16_t* kAggregate =
    u"SELECT\nG.Title f_1,\nSUM(I.Amount) f_2,\nCOUNT(*) f_3\nFROM\nItems I\nINNER JOIN Groups G\n"
    u"ON G.GroupId = I.GroupId\nGROUP BY\nG.Title, G.GroupId";
const char* kRawAggregate =
    "SELECT g.Title, SUM(i.Amount), COUNT(*) FROM Items i JOIN Groups g ON g.GroupId = i.GroupId "
    "GROUP BY g.Title, g.GroupId";
const char16_t* kScan = u"SELECT\nI.Id f_1,\nI.Amount f_2\nFROM\nItems I\nWHERE\nI.GroupId = 7 AND I.Amount > 5.5";
const char* kRawScan = "SELECT i.Amount, i.Id FROM Items i WHERE i.GroupId = 7 AND i.Amount > 5.5";
const char16_t* kLookup = u"SELECT I.Amount f_1 FROM Items I WHERE I.Id = ?";
const char* kRawLookup = "SELECT i.Amount FROM Items i WHERE i.Id = ?";

void OursAggregate(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(drain(f.run(kAggregate).get(), 1));
}
void RawAggregate(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(f.raw, kRawAggregate, -1, &st, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(f.rawRows(st));
    sqlite3_finalize(st);
}
void OursScan(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(drain(f.run(kScan).get(), 1));
}
void RawScan(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(f.raw, kRawScan, -1, &st, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(f.rawRows(st));
    sqlite3_finalize(st);
}
void OursLookups(benchmark::State& state) {
    Fixture& f = fixture();
    auto key = core::create_memory_file();
    Parameter p;
    p.stream = key.get();
    std::vector<Parameter> params{p};
    for (auto _ : state) {
        int64_t found = 0;
        for (int i = 0; i < kLookups; ++i) {
            std::string k = keyOf(i * 7 % 1000000);
            key->seek(0, core::seek_begin);
            key->write(k.data(), 16);
            found += drain(f.run(kLookup, params).get(), 0);
        }
        if (found != kLookups) state.SkipWithError("a key was not found");
    }
}
void RawLookups(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(f.raw, kRawLookup, -1, &st, nullptr);
    for (auto _ : state) {
        int64_t found = 0;
        for (int i = 0; i < kLookups; ++i) {
            std::string k = keyOf(i * 7 % 1000000);
            sqlite3_bind_blob(st, 1, k.data(), 16, SQLITE_TRANSIENT);
            found += f.rawRows(st);
        }
        if (found != kLookups) state.SkipWithError("a key was not found");
    }
    sqlite3_finalize(st);
}

// One iteration a run, three runs a side (nine of the scan, whose run takes about 60 ms, so that
// one pause of the process is a large part of it): a side is judged by its fastest run.
BENCHMARK(OursAggregate)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(RawAggregate)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(OursScan)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(RawScan)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(OursLookups)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(RawLookups)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fixture();
    bench::FastestRunReporter reporter;
    if (!reporter.runSelected()) return 1;
    const char* names[] = {"Aggregate", "Scan", "Lookups"};
    const double targets[] = {1.3, 1.3, 2.0};
    bool within = true;
    for (int i = 0; i < 3; ++i) {
        const auto ours = reporter.times.find(std::string("Ours") + names[i]);
        const auto raw = reporter.times.find(std::string("Raw") + names[i]);
        // A filter that leaves one side out leaves its ratio out; the other ratios are still judged.
        if (ours == reporter.times.end() || raw == reporter.times.end()) continue;
        const double cpu = ours->second.cpu / raw->second.cpu;
        std::printf("%-10s ours / raw = %.2f by processor time (target <= %.1f), %.2f by the wall clock%s\n", names[i],
                    cpu, targets[i], ours->second.wall / raw->second.wall, cpu <= targets[i] ? "" : "  ABOVE TARGET");
        within = within && cpu <= targets[i];
    }
    return within ? 0 : 1;
}
