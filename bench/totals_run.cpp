// Queries with TOTALS against the statements they compile to, in one program and one run: the
// module loaded with dlopen, a file infobase with 1,000,000 movement rows (1,000 accounts in three
// levels, the movements naming the 990 of the two lower ones; 100 goods; 24 months, each row on
// the first day of its month) offered to the query context by the test table-source provider.
// Timed, each against a floor that runs the query's main statement straight through the database
// component and reads the accounts' parents (the rows the parents statements of a hierarchy read:
// every account's reference and parent, once per level above the movements), with every cell of
// every row converted by the object manager's columnToValue:
//   (1) Execute of the totals by account hierarchy and goods (SUM only) and a nested
//       Choose(ByGroups) walk down to the detail records, reading every column of every record;
//   (2) Execute of the totals by account hierarchy and month (PERIODS) and a Linear walk reading
//       every column of every record;
//   (3) Execute of the same text and Unload(ByGroupsWithHierarchy) of its result.
// Each case runs each side untimed (ours, the floor, ours again), then five rounds with the side
// that goes first alternating, so that each side has as many timed runs after ours' run as the
// other; each side is judged by its fastest run by processor time. Prints each ratio, the rows
// per second and the fastest run of ours' processor time split into Execute and the rest; exits
// non-zero above the targets 1.5, 1.5 and 2.0. Each result is released inside its timing before
// the floor runs. Arguments, when given, name the cases to run ("1", "2", "3"); none runs all.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/test_table_source_provider.h"
#include "interfaces/db_schema.h"
#include "interfaces/object_manager.h"
#include "interfaces/record_set.h"
#include "module_infobase.h"
#include "movement_rows.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/numeric.h"
#include "platform/core/type_ids.h"
#include "query/results/movement_tables.h"
#include "query_bench.h"
#include "ratio_timing.h"
#include "schema/record_buffer.h"

namespace {

using namespace korvane;
using bench::call;
using bench::context_of;

constexpr int kRows = 1000000;
// Five: the machine's slow spells last seconds, and with three rounds one spell could cover every
// run of one side that follows ours'.
constexpr int kRounds = 5;
const char16_t* const goods_totals_text =
    u"SELECT M.Account AS Account, M.Goods AS Goods, M.Amount AS Amount, M.Qty AS Qty FROM Movements AS M "
    u"TOTALS SUM(Amount) BY OVERALL, Account HIERARCHY, Goods";

// What Choose(iteration) of a result or selection answers; null for no selection.
core::InterfacePtr<core::IContext> choose(core::IContext& from, const core::GenericValue& iteration) {
    core::GenericValue arg = iteration, noGroupings, noValues;
    std::vector<core::GenericValue*> args = {&arg, &noGroupings, &noValues};
    core::GenericValue chosen;
    from.call(from.findMethod(u"Choose"), &chosen, args);
    return core::Value(chosen).getObject<core::IContext>();
}

// The methods of a selection and the argument and answer slots, reused from call to call as a
// script engine's are (every selection of a walk has the same methods).
struct Walker {
    explicit Walker(core::IContext& selection)
        : next(selection.findMethod(u"Next")),
          get(selection.findMethod(u"Get")),
          recordType(selection.findMethod(u"RecordType")),
          chooseMethod(selection.findMethod(u"Choose")) {}
    Walker(const Walker&) = delete;  // the parameter lists point into the walker
    Walker& operator=(const Walker&) = delete;

    // Next and Get of every column of every record; answers the records walked.
    int64_t linear(core::IContext& selection, int32_t columns) {
        int64_t records = 0;
        while (selection.call(next, &more, none) && *core::Value(more).getBoolean()) {
            readColumns(selection, columns);
            ++records;
        }
        return records;
    }
    // The same, choosing by groups below every record that is not a detail record.
    int64_t byGroups(core::IContext& selection, int32_t columns, const core::GenericValue& iteration) {
        int64_t records = 0;
        while (selection.call(next, &more, none) && *core::Value(more).getBoolean()) {
            readColumns(selection, columns);
            ++records;
            core::GenericValue type;
            selection.call(recordType, &type, none);
            if (auto below = chooseBelow(selection, iteration)) records += byGroups(*below, columns, iteration);
        }
        return records;
    }
    // What Choose(iteration) of the selection answers; null for no selection.
    core::InterfacePtr<core::IContext> chooseBelow(core::IContext& selection, const core::GenericValue& iteration) {
        chooseArgs[0] = iteration;
        chooseArgs[1] = core::GenericValue();
        chooseArgs[2] = core::GenericValue();
        selection.call(chooseMethod, &chosen, chooseParams);
        auto below = core::Value(chosen).getObject<core::IContext>();
        chosen = core::GenericValue();  // the slot does not keep the selection alive
        return below;
    }
    void readColumns(core::IContext& selection, int32_t columns) {
        for (int32_t c = 0; c < columns; ++c) {
            index = core::Value(c);
            selection.call(get, &answer, getParams);
        }
    }

    int32_t next, get, recordType, chooseMethod;
    std::vector<core::GenericValue*> none;
    core::GenericValue index, answer, more, chosen;
    std::vector<core::GenericValue*> getParams = {&index};
    core::GenericValue chooseArgs[3];
    std::vector<core::GenericValue*> chooseParams = {&chooseArgs[0], &chooseArgs[1], &chooseArgs[2]};
};

// The floor: the query's main statement and the parents' rows, every cell converted; answers the
// rows of the main statement.
int64_t run_statements(IInfoBase& infoBase, query::QueryTranslator& translator, int parentPasses) {
    auto db = infoBase.database();
    auto objects = infoBase.objectManager();
    auto readAll = [&](core::InterfacePtr<IRecordReader>& batch) {
        core::InterfacePtr<IRecordReader> cursor;
        if (!batch || !batch->next() || !batch->getTable(0, cursor) || !cursor) throw std::runtime_error("no rows");
        int64_t rows = 0;
        cursor->reset();
        while (cursor->next()) {
            for (int32_t c = 0; c < cursor->columnCount(); ++c) {
                core::Value value;
                objects->columnToValue(value, cursor.get(), c);
            }
            ++rows;
        }
        return rows;
    };
    core::InterfacePtr<IRecordReader> batch;
    db->executeStatement(batch, translator.engineSql().buffer());
    const int64_t rows = readAll(batch);
    for (int pass = 0; pass < parentPasses; ++pass) {
        core::InterfacePtr<IRecordReader> parents;
        db->executeString(parents, u"SELECT A.ID, A.Parent FROM Accounts A");
        readAll(parents);
    }
    return rows;
}

// A value of QueryResultIteration: 0 Linear, 1 ByGroups, 2 ByGroupsWithHierarchy.
core::GenericValue iteration(int32_t ordinal) {
    auto factory = core::current_process()->createObject<core::IEnumValFactory>(
        core::make_guid("{09A28343-E7CB-4178-92E1-5EF6B8E212DC}"));
    if (!factory) throw std::runtime_error("no iteration enumeration");
    return core::GenericValue(factory->getValue(ordinal));
}

bench::BenchQuery period_query(core::SCOM_Process& process) {
    bench::BenchQuery query = bench::new_query(process, bench::period_totals_text);
    call(*query.context, 1, {core::Value(u"Start"), core::Value(core::Date(2025, 1, 1))});
    call(*query.context, 1, {core::Value(u"End"), core::Value(core::Date(2026, 12, 31, 23, 59, 59))});
    return query;
}

// Times `run` (the query's Execute and what is done with its result; answers the records it
// walked, -1 when it walks none) against the statements the query compiles to. One run of each side
// first, untimed (the first statement after the bulk fill, or after the case before, meets the heap
// that work left), then `kRounds` rounds, the side that goes first alternating (a following run meets
// the heap that the other side's million rows left); each side is judged by its fastest run by
// processor time. The untimed runs are ours', the floor's and ours' again: a run that follows
// ours' meets a heap in which its statement runs faster than after the floor's (both sides
// alike), and so each side has as many timed runs that follow ours' (three of five) as the other.
// Prints every round, the fastest of both sides and the ratio, and answers whether
// the ratio is within `target`.
bool time_against_statements(const char* what, IInfoBase& infoBase, bench::BenchQuery& query, double target,
                             const std::function<int64_t(core::IContext& result)>& run) {
    struct OursRun {
        bench::Timing total, executed;
        int64_t records = 0;
    };
    auto runOurs = [&] {
        OursRun ours;
        bench::Stopwatch watch;
        {
            // The result is released (inside the timing) before the floor runs, so that the floor
            // does not run beside a result that still holds its rows.
            auto result = context_of(call(*query.context, 0));
            ours.executed = watch.elapsed();
            ours.records = run(*result);
        }
        ours.total = watch.elapsed();
        return ours;
    };
    int64_t rows = 0;
    auto runFloor = [&] {
        bench::Stopwatch watch;
        rows = run_statements(infoBase, *query.translator, 2);
        return watch.elapsed();
    };
    // Ours' first run compiles the query, whose statement the floor runs; ours' run again is the
    // last untimed one, so that the first round (ours first) follows ours' run.
    const OursRun firstOurs = runOurs();
    const bench::Timing firstFloor = runFloor();
    runOurs();
    std::printf("%s: untimed first runs: ours processor %.3f s, floor processor %.3f s\n", what, firstOurs.total.cpu,
                firstFloor.cpu);
    OursRun ours;
    bench::Timing floor;
    bench::alternate_rounds(kRounds, runOurs, runFloor,
                            [&](int round, bool oursFirst, const OursRun& oursNow, const bench::Timing& floorNow) {
                                if (ours.total.cpu == 0 || oursNow.total.cpu < ours.total.cpu) ours = oursNow;
                                floor = bench::faster(floor, floorNow);
                                std::printf(
                                    "%s: round %d (%s first): ours processor %.3f s (Execute %.3f s), floor "
                                    "processor %.3f s\n",
                                    what, round + 1, oursFirst ? "ours" : "floor", oursNow.total.cpu,
                                    oursNow.executed.cpu, floorNow.cpu);
                            });
    std::printf(
        "%s: records walked %lld, statement rows %lld; %.0f rows per second; of ours' fastest processor "
        "time Execute %.3f s, the rest %.3f s\n",
        what, static_cast<long long>(ours.records), static_cast<long long>(rows), double(rows) / ours.total.wall,
        ours.executed.cpu, ours.total.cpu - ours.executed.cpu);
    return bench::report_ratio(what, ours.total, floor, target);
}

bool measure(core::SCOM_Process& process, IInfoBase& infoBase, const std::vector<std::string>& cases) {
    auto runs = [&](const char* number) {
        return cases.empty() || std::find(cases.begin(), cases.end(), number) != cases.end();
    };
    const core::GenericValue linear = iteration(0);
    const core::GenericValue byGroups = iteration(1);
    const core::GenericValue withHierarchy = iteration(2);
    bool within = true;
    bool treeMade = true;

    // (1) totals by account hierarchy and goods, walked by groups down to the detail records
    bench::BenchQuery goods = bench::new_query(process, goods_totals_text);
    if (runs("1"))
        within = time_against_statements("(1) Execute and nested Choose(ByGroups) / statements", infoBase, goods, 1.5,
                                         [&](core::IContext& result) {
                                             auto selection = choose(result, byGroups);
                                             if (!selection) throw std::runtime_error("no selection");
                                             return Walker(*selection).byGroups(*selection, 4, byGroups);
                                         }) &&
                 within;
    // (2) totals by account hierarchy and month, walked linearly
    bench::BenchQuery periods = period_query(process);
    if (runs("2"))
        within = time_against_statements("(2) Execute and Linear walk / statements", infoBase, periods, 1.5,
                                         [&](core::IContext& result) {
                                             auto selection = choose(result, linear);
                                             if (!selection) throw std::runtime_error("no selection");
                                             return Walker(*selection).linear(*selection, 5);
                                         }) &&
                 within;
    // (3) the same text unloaded by groups with hierarchy
    bench::BenchQuery unloaded = period_query(process);
    if (runs("3"))
        within = time_against_statements("(3) Execute and Unload(ByGroupsWithHierarchy) / statements", infoBase,
                                         unloaded, 2.0,
                                         [&](core::IContext& result) {
                                             core::GenericValue arg = withHierarchy;
                                             std::vector<core::GenericValue*> args = {&arg};
                                             core::GenericValue tree;
                                             result.call(result.findMethod(u"Unload"), &tree, args);
                                             if (core::Value(tree).isUndefined()) {
                                                 std::printf("(3) Unload gave no value tree\n");
                                                 treeMade = false;
                                             }
                                             return int64_t(-1);
                                         }) &&
                 within;
    return within && treeMade;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> cases(argv + 1, argv + argc);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("totals-run-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    bool within = false;
    bench::with_module_infobase(dir / "ib",
                                [&](core::SCOM_Process& process, IInfoBaseService& service, IInfoBase& infoBase) {
                                    bench::fill_movement_tables(*infoBase.database(), process, kRows);
                                    korvane::testing::register_test_table_source_provider(process);
                                    korvane::testing::TestTableSources::state().tables =
                                        korvane::testing::movement_tables(bench::account_type, bench::goods_type);
                                    infoBase.openObjectManager();
                                    service.setCurrentInfoBase(&infoBase);
                                    within = measure(process, infoBase, cases);
                                    service.setCurrentInfoBase(nullptr);
                                    korvane::testing::TestTableSources::state().clear();
                                    infoBase.closeObjectManager();
                                });
    std::filesystem::remove_all(dir);
    return within ? 0 : 1;
}
