// ibtool's library path against SQLite itself, in one program and one run: the module loaded with
// dlopen as ibtool loads it, a file infobase opened through the infobase service, 1,000,000 rows
// written through the database component, then (timed) a SELECT with a join, GROUP BY and SUM over
// NUMERIC(15,2), and a point lookup by reference repeated 100,000 times, each also run straight on
// SQLite (native types, the same indexes); prints the times and each ratio ours / raw, and exits
// non-zero when a ratio is above its target (aggregate 1.1, lookups 1.3). The aggregates of both
// sides run in turn, three times each, and so do the lookups; the fastest run of each side
// (processor time) is compared: a single run swings with the load of a shared machine. The engine
// reads its file through a memory map, so the lookups are judged against the floor reading its
// file through a map of the same size; the program also shows, not judged, the lookups against
// the floor with SQLite's defaults (page reads).
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "interfaces/db_schema.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/record_set.h"
#include "module_infobase.h"
#include "platform/core/numeric.h"
#include "platform/core/scom_process.h"
#include "platform/host/cell_text.h"
#include "ratio_timing.h"
#include "record_ids.h"

namespace {

using namespace korvane;

constexpr int kRows = 1000000;
constexpr int kGroups = 100;
constexpr int kLookups = 100000;
constexpr int kRounds = 3;  // turns of each side of the aggregate and of the lookups

struct Times {
    bench::Timing aggregate;
    bench::Timing floorAggregate;  // the floor's, run in turn with ours'
    std::string floorTotal;
    bench::Timing lookups;
    bench::Timing floorLookups;        // the floor's lookups, run in turn with ours
    bench::Timing mappedFloorLookups;  // the same, the floor reading its file through a map
    std::string total;                 // the aggregate's sum of sums, to check that both sides agree
};

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

using bench::make_id;

int64_t cents_of(int i) { return int64_t(i) * 37 % 1000000; }

// The rows looked up: spread over the table, the same on both sides.
int lookup_row(int n) { return int((int64_t(n) * 7919) % kRows); }

const char16_t* const aggregate_text =
    u"SELECT G.Name AS Name, SUM(I.Amount) AS Total FROM Items I INNER JOIN Groups G ON I.GroupCode = G.Code "
    u"GROUP BY G.Name";

bench::Timing raw_aggregate(sqlite3* db, std::string& total);
bench::Timing raw_lookups(sqlite3* db);
bench::Timing mapped_raw_lookups(sqlite3* db);

// Ours, with the floor's lookups on `rawDb` run in turn with ours.
Times ours(const std::filesystem::path& dir, sqlite3* rawDb) {
    Times times;
    bench::with_module_infobase(dir / "ib", [&](core::SCOM_Process& process, IInfoBaseService&, IInfoBase& infoBase) {
        {
            auto db = infoBase.database();
            core::InterfacePtr<IRecordReader> none;
            db->executeString(
                none,
                u"CREATE TABLE Groups (FIELD ID REF SELF, FIELD Code NUMERIC(5,0), FIELD Name STRING(20));"
                u"CREATE TABLE Items (FIELD ID REF SELF, FIELD GroupCode NUMERIC(5,0), "
                u"FIELD Amount NUMERIC(15,2))");
            core::InterfacePtr<IDBSchema> schema;
            db->currentSchema(schema);
            const uint32_t groups = uint32_t(schema->tableByName(u"Groups")->tableNumber());
            const uint32_t items = uint32_t(schema->tableByName(u"Items")->tableNumber());

            const auto rows = [&](const std::vector<core::wstring>& names) {
                auto writer = process.createObject<IRecordWriter>(CLSID_RecordBuffer);
                if (!writer) throw std::runtime_error("no record buffer");
                writer->begin(names);
                return writer;
            };
            auto groupRows = rows({u"ID", u"Code", u"Name"});
            for (int g = 0; g < kGroups; ++g) {
                uint8_t id[16];
                make_id(kRows + g, id);
                groupRows->putReference(TableRecordRef(groups, id));
                groupRows->putNumeric(core::Numeric(int64_t(g + 1)));
                groupRows->putString(u"Group " + core::from_utf8(std::to_string(g + 1)));
                groupRows->endRow();
            }
            db->applyRecordSet(u"Groups", groupRows.query<IRecordReader>().get(), nullptr);
            auto itemRows = rows({u"ID", u"GroupCode", u"Amount"});
            for (int i = 0; i < kRows; ++i) {
                uint8_t id[16];
                make_id(i, id);
                itemRows->putReference(TableRecordRef(items, id));
                itemRows->putNumeric(core::Numeric(int64_t(i % kGroups + 1)));
                itemRows->putNumeric(core::Numeric::fromScaled(cents_of(i), 2));
                itemRows->endRow();
            }
            db->applyRecordSet(u"Items", itemRows.query<IRecordReader>().get(), nullptr);
            itemRows = nullptr;

            core::InterfacePtr<IRecordReader> result;
            for (int round = 0; round < kRounds; ++round) {
                times.floorAggregate = bench::faster(times.floorAggregate, raw_aggregate(rawDb, times.floorTotal));
                result = nullptr;
                bench::Stopwatch watch;
                db->executeString(result, aggregate_text);
                times.aggregate = bench::faster(times.aggregate, watch.elapsed());
            }
            core::InterfacePtr<IRecordReader> sums;
            if (!result || !result->next() || !result->getTable(0, sums) || !sums)
                throw std::runtime_error("the aggregate answered nothing");
            core::Numeric total;
            sums->reset();
            while (sums->next()) {
                core::Numeric sum;
                sums->getNumeric(1, sum);
                total = total + sum;
            }
            times.total = core::to_utf8(total.toString());

            std::vector<core::wstring> texts;
            texts.reserve(kLookups);
            for (int n = 0; n < kLookups; ++n) {
                uint8_t id[16];
                make_id(lookup_row(n), id);
                texts.push_back(u"SELECT I.Amount AS A FROM Items I WHERE I.ID = " +
                                host::reference_text(TableRecordRef(items, id)));
            }
            for (int round = 0; round < kRounds; ++round) {
                times.floorLookups = bench::faster(times.floorLookups, raw_lookups(rawDb));
                times.mappedFloorLookups = bench::faster(times.mappedFloorLookups, mapped_raw_lookups(rawDb));
                bench::Stopwatch lookupWatch;
                for (const core::wstring& text : texts) {
                    core::InterfacePtr<IRecordReader> found;
                    db->executeString(found, text);
                }
                times.lookups = bench::faster(times.lookups, lookupWatch.elapsed());
            }
        }
    });
    return times;
}

// The floor's fill; the database is left open in `db` for its aggregate and lookups.
void raw_fill(const std::filesystem::path& dir, sqlite3*& db) {
    check(sqlite3_open((dir / "raw.db").string().c_str(), &db), db);
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                       "CREATE TABLE Groups(Id BLOB, Code INTEGER, Name TEXT);"
                       "CREATE TABLE Items(Id BLOB, GroupCode INTEGER, Cents INTEGER);"
                       "CREATE UNIQUE INDEX GroupsById ON Groups(Id);"
                       "CREATE UNIQUE INDEX ItemsById ON Items(Id);",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    check(sqlite3_prepare_v2(db, "INSERT INTO Groups VALUES (?, ?, ?)", -1, &st, nullptr), db);
    for (int g = 0; g < kGroups; ++g) {
        uint8_t id[16];
        make_id(kRows + g, id);
        const std::string name = "Group " + std::to_string(g + 1);
        sqlite3_bind_blob(st, 1, id, 16, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, g + 1);
        sqlite3_bind_text(st, 3, name.data(), int(name.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_prepare_v2(db, "INSERT INTO Items VALUES (?, ?, ?)", -1, &st, nullptr), db);
    for (int i = 0; i < kRows; ++i) {
        uint8_t id[16];
        make_id(i, id);
        sqlite3_bind_blob(st, 1, id, 16, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, i % kGroups + 1);
        sqlite3_bind_int64(st, 3, cents_of(i));
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// The floor's aggregate; `total` takes its sum of sums.
bench::Timing raw_aggregate(sqlite3* db, std::string& total) {
    sqlite3_stmt* st = nullptr;
    bench::Stopwatch watch;
    check(sqlite3_prepare_v2(db,
                             "SELECT G.Name, SUM(I.Cents) FROM Items I INNER JOIN Groups G ON I.GroupCode = G.Code "
                             "GROUP BY G.Name",
                             -1, &st, nullptr),
          db);
    int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
    const bench::Timing elapsed = watch.elapsed();
    total = core::to_utf8(core::Numeric::fromScaled(sum, 2).toString());
    return elapsed;
}

// The floor's lookups: one prepared statement on the unique index, bound and stepped for each key.
bench::Timing raw_lookups(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT Cents FROM Items WHERE Id = ?", -1, &st, nullptr), db);
    bench::Stopwatch lookupWatch;
    for (int n = 0; n < kLookups; ++n) {
        uint8_t id[16];
        make_id(lookup_row(n), id);
        sqlite3_bind_blob(st, 1, id, 16, SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_ROW) {
            sqlite3_finalize(st);
            throw std::runtime_error("a lookup found nothing");
        }
        sqlite3_reset(st);
    }
    const bench::Timing elapsed = lookupWatch.elapsed();
    sqlite3_finalize(st);
    return elapsed;
}

// The floor's lookups with its file read through a map of 1 GiB (what the engine maps unless told
// otherwise), then back to SQLite's default.
bench::Timing mapped_raw_lookups(sqlite3* db) {
    check(sqlite3_exec(db, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr), db);
    const bench::Timing elapsed = raw_lookups(db);
    check(sqlite3_exec(db, "PRAGMA mmap_size=0", nullptr, nullptr, nullptr), db);
    return elapsed;
}

}  // namespace

int main() {
    return bench::run_in_temp_dir("k5ibtool-", [](const std::filesystem::path& dir) {
        struct Closer {
            sqlite3* db = nullptr;
            ~Closer() { sqlite3_close(db); }
        } rawDb;
        raw_fill(dir, rawDb.db);
        const Times ourTimes = ours(dir, rawDb.db);
        if (ourTimes.floorTotal != ourTimes.total)
            throw std::runtime_error("the sums differ: " + ourTimes.total + " / " + ourTimes.floorTotal);
        std::printf("%d rows, sum of the group sums %s\n", kRows, ourTimes.total.c_str());
        const bool aggregateMet =
            bench::report_ratio("join + GROUP BY + SUM", ourTimes.aggregate, ourTimes.floorAggregate, 1.1);
        const bool lookupsMet = bench::report_ratio(
            "100,000 point lookups by reference through executeString, against the floor "
            "reading its file through a map as ours does",
            ourTimes.lookups, ourTimes.mappedFloorLookups, 1.3);
        std::printf(
            "shown, not judged: the lookups against the floor with SQLite's defaults (page reads), "
            "processor-time ratio %.2f (floor %.3f s)\n",
            ourTimes.lookups.cpu / ourTimes.floorLookups.cpu, ourTimes.floorLookups.cpu);
        return aggregateMet && lookupsMet ? 0 : 1;
    });
}
