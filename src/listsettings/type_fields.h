// TypeFields: the field sources that a value type offers (for a reference type, the tables of the
// referenced objects), through the query compiler's context set up for the current infobase.
#pragma once

#include <vector>

#include "interfaces/query.h"
#include "interfaces/table_source.h"
#include "platform/core/type_domain_pattern.h"

namespace korvane {

class TypeFields {
public:
    // The context is made through the process on first use; a given one is used as it is.
    TypeFields() = default;
    explicit TypeFields(IQueryContext* context) : context_(context), tried_(true) {}

    // The field sources of one type, in the context's order (none without a context).
    void sourcesOf(const core::GUID& typeId, std::vector<core::InterfacePtr<ITableNames>>& out);
    // Resolves segments[from..] below `type`: true when some field of some source of each step
    // names the segment; `outType` is the union of the types reached, `outPresentation` the
    // presentations of the first resolution joined by ".".
    bool resolvePath(const core::TypeDomainPattern& type, const std::vector<core::wstring>& segments, size_t from,
                     core::TypeDomainPattern& outType, core::wstring& outPresentation);

private:
    IQueryContext* context();

    core::InterfacePtr<IQueryContext> context_;
    bool tried_ = false;
};

}  // namespace korvane
