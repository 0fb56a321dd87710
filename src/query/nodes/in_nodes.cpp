// IN over a subquery and over a list.
#include "query/nodes/in_nodes.h"

#include "interfaces/query_nodes.h"
#include "listsettings/list_settings_functions.h"
#include "platform/core/type_domain.h"
#include "platform/core/type_ids.h"
#include "query/compiler/query_terms.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/comparison_nodes.h"
#include "query/nodes/constant_node.h"
#include "query/nodes/expr_list_node.h"

namespace korvane::query {

namespace {

// The simple types that IN compares as single values; checkColumn and comparable_type both test
// against this set.
const std::unordered_set<int> comparable{core::Type::Null, core::Type::Boolean, core::Type::Number, core::Type::String,
                                         core::Type::Date};

// Marked noreturn because callers go on to dereference the pointer they have just tested, as
// checkValues does with a null item.
[[noreturn]] void refuse_in_types() { throw_select_exception(33, {}); }

bool comparable_type(IQueryContext* context, ExprNode& node) {
    return check_operand_types(context, node.resultType(), comparable, true, false);
}

// checkValues lets these two kinds through without a type test when there is no composite value or
// when the tested value is the composite one.
bool is_constant_or_parameter(const ExprNode& node) {
    return node.kindId() == node_kind::constant || node.kindId() == node_kind::parameter;
}

// The downcast holds because the SubqueryNode constructor stores nothing but a QueryTranslator,
// through its IQuery base. The result is a raw pointer: the reference taken here ends with the
// expression, and nested_ keeps the query alive.
QueryTranslator* translator_of(const core::InterfacePtr<core::IUnknown>& nested) {
    return static_cast<QueryTranslator*>(static_cast<IQuery*>(nested.query<IQuery>().get()));
}

}  // namespace

// --- the subquery

SubqueryNode::SubqueryNode(QueryTranslator* nested) {
    // With a null query nested_ stays empty, and the methods below then answer with empty text,
    // zero operands or null.
    if (nested) nested_ = core::InterfacePtr<core::IUnknown>(static_cast<IQuery*>(nested));
}

QueryTranslator* SubqueryNode::nested() const { return nested_ ? translator_of(nested_) : nullptr; }

void SubqueryNode::destroy(int32_t flags) {
    nested_.reset();
    ExprNode::destroy(flags);
}

// The copy shares the nested query instead of duplicating it, so both nodes count a reference to
// one translator, compare equal, and find it already compiled once either has been checked.
ExprNodeRef SubqueryNode::clone() const {
    auto* copy = new SubqueryNode(nested());
    ExprNodeRef holder(copy);
    for (const auto& [part, name] : aliases()) copy->setAlias(part, name);
    return holder;
}

void SubqueryNode::check(QueryTranslator& translator, QueryScope*, int32_t) {
    QueryTranslator* query = nested();
    if (!query) return;
    // A nested query is analysed once per compile: the enclosing clauses may be checked more than
    // once, and analysing it again at each would double the work at every level of nesting.
    if (query->compiled()) {
        // The item count is tested on this path too, so an enclosing clause that is checked again
        // still gets error 36.
        checkSelectItems();
        return;
    }
    // The outer root's settings are handed down before the passes run, so that the nested query is
    // compiled under them.
    query->setParametersDeferred(translator.rootParametersDeferred());
    query->setBraceMode(translator.rootBraceMode());
    query->runPrepasses();
    query->analyze(false);
    checkSelectItems();
}

void SubqueryNode::checkSelectItems() const {
    QueryTranslator* query = nested();
    // SELECT a, b gives two items and raises 36; a node without a nested query passes.
    if (query && query->selectItems().size() != 1) throw_select_exception(36, {});
}

// The arguments are ignored because the nested query writes a whole statement of its own. The
// parentheses come from here, so InSubqueryNode adds none after IN.
core::wstring SubqueryNode::emitSql(int32_t, SqlSources*, bool, uint32_t) {
    QueryTranslator* query = nested();
    if (!query) return {};
    return u"(" + query->statementText() + u")";
}

core::wstring SubqueryNode::print(int32_t language, uint32_t) {
    QueryTranslator* query = nested();
    return u"(" + (query ? query->printQueryText(language) : core::wstring()) + u")";
}

int32_t SubqueryNode::operandCount() const {
    QueryTranslator* query = nested();
    return query ? static_cast<int32_t>(query->selectItems().size()) : 0;
}

// The index must lie within operandCount(), since the select item found is dereferenced untested.
ExprNode* SubqueryNode::operand(int32_t index) const {
    QueryTranslator* query = nested();
    return query ? query->selectItem(index)->node.get() : nullptr;
}

// Equality is identity of the nested query: two queries with the same text but separate
// translators differ, and the from/to substitution plays no part.
bool SubqueryNode::equalsSameKind(const ExprNode& other, const ExprNode*, const ExprNode*) const {
    return nested() == static_cast<const SubqueryNode&>(other).nested();
}

core::InterfacePtr<IQueryExpression> SubqueryNode::asValue() { return wrap_node(this, WrapperKind::subquery); }

// --- IN (SELECT ...)

InSubqueryNode::InSubqueryNode(ExprNode* tested, QueryTranslator* nested)
    : UnaryExprNode(tested), subquery_(new SubqueryNode(nested)) {}

void InSubqueryNode::destroy(int32_t flags) {
    subquery_.reset();
    UnaryExprNode::destroy(flags);
}

ExprNodeRef InSubqueryNode::clone() const {
    ExprNodeRef tested = operand_ ? operand_->clone() : nullptr;
    return ExprNodeRef(new InSubqueryNode(tested.get(), subquery_->clone()));
}

void InSubqueryNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    UnaryExprNode::check(translator, scope, flag);
    // This has to precede checkColumn, which reads result types from the select items that the
    // nested analysis prepares. It also guarantees that a present nested query has one item, so
    // the loop there runs once.
    subquery_->check(translator, scope, flag);
    checkColumn(translator);
}

void InSubqueryNode::checkColumn(QueryTranslator& translator) const {
    auto context = translator.context();
    for (int32_t i = 0; i < subquery_->operandCount(); ++i) {
        ExprNode* column = subquery_->operand(i);
        if (!column) continue;
        const core::TypeDomainPattern type = column->resultType();
        // The count is tested before the kind: a column that may hold Number or String gets 60,
        // although IN can compare either type alone.
        if (core::TypeDomain(type).types().size() > 1) throw_select_exception(60, {});
        if (!check_operand_types(context.get(), type, comparable, true, false)) refuse_in_types();
    }
}

// IN is a condition, not a selectable value: a usage with neither the condition bit nor the having
// bit is refused.
bool InSubqueryNode::checkUsage(int32_t usage, QueryTranslator&) {
    return (usage & (usageCondition | usageHaving)) != 0;
}

core::TypeDomainPattern InSubqueryNode::resultType() { return core::TypeDomainPattern(core::type_id_boolean); }

core::wstring InSubqueryNode::emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) {
    core::wstring text = operand_ ? operand_->emitSql(usage, sources, false, options) : core::wstring();
    return text + u" IN " + subquery_->emitSql(usage, sources, literal, options);
}

core::wstring InSubqueryNode::print(int32_t language, uint32_t options) {
    core::wstring text = operand_ ? operand_->print(language, options) : core::wstring();
    return text + u" " + query_term(termIn, language) + u" " + subquery_->print(language, options);
}

void InSubqueryNode::collectSourceAliases(std::set<core::wstring>& aliases) const {
    UnaryExprNode::collectSourceAliases(aliases);
    subquery_->collectSourceAliases(aliases);
}

void InSubqueryNode::attachToQuery(ExprNode* columnSet) {
    UnaryExprNode::attachToQuery(columnSet);
    subquery_->attachToQuery(columnSet);
}

bool InSubqueryNode::equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const {
    return UnaryExprNode::equalsSameKind(other, from, to) &&
           ExprNode::isEqual(subquery_.get(), static_cast<const InSubqueryNode&>(other).subquery_.get(), from, to);
}

// --- IN (a, b, ...)

void operand_parts(core::IUnknown* component, ExprNode& operand, std::vector<core::wstring>& out) {
    // Clearing first lets emitSql reuse one vector for all items. An empty result tells the caller
    // that the operand has no parts.
    out.clear();
    if (operand.componentCount() != 0) {
        operand.emitComponentSql(out);
        return;
    }
    if (!operand.isConstant()) return;
    // A constant is split by the driver's component, so its literals can be paired by position
    // with the component texts of a composite operand.
    for (const core::Value& part : split_composite_value(component, operand.evaluate()))
        out.push_back(write_sql_literal(part, false));
}

// The list node exists from the start, even with no items, because the methods below dereference
// right_ without a test.
InListNode::InListNode(ExprNode* tested) : BinaryExprNode(tested, nullptr) { right_ = ExprNodeRef(new ExprListNode()); }

// The tested value takes precedence over the items. If it is not composite, the first composite
// item drives: for 5 IN (&P, a, b) with a and b composite, that is a.
ExprNode* InListNode::driver(ExprNode& tested) const {
    if (tested.componentCount() != 0) return &tested;
    for (int32_t i = 0; i < right_->operandCount(); ++i) {
        ExprNode* item = right_->operand(i);
        if (item && item->componentCount() != 0) return item;
    }
    return nullptr;
}

void InListNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    BinaryExprNode::check(translator, scope, flag);
    // The tested value is passed separately so that InHierarchyListNode can reuse checkValues with
    // the column of a one-column set.
    checkValues(translator, *left_);
}

void InListNode::checkValues(QueryTranslator& translator, ExprNode& tested) {
    auto context = translator.context();
    ExprNode* composite = driver(tested);
    if (!composite) {
        if (!comparable_type(context.get(), tested)) refuse_in_types();
        for (int32_t i = 0; i < right_->operandCount(); ++i) {
            ExprNode* item = right_->operand(i);
            // Without a driver a null item is skipped, whereas both composite cases below refuse
            // it.
            if (item && !is_constant_or_parameter(*item) && !comparable_type(context.get(), *item)) refuse_in_types();
        }
        return;
    }
    const core::TypeDomainPattern type = composite->resultType();
    if (composite == &tested) {
        // A composite tested value: constants and parameters are split by it, composite items
        // must be of its type.
        for (int32_t i = 0; i < right_->operandCount(); ++i) {
            ExprNode* item = right_->operand(i);
            if (!item) refuse_in_types();
            if (is_constant_or_parameter(*item)) continue;
            if (item->componentCount() == 0 || !(item->resultType() == type)) refuse_in_types();
        }
        return;
    }
    // A composite item drives: the tested value must be of its type and give parts, as must every item.
    if (!(tested.resultType() == type) || !tested.isConstant()) refuse_in_types();
    // The driving item is visited as well and passes through its own components. Whether the part
    // counts agree is tested later, in emitSql.
    for (int32_t i = 0; i < right_->operandCount(); ++i) {
        ExprNode* item = right_->operand(i);
        if (!item || (item->componentCount() == 0 && !item->isConstant())) refuse_in_types();
    }
}

bool InListNode::checkUsage(int32_t usage, QueryTranslator& translator) {
    // The tested value must itself be usable in a select list; otherwise error 7 names the IN
    // keyword.
    if (!left_->checkUsage(usageSelect, translator)) throw_select_exception(7, query_term(termIn, get_language()));
    return (usage & (usageCondition | usageHaving)) != 0;
}

core::TypeDomainPattern InListNode::resultType() { return core::TypeDomainPattern(core::type_id_boolean); }

core::wstring InListNode::emitSql(int32_t usage, SqlSources* sources, bool, uint32_t options) {
    ExprNode* composite = driver(*left_);
    if (!composite) {
        const core::wstring items = right_->emitSql(usage, sources, true, options);
        // SQL has no empty IN (), so a list that writes no text becomes a false condition and the
        // tested value is not written at all.
        if (items.empty()) return u" FALSE ";
        return left_->emitSql(usage, sources, false, options) + u" IN (" + items + u")";
    }
    if (right_->operandCount() == 0) return u" FALSE ";
    // One component splits both sides, which is what makes part k of the tested value correspond
    // to part k of each item.
    const core::InterfacePtr<core::IUnknown> component = composite->component(0);
    std::vector<core::wstring> tested, item;
    operand_parts(component.get(), *left_, tested);
    // Every group compares every part: parts that do not line up cannot be written.
    if (tested.empty()) refuse_in_types();
    core::wstring text = u"(";
    for (int32_t j = 0; j < right_->operandCount(); ++j) {
        operand_parts(component.get(), *right_->operand(j), item);
        // Without this test the loop below could read past the end of a shorter item, or leave
        // parts of a longer one uncompared.
        if (item.size() != tested.size()) refuse_in_types();
        // Each item becomes one group. Tested parts t1, t2 against items (a1, a2) and (b1, b2)
        // give ((t1 = a1 AND t2 = a2) OR (t1 = b1 AND t2 = b2)); the outer parentheses keep the
        // ORs together inside a larger condition.
        text += j == 0 ? u"(" : u" OR (";
        for (size_t k = 0; k < tested.size(); ++k) {
            if (k) text += u" AND ";
            text += tested[k] + u" = " + item[k];
        }
        text += u")";
    }
    return text + u")";
}

core::wstring InListNode::print(int32_t language, uint32_t options) {
    const core::wstring items = right_->print(language, options);
    // Mirrors emitSql: an empty list prints as the FALSE keyword of the requested language,
    // without the tested value.
    if (items.empty()) return query_term(termFalse, language);
    return left_->print(language, options) + u" " + query_term(termIn, language) + u" (" + items + u")";
}

}  // namespace korvane::query
