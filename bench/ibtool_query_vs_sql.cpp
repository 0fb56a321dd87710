// "ibtool query" against "ibtool sql" through ibtool's library path, in one program and one run: the
// module loaded with dlopen as ibtool loads it, a file infobase opened through the infobase service
// with Categories (100 rows) and Items (100,000 rows) written untimed, the infobase's own tables
// offered to queries by the schema provider. Timed:
// (a) a report (join, GROUP BY, SUM) through the query command's path (Execute, Choose, every cell
//     to text, written to a null stream) against the engine SQL it compiled to through the sql
//     command's path (executeString, RecordSetTable::convert, the same writer); the sums agree;
// (b) 10,000 lookups of one item by reference (SetParameter, Execute, one row read) against their
//     engine SQL texts, made before timing, through executeString;
// (c) the report compiled and run 100 times on a second infobase of that schema without rows.
// (a) and (b) run each side in three rounds, the side that goes first alternating, and compare the
// fastest run of each side by processor time (the report is run once untimed first).
// Prints each figure and exits non-zero when (a) is above 1.2, (b) above 1.5 or one compile of (c)
// takes 10% or more of (a)'s query time.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ibtool_library.h"
#include "interfaces/data_base.h"
#include "interfaces/db_schema.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/query.h"
#include "interfaces/record_set.h"
#include "interfaces/table_source.h"
#include "platform/core/icontext.h"
#include "platform/core/itype.h"
#include "platform/core/ivalue.h"
#include "platform/core/numeric.h"
#include "platform/core/scom_process.h"
#include "platform/host/cell_text.h"
#include "platform/host/process_bootstrap.h"
#include "platform/host/query_command.h"
#include "platform/host/record_set_table.h"
#include "platform/host/result_writer.h"
#include "ratio_timing.h"
#include "record_ids.h"

namespace {

using namespace korvane;

constexpr int kCategories = 100;
constexpr int kItems = 100000;
constexpr int kLookups = 10000;
constexpr int kCompiles = 100;
constexpr int kRounds = 3;  // rounds of (a) and (b), each side once a round

const char16_t* const report_text =
    u"SELECT C.Name AS Name, SUM(I.Amount) AS Total FROM Items AS I INNER JOIN Categories AS C "
    u"ON I.Category = C.ID GROUP BY C.Name";
const char16_t* const lookup_text =
    u"SELECT I.Amount AS Amount, I.Category.Name AS Category FROM Items AS I WHERE I.ID = &Ref";

using bench::make_id;

// The items looked up: spread over the table, each a different row.
int lookup_row(int n) { return int((int64_t(n) * 7919) % kItems); }

struct Tables {
    uint32_t categories = 0;
    uint32_t items = 0;
};

// The schema, and with `rows` its rows, written through the database component.
Tables make_tables(core::SCOM_Process& process, IDataBase& db, bool rows) {
    core::InterfacePtr<IRecordReader> none;
    db.executeString(none,
                     u"CREATE TABLE Categories (FIELD ID REF SELF, FIELD Name STRING(40));"
                     u"CREATE TABLE Items (FIELD ID REF SELF, FIELD Category REF(Categories), "
                     u"FIELD Amount NUMERIC(15,2))");
    core::InterfacePtr<IDBSchema> schema;
    db.currentSchema(schema);
    Tables tables{uint32_t(schema->tableByName(u"Categories")->tableNumber()),
                  uint32_t(schema->tableByName(u"Items")->tableNumber())};
    if (!rows) return tables;
    const auto writer = [&](const std::vector<core::wstring>& names) {
        auto made = process.createObject<IRecordWriter>(CLSID_RecordBuffer);
        if (!made) throw std::runtime_error("no record buffer");
        made->begin(names);
        return made;
    };
    auto categories = writer({u"ID", u"Name"});
    for (int c = 0; c < kCategories; ++c) {
        uint8_t id[16];
        make_id(kItems + c, id);
        categories->putReference(TableRecordRef(tables.categories, id));
        categories->putString(u"Category " + core::from_utf8(std::to_string(c + 1)));
        categories->endRow();
    }
    db.applyRecordSet(u"Categories", categories.query<IRecordReader>().get(), nullptr);
    auto items = writer({u"ID", u"Category", u"Amount"});
    for (int i = 0; i < kItems; ++i) {
        uint8_t id[16], category[16];
        make_id(i, id);
        make_id(kItems + i % kCategories, category);
        items->putReference(TableRecordRef(tables.items, id));
        items->putReference(TableRecordRef(tables.categories, category));
        items->putNumeric(core::Numeric::fromScaled(int64_t(i) * 37 % 1000000, 2));
        items->endRow();
    }
    db.applyRecordSet(u"Items", items.query<IRecordReader>().get(), nullptr);
    return tables;
}

using bench::close_infobase;
using bench::open_infobase;
using bench::open_objects;

// The engine SQL the query compiled to.
core::wstring engine_sql(core::IContext& query) {
    auto source = core::InterfacePtr<core::IContext>(&query).query<IQuerySource>();
    if (!source) throw std::runtime_error("the query is no query source");
    core::wstring text;
    std::vector<core::CompositeID> ids;
    source->sqlText(text, {}, {}, nullptr, ids, true);
    return text;
}

// The rows of an engine SQL text as "ibtool sql" converts them.
host::ResultTable sql_rows(IDataBase& db, const core::wstring& text) {
    core::InterfacePtr<IRecordReader> batch, rows;
    db.executeString(batch, text);
    if (!batch || !batch->next() || !batch->getTable(0, rows) || !rows) throw std::runtime_error("no rows");
    std::vector<std::vector<BatchResultColumn>> columns;
    if (auto report = core::InterfacePtr<IDataBase>(&db).query<IBatchReport>()) columns = report->resultColumns();
    return host::RecordSetTable::convert(*rows, columns.empty() ? nullptr : &columns[0]);
}

std::string column_sum(const host::ResultTable& table, size_t column) {
    core::Numeric total;
    for (const auto& row : table.rows)
        if (!row[column].null) total += core::Numeric::fromString(row[column].text);
    return core::to_utf8(total.toString());
}

int run(const std::filesystem::path& dir) {
    int status = 0;
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) throw std::runtime_error("no null stream");
    host::ResultWriter writer(sink, host::OutputFormat::table);
    auto process = host::start_process();
    {
        host::ModuleLibrary module(KORVANE_MODULE_PATH);
        module.callMain(process.get(), 0);
        {
            core::InterfacePtr<IInfoBaseService> service;
            process->queryInterface(IInfoBaseService::iid, service.putVoid());
            if (!service) throw std::runtime_error("no infobase service");
            auto full = open_infobase(*service, dir / "full");
            const Tables tables = make_tables(*process, *full->database(), true);
            open_objects(*full);
            auto db = full->database();
            service->setCurrentInfoBase(full.get());

            // (a) the report.
            auto report = bench::new_script_query(*process);
            host::ScriptCalls reportCalls(*report);
            reportCalls.setProperty(u"Text", core::Value(core::wstring(report_text)));
            host::ResultTable queried, selected;
            const auto runQuery = [&] {
                bench::Stopwatch watch;
                auto result = reportCalls.call(u"Execute").getObject<core::IContext>();
                if (!result) throw std::runtime_error("Execute answered no result");
                queried = host::QueryCommand::resultTable(*result);
                writer.write(queried);
                return watch.elapsed();
            };
            runQuery();  // untimed: the first Execute also compiles the text, which (c) measures
            const core::wstring reportSql = engine_sql(*report);
            const auto runSql = [&] {
                bench::Stopwatch watch;
                selected = sql_rows(*db, reportSql);
                writer.write(selected);
                return watch.elapsed();
            };
            runSql();
            // Each side judged by its fastest of the rounds (a run takes some 40 ms: one swings
            // with the other work of a shared machine).
            bench::Timing queryTime, sqlTime;
            bench::alternate_rounds(kRounds, runQuery, runSql,
                                    [&](int, bool, const bench::Timing& ours, const bench::Timing& floor) {
                                        queryTime = bench::faster(queryTime, ours);
                                        sqlTime = bench::faster(sqlTime, floor);
                                    });
            const std::string querySum = column_sum(queried, 1), sqlSum = column_sum(selected, 1);
            if (querySum != sqlSum || queried.rows.size() != size_t(kCategories))
                throw std::runtime_error("the report differs: " + querySum + " / " + sqlSum);
            std::printf("(a) %zu groups, sum of the sums %s\n", queried.rows.size(), querySum.c_str());
            if (!bench::report_ratio("(a) report through query / its engine SQL through sql", queryTime, sqlTime, 1.2))
                status = 1;

            // (b) lookups: the parameters and engine SQL texts made first.
            auto lookup = bench::new_script_query(*process);
            host::ScriptCalls lookupCalls(*lookup);
            lookupCalls.setProperty(u"Text", core::Value(core::wstring(lookup_text)));
            core::InterfacePtr<IObjectManager> objects = full->objectManager();
            std::vector<core::Value> refs;
            std::vector<core::wstring> texts;
            for (int n = 0; n < kLookups; ++n) {
                uint8_t id[16];
                make_id(lookup_row(n), id);
                core::InterfacePtr<IStoredObjectRef> made;
                objects->createObject(made, TableRecordRef(tables.items, id));
                if (!made) throw std::runtime_error("no reference value");
                refs.emplace_back(made);
                lookupCalls.call(u"SetParameter", {core::Value(u"Ref"), refs.back()});
                lookupCalls.call(u"Execute");
                texts.push_back(engine_sql(*lookup));
            }
            size_t found = 0;
            const auto runLookups = [&] {
                found = 0;
                bench::Stopwatch watch;
                for (const core::Value& ref : refs) {
                    lookupCalls.call(u"SetParameter", {core::Value(u"Ref"), ref});
                    auto rows = lookupCalls.call(u"Execute").getObject<core::IContext>();
                    auto selection =
                        rows ? host::ScriptCalls(*rows).call(u"Choose").getObject<core::IContext>() : nullptr;
                    if (!selection) throw std::runtime_error("no selection");
                    host::ScriptCalls records(*selection);
                    if (!records.call(u"Next").toBool()) continue;
                    const host::ResultCell amount = host::QueryCommand::cell(records.call(u"Get", {core::Value(0)}));
                    const host::ResultCell category = host::QueryCommand::cell(records.call(u"Get", {core::Value(1)}));
                    found += !amount.null && !category.null;
                }
                return watch.elapsed();
            };
            size_t foundBySql = 0;
            const auto runLookupTexts = [&] {
                foundBySql = 0;
                bench::Stopwatch watch;
                for (const core::wstring& text : texts) foundBySql += sql_rows(*db, text).rows.size();
                return watch.elapsed();
            };
            bench::Timing lookupTime, lookupSqlTime;
            bench::alternate_rounds(kRounds, runLookups, runLookupTexts,
                                    [&](int, bool, const bench::Timing& ours, const bench::Timing& floor) {
                                        lookupTime = bench::faster(lookupTime, ours);
                                        lookupSqlTime = bench::faster(lookupSqlTime, floor);
                                    });
            // Where (b)'s time goes: SetParameter and Execute alone (a new value resets the query,
            // so this is the text compiled, its statement written and run), without reading.
            bench::Stopwatch executeWatch;
            for (const core::Value& ref : refs) {
                lookupCalls.call(u"SetParameter", {core::Value(u"Ref"), ref});
                lookupCalls.call(u"Execute");
            }
            const bench::Timing executeTime = executeWatch.elapsed();
            std::printf("(b) of it SetParameter and Execute without reading: %.3f s (processor %.3f s)\n",
                        executeTime.wall, executeTime.cpu);
            if (found != size_t(kLookups) || foundBySql != size_t(kLookups))
                throw std::runtime_error("lookups found " + std::to_string(found) + " / " + std::to_string(foundBySql));
            if (!bench::report_ratio("(b) 10,000 lookups through query / their engine SQL through executeString",
                                     lookupTime, lookupSqlTime, 1.5))
                status = 1;

            // (c) the report compiled and run on the infobase without rows.
            auto empty = open_infobase(*service, dir / "empty");
            make_tables(*process, *empty->database(), false);
            open_objects(*empty);
            service->setCurrentInfoBase(empty.get());
            auto compiled = bench::new_script_query(*process);
            host::ScriptCalls compileCalls(*compiled);
            bench::Stopwatch compileWatch;
            for (int n = 0; n < kCompiles; ++n) {
                compileCalls.setProperty(u"Text", core::Value(core::wstring(report_text)));
                compileCalls.call(u"Execute");
            }
            const bench::Timing compileTime = compileWatch.elapsed();
            const double share = compileTime.cpu / kCompiles / queryTime.cpu;
            std::printf(
                "(c) one compile and run without rows: %.3f ms (processor %.3f ms), %.1f%% of (a)'s query "
                "processor time (target < 10%%)%s\n",
                compileTime.wall / kCompiles * 1e3, compileTime.cpu / kCompiles * 1e3, share * 100,
                share < 0.10 ? "" : "  ABOVE TARGET");
            if (share >= 0.10) status = 1;

            service->setCurrentInfoBase(nullptr);
            report = lookup = compiled = nullptr;
            objects = nullptr;
            db = nullptr;
            close_infobase(*full);
            close_infobase(*empty);
        }
        process->releaseServices();
        module.callMain(process.get(), 1);
    }
    host::stop_process(*process);
    std::fclose(sink);
    return status;
}

}  // namespace

int main() { return bench::run_in_temp_dir("k5query-", run); }
