// korvane::ColumnIndex: a list of column descriptors with their lookup by compound id and by each
// of their names (letter case ignored); the first column under a key keeps it.
#pragma once

#include <unordered_map>

#include "interfaces/table_source.h"
#include "platform/core/case_fold.h"

namespace korvane {

class ColumnIndex {
public:
    ColumnIndex();

    void assign(const ColumnList& columns);
    const ColumnList& columns() const { return columns_; }
    IColumn* byName(core::wstring_view name) const;
    IColumn* byId(const core::CompositeID& id) const;

private:
    struct NoCaseHash {
        size_t operator()(const core::wstring& s) const { return core::hash_nocase(s); }
    };
    struct NoCaseEqual {
        bool operator()(const core::wstring& a, const core::wstring& b) const { return core::equals_nocase(a, b); }
    };

    ColumnList columns_;
    std::unordered_map<core::CompositeID, IColumn*> byId_;
    std::unordered_map<core::wstring, IColumn*, NoCaseHash, NoCaseEqual> byName_;
};

}  // namespace korvane
