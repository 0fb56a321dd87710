// The record writer against SQLite itself, in one program and one run: 1,000,000 rows of (REF,
// NUMERIC(15,2), STRING(50), DATETIME) written through the database component's applyRecordSet
// into a table keyed by its own ids, and the same rows inserted straight into SQLite with one
// prepared statement in one transaction (native types, an index on the key as the engine keeps
// one); prints both times and the ratio ours / raw, and exits non-zero above the target (1.3).
// Each side runs three times, alternating with the other (floor, ours, floor, ours, ...), each run
// on a new file, and each side is judged by its best run by processor time: on this shared
// machine a single run of either side swings by up to a factor of two. Given "ours" or "floor",
// the program runs only that side, three times (for a profiler); the ratio is then not judged.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dataaccess/file_engine_storage.h"
#include "database/data_base_impl.h"
#include "database/sql_statement_side.h"
#include "database/structure/structure_manager.h"
#include "platform/core/date.h"
#include "platform/core/locale.h"
#include "platform/core/numeric.h"
#include "platform/core/wstring.h"
#include "platform/engine/interfaces.h"
#include "platform/host/process_bootstrap.h"
#include "ratio_timing.h"
#include "schema/db_schema.h"
#include "schema/record_buffer.h"

namespace {

using namespace korvane;

constexpr int kRows = 1000000;
constexpr int kRounds = 3;

struct Row {
    uint8_t id[16];
    int64_t cents;
    std::string name;
    int64_t seconds;  // since 2020-01-01
};

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

std::vector<Row> makeRows() {
    std::vector<Row> rows(kRows);
    for (int i = 0; i < kRows; ++i) {
        Row& r = rows[size_t(i)];
        for (int b = 0; b < 16; ++b) r.id[b] = uint8_t((i >> ((b % 4) * 8)) * (b + 1));
        r.id[0] = uint8_t(i);
        r.id[1] = uint8_t(i >> 8);
        r.id[2] = uint8_t(i >> 16);
        r.id[3] = 0x4B;
        r.cents = int64_t(i) * 37 % 10000000;
        r.name = "Item " + std::to_string(i);
        r.seconds = int64_t(i) * 61;
    }
    return rows;
}

using bench::Timing;

// The record set of the rows as a caller of the record writer gives it, for the table numbered
// `number`.
core::InterfacePtr<RecordBuffer> recordSet(const std::vector<Row>& rows, uint32_t number) {
    auto buffer = RecordBuffer::create();
    buffer->begin({u"ID", u"Amount", u"Name", u"Moment"});
    const core::Date base(2020, 1, 1);
    for (const Row& r : rows) {
        buffer->putReference(TableRecordRef(number, r.id));
        buffer->putNumeric(core::Numeric(r.cents) / core::Numeric(100));
        buffer->putString(core::from_utf8(r.name));
        buffer->putDateTime(core::Date::fromTicks(base.ticks() + uint64_t(r.seconds) * core::Date::ticks_per_second));
        buffer->endRow();
    }
    return buffer;
}

Timing ours(const std::filesystem::path& dir, const std::vector<Row>& rows, core::InterfacePtr<RecordBuffer>& buffer) {
    core::InterfacePtr<lodrix::IDatabase> engine = lodrix::create_database();
    engine->create(core::from_utf8((dir / "bench.z7d").string()), core::Locale("en_US"));
    core::InterfacePtr<FileEngineStorage> storage = FileEngineStorage::create();
    storage->setEngineConnection(engine.get());
    auto empty = DBSchema::create();
    storage->writeStoredObject(u"DBSchema", empty.get());
    core::InterfacePtr<DBStructureManager> manager{new DBStructureManager()};
    core::InterfacePtr<DataBaseImpl> db{new DataBaseImpl()};
    db->setStatementSide(std::make_unique<SqlStatementSide>(*db, manager.get()));
    db->attach(storage.get(), nullptr);
    core::InterfacePtr<IRecordReader> none;
    db->executeString(none,
                      u"CREATE TABLE Bench (FIELD ID REF SELF, FIELD Amount NUMERIC(15,2), "
                      u"FIELD Name STRING(50), FIELD Moment DATETIME)");
    core::InterfacePtr<IDBSchema> schema;
    db->currentSchema(schema);
    const uint32_t number = uint32_t(schema->tableByName(u"Bench")->tableNumber());

    // The record set is the caller's: it is built before the clock starts (once: every run
    // makes a new file whose Bench table has the same number).
    if (!buffer) buffer = recordSet(rows, number);
    const bench::Stopwatch watch;
    db->applyRecordSet(u"Bench", buffer.get(), nullptr);
    const Timing elapsed = watch.elapsed();

    core::InterfacePtr<IRecordReader> count;
    storage->execute(count, u"SELECT COUNT(*) FROM _Bench", {cell_int32}, {}, {});
    int32_t n = 0;
    if (count && count->next()) count->getInt32(0, n);
    if (n != kRows) throw std::runtime_error("the engine table holds " + std::to_string(n) + " rows");
    db->detach();
    db = nullptr;
    storage = nullptr;
    engine->close();
    return elapsed;
}

Timing raw(const std::filesystem::path& dir, const std::vector<Row>& rows) {
    sqlite3* db = nullptr;
    check(sqlite3_open((dir / "raw.db").string().c_str(), &db), db);
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                       "CREATE TABLE Bench(Id BLOB, Amount REAL, Name TEXT, Moment INTEGER);"
                       "CREATE INDEX ById ON Bench(Id);",
                       nullptr, nullptr, nullptr),
          db);
    const bench::Stopwatch watch;
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO Bench VALUES (?, ?, ?, ?)", -1, &st, nullptr), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (const Row& r : rows) {
        sqlite3_bind_blob(st, 1, r.id, 16, SQLITE_STATIC);
        sqlite3_bind_double(st, 2, double(r.cents) / 100.0);
        sqlite3_bind_text(st, 3, r.name.data(), int(r.name.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 4, r.seconds);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(st);
    const Timing elapsed = watch.elapsed();
    sqlite3_close(db);
    return elapsed;
}

double system_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

// Runs one side on a new folder under `dir`, prints the run, and keeps it when it is the best
// by processor time.
void round(const std::filesystem::path& dir, const char* side, int number, Timing& best,
           const std::function<Timing(const std::filesystem::path&)>& run) {
    const std::filesystem::path folder = dir / (std::string(side) + std::to_string(number));
    std::filesystem::create_directory(folder);
    const double system = system_seconds();
    const Timing t = run(folder);
    std::printf("  %-5s run %d: %.3f s, processor %.3f s (of it system %.3f s)\n", side, number, t.wall, t.cpu,
                system_seconds() - system);
    std::fflush(stdout);
    std::filesystem::remove_all(folder);
    if (best.cpu == 0 || t.cpu < best.cpu) best = t;
}

}  // namespace

int main(int argc, char** argv) {
    const bool oursOnly = argc > 1 && std::strcmp(argv[1], "ours") == 0;
    const bool floorOnly = argc > 1 && std::strcmp(argv[1], "floor") == 0;
    // The heap's policy of the host's processes, which every program that writes through the
    // module runs with (ibtool, k5boot): freed memory is kept for reuse, for both sides alike.
    host::keep_freed_heap_memory();
    return bench::run_in_temp_dir("k5bench-", [&](const std::filesystem::path& dir) {
        const std::vector<Row> rows = makeRows();
        core::InterfacePtr<RecordBuffer> buffer;
        Timing rawTime, ourTime;
        for (int i = 1; i <= kRounds; ++i) {
            if (!oursOnly)
                round(dir, "floor", i, rawTime, [&](const std::filesystem::path& d) { return raw(d, rows); });
            if (!floorOnly)
                round(dir, "ours", i, ourTime, [&](const std::filesystem::path& d) { return ours(d, rows, buffer); });
        }
        if (oursOnly || floorOnly) return 0;
        std::printf(
            "%d rows: applyRecordSet against one prepared INSERT in one transaction, the best of "
            "%d alternating runs of each\n",
            kRows, kRounds);
        return bench::report_ratio("bulk insert through the record writer", ourTime, rawTime, 1.3) ? 0 : 1;
    });
}
