// The arithmetic nodes.
#include "query/nodes/arithmetic_nodes.h"

#include "platform/core/numeric.h"
#include "platform/core/type_ids.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"

namespace korvane::query {

namespace {

// Shared by unary minus, "*", "/" and "-"; "+" does not use it, since it also takes strings and
// compares its two sides itself.
const std::unordered_set<int> numeric_operand_types{core::Type::Number};

bool numeric_operand(QueryTranslator& translator, ExprNode& operand) {
    auto context = translator.context();
    return check_operand_types(context.get(), operand.resultType(), numeric_operand_types, false, false);
}

// The pattern with numeric qualifiers (0, 0, false): the width of a computed number is open.
core::TypeDomainPattern open_number(core::TypeDomainPattern pattern) {
    pattern.setNumericQualifiers(core::NumericQualifiers(0, 0, false));
    return pattern;
}

}  // namespace

// --- unary minus

void NegateNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    // The base check runs first, then the operand's result type is tested. Without an operand the
    // type test is skipped.
    UnaryExprNode::check(translator, scope, flag);
    if (operand_ && !numeric_operand(translator, *operand_)) throw_select_exception(7, u"-");
}

bool NegateNode::checkUsage(int32_t usage, QueryTranslator& translator) {
    // Two conditions: the operand takes the usage, and the usage holds at least one value bit. A
    // usage with no value bit is refused even if the operand would accept it.
    return operand_ && operand_->checkUsage(usage, translator) && (usage & usageValueMask);
}

core::wstring NegateNode::emitSql(int32_t usage, SqlSources* sources, bool, uint32_t options) {
    if (!operand_) return {};
    // The parentheses are needed: a minus over a minus gives -(-(x)), while --x would start a
    // comment in SQL. They also keep a sum whole, as in -(a + b).
    return u"-(" + operand_->emitSql(usage, sources, false, options) + u")";
}

core::TypeDomainPattern NegateNode::resultType() {
    return operand_ ? open_number(operand_->resultType()) : core::TypeDomainPattern();
}

core::Value NegateNode::evaluate() {
    // A missing operand and a value that is not a number both end as an empty optional, so one
    // test covers them before the value is dereferenced.
    const std::optional<core::Numeric> value = operand_ ? operand_->evaluate().getNumeric() : std::nullopt;
    if (!value) throw_select_exception(7, u"-");
    return core::Value(-*value);
}

core::wstring NegateNode::print(int32_t language, uint32_t options) {
    if (!operand_) return {};
    return u"-(" + operand_->print(language, options) + u")";
}

// --- "*", "/", "-"

void NumericBinaryNode::checkOver(QueryTranslator& translator, const core::TypeDomainPattern& left) {
    // The left side arrives as a type, the right one is read from right_, which must be set here
    // because it is dereferenced at once. A failure on either side raises the same error, carrying
    // the node's own operator.
    auto context = translator.context();
    if (!check_operand_types(context.get(), left, numeric_operand_types, false, false) ||
        !numeric_operand(translator, *right_))
        throw_select_exception(7, op_);
}

bool NumericBinaryNode::usageOver(bool leftAccepted, int32_t usage, QueryTranslator& translator) {
    // A refused left side ends the test, so the right operand is then not asked.
    return leftAccepted && right_->checkUsage(usage, translator) && (usage & usageValueMask);
}

core::TypeDomainPattern NumericBinaryNode::resultOver(core::TypeDomainPattern left) {
    // The left type is enough for the result: checkOver accepts numbers only on both sides, and
    // the qualifiers are opened anyway.
    return right_ ? open_number(std::move(left)) : core::TypeDomainPattern();
}

core::Value NumericBinaryNode::evaluateOver(const core::Value& leftValue) {
    const std::optional<core::Numeric> left = leftValue.getNumeric();
    // The right operand is evaluated only when the left value is a number; otherwise the right
    // stays empty and the next line throws.
    const std::optional<core::Numeric> right = left ? right_->evaluate().getNumeric() : std::nullopt;
    if (!left || !right) throw_select_exception(7, op_);
    return core::Value(compute(*left, *right));
}

core::Numeric MultiplyNode::compute(const core::Numeric& left, const core::Numeric& right) const {
    return left * right;
}
core::Numeric DivideNode::compute(const core::Numeric& left, const core::Numeric& right) const { return left / right; }
core::Numeric SubtractNode::compute(const core::Numeric& left, const core::Numeric& right) const {
    return left - right;
}

// --- "+"

void AddNode::checkOver(QueryTranslator&, const core::TypeDomainPattern& l) {
    const core::TypeDomainPattern r = right_->resultType();
    // isSingle on both sides comes first, so that types()[0] exists when it is read. A number with
    // a string fails here, as do operands of several possible types.
    bool accepted = l.isSingle() && r.isSingle() && l.types()[0] == r.types()[0];
    if (accepted) {
        const core::GUID& type = l.types()[0];
        // Length 0 stands for a string without a limit: lengths 10 and 5 pass, 10 and 0 are
        // refused.
        accepted = type == core::type_id_number || (type == core::type_id_string && l.stringQualifiers().length != 0 &&
                                                    r.stringQualifiers().length != 0);
    }
    if (!accepted) throw_select_exception(7, u"+");
}

bool AddNode::usageOver(bool leftAccepted, int32_t usage, QueryTranslator& translator) {
    return leftAccepted && right_->checkUsage(usage, translator) && (usage & usageValueMask);
}

core::TypeDomainPattern AddNode::resultOver(core::TypeDomainPattern pattern) {
    if (!right_) return {};
    // An empty pattern has no first type, so it must leave before types()[0] is read.
    if (pattern.isEmpty()) return pattern;
    if (pattern.types()[0] == core::type_id_string) {
        const core::StringQualifiers l = pattern.stringQualifiers();
        const core::StringQualifiers r = right_->resultType().stringQualifiers();
        // Limited lengths add up: 10 and 5 give 15. If either is 0 the result is 0 as well, not
        // the other length.
        const uint32_t length = l.length != 0 && r.length != 0 ? l.length + r.length : 0;
        // The joined string is of fixed length only when both sides are fixed and limited; one
        // variable side makes it variable.
        pattern.setStringQualifiers(core::StringQualifiers(length, length == 0 || l.variable || r.variable));
    } else if (pattern.types()[0] == core::type_id_number) {
        pattern = open_number(std::move(pattern));
    }
    return pattern;
}

core::Value AddNode::evaluateOver(const core::Value& left) {
    // Numbers are tried first. A left number whose right side is not a number falls through to the
    // strings, where the error is raised unless both sides give a string.
    if (const std::optional<core::Numeric> l = left.getNumeric()) {
        if (const std::optional<core::Numeric> r = right_->evaluate().getNumeric()) return core::Value(*l + *r);
    }
    const std::optional<core::wstring> l = left.getString();
    const std::optional<core::wstring> r = l ? right_->evaluate().getString() : std::nullopt;
    if (!l || !r) throw_select_exception(7, u"+");
    return core::Value(*l + *r);
}

}  // namespace korvane::query
