// The description of one output column of a result (ResultColumnInfo). The compile-only
// description of a query and its lists are interfaces/query_description.h's.
#pragma once

#include <atomic>
#include <map>
#include <vector>

#include "interfaces/query.h"
#include "interfaces/query_description.h"
#include "platform/core/object.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane::query {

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
