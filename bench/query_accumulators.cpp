// The totals accumulators of the query aggregates: 1,000,000 record-set rows (NUMERIC(15,2),
// STRING(20) with 100,000 distinct values, DATETIME) fed through accumulateRow of SUM, COUNT
// DISTINCT and MIN, against the same numbers added in a plain loop of core::Numeric. Prints rows
// per second of each and the ratio SUM / plain loop.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "query/nodes/aggregate_nodes.h"
#include "query/nodes/constant_node.h"
#include "schema/record_buffer.h"

using namespace korvane;
using namespace korvane::query;

namespace {

constexpr int row_count = 1000000;
constexpr int distinct_strings = 100000;

double seconds_of(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of three runs.
double best_of(const std::function<void()>& action) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) best = std::min(best, seconds_of(action));
    return best;
}

double accumulate(ExprNode& aggregate, RecordBuffer& rows, int32_t column) {
    return best_of([&] {
        auto accumulator = aggregate.createAccumulator();
        rows.reset();
        while (rows.next()) aggregate.accumulateRow(&rows, column, accumulator.get());
        TotalsValue result;
        aggregate.accumulatorResult(accumulator.get(), result);
    });
}

}  // namespace

int main() {
    auto rows = RecordBuffer::create();
    rows->begin({u"Amount", u"Name", u"Made"});
    std::vector<core::Numeric> amounts;
    amounts.reserve(row_count);
    for (int i = 0; i < row_count; ++i) {
        const core::Numeric amount = core::Numeric::fromScaled(i % 1000003, 2);
        amounts.push_back(amount);
        rows->putNumeric(amount);
        rows->putString(u"Name " + core::from_utf8(std::to_string(i % distinct_strings)));
        rows->putDateTime(core::Date(2000 + i % 20, 1 + i % 12, 1 + i % 28));
        rows->endRow();
    }
    ExprNodeRef operand(new ConstantNode(core::Value(0)));
    ExprNodeRef sum(new SumNode(operand.get()));
    ExprNodeRef distinct(new CountDistinctNode(operand.get()));
    ExprNodeRef min(new MinNode(operand.get()));

    const double plain = best_of([&] {
        core::Numeric total;
        for (const core::Numeric& amount : amounts) total += amount;
        if (total.isNegative()) std::puts("");
    });
    // The same amounts read from the record set and added, without an aggregate.
    const double read = best_of([&] {
        core::Numeric total;
        rows->reset();
        while (rows->next()) {
            core::Numeric amount;
            if (rows->typeKind(0) == 3 && rows->getNumeric(0, amount)) total += amount;
        }
        if (total.isNegative()) std::puts("");
    });
    const double sumTime = accumulate(*sum, *rows, 0);
    const double distinctTime = accumulate(*distinct, *rows, 1);
    const double minTime = accumulate(*min, *rows, 2);

    std::printf("plain Numeric loop: %.0f rows/s\n", row_count / plain);
    std::printf("read and add loop:  %.0f rows/s\n", row_count / read);
    std::printf("SUM:                %.0f rows/s\n", row_count / sumTime);
    std::printf("COUNT DISTINCT:     %.0f rows/s\n", row_count / distinctTime);
    std::printf("MIN of dates:       %.0f rows/s\n", row_count / minTime);
    std::printf("SUM / plain loop:   %.2f\n", sumTime / plain);
    std::printf("SUM / read and add: %.2f (target <= 3)\n", sumTime / read);
    std::printf("COUNT DISTINCT target: >= 1000000 rows/s\n");
    return 0;
}
