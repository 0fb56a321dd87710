// The unary and binary families.
#include "query/nodes/operator_families.h"

#include "query/nodes/comparison_nodes.h"
#include "query/nodes/constant_node.h"

namespace korvane::query {

namespace {

// The pair counts as equal when it is (from, to); else the two must be equal.
bool operands_equal(const ExprNode* mine, const ExprNode* theirs, const ExprNode* from, const ExprNode* to) {
    return (mine == from && theirs == to) || ExprNode::isEqual(mine, theirs, from, to);
}

void replace_in(ExprNodeRef& operand, ExprNode* from, ExprNode* to) {
    if (!operand) return;
    if (ExprNode::isEqual(operand.get(), from, nullptr, nullptr))
        operand = ExprNodeRef(to);
    else
        operand->replace(from, to);
}

// The identifier that only one of both sides has.
core::CompositeID only_one(const core::CompositeID& a, const core::CompositeID& b) {
    const bool hasA = !a.isEmpty();
    const bool hasB = !b.isEmpty();
    if (hasA == hasB) return {};
    return hasA ? a : b;
}

}  // namespace

void fold_operand(ExprNodeRef& operand) {
    if (!operand || operand->kindId() == node_kind::constant) return;
    operand->foldConstants();
    if (operand->isConstant()) operand = folded_constant(*operand);
}

// --- unary family

void UnaryExprNode::destroy(int32_t flags) {
    operand_.reset();
    ExprNode::destroy(flags);
}

void UnaryExprNode::collectSourceAliases(std::set<core::wstring>& aliases) const {
    if (operand_) operand_->collectSourceAliases(aliases);
}

void UnaryExprNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    if (operand_) operand_->check(translator, scope, flag);
}

void UnaryExprNode::attachToQuery(ExprNode* columnSet) {
    if (operand_) operand_->attachToQuery(columnSet);
}

void UnaryExprNode::foldConstants() { fold_operand(operand_); }

void UnaryExprNode::fieldTraits(FieldTraits& out) {
    if (operand_)
        operand_->fieldTraits(out);
    else
        ExprNode::fieldTraits(out);
}

int32_t UnaryExprNode::uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) {
    return operand_ ? operand_->uniqueFieldOfKind(kind, out) : 0;
}

core::CompositeID UnaryExprNode::fieldId() const { return operand_ ? operand_->fieldId() : core::CompositeID(); }

int32_t UnaryExprNode::dependenceOn(ExprNode* field) { return operand_ ? operand_->dependenceOn(field) : 1; }

void UnaryExprNode::replace(ExprNode* from, ExprNode* to) { replace_in(operand_, from, to); }

bool UnaryExprNode::equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const {
    const ExprNode* theirs = other.operand(0);
    if (!operand_) return theirs == nullptr;
    return operands_equal(operand_.get(), theirs, from, to);
}

// --- binary family

void BinaryExprNode::destroy(int32_t flags) {
    left_.reset();
    right_.reset();
    ExprNode::destroy(flags);
}

void BinaryExprNode::collectSourceAliases(std::set<core::wstring>& aliases) const {
    if (left_) left_->collectSourceAliases(aliases);
    if (right_) right_->collectSourceAliases(aliases);
}

void BinaryExprNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    if (left_) left_->check(translator, scope, flag);
    if (right_) right_->check(translator, scope, flag);
}

void BinaryExprNode::attachToQuery(ExprNode* columnSet) {
    if (left_) left_->attachToQuery(columnSet);
    if (right_) right_->attachToQuery(columnSet);
}

bool BinaryExprNode::containsAggregate() const {
    return (left_ && left_->containsAggregate()) || (right_ && right_->containsAggregate());
}

bool BinaryExprNode::isConstant() const {
    return (!left_ || left_->isConstant()) && (!right_ || right_->isConstant());
}

void BinaryExprNode::foldConstants() {
    fold_operand(left_);
    fold_operand(right_);
}

void BinaryExprNode::fieldTraits(FieldTraits& out) {
    FieldTraits l, r;
    left_->fieldTraits(l);
    right_->fieldTraits(r);
    out = FieldTraits();
    out.flag = l.flag | r.flag;
    out.ids[0] = only_one(l.ids[0], r.ids[0]);
    out.ids[1] = only_one(l.ids[1], r.ids[1]);
}

int32_t BinaryExprNode::uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) {
    const int32_t l = left_->uniqueFieldOfKind(kind, out);
    if (l == 2) return 2;
    const int32_t r = right_->uniqueFieldOfKind(kind, out);
    if (r == 2) return 2;
    if (l == 0) return r;
    return r == 1 ? 2 : 1;
}

int32_t BinaryExprNode::dependenceOn(ExprNode* field) {
    const int32_t l = left_->dependenceOn(field);
    if (l == 2) return 2;
    const int32_t r = right_->dependenceOn(field);
    if (r == 2) return 2;
    return l == 1 && r == 1 ? 1 : 0;
}

void BinaryExprNode::replace(ExprNode* from, ExprNode* to) {
    replace_in(left_, from, to);
    replace_in(right_, from, to);
}

bool BinaryExprNode::equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const {
    const auto& theirs = static_cast<const BinaryExprNode&>(other);
    return operands_equal(left_.get(), theirs.left_.get(), from, to) &&
           operands_equal(right_.get(), theirs.right_.get(), from, to);
}

core::InterfacePtr<IQueryExpression> BinaryExprNode::asValue() {
    return wrap_node(this, WrapperKind::binary,
                     [](ExprNode& node) { return static_cast<BinaryExprNode&>(node).operatorCode(); });
}

core::wstring emit_run_term(ExprNode& node, int32_t usage, int32_t runPrecedence) {
    // A comparison is bare as a term of a run of conditions (alone it keeps its bracket).
    if (runPrecedence > 0 && (usage & usageConditionMask) && dynamic_cast<ComparisonNode*>(&node) != nullptr)
        return node.emitSql(usage, nullptr, false, emit_chain_term);
    auto* binary = dynamic_cast<BinaryExprNode*>(&node);
    if (binary != nullptr && binary->chainOperator() != nullptr && binary->precedence() >= runPrecedence)
        return binary->emitOperator(usage, nullptr, 0, false);
    return node.emitSql(usage, nullptr, false, 0);
}

core::wstring BinaryExprNode::emitOperator(int32_t usage, SqlSources* sources, uint32_t options, bool bracketed) {
    // The steps of a chain of one level read from the left (a + b - c, a AND b AND c), gathered
    // without recursion: the engine SQL reads the run from the left as the query language does.
    std::vector<const BinaryExprNode*> steps{this};
    for (;;) {
        const auto* left = dynamic_cast<const BinaryExprNode*>(steps.back()->left_.get());
        if (!left || !left->chainOperator() || left->precedence() != precedence()) break;
        steps.push_back(left);
    }
    // The terms of AND and OR that are comparisons are written without brackets of their own.
    const bool logical = precedence() <= 2;
    const auto term = [&](ExprNode& node) {
        const bool comparison = logical && dynamic_cast<ComparisonNode*>(&node) != nullptr;
        return node.emitSql(usage, sources, false, comparison ? options | emit_chain_term : options & ~emit_chain_term);
    };
    core::wstring text = bracketed ? u"(" : u"";
    text += term(*steps.back()->left_);
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        text += u' ';
        text += (*step)->chainOperator();
        text += u' ';
        text += term(*(*step)->right_);
    }
    if (bracketed) text += u')';
    return text;
}

core::wstring BinaryExprNode::printOperator(const core::wstring& op, int32_t language, uint32_t options) {
    const int32_t own = precedence();
    core::wstring l = left_->print(language, options);
    core::wstring r = right_->print(language, options);
    if (left_->precedence() < own) l = u"(" + l + u")";
    if (right_->precedence() <= own) r = u"(" + r + u")";
    return l + u" " + op + u" " + r;
}

}  // namespace korvane::query
