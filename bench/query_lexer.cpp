// The query lexer over a generated 1 MB query text (names in both alphabets, keywords of both
// languages, numbers, strings, comments): characters per second.
#include "query/compiler/query_lexer.h"

#include <benchmark/benchmark.h>

namespace {

// Adds whole pieces in rotation until the text holds at least 1,048,576 characters, so it
// overshoots by less than one piece. The piece with the line comment must keep its closing
// newline, or the comment would swallow what follows.
core::wstring generated_text() {
    const core::wstring pieces[] = {
        u"SELECT Товары.Наименование AS Name, Goods.Price * 1.5 + 10 ",
        u"ИЗ Справочник.Товары КАК Товары ЛЕВОЕ СОЕДИНЕНИЕ Catalog.Goods AS Goods ",
        u"ПО Товары.Ссылка = Goods.Ref // a comment to the line end\n",
        u"WHERE Goods.Code <> \"A \"\"quoted\"\" code\" AND NOT Goods.Deleted ",
        u"И Товары.Цена МЕЖДУ 100 И 200.25 OR Goods.Name IS NOT NULL ",
        u"УПОРЯДОЧИТЬ ПО Товары.Наименование УБЫВ, Goods.Price ASC\n",
    };
    core::wstring text;
    for (size_t i = 0; text.size() < 1024 * 1024; ++i) text += pieces[i % std::size(pieces)];
    return text;
}

void BM_TokeniseQueryText(benchmark::State& state) {
    const core::wstring text = generated_text();
    size_t tokens = 0;
    for (auto _ : state) {
        // A new lexer for each pass puts its construction and reset inside the timed work.
        korvane::query::QueryLexer lexer;
        lexer.reset(text.c_str());
        while (lexer.nextToken(korvane::query::keywordDictionary).kind != korvane::query::QueryTokenKind::End) ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
    // Every iteration reads the whole text, so the total is its size times the iterations, which
    // kIsRate divides by time.
    state.counters["chars/s"] =
        benchmark::Counter(static_cast<double>(text.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokeniseQueryText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
