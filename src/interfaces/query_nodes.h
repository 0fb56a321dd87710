// The faces of the expression nodes that other components use beside IQueryExpression: the
// built-in function descriptor QueryFunction, the subquery expression's kind interface and the
// reference factory through which totals show their reference values.
#pragma once

#include <cstdint>

#include "interfaces/query.h"
#include "interfaces/table_record_ref.h"
#include "platform/core/guid.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace korvane {

namespace query {

class SqlSources;

// One built-in function of the query language. `arguments` is the call's argument list node;
// its operand i is argument i.
class QueryFunction : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{10628D12-8BC5-41D6-93F1-688CD204C030}");
    virtual core::wstring name(int32_t language) = 0;                                                     // slot 3
    virtual void emitSql(core::wstring& out, ExprNode& arguments, SqlSources* sources) = 0;               // slot 4
    virtual void resultType(core::TypeDomainPattern& out, ExprNode& arguments) = 0;                       // slot 5
    virtual int32_t minArgs() = 0;                                                                        // slot 6
    virtual int32_t maxArgs() = 0;                                                                        // slot 7
    virtual bool checkArguments(IQueryContext* context, ExprNode& arguments) = 0;                         // slot 8
    virtual void print(core::wstring& out, int32_t language, ExprNode& arguments, uint32_t options) = 0;  // slot 9
};

}  // namespace query

// The kind interface of a subquery expression; it adds no operation.
class IQuerySubqueryExpression : public IQueryExpression {
public:
    static constexpr core::GUID iid = core::make_guid("{9469E7F4-2451-4134-9AC1-4725596698C7}");
    static bool also_answers(const core::GUID& riid) { return riid == IQueryExpression::iid; }
};

// Makes the script value of a record reference; the result objects of a query give it to the
// totals when they show accumulated values.
class ITotalsReferenceFactory : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{19F1A070-3D4F-4261-839F-0D37160883A8}");
    virtual core::Value makeReference(const TableRecordRef& reference) = 0;  // slot 3
};

}  // namespace korvane
