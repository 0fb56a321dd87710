// CASE.
#include "query/nodes/case_node.h"

#include <functional>

#include "listsettings/list_settings_functions.h"
#include "platform/core/type_ids.h"
#include "query/compiler/query_terms.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/constant_node.h"
#include "query/nodes/operator_families.h"

namespace korvane::query {

namespace {

// The types a THEN result may have, as tested in check. Undefined and Null are among them, so a
// branch may yield a plain NULL.
const std::unordered_set<int> case_results{core::Type::Undefined, core::Type::Null,   core::Type::Boolean,
                                           core::Type::Number,    core::Type::String, core::Type::Date};

// Every refusal in this node ends here, with error 7 and the CASE keyword in the current language.
// It does not return, so callers need no path after it.
[[noreturn]] void refuse_case() { throw_select_exception(7, query_term(termCase, get_language())); }

// isConstant is asked before evaluate, so that a field or an aggregate is not evaluated here. A
// null pointer counts as not NULL.
bool is_null_constant(ExprNode* node) {
    return node && node->isConstant() && node->evaluate().typeCode() == core::Type::Null;
}

// A part written inside a component CASE: condition usage, no sources, no literal lists.
core::wstring inner_sql(ExprNode& node) { return node.emitSql(usageCondition, nullptr, false, 0); }

}  // namespace

// The node's references to its parts are dropped before the base class finishes; clearing the
// branches releases both the WHEN and the THEN of each pair.
void CaseNode::destroy(int32_t flags) {
    operand_.reset();
    else_.reset();
    branches_.clear();
    ExprNode::destroy(flags);
}

// Order: operand, ELSE, then WHEN and THEN of each branch, with absent parts left out. The
// pointers lead to the node's own references, so callers can exchange a part in place; they stay
// valid only while branches_ is not resized. operand() counts in the same order.
std::vector<ExprNodeRef*> CaseNode::parts() {
    std::vector<ExprNodeRef*> all;
    if (operand_) all.push_back(&operand_);
    if (else_) all.push_back(&else_);
    for (auto& [when, then] : branches_) {
        all.push_back(&when);
        all.push_back(&then);
    }
    return all;
}

std::vector<const ExprNodeRef*> CaseNode::parts() const {
    std::vector<const ExprNodeRef*> all;
    // Reuses the walk above to keep a single order; the cast is harmless because that walk changes
    // nothing and the pointers are handed out as const.
    for (ExprNodeRef* part : const_cast<CaseNode*>(this)->parts()) all.push_back(part);
    return all;
}

// Here ELSE comes last, not second as in parts(). componentCount, component and emitComponentSql
// all go by this order.
std::vector<ExprNode*> CaseNode::results() const {
    std::vector<ExprNode*> all;
    for (const auto& branch : branches_) all.push_back(branch.second.get());
    if (else_) all.push_back(else_.get());
    return all;
}

ExprNodeRef CaseNode::clone() const {
    auto* copy = new CaseNode();
    // The holder owns the copy from the start, so an exception while a part is cloned does not
    // leak it. Each clone's temporary reference ends with its statement, so the setters have to
    // take their own.
    ExprNodeRef holder(copy);
    if (operand_) copy->setOperand(operand_->clone().get());
    if (else_) copy->setElse(else_->clone().get());
    for (const auto& [when, then] : branches_) copy->addBranch(when->clone().get(), then->clone().get());
    // The copy has equal parts, so a type already worked out holds for it as well and is not
    // computed again.
    copy->resultComputed_ = resultComputed_;
    copy->resultCache_ = resultCache_;
    return holder;
}

void CaseNode::collectSourceAliases(std::set<core::wstring>& aliases) const {
    for (const ExprNodeRef* part : parts()) (*part)->collectSourceAliases(aliases);
}

void CaseNode::attachToQuery(ExprNode* columnSet) {
    for (ExprNodeRef* part : parts()) (*part)->attachToQuery(columnSet);
}

void CaseNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    if (operand_) operand_->check(translator, scope, flag);
    if (else_) else_->check(translator, scope, flag);
    auto context = translator.context();
    for (auto& [when, then] : branches_) {
        when->check(translator, scope, flag);
        then->check(translator, scope, flag);
        // The THEN type is read only after that branch's own check above.
        if (!check_operand_types(context.get(), then->resultType(), case_results, true, true)) refuse_case();
    }
}

bool CaseNode::checkUsage(int32_t usage, QueryTranslator& translator) {
    // A CASE whose only result type is Boolean may stand as a condition; this answer is given
    // before any part is asked about its usage.
    if ((usage & usageCondition) && resultType().isSingle(core::type_id_boolean)) return true;
    // An unsuitable usage is answered with false, while an unsuitable part below raises an error.
    if (!(usage & usageValueMask)) return false;
    if (operand_ && !operand_->checkUsage(usageSelect, translator)) refuse_case();
    if (else_ && !else_->checkUsage(usageSelect, translator)) refuse_case();
    for (auto& [when, then] : branches_) {
        // With an operand, WHEN is a value compared with it, as in CASE x WHEN 1; without one,
        // WHEN is itself a condition, as in CASE WHEN x > 1.
        if (!when->checkUsage(operand_ ? usageSelect : usageCondition, translator)) refuse_case();
        if (!then->checkUsage(usageSelect, translator)) refuse_case();
    }
    return true;
}

core::TypeDomainPattern CaseNode::resultType() {
    // The first call fixes the answer; later calls return the stored pattern. A CASE without
    // branches stores an empty one.
    if (resultComputed_) return resultCache_;
    core::TypeDomainPattern type;
    if (!branches_.empty()) {
        // A constant NULL should not set the starting type, so ELSE gives it unless it is such a
        // NULL, and otherwise the first THEN that is not. With results NULL, NULL, 5 and no ELSE,
        // first stops at 2, the type is that of 5, and nothing is left to merge.
        size_t first = 0;
        if (else_ && !is_null_constant(else_.get())) {
            type = else_->resultType();
        } else {
            while (first + 1 < branches_.size() && is_null_constant(branches_[first].second.get())) ++first;
            // The loop stops at the last branch at the latest, so the index is valid even when
            // every THEN is NULL; that last NULL then gives the type.
            type = branches_[first].second->resultType();
            ++first;
        }
        // When ELSE gave the type, first is still 0 and every THEN is merged in; otherwise only
        // the branches after the chosen one are.
        for (size_t i = first; i < branches_.size(); ++i)
            merge_type_domain_patterns(type, branches_[i].second->resultType());
    }
    resultCache_ = type;
    resultComputed_ = true;
    return type;
}

bool CaseNode::containsAggregate() const {
    for (const ExprNodeRef* part : parts())
        if ((*part)->containsAggregate()) return true;
    return false;
}

int32_t CaseNode::operandCount() const {
    // Must agree with parts() and operand(): with an operand, an ELSE and three branches the count
    // is 8.
    return (operand_ ? 1 : 0) + (else_ ? 1 : 0) + 2 * static_cast<int32_t>(branches_.size());
}

ExprNode* CaseNode::operand(int32_t index) const {
    // Found in place, in the order of parts(): a walk over the operands asks every index.
    if (index < 0) return nullptr;
    // The index is lowered only for a part that exists, so an absent one takes no place. With both
    // present, index 4 becomes 3, then 2, which is the WHEN of the second branch. It cannot fall
    // below 0, because 0 returns at once.
    if (operand_ && index-- == 0) return operand_.get();
    if (else_ && index-- == 0) return else_.get();
    const auto branch = static_cast<size_t>(index / 2);
    if (branch >= branches_.size()) return nullptr;
    return index % 2 == 0 ? branches_[branch].first.get() : branches_[branch].second.get();
}

void CaseNode::foldConstants() {
    // fold_operand gets the stored reference itself, not a copy, so it can put a folded node in
    // the part's place.
    for (ExprNodeRef* part : parts()) fold_operand(*part);
}

int32_t CaseNode::componentCount() const {
    int32_t count = 0;
    // Only results count; the operand and the WHEN parts add no components.
    for (ExprNode* result : results()) count += result->componentCount();
    return count;
}

core::InterfacePtr<core::IUnknown> CaseNode::component(int32_t index) {
    for (ExprNode* result : results()) {
        // Turns an index over all results into one within a single result. With counts 2, 0 and 3,
        // index 3 becomes 1 and lands on component 1 of the third result.
        const int32_t count = result->componentCount();
        if (index < count) return result->component(index);
        index -= count;
    }
    return nullptr;
}

// Operand and WHEN parts are written the same way each time; only the text of the THEN and ELSE
// results comes from the callback. This lets one CASE be repeated per column with the same
// conditions.
core::wstring CaseNode::writeCase(const std::function<core::wstring(ExprNode&)>& value) {
    core::wstring text = u"CASE ";
    if (operand_) text += inner_sql(*operand_);
    for (auto& [when, then] : branches_) {
        text += u" WHEN ";
        text += inner_sql(*when);
        text += u" THEN ";
        text += value(*then);
    }
    if (else_) {
        text += u" ELSE ";
        text += value(*else_);
    }
    text += u" END";
    return text;
}

// Gives one complete CASE per column, as many as the widest result has. A THEN with three texts
// and an ELSE of constant 0 give three CASEs: the ELSE is 0 in the first and NULL in the other
// two.
void CaseNode::emitComponentSql(std::vector<core::wstring>& out) {
    out.clear();
    std::map<ExprNode*, std::vector<core::wstring>> texts;
    size_t width = 0;
    for (ExprNode* result : results()) {
        // Results without components stay out of the map, which the callback below reads as a
        // count of 0.
        if (result->componentCount() == 0) continue;
        std::vector<core::wstring>& own = texts[result];
        result->emitComponentSql(own);
        width = std::max(width, own.size());
    }
    for (size_t i = 0; i < width; ++i) {
        out.push_back(writeCase([&](ExprNode& result) -> core::wstring {
            const auto found = texts.find(&result);
            const size_t count = found == texts.end() ? 0 : found->second.size();
            if (count > i) return found->second[i];
            // A result with too few columns is filled with NULL; only one without any components
            // puts its own value, and only into the first column.
            if (i != 0 || count != 0) return u" NULL ";
            return inner_sql(result);
        }));
    }
}

core::wstring CaseNode::emitComponentColumn(QueryTranslator* translator) {
    return writeCase([&](ExprNode& result) -> core::wstring {
        // Results without components have nothing to put into this column, so they yield NULL
        // there and the CASE keeps all its branches.
        return result.componentCount() != 0 ? result.emitComponentColumn(translator) : core::wstring(u" NULL ");
    });
}

core::wstring CaseNode::emitSql(int32_t usage, SqlSources* sources, bool, uint32_t options) {
    // With components the text is a comma-separated list of CASEs, so it fits only where several
    // columns may stand; usage, sources and options play no part in it. Without components a
    // single CASE passes them on to every part.
    if (componentCount() != 0) {
        std::vector<core::wstring> texts;
        emitComponentSql(texts);
        core::wstring text;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (i) text += u", ";
            text += texts[i];
        }
        return text;
    }
    core::wstring text = u"CASE";
    if (operand_) text += u" " + operand_->emitSql(usage, sources, false, options);
    for (auto& [when, then] : branches_) {
        text += u" WHEN " + when->emitSql(usage, sources, false, options);
        text += u" THEN " + then->emitSql(usage, sources, false, options);
    }
    if (else_) text += u" ELSE " + else_->emitSql(usage, sources, false, options);
    text += u" END";
    return text;
}

core::wstring CaseNode::emitSelectColumns(QueryTranslator* translator, int32_t columnCount, bool withComponentColumn,
                                          bool withAliases) {
    // The plain text is built in a callback, so it is written only if emitPartColumns asks for it.
    // Every part is then written for the select list, without sources.
    return emitPartColumns(
        translator, columnCount, withComponentColumn, withAliases,
        [&] {
            core::wstring text = u"CASE ";
            if (operand_) text += operand_->emitSql(usageSelect, nullptr, false, 0);
            for (auto& [when, then] : branches_) {
                text += u" WHEN " + when->emitSql(usageSelect, nullptr, false, 0);
                text += u" THEN " + then->emitSql(usageSelect, nullptr, false, 0);
            }
            if (else_) text += u" ELSE " + else_->emitSql(usageSelect, nullptr, false, 0);
            text += u" END ";
            return text;
        },
        false);
}

core::wstring CaseNode::print(int32_t language, uint32_t options) {
    // The keywords follow the requested language, unlike the fixed ones of the engine SQL. ELSE is
    // written after the branches, although parts() lists it second.
    core::wstring text = query_term(termCase, language);
    if (operand_) text += u" " + operand_->print(language, options);
    for (auto& [when, then] : branches_) {
        text += u" " + core::wstring(query_term(termWhen, language)) + u" " + when->print(language, options);
        text += u" " + core::wstring(query_term(termThen, language)) + u" " + then->print(language, options);
    }
    if (else_) text += u" " + core::wstring(query_term(termElse, language)) + u" " + else_->print(language, options);
    text += u" " + core::wstring(query_term(termEnd, language));
    return text;
}

int32_t CaseNode::dependenceOn(ExprNode* field) {
    bool some = false;
    for (ExprNodeRef* part : parts()) {
        const int32_t answer = (*part)->dependenceOn(field);
        // Answer 2 from any part decides at once; otherwise a single 0 makes the whole 0, and 1
        // remains only if every part says 1. So 1, 0, 1 gives 0, and 1, 0, 2 gives 2.
        if (answer == 2) return 2;
        some = some || answer == 0;
    }
    return some ? 0 : 1;
}

void CaseNode::replace(ExprNode* from, ExprNode* to) {
    for (ExprNodeRef* part : parts()) {
        // A matching part is exchanged whole and not searched further, so a replacement that
        // itself contains the sought expression is not replaced again. Several matches share the
        // one new node.
        if (ExprNode::isEqual(part->get(), from, nullptr, nullptr)) *part = ExprNodeRef(to);
        else (*part)->replace(from, to);
    }
}

bool CaseNode::equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const {
    // The cast relies on the caller having made sure that both nodes are of the same kind.
    const auto& theirs = static_cast<const CaseNode&>(other);
    // The shape must be compared first, since parts() leaves out what is absent: with one branch,
    // an operand without ELSE and an ELSE without operand both give three parts. After this test
    // both lists have equal length and matching roles.
    if (!operand_ != !theirs.operand_ || !else_ != !theirs.else_ || branches_.size() != theirs.branches_.size())
        return false;
    const auto mine = parts();
    const auto others = theirs.parts();
    for (size_t i = 0; i < mine.size(); ++i)
        if (!ExprNode::isEqual(mine[i]->get(), others[i]->get(), from, to)) return false;
    return true;
}

}  // namespace korvane::query
