// The parameters of virtual tables: the holder that carries a condition parameter, the record of
// a bound virtual table's columns, and the texts of a source's arguments that its view answers.
#pragma once

#include <mutex>
#include <vector>

#include "interfaces/table_condition.h"
#include "interfaces/table_source.h"
#include "platform/core/object.h"
#include "query/compiler/expr_node_ref.h"

namespace korvane::query {

class QuerySource;

// The condition argument of a kind 2 parameter with the fields it may name; the table has it
// written as engine SQL for its own names.
class VirtualTableConditionHolder final : public core::Implements<IVirtualTableCondition> {
public:
    VirtualTableConditionHolder(ExprNode* condition, std::vector<core::InterfacePtr<core::IUnknown>> allowedFields);

    void writeSql(core::wstring& out, const std::vector<std::pair<core::wstring, core::wstring>>& nameMap) override;
    void collectedIds(std::vector<core::CompositeID>& out) override;
    ExprNode* condition() const { return condition_.get(); }

private:
    std::mutex mutex_;
    ExprNodeRef condition_;
    std::vector<core::InterfacePtr<core::IUnknown>> allowedFields_;
    std::vector<core::CompositeID> ids_;
};

// A bound virtual table: the table, the column objects of its definition, the parameter values
// and the columns the table lists as its identities, in that list's order.
struct VirtualTableInstance {
    core::InterfacePtr<IQuerySource> table;
    ColumnList columns;
    std::vector<core::GenericValue> values;
    ColumnList identityColumns;

    void assign(IQuerySource* source, const std::vector<core::CompositeID>& definitions,
                const std::vector<core::GenericValue>& parameterValues);
};

// The texts of a source's virtual-table arguments in a language (a list of several values in
// parentheses); empty without arguments. The source's view answers them.
void source_parameter_texts(const QuerySource& source, std::vector<core::wstring>& out, int32_t language);

}  // namespace korvane::query
