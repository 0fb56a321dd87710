// Fields taken through a reference value.
#include "query/nodes/deref_field_node.h"

#include "listsettings/list_settings_functions.h"
#include "platform/core/type_ids.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/field_paths.h"
#include "query/nodes/field_ref_node.h"
#include "query/nodes/name_resolution.h"

namespace korvane::query {

// Resolves a field name behind a reference-valued operand and writes it as SQL, one text per
// stored part. check fills path_ from name_ and has to run before the emitting, typing and
// comparing methods can give useful answers. clone carries a resolved path over, and
// collectCompositeTypes puts a shortened one into such a clone. The result type is worked out from
// path_ on demand and cached under typeKnown_, which check and collectCompositeTypes reset when
// they change the path. For output the operand is written first, and its text becomes the base on
// which the field_path functions build.
void DerefFieldNode::destroy(int32_t flags) {
    path_.clear();
    UnaryExprNode::destroy(flags);
}

ExprNodeRef DerefFieldNode::clone() const {
    // Held in a local so that the new operand outlives the constructor call, which receives only a
    // raw pointer.
    ExprNodeRef operand = operand_ ? operand_->clone() : nullptr;
    auto* copy = new DerefFieldNode(operand.get(), name_);
    ExprNodeRef holder(copy);
    copy->query_ = query_;
    copy->path_ = path_;  // the list and its flag; the nodes are shared
    copy->resultPattern_ = resultPattern_;
    copy->typeKnown_ = typeKnown_;
    return holder;
}

// Gathers one alternative per table of each operand type. For the name Owner.Name and two types
// with one table each, path_ gets two nodes for Owner, and resolve_field_path continues each of
// them with Name. Running it again starts from an empty path, so alternatives do not pile up.
void DerefFieldNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    query_ = &translator;
    UnaryExprNode::check(translator, scope, flag);
    path_.clear();
    typeKnown_ = false;
    if (!operand_) return;
    const std::vector<core::wstring> parts = split_name(name_);
    if (parts.empty()) throw_select_exception(15, name_);
    auto context = translator.context();
    const core::TypeDomainPattern types = operand_->resultType();
    for (const core::GUID& type : types.types()) {
        std::vector<core::InterfacePtr<ITableNames>> tables;
        // Without a context no table is found, path_ stays empty and no error is raised here. Past
        // this point a table exists only if the context does, so context.get() below is not null.
        if (context) context->tablesOfType(type, tables);
        for (const auto& table : tables) {
            core::InterfacePtr<IColumn> field = table_child(table.get(), parts.front());
            if (!field) throw_select_exception(15, parts.front());
            auto node = std::make_shared<FieldPathNode>();
            node->table = core::InterfacePtr<ITableSource>(table.get());
            // Either nestedTable or field is set, not both; print appends one name per level
            // because of this.
            if (auto nested = as_nested_table(field.get())) node->nestedTable = nested;
            else node->field = field;
            path_.nodes.push_back(node);
            // Resolution starts at part 1 because part 0 was matched above; a name of one part is
            // already complete.
            if (parts.size() > 1 && !resolve_field_path(context.get(), *node, parts, 1))
                throw_select_exception(15, name_);
        }
    }
    // Needs the alternatives of every table, so it waits for the loop to end. Read rights come
    // last, once the names have resolved.
    if (field_path_nested_through_alternatives(path_)) throw_select_exception(64, name_);
    check_path_read_rights(translator, path_);
}

bool DerefFieldNode::checkUsage(int32_t usage, QueryTranslator&) { return value_usage_allowed(*this, usage); }

// A part the path does not have becomes an empty text here, while the loops below use the missing
// value as their end mark.
core::wstring DerefFieldNode::partSql(int32_t part, const core::wstring& base, bool raw) const {
    core::InterfacePtr<IObjectNumbers> language = query_ ? query_->sqlLanguage() : nullptr;
    return field_path_sql(part, base, path_, raw, language.get()).value_or(core::wstring());
}

core::wstring DerefFieldNode::emitSql(int32_t usage, SqlSources* sources, bool, uint32_t options) {
    if (!operand_) return {};
    const core::wstring base = operand_->emitSql(usage, sources, false, options);
    // No components means a single column, so part 0 is the whole value. Only this branch honours
    // bit 0 of the options as the raw flag; the composite branch passes false.
    if (componentCount() == 0) return partSql(0, base, (options & 1) != 0);
    // A value stored in several part columns writes every part, as a field reference's path does.
    core::InterfacePtr<IObjectNumbers> language = query_ ? query_->sqlLanguage() : nullptr;
    core::wstring text;
    for (int32_t i = 0;; ++i) {
        std::optional<core::wstring> part = field_path_sql(i, base, path_, false, language.get());
        if (!part) break;
        if (i > 0) text += u", ";
        text += *part;
        // In a select list each part carries its own alias: parts p0 and p1 with aliases a0 and a1
        // give "p0 a0, p1 a1". With any other usage the result is "p0, p1".
        const core::wstring own = alias(i);
        if (usage == usageSelect && !own.empty()) text += u" " + own;
    }
    return text;
}

core::wstring DerefFieldNode::emitSelectColumns(QueryTranslator* translator, int32_t columnCount,
                                                bool withComponentColumn, bool withAliases) {
    return emitPartColumns(
        translator, columnCount, withComponentColumn, withAliases,
        [&] { return emitSql(usageSelect, nullptr, false, 0); }, true);
}

// Gives one entry per part, without aliases, over an operand text written once. Without an operand
// the list comes back empty.
void DerefFieldNode::emitComponentSql(std::vector<core::wstring>& out) {
    out.clear();
    if (!operand_) return;
    const core::wstring base = operand_->emitSql(usageCondition, nullptr, false, 0);
    core::InterfacePtr<IObjectNumbers> language = query_ ? query_->sqlLanguage() : nullptr;
    for (int32_t i = 0;; ++i) {
        std::optional<core::wstring> text = field_path_sql(i, base, path_, false, language.get());
        if (!text) break;
        out.push_back(std::move(*text));
    }
}

core::wstring DerefFieldNode::emitComponentColumn(QueryTranslator* translator) {
    QueryTranslator* query = translator ? translator : query_.get();
    if (!operand_ || !query) return {};
    core::InterfacePtr<IObjectNumbers> language = query->sqlLanguage();
    return field_path_type_sql(*query, operand_->emitSql(usageCondition, nullptr, false, 0), path_, language.get())
        .value_or(core::wstring());
}

// A call made before check caches the type of an empty path; check drops that answer.
core::TypeDomainPattern DerefFieldNode::resultType() {
    if (!typeKnown_) {
        resultPattern_ = core::TypeDomainPattern();
        field_path_union_types(resultPattern_, path_);
        typeKnown_ = true;
    }
    return resultPattern_;
}

int32_t DerefFieldNode::componentCount() const { return field_path_component_count(path_); }

core::InterfacePtr<core::IUnknown> DerefFieldNode::component(int32_t index) {
    return core::InterfacePtr<core::IUnknown>(field_path_component(path_, index));
}

bool DerefFieldNode::collectCompositeTypes(ExprNodeRef& node, core::InterfacePtr<core::IUnknown>& tablePart,
                                           core::InterfacePtr<core::IUnknown>& table) {
    FieldPath cut;
    if (!field_path_cut_at_nested(path_, cut, tablePart, table)) return false;
    // The clone brings along the full path and perhaps its cached type, so both are replaced and
    // this node stays untouched.
    ExprNodeRef copy = clone();
    auto* copyNode = static_cast<DerefFieldNode*>(copy.get());
    copyNode->path_ = std::move(cut);
    copyNode->resultPattern_ = core::TypeDomainPattern();
    copyNode->typeKnown_ = false;
    node = std::move(copy);
    return true;
}

bool DerefFieldNode::refersToSameField(ExprNode* other, core::IUnknown* table) {
    // The kind test must precede the cast below.
    if (!other || other->kindId() != node_kind::deref_field) return false;
    const auto& theirs = static_cast<const DerefFieldNode&>(*other);
    return ExprNode::isEqual(operand_.get(), theirs.operand_.get(), nullptr, nullptr) &&
           field_path_same_field(path_, theirs.path_, table);
}

// Compares the resolved paths, not the written names, so both nodes should have been checked.
bool DerefFieldNode::equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const {
    return UnaryExprNode::equalsSameKind(other, from, to) &&
           field_paths_equal(path_, static_cast<const DerefFieldNode&>(other).path_);
}

// Follows the first alternative at each level and takes names from the resolved tables and fields
// in the requested language. Before check, only the operand's text appears.
core::wstring DerefFieldNode::print(int32_t language, uint32_t options) {
    core::wstring text = operand_ ? operand_->print(language, options) : core::wstring();
    for (const FieldPath* level = &path_; !level->empty(); level = &level->nodes.front()->children) {
        const FieldPathNode& node = *level->nodes.front();
        if (node.nestedTable) text += u"." + name_in(node.nestedTable.get(), language);
        if (node.field) text += u"." + name_in(node.field.get(), language);
    }
    return text;
}

}  // namespace korvane::query
