// ConstantNode: a literal or a folded value; and the two writers of a value's literal text,
// write_sql_literal (engine SQL) and print_query_literal (query text).
#pragma once

#include "query/nodes/expr_node.h"

namespace korvane::query {

class ConstantNode final : public ExprNode {
public:
    explicit ConstantNode(core::Value value) : value_(std::move(value)) {}
    // A parameter folded where it stands: the compile takes only its type, and the engine SQL and
    // the query text show the value the parameter holds when they are written. Whatever reads the
    // value itself (evaluate, a comparison with another constant) notes that the model took it.
    ConstantNode(QueryTranslator& query, core::wstring parameter);

    const core::Value& value() const { return value_; }
    // Whether the node stands for a parameter of a query that is still there.
    bool boundToParameter() const { return query_ != nullptr; }

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::constant; }
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::TypeDomainPattern resultType() override;
    bool isConstant() const override { return true; }
    core::Value evaluate() override;
    core::wstring print(int32_t language, uint32_t options) override;
    core::InterfacePtr<IQueryExpression> asValue() override;
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;

private:
    // The parameter's value now, or the folded value when there is no parameter behind it or
    // parameter values are deferred.
    core::Value currentValue() const;

    const core::Value value_;
    LifeLink<QueryTranslator> query_;  // not counted; null once the query is gone
    core::wstring parameter_;          // the folded parameter's name, empty for a literal
};

// The constant that stands for a constant expression once folded: a bare parameter stays bound
// to its name, anything else becomes its value.
ExprNodeRef folded_constant(ExprNode& node);

// The engine SQL literal of a value. Lists and arrays are written as a comma-separated run of
// their (flattened) items only with `literal` set; error 7 otherwise, and for a date value without
// a date ("DATETIME") or an object that is no reference, list or array.
// The type of a literal value: its own type; a string's length (at least 1, variable); a number's
// scale with as many digits as it needs (12.50 keeps its two decimals). Undefined gives no type.
core::TypeDomainPattern literal_result_type(const core::Value& value);

core::wstring write_sql_literal(const core::Value& value, bool literal);
// The query text of a value in language 0 or 1; object values print as the empty text.
core::wstring print_query_literal(const core::Value& value, int32_t language);

}  // namespace korvane::query
