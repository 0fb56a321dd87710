// The description of a compiled query handed to callers (QueryDescription, with the lists of the
// brace sections, QueryDescriptionLists), the description of one output column of a result
// (ResultColumnInfo) and the TOTALS-grouping view of the description.
#pragma once

#include <atomic>
#include <map>
#include <vector>

#include "interfaces/query.h"
#include "platform/core/object.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane::query {

using InterfaceList = std::vector<core::InterfacePtr<core::IUnknown>>;

class QueryDescription {
  public:
    struct Join {
        core::InterfacePtr<core::IUnknown> left;
        core::InterfacePtr<core::IUnknown> right;
        int32_t kind = 0;
        core::InterfacePtr<core::IUnknown> condition;
    };
    struct TotalsAggregate {
        int32_t selectIndex = 0;
        int32_t word = 0;
        int32_t aggregateCode = 0;
        int32_t balanceKind = 0;  // 2 storage flag 0x10, 1 flag 8, else 0
    };

    // Every list empty, every flag and count zero.
    void clear() { *this = QueryDescription(); }

    InterfaceList sources;
    std::vector<Join> joins;
    InterfaceList columns;
    InterfaceList unionParts;
    InterfaceList conditions;
    InterfaceList groupings;
    InterfaceList ordering;
    InterfaceList having;
    std::vector<TotalsAggregate> totalsAggregates;
    InterfaceList totalsGroupings;
    bool distinct = false;
    int32_t top = 0;
    bool forUpdate = false;
    InterfaceList forUpdateTables;
    bool autoOrder = false;
};

// The lists that the brace sections of a query text contribute.
class QueryDescriptionLists {
  public:
    void clear() { *this = QueryDescriptionLists(); }

    InterfaceList conditions;  // a section starting with WHERE
    InterfaceList totals;      // TOTALS BY
    InterfaceList ordering;    // ORDER BY
    InterfaceList select;      // SELECT
};

// The description of one output column of a result: name, type, named parts and children.
class ResultColumnInfo {
  public:
    struct Member {
        core::wstring name;
        core::TypeDomainPattern type;
    };

    void addRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int32_t referenceCount() const { return refs_.load(std::memory_order_relaxed); }

    // target = source, taking the new reference before the old one is released (so a descriptor
    // assigned to itself stays).
    static void assign(ResultColumnInfo*& target, ResultColumnInfo* source);

    core::wstring name;
    core::TypeDomainPattern type;
    std::map<int32_t, Member> members;
    std::vector<ResultColumnInfo*> children;  // counted

    ~ResultColumnInfo();

  private:
    std::atomic<int32_t> refs_{0};
};

// The view of one TOTALS BY grouping in a description (also answered as {3FDD31A0-...}).
class ITotalsGroupingView : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{9FF9899D-23F8-4C52-9D37-68038A3FA1D5}");
    static constexpr core::GUID second_iid = core::make_guid("{3FDD31A0-7440-4DBD-8396-793FDD038F5D}");
    static bool also_answers(const core::GUID& riid) { return riid == second_iid; }
    struct Periods {
        core::InterfacePtr<IQueryExpression> begin;
        core::InterfacePtr<IQueryExpression> end;
        int32_t period = 0;
    };
    // slot 3: the select index of the grouping column, -1 when it is not a visible item.
    virtual int32_t selectIndex() = 0;
    virtual int32_t reserved() = 0;  // slot 4: always -1
    // slot 5: the grouping expression into `out`, which is also the answer.
    virtual IQueryExpression* expression(core::InterfacePtr<IQueryExpression>& out) = 0;
    virtual bool groupsByValues() = 0;  // slot 6: unless ONLY HIERARCHY
    virtual bool hierarchy() = 0;       // slot 7
    virtual bool overall() = 0;         // slot 8
    // slot 9: false without a PERIODS part; else the begin and end expressions it has, the period.
    virtual bool periods(Periods& out) = 0;
    virtual bool name(core::wstring& out) = 0;  // slot 10: the name; answers whether the alias was given
    virtual bool hasFurther() = 0;              // slot 11
};

}  // namespace korvane::query
