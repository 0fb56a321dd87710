// Parameters.
#include "query/nodes/parameter_node.h"

#include "platform/core/case_fold.h"
#include "platform/core/type_ids.h"
#include "query/compiler/query_translator.h"
#include "query/nodes/constant_node.h"

namespace korvane::query {

// Stands for a named query parameter whose text, type and value are looked up by name in the
// translator that check stores. Until then it is written as NULL, has an empty type pattern and
// evaluates to a default value, so check has to come first. A clone takes the translator along and
// needs no check of its own.
ExprNodeRef ParameterNode::clone() const {
    auto* copy = new ParameterNode(name_);
    copy->query_ = query_;
    copy->copyAliasesFrom(*this);
    return ExprNodeRef(copy);
}

void ParameterNode::check(QueryTranslator& translator, QueryScope*, int32_t) { query_ = &translator; }

bool ParameterNode::checkUsage(int32_t usage, QueryTranslator&) { return value_usage_allowed(*this, usage); }

core::wstring ParameterNode::emitSql(int32_t, SqlSources*, bool literal, uint32_t) {
    if (!query_ || query_->rootParametersDeferred()) return u"NULL";
    // A slot takes precedence; an empty one means the value is written into the text instead.
    if (core::wstring slot = query_->parameterSlot(name_, literal); !slot.empty()) return slot;
    // The statement is written anew at each run, with the value the parameter holds then.
    return query_->parameterText(name_, literal);
}

core::TypeDomainPattern ParameterNode::resultType() {
    core::TypeDomainPattern pattern;
    if (!query_) return pattern;
    // The type follows the value held at the time of the call, so it can change when the parameter
    // is set again.
    const core::Value value = query_->currentParameterValue(name_);
    // The Undefined type stays out of a parameter's result type.
    if (value.typeId() == core::type_id_excluded) return pattern;
    return literal_result_type(value);
}

core::Value ParameterNode::evaluate() { return query_ ? query_->parameterValue(name_) : core::Value(); }

bool ParameterNode::suggestName(core::wstring& out, int32_t, bool) {
    out = name_;
    return true;
}

core::InterfacePtr<IQueryExpression> ParameterNode::asValue() { return wrap_node(this, WrapperKind::parameter); }

bool ParameterNode::equalsSameKind(const ExprNode& other, const ExprNode*, const ExprNode*) const {
    // Names match without regard to case, and the translators are not compared.
    return core::equals_nocase(name_, static_cast<const ParameterNode&>(other).name_);
}

}  // namespace korvane::query
