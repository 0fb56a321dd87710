// The TOTALS-grouping view. Of the item it reports: the name (its alias or the OVERALL word) and
// whether the alias was given, OVERALL, HIERARCHY, whether it also groups by the values
// (elementTotals: unless ONLY HIERARCHY), its select index (selectIndex, else boundIndex), its
// PERIODS part, and as the further member the PERIODS flag.
#include "query/nodes/totals_grouping_view.h"

#include "platform/core/object.h"
#include "query/nodes/expr_node.h"

namespace korvane::query {

namespace {

class TotalsGroupingView final : public core::Implements<ITotalsGroupingView> {
public:
    TotalsGroupingView(const ParsedItem& item, int32_t visibleItems) : item_(item), visibleItems_(visibleItems) {}

    int32_t selectIndex() override {
        const int32_t index = item_.selectIndex != -1 ? item_.selectIndex : item_.boundIndex;
        return index < visibleItems_ ? index : -1;
    }
    int32_t reserved() override { return -1; }
    IQueryExpression* expression(core::InterfacePtr<IQueryExpression>& out) override {
        out = item_.expression ? item_.expression->asValue() : nullptr;
        return out.get();
    }
    bool groupsByValues() override { return item_.elementTotals; }
    bool hierarchy() override { return item_.hierarchy; }
    bool overall() override { return item_.overall; }
    bool periods(Periods& out) override {
        if (item_.words[4] == 0) return false;
        if (item_.periodsBegin) out.begin = item_.periodsBegin->asValue();
        if (item_.periodsEnd) out.end = item_.periodsEnd->asValue();
        out.period = item_.words[4];
        return true;
    }
    bool name(core::wstring& out) override {
        out = item_.name;
        return item_.aliasGiven;
    }
    bool hasFurther() override { return item_.periodsFlag; }

private:
    ParsedItem item_;
    int32_t visibleItems_;
};

}  // namespace

core::InterfacePtr<ITotalsGroupingView> make_totals_grouping_view(const ParsedItem& item, int32_t visibleItems) {
    return core::InterfacePtr<ITotalsGroupingView>(new TotalsGroupingView(item, visibleItems));
}

}  // namespace korvane::query
