// The engine SQL writer and the query-text printer over one large query model: 100 select items
// (a third through reference paths to two tables), 20 joined sources and 50 conditions.
// Statements per second for buildSql and for printQueryText, each the fastest of three runs by
// processor time; the program exits non-zero when a rate is below its target or a run failed.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "fakes/marked_messages.h"
#include "fastest_runs.h"
#include "platform/host/process_bootstrap.h"
#include "query/field_fixtures.h"
#include "query/nodes/comparison_nodes.h"
#include "query/nodes/field_ref_node.h"

namespace {

using namespace korvane;
using namespace korvane::query;

// The model lives as long as the benchmark: the module's codec stays loaded meanwhile.
struct LargeModel {
    // Declared before query, so it is built first, for the constructor to take the translator
    // from, and destroyed after it.
    fixtures::Tables tables;
    core::InterfacePtr<QueryTranslator> query;

    LargeModel() {
        query = tables.translator();
        query->reset();
        constexpr int sourceCount = 20;
        std::vector<std::shared_ptr<QuerySource>> sources;
        // Every source stands on the same table and differs only in its aliases: i = 0 gives T0
        // and Q_000_T_001, i = 19 gives T19 and Q_000_T_020. The sources go in before any field is
        // checked, because the field names begin with these aliases.
        for (int i = 0; i < sourceCount; ++i) {
            const core::wstring alias = u"T" + core::ascii_to_wide(std::to_string(i));
            char sqlAlias[16];
            std::snprintf(sqlAlias, sizeof sqlAlias, "Q_000_T_%03d", i + 1);
            sources.push_back(fixtures::Tables::addSource(*query, alias, tables.t, core::ascii_to_wide(sqlAlias)));
            sources.back()->sqlText = u"T";
        }
        // All 19 joins hang from T0, as a star and not a chain; for i = 2 the condition is T0.Qty
        // > T2.Qty.
        for (int i = 1; i < sourceCount; ++i)
            sources[0]->addJoin(sources[i], joinLeft, compare(u"T0.Qty", name(u"T", i, u".Qty")).get());
        // Items go round the sources, five to each. Every third k takes the reference path, 34 of
        // the 100: k = 3 gives T3.Document.Number, k = 4 gives T4.Price, k = 21 gives
        // T1.Document.Number.
        for (int k = 0; k < 100; ++k) {
            const int s = k % sourceCount;
            const core::wstring text = k % 3 == 0 ? name(u"T", s, u".Document.Number") : name(u"T", s, u".Price");
            auto item = std::make_shared<QueryField>(checked(text));
            item->alias = u"F" + core::ascii_to_wide(std::to_string(k));
            query->selectItems().push_back(item);
        }
        // Each condition sets a source against the next one, wrapping at the end: c = 19 gives
        // T19.Qty > T0.Price.
        for (int c = 0; c < 50; ++c)
            query->whereConditions().push_back(
                compare(name(u"T", c % sourceCount, u".Qty"), name(u"T", (c + 1) % sourceCount, u".Price")));
    }

    static core::wstring name(const char16_t* prefix, int i, const char16_t* rest) {
        return prefix + core::ascii_to_wide(std::to_string(i)) + rest;
    }
    ExprNodeRef checked(const core::wstring& text) {
        ExprNodeRef node(new FieldRefNode(text));
        node->check(*query, nullptr, 0);
        return node;
    }
    // Only the operands are checked here, not the comparison itself; l and r hold them while the
    // GreaterNode is built from their raw pointers.
    ExprNodeRef compare(const core::wstring& left, const core::wstring& right) {
        ExprNodeRef l = checked(left), r = checked(right);
        return ExprNodeRef(new GreaterNode(l.get(), r.get()));
    }
};

struct StartedModule {
    core::InterfacePtr<core::SCOM_Process> process = host::start_process();
    std::unique_ptr<host::ModuleLibrary> module;
    StartedModule() {
        // The message table is registered before the module is loaded and its main is called.
        core::register_message_table(&korvane::testing::marked_message);
        module = std::make_unique<host::ModuleLibrary>(host::default_module_path());
        module->callMain(process.get(), 0);
    }
    // Undoes the start in reverse: the module's main needs the library still loaded and the
    // process still running, so the unload and the stop come after it.
    ~StartedModule() {
        module->callMain(process.get(), 1);
        module.reset();
        host::stop_process(*process);
    }
};

void BM_BuildSql(benchmark::State& state) {
    StartedModule started;
    {
        // Built outside the timed loop, and gone at the end of this block, before started unloads
        // the module.
        LargeModel model;
        for (auto _ : state) {
            model.query->buildSql();
            benchmark::DoNotOptimize(model.query->statementText().size());
        }
        state.counters["statements/s"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
}
BENCHMARK(BM_BuildSql)->Unit(benchmark::kMicrosecond)->Repetitions(3);

void BM_PrintQueryText(benchmark::State& state) {
    LargeModel model;
    for (auto _ : state) benchmark::DoNotOptimize(model.query->printQueryText(state.iterations() % 2).size());
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintQueryText)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::FastestRunReporter reporter;
    if (!reporter.runSelected()) return 1;
    struct Target {
        const char* name;
        double statementsPerSecond;
    };
    // The names are the lookup keys into the reporter's times, so they must match the registered
    // benchmarks. A target of 8000 allows 125 microseconds of processor time a statement, 25000
    // allows 40.
    const Target targets[] = {{"BM_BuildSql", 8000}, {"BM_PrintQueryText", 25000}};
    bool within = true;
    for (const Target& target : targets) {
        const auto best = reporter.times.find(target.name);
        // A filter that leaves a benchmark out leaves its rate out; the others are still judged.
        if (best == reporter.times.end()) continue;
        // The time is in seconds for one statement: 0.0001 s gives 10,000 statements per second.
        const double rate = 1 / best->second.cpu;
        std::printf("%-17s %.0f statements/s by processor time (target >= %.0f), %.0f by the wall clock%s\n",
                    target.name, rate, target.statementsPerSecond, 1 / best->second.wall,
                    rate >= target.statementsPerSecond ? "" : "  BELOW TARGET");
        // One miss keeps the result false, while the loop goes on to print the remaining rates.
        within = within && rate >= target.statementsPerSecond;
    }
    return within ? 0 : 1;
}
