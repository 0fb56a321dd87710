// The description of a compiled query handed to callers (QueryDescription, with the lists of the
// brace sections, QueryDescriptionLists), the description of one output column of a result
// (ResultColumnInfo) and the TOTALS-grouping view of the description.
#pragma once

#include <atomic>
#include <map>
#include <vector>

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

}  // namespace korvane::query
