// PeriodTotals over what engine SQL gives on a real file infobase: the opening balance of each
// account before the interval and its monthly increases and decreases, both read through the
// database component, give per account the balances that engine SQL sums give for each month,
// with a start row and an end row only where the account's movements leave them open.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "infobase/infobase_test_support.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/period_totals.h"
#include "query/results/record_rows.h"
#include "query/results/typed_value_order.h"
#include "support/started_module.h"

namespace korvane::query {
namespace {

using namespace korvane::testing;

core::wstring date_literal(const core::Date& date) {
    return u"DATETIME(" + core::from_utf8(std::to_string(date.year())) + u"," +
           core::from_utf8(std::to_string(date.month())) + u"," + core::from_utf8(std::to_string(date.day())) + u")";
}

// The rows of `source` in a record set of their own, ordered by the typed value order of
// `keys` (stable, so rows equal in their keys keep the engine's order).
core::InterfacePtr<RecordBuffer> sorted_copy(IRecordReader& source, const std::vector<int32_t>& keys) {
    auto rows = RecordBuffer::create();
    rows->begin(std::vector<core::wstring>(static_cast<size_t>(source.columnCount())));
    source.reset();
    while (source.next()) {
        for (int32_t c = 0; c < source.columnCount(); ++c) rows->copyValue(&source, c, 0);
        rows->endRow();
    }
    std::vector<int32_t> order(static_cast<size_t>(rows->rowCount()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        for (int32_t key : keys) {
            const int c = typed_value_order(rows.get(), a, key, rows.get(), b, key);
            if (c != 0) return c < 0;
        }
        return false;
    });
    auto sorted = RecordBuffer::create();
    sorted->begin(std::vector<core::wstring>(static_cast<size_t>(rows->columnCount())));
    for (int32_t row : order) {
        rows->seek(row);
        for (int32_t c = 0; c < rows->columnCount(); ++c) sorted->copyValue(rows.get(), c, 0);
        sorted->endRow();
    }
    return sorted;
}

class PeriodTotalsEndToEndTest : public test_support::StartedModuleTest {
protected:
    void SetUp() override {
        StartedModuleTest::SetUp();
        service_ = core::current_service<IInfoBaseService>();
        ASSERT_TRUE(service_);
        infobase_ = infobase_test::open_new_file_infobase(*service_, dir_.file("ib"));
        ASSERT_TRUE(infobase_);
        db_ = infobase_->database();
        ASSERT_TRUE(db_);
    }
    void TearDown() override {
        db_ = nullptr;
        if (infobase_) {
            infobase_->closeDatabase();
            infobase_->closeConfiguration();
        }
        infobase_ = nullptr;
        service_ = nullptr;
        StartedModuleTest::TearDown();
    }

    core::InterfacePtr<IRecordReader> run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> batch;
        db_->executeString(batch, text);
        return batch;
    }
    // The result of a batch of one SELECT.
    core::InterfacePtr<IRecordReader> select(const core::wstring& text) {
        auto batch = run(text);
        core::InterfacePtr<IRecordReader> result;
        EXPECT_TRUE(batch && batch->next() && batch->getTable(0, result) && result) << core::to_utf8(text);
        return result;
    }
    // The sum of each account's amounts dated before `date` (accounts without rows are absent).
    std::map<std::string, core::Numeric> sumsBefore(const core::Date& date) {
        std::map<std::string, core::Numeric> sums;
        auto result = select(u"SELECT M.Account, SUM(M.Amount) FROM Movements M WHERE M.Date < " + date_literal(date) +
                             u" GROUP BY M.Account");
        while (result && result->next()) {
            TableRecordRef account;
            core::Numeric sum;
            result->getReference(0, account);
            result->getNumeric(1, sum);
            sums[core::to_utf8(account.toText())] = sum;
        }
        return sums;
    }

    infobase_test::TempDir dir_;
    core::InterfacePtr<IInfoBaseService> service_;
    core::InterfacePtr<IInfoBase> infobase_;
    core::InterfacePtr<IDataBase> db_;
};

TEST_F(PeriodTotalsEndToEndTest, MonthlyBalancesEqualTheSumsOfEngineSql) {
    run(u"CREATE TABLE Accounts (FIELD ID REF SELF, FIELD Code STRING(10)); "
        u"CREATE TABLE Movements (FIELD ID REF SELF, FIELD Account REF ANY, FIELD Date DATETIME, "
        u"FIELD Amount NUMERIC(15,2))");
    for (const char16_t* code : {u"A0", u"A1", u"A2", u"A3"})
        run(u"INSERT INTO Accounts (Code) VALUES (\"" + core::wstring(code) + u"\")");
    std::map<core::wstring, core::wstring> accounts;  // code -> reference literal
    {
        auto result = select(u"SELECT A.Code, A.ID FROM Accounts A");
        while (result && result->next()) {
            core::wstring code;
            TableRecordRef id;
            result->getString(0, code);
            ASSERT_TRUE(result->getReference(1, id));
            accounts[code.substr(0, 2)] = id.toText();
        }
        ASSERT_EQ(accounts.size(), 4u);
    }
    // Over 2003 and 2004, each row on the first day of a month, two rows in some months:
    // A0 every month; A1 in January 2003 and from June 2003 to March 2004; A2 only in January
    // and February 2003; A3 from April 2003 to September 2004.
    auto add = [&](const char16_t* account, int year, int month, const char* amount) {
        run(u"INSERT INTO Movements (Account, Date, Amount) VALUES (" + accounts[account] + u", " +
            date_literal(core::Date(year, month, 1)) + u", " + core::from_utf8(amount) + u")");
    };
    for (int i = 0; i < 24; ++i) {
        const int year = 2003 + i / 12;
        const int month = 1 + i % 12;
        const std::string n = std::to_string(i + 1);
        add(u"A0", year, month, (n + ".25").c_str());
        if (i % 3 == 1) add(u"A0", year, month, ("-" + n + "0.5").c_str());
        if (i == 0 || (i >= 5 && i <= 14)) add(u"A1", year, month, i % 2 ? "-7" : "12.5");
        if (i <= 1) add(u"A2", year, month, "100");
        if (i >= 3 && i <= 20) add(u"A3", year, month, i % 4 ? "3" : "-11");
    }

    const core::Date start(2003, 4, 1);
    const core::Date end(2004, 9, 30);
    auto balances = select(u"SELECT M.Account, SUM(M.Amount) FROM Movements M WHERE M.Date < " + date_literal(start) +
                           u" GROUP BY M.Account ORDER BY M.Account");
    auto movements = select(
        u"SELECT M.Date, M.Account, "
        u"SUM(CASE WHEN M.Amount > 0 THEN M.Amount ELSE 0 END), "
        u"SUM(CASE WHEN M.Amount < 0 THEN -M.Amount ELSE 0 END) "
        u"FROM Movements M WHERE M.Date >= " +
        date_literal(start) + u" AND M.Date <= " + date_literal(end) +
        u" GROUP BY M.Account, M.Date ORDER BY M.Account, M.Date");
    ASSERT_TRUE(balances && movements);
    // The component needs its sources in the typed value order of the accounts.
    auto sortedBalances = sorted_copy(*balances, {0});
    auto sortedMovements = sorted_copy(*movements, {1, 0});

    auto totals = process_->createObject<IPeriodTotals>(CLSID_PeriodTotals);
    ASSERT_TRUE(totals);
    uint8_t flags[period_value_count] = {};
    flags[value_opening] = flags[value_increase] = flags[value_decrease] = flags[value_closing] = 1;
    auto output = totals->calculate(sortedBalances.get(), sortedMovements.get(), start, {}, end, {}, period_month,
                                    run_actions_and_period_boundaries, 1, 1, flags, false, false);
    ASSERT_TRUE(output);

    // The rows of each account as "date opening closing"; increase minus decrease is what
    // leads from the one to the other.
    std::map<core::wstring, std::vector<std::string>> got;
    std::map<core::wstring, core::wstring> codeOf;
    for (const auto& [code, literal] : accounts) codeOf[literal] = code;
    for (int32_t row = 0; row < output->rowCount(); ++row) {
        output->seek(row);
        TableRecordRef account;
        ASSERT_TRUE(output->getReference(1, account));
        got[codeOf[account.toText()]].push_back(cell_text(*output, 0) + " " + cell_text(*output, 2) + " " +
                                                cell_text(*output, 5));
    }

    // Expected from engine SQL: the sums before each month's start, from the start key to the
    // month after the end key's, and the months in which each account has rows.
    const core::Date endKey(2004, 9, 1);
    std::vector<core::Date> monthStarts;
    for (core::Date d = start; d.ticks() <= core::Date(2004, 10, 1).ticks(); d = d.addMonths(1))
        monthStarts.push_back(d);
    std::map<uint64_t, std::map<std::string, core::Numeric>> sums;
    for (const core::Date& d : monthStarts) sums[d.ticks()] = sumsBefore(d);
    auto sumBefore = [&](const core::Date& d, const core::wstring& code) {
        const auto& atDate = sums[d.ticks()];
        auto found = atDate.find(core::to_utf8(accounts[code]));
        return found == atDate.end() ? core::Numeric() : found->second;
    };
    std::map<core::wstring, std::vector<core::Date>> months;
    {
        auto result = select(u"SELECT M.Account, M.Date FROM Movements M WHERE M.Date >= " + date_literal(start) +
                             u" AND M.Date <= " + date_literal(end) + u" GROUP BY M.Account, M.Date ORDER BY M.Date");
        while (result && result->next()) {
            TableRecordRef account;
            core::Date date;
            result->getReference(0, account);
            result->getDateTime(1, date);
            months[codeOf[account.toText()]].push_back(date);
        }
    }
    auto line = [](const core::Date& d, const core::Numeric& b0, const core::Numeric& b1) {
        return d.toAscii().substr(0, 8) + " " + b0.toAscii() + " " + b1.toAscii();
    };
    for (const auto& [code, literal] : accounts) {
        SCOPED_TRACE(core::to_utf8(code));
        const std::vector<core::Date>& own = months[code];
        std::vector<std::string> expected;
        const core::Numeric opening = sumBefore(start, code);
        if ((own.empty() || own.front().ticks() > start.ticks()) && !opening.isZero())
            expected.push_back(line(start, opening, opening));
        for (const core::Date& m : own)
            expected.push_back(line(m, sumBefore(m, code), sumBefore(m.addMonths(1), code)));
        const core::Numeric closing = sumBefore(endKey.addMonths(1), code);
        if ((own.empty() || own.back().ticks() < endKey.ticks()) && !closing.isZero())
            expected.push_back(line(endKey, closing, closing));
        EXPECT_EQ(got[code], expected);
    }
    // A1 and A2 have start and end rows; A0 and A3 have rows from the start key to the end key.
    const struct {
        const char16_t* code;
        size_t rows;
        const char* first;
        const char* last;
    } shapes[] = {
        {u"A0", 18, "20030401 ", "20040901 "},
        {u"A1", 12, "20030401 12.5 12.5", "20040901 "},
        {u"A2", 2, "20030401 200 200", "20040901 200 200"},
        {u"A3", 18, "20030401 0 3", "20040901 "},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(core::to_utf8(shape.code));
        const std::vector<std::string>& rows = got[shape.code];
        ASSERT_EQ(rows.size(), shape.rows);
        EXPECT_EQ(rows.front().rfind(shape.first, 0), 0u) << rows.front();
        EXPECT_EQ(rows.back().rfind(shape.last, 0), 0u) << rows.back();
    }
}

}  // namespace
}  // namespace korvane::query
