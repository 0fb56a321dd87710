// Period totals over the movement rows of the totals benchmarks (movement_rows.h): 1,000,000 rows
// of the 990 accounts of the two lower levels of 1,000 over 24 months, in a record set ordered by
// account and month, with an opening balance per account. The program times `calculate` by month
// in the run mode with the period boundaries, writing the opening balance, increase, decrease and
// closing balance, against its floor: a loop that reads every cell `calculate` reads of the same
// rows of the same record set (date, account, increase, decrease) and adds the amounts as
// decimals, plus writing as many rows of six cells into a record set, since `calculate` writes one
// such row per movement row (the best of three rounds of each, by processor time; exits non-zero
// above the target 1.3). Beside it, for what they tell and with no target: the ratio against the
// loop that reads and adds the increase and decrease alone, against the whole rows read without
// the writing, and `calculate` by days over 1,000 accounts of 1,000 days each.
#include "interfaces/period_totals.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/record_set.h"
#include "movement_rows.h"
#include "platform/core/numeric.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"
#include "ratio_timing.h"

namespace {

using namespace korvane;

constexpr int movement_count = 1000000;
constexpr uint32_t account_table = 1;
constexpr int day_accounts = 1000;
constexpr int day_count = 1000;
constexpr int rounds = 3;

core::InterfacePtr<IRecordWriter> new_record_set(core::SCOM_Process& process, size_t columns) {
    auto records = process.createObject<IRecordWriter>(CLSID_RecordBuffer);
    records->begin(std::vector<core::wstring>(columns));
    return records;
}

// The accounts that have movements, in the order of their references.
std::vector<int> moved_accounts() {
    std::vector<int> accounts;
    for (int a = bench::kTopAccounts; a < bench::kAccounts; ++a) accounts.push_back(a);
    std::sort(accounts.begin(), accounts.end(), [](int x, int y) {
        return bench::movement_record(account_table, x) < bench::movement_record(account_table, y);
    });
    return accounts;
}

core::Numeric opening_of(int account) { return core::Numeric::fromScaled(int64_t(account) * 100 + 5, 2); }

// Rows (account, opening), one per account with movements, in the order of the accounts.
core::InterfacePtr<IRecordWriter> month_balances(core::SCOM_Process& process, const std::vector<int>& accounts) {
    auto records = new_record_set(process, 2);
    for (int a : accounts) {
        records->putReference(bench::movement_record(account_table, a));
        records->putNumeric(opening_of(a));
        records->endRow();
    }
    return records;
}

// Rows (month, account, increase, decrease) of the movement rows, by account and then by month:
// the increase is the row's amount, the decrease a smaller amount of the same scale.
core::InterfacePtr<IRecordWriter> month_movements(core::SCOM_Process& process, const std::vector<int>& accounts) {
    constexpr int accountsMoved = bench::kAccounts - bench::kTopAccounts;
    auto records = new_record_set(process, 4);
    for (int a : accounts) {
        for (int month = 0; month < bench::kMonths; ++month) {
            // The rows of account a are kMonths * (k * accountsMoved + a - kTopAccounts) + month.
            for (int64_t i = int64_t(bench::kMonths) * (a - bench::kTopAccounts) + month; i < movement_count;
                 i += int64_t(bench::kMonths) * accountsMoved) {
                const int row = static_cast<int>(i);
                records->putDateTime(bench::movement_date(row));
                records->putReference(bench::movement_record(account_table, a));
                records->putNumeric(bench::movement_amount(row));
                records->putNumeric(core::Numeric::fromScaled(int64_t(row) * 13 % 1000000, 2));
                records->endRow();
            }
        }
    }
    return records;
}

TableRecordRef day_account(int account) {
    uint8_t id[16] = {};
    id[0] = static_cast<uint8_t>(account >> 8);
    id[1] = static_cast<uint8_t>(account & 0xFF);
    return TableRecordRef(account_table, id);
}

// Rows (account, opening) and (day, account, increase, decrease) of 1,000 accounts of 1,000 days.
core::InterfacePtr<IRecordWriter> day_balances(core::SCOM_Process& process) {
    auto records = new_record_set(process, 2);
    for (int a = 0; a < day_accounts; ++a) {
        records->putReference(day_account(a));
        records->putNumeric(opening_of(a));
        records->endRow();
    }
    return records;
}

core::InterfacePtr<IRecordWriter> day_movements(core::SCOM_Process& process) {
    auto records = new_record_set(process, 4);
    const core::Date first(2003, 1, 1);
    for (int a = 0; a < day_accounts; ++a) {
        for (int d = 0; d < day_count; ++d) {
            records->putDateTime(first + core::DateSpan::days(d));
            records->putReference(day_account(a));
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

// One timed `calculate` in the run mode with the period boundaries, writing the opening balance,
// increase, decrease and closing balance; answers the rows written.
int32_t time_calculate(core::SCOM_Process& process, IRecordReader* balances, IRecordReader* movements,
                       const core::Date& start, const core::Date& end, int32_t periodCode, bench::Timing& best) {
    uint8_t flags[period_value_count] = {};
    flags[value_opening] = flags[value_increase] = flags[value_decrease] = 1;
    flags[value_closing] = 1;
    bench::Stopwatch watch;
    auto totals = process.createObject<IPeriodTotals>(CLSID_PeriodTotals);
    auto output = totals->calculate(balances, movements, start, {}, end, {}, periodCode,
                                    run_actions_and_period_boundaries, 1, 1, flags, false, false);
    const int32_t written = output->rowCount();
    output = nullptr;
    totals = nullptr;
    keep_best(best, watch.elapsed());
    return written;
}

}  // namespace

int main() {
    auto process = host::start_process();
    bench::Timing ours;
    bench::Timing loop;
    bench::Timing wholeRows;
    bench::Timing writing;
    bench::Timing byDays;
    bench::Timing byDaysLoop;
    int32_t written = 0;
    int32_t writtenByDays = 0;
    int32_t rows = 0;
    {
        host::ModuleLibrary module(KORVANE_MODULE_PATH);
        module.callMain(process.get(), 0);
        const std::vector<int> accounts = moved_accounts();
        auto opening = month_balances(*process, accounts).query<IRecordReader>();
        auto moves = month_movements(*process, accounts).query<IRecordReader>();
        rows = moves->rowCount();
        const core::Date start(2025, 1, 1);
        const core::Date end(2026, 12, 31);

        // A loop that reads the increase and decrease of every row and adds them.
        auto readAndAdd = [](IRecordReader& source, bench::Timing& best) {
            bench::Stopwatch watch;
            core::Numeric sum;
            core::Numeric increase;
            core::Numeric decrease;
            const int32_t count = source.rowCount();
            for (int32_t row = 0; row < count; ++row) {
                source.seek(row);
                source.getNumeric(2, increase);
                source.getNumeric(3, decrease);
                sum += increase;
                sum -= decrease;
            }
            keep_best(best, watch.elapsed());
            if (sum.isZero()) std::fprintf(stderr, "no sum\n");
        };

        for (int round = 0; round < rounds; ++round) {
            written = time_calculate(*process, opening.get(), moves.get(), start, end, period_month, ours);
            readAndAdd(*moves, loop);

            // Every cell calculate reads of a row: the date and the account too.
            bench::Stopwatch wholeWatch;
            core::Numeric sum;
            core::Numeric increase;
            core::Numeric decrease;
            core::Date date;
            TableRecordRef account;
            uint32_t accountBytes = 0;
            for (int32_t row = 0; row < rows; ++row) {
                moves->seek(row);
                moves->getDateTime(0, date);
                moves->getReference(1, account);
                moves->getNumeric(2, increase);
                moves->getNumeric(3, decrease);
                accountBytes += account.recordId[1];
                sum += increase;
                sum -= decrease;
            }
            keep_best(wholeRows, wholeWatch.elapsed());
            if (sum.isZero() || accountBytes == 0) std::fprintf(stderr, "no sum\n");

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
        opening = nullptr;
        moves = nullptr;

        // By days: as many output rows as movement rows, each period its own.
        auto dayOpening = day_balances(*process).query<IRecordReader>();
        auto dayMoves = day_movements(*process).query<IRecordReader>();
        for (int round = 0; round < rounds; ++round) {
            writtenByDays = time_calculate(*process, dayOpening.get(), dayMoves.get(), core::Date(2003, 1, 1),
                                           core::Date(2005, 12, 31), period_day, byDays);
            readAndAdd(*dayMoves, byDaysLoop);
        }
        dayOpening = nullptr;
        dayMoves = nullptr;
        module.callMain(process.get(), 1);
    }
    host::stop_process(*process);
    const double count = static_cast<double>(rows);
    std::printf("movement rows: %d, rows written: %d\n", rows, written);
    std::printf("calculate:          %.0f movement rows/s\n", count / ours.wall);
    std::printf("read and add:       %.0f movement rows/s\n", count / loop.wall);
    std::printf("whole rows read:    %.0f movement rows/s\n", count / wholeRows.wall);
    std::printf("writing alike rows: %.0f rows/s (processor %.3f s)\n", count / writing.wall, writing.cpu);
    std::printf(
        "calculate / whole rows read and added: processor-time ratio %.2f (wall %.2f), no "
        "target\n",
        ours.cpu / wholeRows.cpu, ours.wall / wholeRows.wall);
    std::printf("calculate / read and add: processor-time ratio %.2f (wall %.2f), no target\n", ours.cpu / loop.cpu,
                ours.wall / loop.wall);
    std::printf(
        "by days (%d accounts of %d days, %d rows written): calculate %.3f s (processor "
        "%.3f s), read and add %.3f s (processor %.3f s), processor-time ratio %.2f, no "
        "target\n",
        day_accounts, day_count, writtenByDays, byDays.wall, byDays.cpu, byDaysLoop.wall, byDaysLoop.cpu,
        byDays.cpu / byDaysLoop.cpu);
    const bench::Timing floor{wholeRows.wall + writing.wall, wholeRows.cpu + writing.cpu};
    return bench::report_ratio("calculate / (whole rows read and added + writing alike rows)", ours, floor, 1.3) ? 0
                                                                                                                 : 1;
}
