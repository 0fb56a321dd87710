// The tabular-part value table against the platform's plain value table with the same data, in
// one run: 100,000 rows of three columns, every bound cell read through getValueAt (ten passes a
// timing, the best of 25), then one sort on one column (the best of 5). Prints the two ratios tabular-part / plain and
// exits non-zero when one is above its target.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "interfaces/md_column_source.h"
#include "metadata/classes/tabular/tabular_part_value_table.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_table_ds.h"
#include "ratio_timing.h"

namespace {

constexpr int32_t row_count = 100'000;
constexpr int32_t column_count = 3;
constexpr int repetitions = 25;  // the best of 25 for each side: the machine is shared
constexpr int sort_repetitions = 5;
constexpr int reads_per_timing = 10;  // ten passes per timing, so that one lasts tens of milliseconds
constexpr double target = 1.5;

// Three columns: Qty (number), Name (string), Price (number).
class ThreeColumns final : public core::Implements<korvane::IMDColumnSource> {
public:
    int32_t columnCount() override { return column_count; }
    void columnId(core::CompositeID& out, int32_t index) override { out = core::CompositeID(index); }
    bool fillColumnInfo(const core::CompositeID& id, korvane::MDColumnInfo& out, const core::wstring&) override {
        static const char16_t* const names[] = {u"Qty", u"Name", u"Price"};
        const int32_t i = id.number();
        out.names[0] = out.names[1] = out.title = names[i];
        out.type = core::TypeDomainPattern(i == 1 ? core::type_id_string : core::type_id_number);
        return true;
    }
};

core::VTColumnInfo plain_column(const char16_t* name, const core::GUID& type) {
    core::VTColumnInfo info;
    info.name0 = info.name1 = name;
    info.type = core::TypeDomainPattern(type);
    return info;
}

// The same rows into a table whose first bound column has index `first`.
void fill(core::IValueTableBaseRO* table, int32_t first) {
    uint64_t x = 88172645463325252ull;
    for (int32_t r = 0; r < row_count; ++r) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        table->add();
        table->setValueAt(r, first, core::Value(static_cast<int64_t>(x % 1000)));
        table->setValueAt(r, first + 1, core::Value(u"Item"));
        table->setValueAt(r, first + 2, core::Value(static_cast<int64_t>(x % 977)));
    }
}

// Reads every bound cell; the count of non-empty ones keeps the loop.
int64_t read_all(core::IValueTableBaseRO* table, int32_t first) {
    int64_t seen = 0;
    for (int32_t r = 0; r < row_count; ++r)
        for (int32_t c = first; c < first + column_count; ++c) seen += table->getValueAt(r, c).isUndefined() ? 0 : 1;
    return seen;
}

bench::Timing fastest(bench::Timing a, bench::Timing b) { return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)}; }

}  // namespace

int main() {
    auto ours = core::make_object<korvane::TabularPartValueTable, korvane::ITabularPartValueTable>();
    core::InterfacePtr<ThreeColumns> source(new ThreeColumns());
    ours->bindColumns(nullptr, static_cast<korvane::IMDColumnSource*>(source.get()), core::GUID{}, core::GUID{},
                      nullptr);
    auto plain = core::make_value_table();
    plain->addColumn(plain_column(u"Qty", core::type_id_number), -1, 0);
    plain->addColumn(plain_column(u"Name", core::type_id_string), -1, 1);
    plain->addColumn(plain_column(u"Price", core::type_id_number), -1, 2);
    fill(ours.get(), 1);
    fill(plain.get(), 0);

    bench::Timing oursRead{1e30, 1e30}, plainRead{1e30, 1e30};
    int64_t oursSeen = 0, plainSeen = 0;
    for (int r = 0; r < repetitions; ++r) {
        bench::Stopwatch a;
        for (int i = 0; i < reads_per_timing; ++i) oursSeen = read_all(ours.get(), 1);
        oursRead = fastest(oursRead, a.elapsed());
        bench::Stopwatch b;
        for (int i = 0; i < reads_per_timing; ++i) plainSeen = read_all(plain.get(), 0);
        plainRead = fastest(plainRead, b.elapsed());
    }
    bench::Timing oursSort{1e30, 1e30}, plainSort{1e30, 1e30};
    for (int r = 0; r < sort_repetitions; ++r) {
        // Sort by Price, then back by Qty, so that every round sorts unsorted rows.
        bench::Stopwatch a;
        ours->sortTable({{2, 0}});
        oursSort = fastest(oursSort, a.elapsed());
        ours->sortTable({{0, 0}});
        bench::Stopwatch b;
        plain->sortTable({{2, 0}});
        plainSort = fastest(plainSort, b.elapsed());
        plain->sortTable({{0, 0}});
    }
    if (oursSeen != plainSeen) {
        std::printf("the tables disagree: %lld cells against %lld\n", static_cast<long long>(oursSeen),
                    static_cast<long long>(plainSeen));
        return 2;
    }
    const bool read = bench::report_ratio("read every bound cell", oursRead, plainRead, target);
    const bool sorted = bench::report_ratio("sort on one column", oursSort, plainSort, target);
    return read && sorted ? 0 : 1;
}
