// The order and walk of query result rows: 1,000,000 row indexes of a record set sorted by a
// NUMERIC and a STRING column with RowOrderLess and the stable merge sort of a result level,
// against the same keys held in plain vectors sorted with std::stable_sort and the same
// comparisons (the ratio of the best of three rounds each, target <= 3); and the rows per second
// of walking a three-level tree of 1,000,000 rows in mode 0x21 (target >= 10 million). Both
// targets are first guesses.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/case_fold.h"
#include "platform/core/numeric.h"
#include "query/compiler/result_tree.h"
#include "ratio_timing.h"
#include "schema/record_buffer.h"

using namespace korvane;
using namespace korvane::query;

namespace {

int row_count = 1000000;

core::wstring name_of(int i) { return core::ascii_to_wide("Name" + std::to_string((i * 31) % 5000)); }
core::Numeric number_of(int i) { return core::Numeric((i * 7919) % 1000); }

struct PlainKey {
    core::Numeric number;
    core::wstring name;
    int32_t row;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) row_count = std::atoi(argv[1]);
    auto records = RecordBuffer::create();
    records->begin({u"N", u"S"});
    for (int i = 0; i < row_count; ++i) {
        records->putNumeric(number_of(i));
        records->putString(name_of(i));
        records->endRow();
    }
    std::vector<OrderColumnSpec> specs(2);
    for (int c = 0; c < 2; ++c) {
        specs[c].rowReader = core::InterfacePtr<IRecordReader>(records.get());
        specs[c].column = c;
    }

    // The best of three rounds of each side (processor time), each round over the rows in their
    // first order: a round's time swings with the other work of a shared machine.
    constexpr int rounds = 3;
    ResultTreeLevel level;
    bench::Timing oursTime{1e30, 1e30};
    for (int round = 0; round < rounds; ++round) {
        level.nodes.clear();
        for (int32_t row = 0; row < row_count; ++row) level.nodes.push_back(ResultRowRef{row, nullptr, 0, 0});
        bench::Stopwatch ours;
        sort_level_rows(level, RowOrderLess{&specs, 0, 2});
        const bench::Timing t = ours.elapsed();
        if (t.cpu < oursTime.cpu) oursTime = t;
    }

    std::vector<PlainKey> keys;
    bench::Timing floorTime{1e30, 1e30};
    for (int round = 0; round < rounds; ++round) {
        keys.clear();
        keys.reserve(row_count);
        for (int i = 0; i < row_count; ++i) keys.push_back(PlainKey{number_of(i), name_of(i), i});
        bench::Stopwatch floor;
        std::stable_sort(keys.begin(), keys.end(), [](const PlainKey& a, const PlainKey& b) {
            const int byNumber = core::Numeric::compare(a.number, b.number);
            if (byNumber != 0) return byNumber < 0;
            return core::compare_nocase(a.name, b.name) < 0;
        });
        const bench::Timing t = floor.elapsed();
        if (t.cpu < floorTime.cpu) floorTime = t;
    }
    // Both orders agree.
    auto node = level.nodes.begin();
    for (const PlainKey& key : keys) {
        if (node->row != key.row) {
            std::printf("the two orders differ at row %d\n", key.row);
            return 2;
        }
        ++node;
    }
    const bool sortOk = bench::report_ratio("sort 1,000,000 rows by NUMERIC and STRING", oursTime, floorTime, 3.0);

    // 100 groups of 100 subgroups of 100 rows; every tenth group hidden (flag 0x200).
    ResultTreeLevel top;
    int32_t row = 0;
    for (int g = 0; g < 100; ++g) {
        auto groups = std::make_shared<ResultTreeLevel>();
        for (int s = 0; s < 100; ++s) {
            auto rows = std::make_shared<ResultTreeLevel>();
            for (int r = 0; r < 99; ++r) rows->nodes.push_back(ResultRowRef{row++, nullptr, 0, 0});
            groups->nodes.push_back(ResultRowRef{row++, rows, row_group_total, 2});
        }
        top.nodes.push_back(
            ResultRowRef{row++, groups, static_cast<uint16_t>(g % 10 == 9 ? row_hidden : row_group_total), 1});
    }
    double best = 0;
    long visited = 0;
    for (int round = 0; round < 3; ++round) {
        bench::Stopwatch walk;
        visited = 0;
        const ResultTreeIterator end = ResultTreeIterator::end(&top, 0x21);
        for (ResultTreeIterator it = ResultTreeIterator::begin(&top, 0x21); !(it == end); it.seek()) ++visited;
        const double seconds = walk.elapsed().cpu;
        best = std::max(best, double(row) / seconds);
    }
    std::printf(
        "walk a three-level tree of %d rows in mode 0x21: %ld rows shown, %.1f million rows per second "
        "(processor time, target >= 10)%s\n",
        row, visited, best / 1e6, best >= 10e6 ? "" : "  BELOW TARGET");
    return sortOk && best >= 10e6 ? 0 : 1;
}
