// QueryResultColumn: the script value of one visible column of a query result, with the
// properties Name, Width and ValueType read from the result's column descriptor.
#pragma once

#include <cstdint>
#include <mutex>

#include "interfaces/query_result.h"
#include "platform/core/context_def_extern_base.h"
#include "platform/core/object.h"
#include "platform/core/value_impl_base.h"

namespace korvane::query {

class QueryResultData;

class QueryResultColumn final
    : public core::Implements<core::ValueImplBase, core::ContextDefExternBase, IQueryResultColumnRef> {
public:
    QueryResultColumn();
    ~QueryResultColumn() override;

    // An unbound column (one reference) whose definition is the QueryResultColumn type's (or the
    // one given); null when it cannot be made.
    static core::InterfacePtr<QueryResultColumn> create(core::IContextDefBase* definition = nullptr);
    // Binds the script context to the QueryResultColumn definition (also for columns made by
    // class id).
    core::HRESULT finalConstruct() override;
    void bind(QueryResultData* result, int32_t columnNumber);

    // IContext: the three properties; nothing is writable and there are no methods.
    bool getPropVal(int32_t prop, core::GenericValue& out) override;
    bool setPropVal(int32_t, const core::GenericValue&) override { return false; }
    bool call(int32_t, core::GenericValue*, std::vector<core::GenericValue*>&) override { return false; }

    // IQueryResultColumnRef
    int32_t columnNumber() override { return columnNumber_; }
    core::InterfacePtr<core::IUnknown> resultData() override;
    QueryResultData* result() const { return resultData_.get(); }

private:
    core::InterfacePtr<QueryResultData> resultData_;
    int32_t columnNumber_ = 0;
    std::mutex criticalSection_;  // kept for the component model; no operation takes it
};

}  // namespace korvane::query
