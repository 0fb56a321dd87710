// REFS.
#include "query/nodes/refs_node.h"

#include "listsettings/list_settings_functions.h"
#include "platform/core/type_ids.h"
#include "query/compiler/query_terms.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/field_paths.h"

namespace korvane::query {

namespace {

// Being [[noreturn]], it lets callers use what they have just tested without a return after the
// call.
[[noreturn]] void refuse_refs(int32_t code) { throw_select_exception(code, query_term(termRefs, get_language())); }

}  // namespace

// The resolved table is let go before the base class does its own part.
void RefsNode::destroy(int32_t flags) {
    named_ = NamedTable();
    UnaryExprNode::destroy(flags);
}

// The operand is cloned too, while the query link and the resolved table are copied, so the clone
// of a checked node keeps its resolution.
ExprNodeRef RefsNode::clone() const {
    ExprNodeRef operand = operand_ ? operand_->clone() : nullptr;
    auto* copy = new RefsNode(operand.get(), tableName_);
    ExprNodeRef holder(copy);
    copy->query_ = query_;
    copy->named_ = named_;
    return holder;
}

// The name is resolved into a local first: when it fails, the exception leaves the earlier
// `named_` in place.
void RefsNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    query_ = &translator;
    NamedTable named;
    if (!resolve_named_table(translator, tableName_, named) || !named.table.query<IObjectClass>())
        throw_select_exception(9, tableName_);
    named_ = named;
    UnaryExprNode::check(translator, scope, flag);
    if (!operand_ || operand_->componentCount() != 0) refuse_refs(19);
    const core::TypeDomainPattern target(named_.table.query<IObjectClass>()->metadataId());
    auto context = translator.context();
    if (!cast_types_compatible(context.get(), operand_->resultType(), target)) refuse_refs(19);
}

bool RefsNode::checkUsage(int32_t usage, QueryTranslator& translator) {
    // Other usages get a plain false, whereas an unfit operand throws. The operand is asked about
    // select usage because it stands here as a value, not as a condition.
    if (!(usage & (usageCondition | usageHaving))) return false;
    if (!operand_ || !operand_->checkUsage(usageSelect, translator)) refuse_refs(7);
    return true;
}

core::TypeDomainPattern RefsNode::resultType() { return core::TypeDomainPattern(core::type_id_boolean); }

// The outer parentheses keep the test whole inside a larger condition, as in "(x REFS T)"; a
// nested table adds its name after a dot. The operand is always emitted with `literal` false,
// whatever the caller passed.
core::wstring RefsNode::emitSql(int32_t usage, SqlSources* sources, bool, uint32_t options) {
    core::wstring text = u"(";
    if (operand_) text += operand_->emitSql(usage, sources, false, options);
    text += u" REFS ";
    if (named_.table) text += table_sql_name(query_, *named_.table);
    if (named_.nestedTable) {
        core::InterfacePtr<IObjectNumbers> language = query_ ? query_->sqlLanguage() : nullptr;
        text += u"." + sql_name(named_.nestedTable.get(), language.get());
    }
    return text + u")";
}

// Before a successful check no table is resolved, so the name is printed as it was given;
// afterwards it is the table's name in the requested language.
core::wstring RefsNode::print(int32_t language, uint32_t options) {
    core::wstring text = operand_ ? operand_->print(language, options) : core::wstring();
    text += u" ";
    text += query_term(termRefs, language);
    text += u" ";
    text += named_.table ? table_print_name(*named_.table, language) : tableName_;
    if (named_.nestedTable) text += u"." + table_print_name(*named_.nestedTable, language);
    return text;
}

// The cast relies on both nodes being of the same kind. Both the given name and the resolved
// tables must match, so two spellings of one table do not compare equal.
bool RefsNode::equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const {
    const auto& theirs = static_cast<const RefsNode&>(other);
    return UnaryExprNode::equalsSameKind(other, from, to) && tableName_ == theirs.tableName_ &&
           named_.source == theirs.named_.source && named_.table.get() == theirs.named_.table.get() &&
           named_.nestedTable.get() == theirs.named_.nestedTable.get();
}

}  // namespace korvane::query
