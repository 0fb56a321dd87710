// IN HIERARCHY over a subquery and over a list of parameters, and the closure statements.
#include "query/nodes/in_hierarchy_nodes.h"

#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "listsettings/list_settings_functions.h"
#include "platform/core/guid_text.h"
#include "platform/core/uuid.h"
#include "query/compiler/field_path_iterator.h"
#include "query/compiler/query_terms.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/field_paths.h"
#include "query/nodes/field_ref_node.h"

namespace korvane::query {

namespace {

// The value compared and written: the one column of a one-column set, else the tested operand.
ExprNode* tested_value(ExprNode* tested) {
    if (tested && tested->kindId() == node_kind::column_set && tested->operandCount() == 1) return tested->operand(0);
    return tested;
}

// The tested value as a field: itself, or the one column of a one-column set; null otherwise.
FieldRefNode* tested_field(ExprNode* tested) {
    tested = tested_value(tested);
    if (!tested || tested->kindId() != node_kind::field_ref) return nullptr;
    return static_cast<FieldRefNode*>(tested);
}

core::wstring tested_sql(ExprNode* tested, int32_t usage, SqlSources* sources, uint32_t options) {
    tested = tested_value(tested);
    return tested ? tested->emitSql(usage, sources, false, options) : core::wstring();
}

FieldRefNode& require_field(ExprNode* tested, const core::wstring& text) {
    FieldRefNode* field = tested_field(tested);
    if (!field) throw_select_exception(7, text);
    return *field;
}

core::wstring in_hierarchy_word() { return query_term(termInHierarchy, get_language()); }

// The tables the closure reads: those of every type the field (or every leaf of its path) may
// hold, each once, in the order met.
std::vector<core::InterfacePtr<ITableNames>> closure_tables(QueryTranslator& query, FieldRefNode& field) {
    std::vector<core::InterfacePtr<ITableNames>> tables;
    auto context = query.context();
    if (!context) return tables;
    auto addTypes = [&](const core::TypeDomainPattern& pattern) {
        std::vector<core::InterfacePtr<ITableNames>> found;
        for (const core::GUID& type : pattern.types()) context->tablesOfType(type, found);
        for (auto& table : found) {
            if (!table) continue;
            bool known = false;
            for (const auto& kept : tables)
                known = known || object_identity(kept.get()) == object_identity(table.get());
            if (!known) tables.push_back(std::move(table));
        }
    };
    const FieldPath& path = field.path();
    if (path.empty()) {
        addTypes(field.resultType());
        return tables;
    }
    for (auto it = FieldPathIterator::begin(path, -1); !it.atEnd(); it.next()) {
        auto leaf = it.current();
        if (leaf && leaf->field) addTypes(leaf->field->types());
    }
    return tables;
}

// Runs one closure statement; `nested` reads the count from the statement's nested record set
// (an INSERT), otherwise from the statement's own row (a SELECT ... INTO).
int32_t run_closure_statement(IDataBase& database, const core::wstring& text, bool nested) {
    core::InterfacePtr<IRecordReader> batch;
    database.executeString(batch, text);
    if (!batch || !batch->next()) return 0;
    int32_t count = 0;
    if (!nested) {
        batch->getInt32(0, count);
        return count;
    }
    core::InterfacePtr<IRecordReader> rows;
    if (!batch->getTable(0, rows) || !rows || !rows->next()) return 0;
    rows->getInt32(0, count);
    return count;
}

// The parent column of a hierarchical table (its field list's main column), or null.
core::InterfacePtr<IColumn> main_column(ITableSource* table) {
    auto parts = core::query_interface<ITableParts>(table);
    return parts ? core::query_interface<IColumn>(parts->object()) : nullptr;
}

}  // namespace

core::wstring hierarchy_temp_table_name() {
    core::wstring text = core::to_string_unbraced(core::create_UUID());
    std::erase(text, u'-');
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'f') c = static_cast<char16_t>(c - u'a' + u'A');
    return u"#T" + text;
}

core::wstring write_closure_select(ITableSource& table, const core::wstring& condition, IObjectNumbers* language,
                                   const core::wstring& tempTable, bool step, bool first) {
    auto referenced = core::query_interface<IObjectClass>(&table);
    const core::wstring key = referenced ? sql_name(referenced->keyColumn(), language) : core::wstring();
    const core::wstring name = sql_table_name(&table, language);
    const auto mainColumn = main_column(&table);
    const core::wstring main = mainColumn ? sql_name(mainColumn.get(), language) : core::wstring();
    const bool hierarchical = !main.empty();

    core::wstring text;
    if (step && first)
        text = u"INSERT INTO " + tempTable + u"\nVALUES(SELECT " + key + u"\nFROM\n" + name + u"\nWHERE\n";
    else if (first) text = u"SELECT " + key + u" REFFIELD\nINTO\n" + tempTable + u"\nFROM\n" + name + u"\nWHERE\n";
    else text = u"SELECT " + key + u"\nFROM\n" + name + u"\nWHERE\n";
    if (hierarchical) text += main + condition;
    if (step) {
        if (hierarchical) text += u"\nAND\n";
        text += key + u" NOT " + condition;
        return text;
    }
    if (hierarchical) text += u"\nUNION\n SELECT " + key + u"\nFROM\n" + name + u"\nWHERE\n";
    return text + key + condition;
}

core::wstring build_hierarchy_closure(QueryTranslator& query, FieldRefNode& field, const core::wstring& condition,
                                      const core::wstring& tempTable) {
    std::vector<core::InterfacePtr<ITableNames>> tables;
    for (auto& table : closure_tables(query, field)) {
        // A table without a key column cannot take part in the statements.
        if (!core::query_interface<IObjectClass>(table.get())) continue;
        if (!query.canRead(table->owner())) throw_select_exception(41, name_in(table.get(), get_language()));
        tables.push_back(std::move(table));
    }
    if (tables.empty()) return {};
    IInfoBase* infobase = query.infobase();
    core::InterfacePtr<IDataBase> database = infobase ? infobase->database() : nullptr;
    if (!database) return {};  // no database to run on: the statement cannot run either
    core::InterfacePtr<IObjectNumbers> language = sql_language_of(&query);

    core::wstring text;
    for (size_t i = 0; i < tables.size(); ++i) {
        if (i) text += u"\nUNION\n";
        text += write_closure_select(*tables[i], condition, language.get(), tempTable, false, i == 0);
    }
    int32_t added = run_closure_statement(*database, text, false);
    // Each step adds the rows whose parent is in the table and which are not yet: the loop ends
    // after the deepest level, and on a cycle of parents too.
    const core::wstring inTable = u" IN (SELECT REFFIELD FROM " + tempTable + u") ";
    while (added != 0) {
        text.clear();
        for (const auto& table : tables) {
            if (!main_column(table.get())) continue;
            if (!text.empty()) text += u"\nUNION\n";
            text += write_closure_select(*table, inTable, language.get(), tempTable, true, text.empty());
        }
        if (text.empty()) break;
        // The INSERT takes its SELECT in parentheses.
        text += u")";
        added = run_closure_statement(*database, text, true);
    }
    return u"SELECT REFFIELD FROM " + tempTable;
}

// --- IN HIERARCHY (SELECT ...)

ExprNodeRef InHierarchySubqueryNode::clone() const {
    ExprNodeRef tested = operand_ ? operand_->clone() : nullptr;
    auto* copy = new InHierarchySubqueryNode(tested.get(), subquery()->clone());
    ExprNodeRef holder(copy);
    copy->closureText_ = closureText_;
    copy->tempTable_ = tempTable_;
    copy->query_ = query_;
    copy->condition_ = condition_;
    copy->generation_ = generation_;
    return holder;
}

void InHierarchySubqueryNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    query_ = &translator;
    InSubqueryNode::check(translator, scope, flag);
    require_field(operand_.get(), u"IN HIERARCHY SELECT");
    condition_ = u" IN " + subquery()->emitSql(usageSelect, nullptr, false, 0);
}

core::wstring InHierarchySubqueryNode::closureSubquery() {
    if (!query_) return {};
    const uint32_t generation = query_->closureGeneration();
    if (!closureText_.empty() && generation_ == generation) return closureText_;
    closureText_.clear();
    FieldRefNode& field = require_field(operand_.get(), u"IN HIERARCHY SELECT");
    // The nested statement of this build (it may hold closures of its own).
    condition_ = u" IN " + subquery()->emitSql(usageSelect, nullptr, false, 0);
    tempTable_ = hierarchy_temp_table_name();
    closureText_ = build_hierarchy_closure(*query_, field, condition_, tempTable_);
    generation_ = generation;
    return closureText_;
}

core::wstring InHierarchySubqueryNode::emitSql(int32_t usage, SqlSources* sources, bool, uint32_t options) {
    if (query_) query_->noteRunDependentText();
    const core::wstring closure = closureSubquery();
    const core::wstring tested = tested_sql(operand_.get(), usage, sources, options);
    if (!closure.empty()) return u"(" + tested + u" IN (" + closure + u"))";
    return u"(" + tested + u" IN " + subquery()->emitSql(usageSelect, sources, false, 0) + u")";
}

core::wstring InHierarchySubqueryNode::print(int32_t language, uint32_t options) {
    const core::wstring tested = operand_ ? operand_->print(language, options) : core::wstring();
    return tested + u" " + query_term(termInHierarchy, language) + u" " + subquery()->print(language, options);
}

// --- IN HIERARCHY (&P, ...)

ExprNodeRef InHierarchyListNode::clone() const {
    ExprNodeRef holder = clone_binary<InHierarchyListNode>(*this);
    auto* copy = static_cast<InHierarchyListNode*>(holder.get());
    copy->closureText_ = closureText_;
    copy->tempTable_ = tempTable_;
    copy->query_ = query_;
    copy->generation_ = generation_;
    return holder;
}

void InHierarchyListNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    query_ = &translator;
    // The operands bind first (a one-column set binds its column); the list is then compared
    // with the column of such a set, not with the set.
    BinaryExprNode::check(translator, scope, flag);
    checkValues(translator, *tested_value(left_.get()));
    require_field(left_.get(), in_hierarchy_word());
    // Only query parameters may be listed (a parameter may hold a list of values).
    auto isParameter = [](const ExprNode* node) { return node && node->kindId() == node_kind::parameter; };
    if (right_ && right_->kindId() == node_kind::expr_list) {
        for (int32_t i = 0; i < right_->operandCount(); ++i)
            if (!isParameter(right_->operand(i))) throw_select_exception(7, in_hierarchy_word());
    } else if (!isParameter(right_.get())) {
        throw_select_exception(7, in_hierarchy_word());
    }
}

core::wstring InHierarchyListNode::closureSubquery() {
    if (!query_) return {};
    const uint32_t generation = query_->closureGeneration();
    if (!closureText_.empty() && generation_ == generation) return closureText_;
    closureText_.clear();
    FieldRefNode& field = require_field(left_.get(), u"IN");
    const core::wstring list = right_ ? right_->emitSql(usageSelect, nullptr, true, 0) : core::wstring();
    if (list.empty()) return {};
    tempTable_ = hierarchy_temp_table_name();
    closureText_ = build_hierarchy_closure(*query_, field, u" IN (" + list + u")", tempTable_);
    generation_ = generation;
    return closureText_;
}

core::wstring InHierarchyListNode::emitSql(int32_t usage, SqlSources* sources, bool, uint32_t options) {
    if (query_) query_->noteRunDependentText();
    const core::wstring tested = tested_sql(left_.get(), usage, sources, options);
    if (query_ && query_->rootParametersDeferred()) return u"(" + tested + u" IN (NULL) )";
    const core::wstring closure = closureSubquery();
    if (!closure.empty()) return u"(" + tested + u" IN (" + closure + u"))";
    const core::wstring list = right_ ? right_->emitSql(usageSelect, sources, true, options) : core::wstring();
    if (list.empty()) return u"FALSE";
    return u"(" + tested + u" IN (" + list + u"))";
}

core::wstring InHierarchyListNode::print(int32_t language, uint32_t options) {
    const core::wstring list = right_ ? right_->print(language, options) : core::wstring();
    if (list.empty()) return query_term(termFalse, language);
    return left_->print(language, options) + u" " + query_term(termInHierarchy, language) + u" (" + list + u")";
}

}  // namespace korvane::query
