// PeriodTotals as callers outside the module reach it: created by its class id through the
// process once the module has started.
#include <gtest/gtest.h>

#include "interfaces/period_totals.h"
#include "query/results/record_rows.h"
#include "support/started_module.h"

namespace korvane {
namespace {

using namespace korvane::testing;

class PeriodTotalsModuleTest : public test_support::StartedModuleTest {};

TEST_F(PeriodTotalsModuleTest, CreatedByClassIdAnswersIPeriodTotals) {
    auto totals = process_->createObject<IPeriodTotals>(CLSID_PeriodTotals);
    ASSERT_TRUE(totals);
    // The class has no script name and no category.
    core::InterfacePtr<core::IUnknown> byName;
    EXPECT_FALSE(
        core::succeeded(process_->createObjectByName(u"PeriodTotals", nullptr, core::IUnknown::iid, byName.putVoid())));

    auto balances = make_records(2, {{str(u"A"), num("7")}});
    auto movements = make_records(4, {{day(2003, 2, 1), str(u"A"), num("1"), num("0")}});
    uint8_t flags[period_value_count] = {};
    flags[value_opening] = flags[value_closing] = 1;
    auto output = totals->calculate(balances.get(), movements.get(), core::Date(2003, 1, 1), {}, core::Date(2003, 2, 1),
                                    {}, period_month, run_actions, 1, 1, flags, false, false);
    ASSERT_TRUE(output);
    EXPECT_EQ(row_texts(*output), (std::vector<std::string>{"20030201 A 7 8"}));
}

}  // namespace
}  // namespace korvane
