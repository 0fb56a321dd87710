// Period totals over 1,000,000 movement rows: 1,000 accounts with 1,000 days of increases and
// decreases each, in a record set, with an opening balance per account. The program times
// `calculate` (by days, with the boundary rows, writing the opening balance, increase, decrease
// and closing balance) against a loop that reads the same rows of the same record set and adds
// the same decimals, and prints the rows per second and the ratio of the two times (the best of
// three rounds of each, by processor time; exits non-zero above the target 2.0). Beside it, for
// what they tell and with no target: the ratio against a loop that also reads the other cells
// `calculate` reads of every row (its date and account), the time of writing as many rows of six
// cells into a record set, and the ratio against the two together.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/period_totals.h"
#include "interfaces/record_set.h"
#include "platform/core/numeric.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"
#include "ratio_timing.h"

namespace {

using namespace korvane;

constexpr int account_count = 1000;
constexpr int day_count = 1000;
constexpr int rounds = 3;

TableRecordRef account_ref(int account) {
    uint8_t id[16] = {};
    id[0] = static_cast<uint8_t>(account >> 8);
    id[1] = static_cast<uint8_t>(account & 0xFF);
    return TableRecordRef(1, id);
}

core::InterfacePtr<IRecordWriter> new_record_set(core::SCOM_Process& process, size_t columns) {
    auto records = process.createObject<IRecordWriter>(CLSID_RecordBuffer);
    records->begin(std::vector<core::wstring>(columns));
    return records;
}

// Rows (account, opening), one per account in the order of the accounts.
core::InterfacePtr<IRecordWriter> balances(core::SCOM_Process& process) {
    auto records = new_record_set(process, 2);
    for (int a = 0; a < account_count; ++a) {
        records->putReference(account_ref(a));
        records->putNumeric(core::Numeric::fromScaled(a * 100 + 5, 2));
        records->endRow();
    }
    return records;
}

// Rows (day, account, increase, decrease), by account and then by day.
core::InterfacePtr<IRecordWriter> movements(core::SCOM_Process& process) {
    auto records = new_record_set(process, 4);
    const core::Date first(2003, 1, 1);
    for (int a = 0; a < account_count; ++a) {
        for (int d = 0; d < day_count; ++d) {
            records->putDateTime(first + core::DateSpan::days(d));
            records->putReference(account_ref(a));
            records->putNumeric(core::Numeric::fromScaled((a * 7 + d * 13) % 100000, 2));
            records->putNumeric(core::Numeric::fromScaled((a * 11 + d * 3) % 50000, 2));
            records->endRow();
        }
    }
    return records;
}

// The faster of two timings, by processor time.
void keep_best(bench::Timing& best, const bench::Timing& timing) {
    if (best.cpu == 0 || timing.cpu < best.cpu) best = timing;
}

}  // namespace

int main() {
    auto process = host::start_process();
    bench::Timing ours;
    bench::Timing loop;
    bench::Timing wholeRows;
    bench::Timing writing;
    int32_t written = 0;
    {
        host::ModuleLibrary module(KORVANE_MODULE_PATH);
        module.callMain(process.get(), 0);
        auto opening = balances(*process).query<IRecordReader>();
        auto moves = movements(*process).query<IRecordReader>();
        const int32_t rows = moves->rowCount();
        uint8_t flags[period_value_count] = {};
        flags[value_opening] = flags[value_increase] = flags[value_decrease] = 1;
        flags[value_closing] = 1;
        for (int round = 0; round < rounds; ++round) {
            bench::Stopwatch watch;
            auto totals = process->createObject<IPeriodTotals>(CLSID_PeriodTotals);
            auto output = totals->calculate(opening.get(), moves.get(), core::Date(2003, 1, 1), {},
                                            core::Date(2005, 12, 31), {}, period_day,
                                            run_actions_and_period_boundaries, 1, 1, flags, false,
                                            false);
            written = output->rowCount();
            output = nullptr;
            totals = nullptr;
            keep_best(ours, watch.elapsed());

            bench::Stopwatch loopWatch;
            core::Numeric sum;
            core::Numeric increase;
            core::Numeric decrease;
            for (int32_t row = 0; row < rows; ++row) {
                moves->seek(row);
                moves->getNumeric(2, increase);
                moves->getNumeric(3, decrease);
                sum += increase;
                sum -= decrease;
            }
            keep_best(loop, loopWatch.elapsed());
            if (sum.isZero()) std::fprintf(stderr, "no sum\n");

            // Every cell calculate reads of a row: the date and the account too.
            bench::Stopwatch wholeWatch;
            core::Date date;
            TableRecordRef account;
            uint32_t accounts = 0;
            for (int32_t row = 0; row < rows; ++row) {
                moves->seek(row);
                moves->getDateTime(0, date);
                moves->getReference(1, account);
                moves->getNumeric(2, increase);
                moves->getNumeric(3, decrease);
                accounts += account.recordId[1];
                sum += increase;
                sum -= decrease;
            }
            keep_best(wholeRows, wholeWatch.elapsed());
            if (sum.isZero() || accounts == 0) std::fprintf(stderr, "no sum\n");

            // The floor of writing: as many rows of six cells, copied from the movement rows.
            bench::Stopwatch writeWatch;
            {
                auto copy = new_record_set(*process, 6);
                for (int32_t row = 0; row < rows; ++row) {
                    moves->seek(row);
                    moves->getNumeric(2, increase);
                    moves->getNumeric(3, decrease);
                    copy->copyValue(moves.get(), 0, 0);
                    copy->copyValue(moves.get(), 1, 0);
                    copy->putNumeric(increase);
                    copy->putNumeric(increase);
                    copy->putNumeric(decrease);
                    copy->putNumeric(decrease);
                    copy->endRow();
                }
            }
            keep_best(writing, writeWatch.elapsed());
        }
        module.callMain(process.get(), 1);
    }
    host::stop_process(*process);
    const double rows = static_cast<double>(account_count) * day_count;
    std::printf("rows written: %d\n", written);
    std::printf("calculate:          %.0f movement rows/s\n", rows / ours.wall);
    std::printf("read and add:       %.0f movement rows/s\n", rows / loop.wall);
    std::printf("whole rows read:    %.0f movement rows/s\n", rows / wholeRows.wall);
    std::printf("writing alike rows: %.0f rows/s (processor %.3f s)\n", rows / writing.wall,
                writing.cpu);
    std::printf("calculate / whole rows read and added: processor-time ratio %.2f (wall %.2f)\n",
                ours.cpu / wholeRows.cpu, ours.wall / wholeRows.wall);
    std::printf("calculate / (whole rows read and added + writing alike rows): processor-time ratio "
                "%.2f (wall %.2f)\n",
                ours.cpu / (wholeRows.cpu + writing.cpu), ours.wall / (wholeRows.wall + writing.wall));
    return bench::report_ratio("calculate / read and add", ours, loop, 2.0) ? 0 : 1;
}
