// FROM-tree operations of the write statements: the target table of DELETE and UPDATE (with the
// key table of a dependent statement), name lookup along a source and its parent sources, and the
// rebuilding of a reference expression for use at the level of the source it reads.
#include <algorithm>
#include <cassert>

#include "database/parser/statement_parser.h"
#include "schema/db_field.h"
#include "schema/db_table.h"
#include "schema/name_fold.h"
#include "stmtmodel/field_types.h"

namespace korvane {

namespace {

constexpr char16_t key_table_name[] = u"#K5TmpTable";

// The key table of a dependent statement: one REF SELF key field named after the outer table's
// key field.
core::InterfacePtr<DBTable> make_key_table(const IDBField* outerKey) {
    auto table = DBTable::create();
    table->setName(key_table_name);
    table->markGenerated();
    auto field = DBField::create();
    field->init(outerKey->name(), table.get());
    field->insertTypeComponent(SqlTypeComponent(sql_ref, 0, 0, false, 0, key_table_name, ref_self));
    field->setNullableFlag(false);
    table->addFieldChecked(field.get());
    return table;
}

// The table a source reads, when it is a table's leaf.
const IDBTable* leaf_table(const SqlSource* source) {
    return source != nullptr && source->isLeaf() ? source->ref.table.get() : nullptr;
}

}  // namespace

SqlSource* SqlStatementParser::resolveTargetTable(const core::wstring& name) {
    SqlQueryBlock* block = currentBlock_;
    assert(block != nullptr);
    SqlFromRecord& from = block->from;
    SqlSource* leaf = nullptr;
    if (block->parent != nullptr) {
        // A dependent statement: a nested table of the outer target, whose rows the updated
        // records own. (A table nested in one of the target's owners holds no row of them.)
        IDBTable* outer = block->parent->targetTable.get();
        assert(outer != nullptr);
        IDBTable* table = outer->tableByName(name);
        if (table == nullptr) raise(221, outer->name(), name);
        IDBField* outerKey = selfRefField(outer);
        if (outerKey == nullptr) raise(213, outer->name());
        auto keyTable = make_key_table(outerKey);
        block->keyTable = core::InterfacePtr<IDBTable>(keyTable.get());
        SqlSource* keys = makeTableSource(keyTable.get(), u"", 0, 0, 1, false, 0);
        leaf = makeTableSource(table, u"", 0, 0, 0, true, 1);
        SqlExpr* on = makeKeyEquality(keys, nullptr, leaf);
        SqlSource* join = makeJoinSource(0, join_inner, on, 0);
        join->setLeft(keys);
        join->setRight(leaf);
        addSourceToFrom(join);
    } else {
        // A source of the FROM list named so is the target itself: a second source of the same
        // table would join the table with itself and change every row of the product.
        const core::wstring key = fold_name(name);
        for (auto* map : {&from.writtenAliases, &from.tableNames}) {
            auto it = map->find(key);
            if (it != map->end() && it->second.source != nullptr && leaf == nullptr) leaf = it->second.source;
        }
        if (leaf == nullptr) {
            IDBTable* table = findTable(name, 1);
            if (table == nullptr) raise(371, name);
            leaf = makeTableSourceFor(table, u"", 0, 0);
            addSourceToFrom(leaf);
        }
    }
    leaf->ref.tableFlag = true;
    block->targetTable = leaf->ref.table;
    block->targetKeyField = core::InterfacePtr<IDBField>(selfRefField(leaf->ref.table.get()));
    SqlSource::markTablesUsed(from.root.get());
    return leaf;
}

IDBField* SqlStatementParser::findFieldInSources(const core::wstring& name, SqlTerm& term) {
    for (SqlSource* source = term.currentSource; source != nullptr; source = source->ref.parentSource) {
        IDBField* field = source->ref.table->fieldByName(name);
        if (field == nullptr) continue;
        if (source != term.currentSource) {
            // Reached through a parent link: the parent's join goes into the tree now.
            for (SqlSource* s = term.currentSource; s != source; s = s->ref.parentSource) placeParentJoin(s);
        }
        // The key field is the nested source's own reference to its parent: the walk's start stays.
        if (!field->isSelfRef()) {
            term.currentSource = source;
            term.currentTable = source->ref.table.get();
        }
        return field;
    }
    return nullptr;
}

IDBTable* SqlStatementParser::findTableInSources(const core::wstring& name, SqlTerm& term) {
    for (SqlSource* source = term.currentSource; source != nullptr; source = source->ref.parentSource) {
        IDBTable* table = source->ref.table.get();
        IDBTable* found = table->tableByName(name);
        if (found == nullptr && names_equal(table->name(), name)) found = table;
        if (found == nullptr) continue;
        if (source != term.currentSource)
            for (SqlSource* s = term.currentSource; s != source; s = s->ref.parentSource) placeParentJoin(s);
        term.currentSource = source;
        term.currentTable = table;
        return found;
    }
    return nullptr;
}

SqlExpr* SqlStatementParser::rebaseReferenceExpr(SqlExpr* expr) {
    assert(expr != nullptr);
    if (expr->source == nullptr || expr->source->sourceNumber() <= 1) return expr;
    struct Member {
        SqlExpr* expr;
        size_t from;  // the first of its trailing bindings of level 0
    };
    std::vector<Member> chain;  // outer members first
    for (SqlExpr* current = expr; current != nullptr;) {
        size_t from = current->bindings.size();
        while (from > 0) {
            const SqlSource* s = current->bindings[from - 1]->source;
            if (s == nullptr || s->level() != 0) break;
            --from;
        }
        if (from < current->bindings.size()) chain.push_back({current, from});
        const bool throughCast = current->kind == expr_cast && from == 0 && !current->operands().empty();
        current = throughCast ? current->operands().front().get() : nullptr;
    }
    if (chain.empty()) return expr;
    std::reverse(chain.begin(), chain.end());  // innermost first

    const Member& inner = chain.front();
    SqlPtr<SqlExpr> term = newExprNode(expr_term);
    term->constant = false;
    for (size_t i = inner.from; i < inner.expr->bindings.size(); ++i) {
        SqlColumnBinding* b = inner.expr->bindings[i].get();
        if (i == inner.from) {
            term->setText(b->source->ref.alias);
            term->source = b->source;
        } else {
            term->appendText(u"." + b->source->ref.table->name());
        }
        term->bindings.emplace_back(b);
        if (b->field) {
            term->appendText(u"." + b->field->name());
            term->type = readFieldType(leaf_table(b->source), b->field.get());
        }
    }
    SqlExpr* result = term.get();
    SqlPtr<SqlExpr> keep = term;
    for (size_t m = 1; m < chain.size(); ++m) {
        SqlExpr* outer = chain[m].expr;
        SqlPtr<SqlExpr> cast = makeCast(result, outer->type, true, false);
        SqlPtr<SqlExpr> made = cast->clone();  // its own bindings, apart from the registered cast
        for (size_t i = 0; i < outer->bindings.size(); ++i) {
            SqlColumnBinding* b = outer->bindings[i].get();
            if (i > 0) made->appendText(u"." + b->source->ref.table->name());
            made->bindings.emplace_back(b);
            if (b->field) {
                made->appendText(u"." + b->field->name());
                made->type = readFieldType(leaf_table(b->source), b->field.get());
            }
        }
        keep = made;
        result = made.get();
    }
    return internExpr(result, false);
}

}  // namespace korvane
