// Names and paths of the statement parser: source aliases, fields, nested tables and followed
// references with their implicit joins, "*" and path-list expansion, CONSTTABLE, IDENTITY and the
// closing of a scalar subquery.
#include <cassert>
#include <vector>

#include "database/parser/keyword_codes.h"
#include "database/parser/statement_parser.h"
#include "database/parser/type_rules.h"
#include "schema/db_table.h"
#include "schema/name_fold.h"
#include "stmttext/storage_mapping.h"

namespace korvane {

namespace {

core::wstring source_text(const SqlSource* source) { return sourceColumnName(source); }

}  // namespace

void SqlStatementParser::startAtPathListBase(SqlTerm& term) const {
    if (term.pending || !pathListBase_ || !pathListBase_->pending || currentBlock_ != pathListBlock_) return;
    term.pending = pathListBase_->pending->clone();
    term.currentSource = pathListBase_->currentSource;
    term.currentTable = pathListBase_->currentTable;
    term.pendingReference = false;
    term.atPathListBase = true;
}

void SqlStatementParser::parseNamePath(SqlTerm& term) {
    if (isEmitting()) startAtPathListBase(term);
    while (token() == tok_identifier) {
        if (isEmitting()) resolveName(tokenText(), term);
        next();
        if (token() != tok_dot) {
            // In an expression a path must end at a value: a nested table is none.
            if (isEmitting() && term.nestedTableLast) refuseNestedTableValue(term);
            return;
        }
        next();
        if (token() != tok_identifier) raise(196);
    }
}

void SqlStatementParser::parseItemPath(SqlTerm& term) {
    const bool emit = isEmitting();
    if (emit) {
        term.items.clear();
        startAtPathListBase(term);
        resolveName(tokenText(), term);
    }
    next();
    while (token() == tok_dot) {
        next();
        if (token() == tok_identifier) {
            if (emit) resolveName(tokenText(), term);
            next();
            continue;
        }
        if (token() == tok_star) {
            if (emit) expandTable(term);
            next();
            return;
        }
        if (token() == tok_lparen) {
            parsePathList(term);
            return;
        }
        raise(196);
    }
    if (emit && term.nestedTableLast) {
        // A select item that names a nested table without its fields gives the nested table
        // whole, as its "*" does; anywhere else the nested table is no value.
        if (term.listElement && currentBlock_->clauseKind == clause_select_list && !continuesItem(token())) {
            expandTable(term);
            return;
        }
        refuseNestedTableValue(term);
    }
    if (emit && term.pending) appendItem(term, internExpr(term.pending.get(), false));
}

void SqlStatementParser::refuseNestedTableValue(const SqlTerm& term) {
    // A path that ends at a nested table did not end at a field.
    raise(211, term.pending->text());
}

void SqlStatementParser::resolveName(const core::wstring& name, SqlTerm& term) {
    term.nestedTableLast = false;
    const bool firstOfEntry = term.atPathListBase;
    term.atPathListBase = false;
    SqlExpr* pending = term.pending.get();
    const bool castWithoutItems = pending != nullptr && pending->kind == expr_cast && term.items.empty();
    if (pending != nullptr && (term.pendingReference || castWithoutItems)) {
        if (pending->type.size() > 1) raise(209, name, pending->text());
        const SqlTypeComponent& c = pending->type.empty() ? SqlTypeComponent() : pending->type.front();
        if (c.kind != sql_ref || c.refKind == ref_any) raise(210, pending->text());
        IDBTable* target = c.refKind == ref_self && term.currentTable != nullptr
                               ? term.currentTable
                               : findReferencedTable(c.refTable, term.schemaMode);
        if (target == nullptr) raise(207, c.refTable);
        // A followed reference joins at most one row to the row of its source and stays on that
        // source's query level: it changes no row count, so unlike a nested table it is allowed
        // beside DISTINCT, aggregates and GROUP BY, and its columns are grouped, aggregated and
        // made distinct like any column of that level.
        SqlSource* referencing = term.currentSource != nullptr ? term.currentSource : pending->source;
        assert(referencing != nullptr);
        SqlExpr* reference = internExpr(pending, false);
        SqlSource* joined = addReferenceJoin(referencing, reference, target);
        joined->ref.used = true;
        SqlPtr<SqlExpr> followed = reference->clone();
        followed->nullable = true;
        followed->name.clear();
        term.pending = followed;
        term.currentSource = joined;
        term.currentTable = target;
        term.pendingReference = false;
        resolveMember(name, term, false);
        return;
    }
    if (pending == nullptr) {
        if (name == u"*") {
            expandAllSources(term);
            return;
        }
        const int32_t clause = currentBlock_->clauseKind;
        if (clause == clause_having || clause == clause_order_by) {
            auto it = currentBlock_->aliasMap.find(fold_name(name));
            if (it != currentBlock_->aliasMap.end()) {
                term.pending = it->second;
                term.pendingReference = true;
                return;
            }
        }
        SqlFromEntry* entry = lookupFromName(name);
        if (entry == nullptr || !entry->source->ref.used) raise(223, name);
        SqlSource* source = entry->source;
        term.pending = sourceTerm(source);
        term.currentSource = source;
        term.currentTable = source->ref.table.get();
        term.pendingReference = false;
        if (clause == clause_select_list && source->ref.sourceKind >= 2) currentBlock_->nonPlainSource = true;
        if (entry->nestedTable != nullptr || entry->field != nullptr) resolveMember(name, term, false);
        return;
    }
    resolveMember(name, term, firstOfEntry);
}

SqlPtr<SqlExpr> SqlStatementParser::sourceTerm(SqlSource* source) {
    SqlPtr<SqlExpr> expr = newExprNode(expr_term);
    expr->constant = false;
    expr->source = source;
    expr->nullable = source->ref.optionalSide;
    expr->setText(source_text(source));
    expr->bindings.emplace_back(new SqlColumnBinding(source, nullptr));
    return expr;
}

void SqlStatementParser::resolveMember(const core::wstring& name, SqlTerm& term, bool firstOfEntry) {
    SqlExpr* pending = term.pending.get();
    assert(pending != nullptr);
    if (name == u"*") {
        term.pendingReference = false;
        expandTable(term);
        return;
    }
    SqlSource* source = term.currentSource;
    IDBTable* table = term.currentTable;
    // The field, in the current table and then outwards in the tables it is nested in.
    SqlSource* walk = source;
    for (IDBTable* t = table; t != nullptr && walk != nullptr;) {
        IDBField* field = t->fieldByName(name);
        if (field != nullptr) {
            if (walk != source) placeParentJoin(source);
            SqlPtr<SqlExpr> expr = pending->clone();
            expr->addBinding(new SqlColumnBinding(walk, field));
            expr->constant = false;
            expr->appendText(u"." + name);
            if (expr->source == nullptr || walk->level() >= expr->source->level()) expr->source = walk;
            term.pending = expr;
            // A field found in an enclosing table is read from that table's row: a reference
            // followed from it (its owner's own key among them) starts from there.
            term.currentSource = walk;
            term.currentTable = t;
            term.pendingReference = true;
            return;
        }
        if (t->nested() == 0 || walk->ref.parentSource == nullptr) break;
        t = t->parent();
        walk = walk->ref.parentSource;
    }
    if (table != nullptr) {
        IDBTable* nested = table->tableByName(name);
        if (nested != nullptr) {
            joinReference(term, nested);
            return;
        }
        if (names_equal(table->name(), name)) return;
        // A table that the current one is nested in, by its own name: the path goes on from its
        // source, whose join to the nested table's is put in place.
        SqlSource* up = source;
        for (IDBTable* t = table;
             t != nullptr && up != nullptr && t->nested() != 0 && up->ref.parentSource != nullptr;) {
            t = t->parent();
            up = up->ref.parentSource;
            if (t == nullptr || !names_equal(t->name(), name)) continue;
            placeParentJoin(source);
            SqlPtr<SqlExpr> expr = pending->clone();
            expr->appendText(u"." + name);
            if (expr->source == nullptr || up->level() >= expr->source->level()) expr->source = up;
            term.pending = expr;
            term.currentSource = up;
            term.currentTable = t;
            term.pendingReference = false;
            term.nestedTableLast = true;
            return;
        }
    }
    // Not a member. The first name of an entry of a path list starts a path of its own (an alias,
    // a field of another source); any later name is one the path must hold: read elsewhere it
    // would give another field's values under this path's name.
    if (!firstOfEntry) raise(223, name);
    SqlPtr<SqlExpr> dropped = term.pending;
    term.pending = nullptr;
    term.pendingReference = false;
    resolveName(name, term);
    if (dropped->source != nullptr && term.pending && term.pending->source != nullptr &&
        dropped->source->level() >= term.pending->source->level())
        term.pending->source = dropped->source;
}

void SqlStatementParser::joinReference(SqlTerm& term, IDBTable* nested) {
    if (currentBlock_->clauseKind == clause_select_list) {
        if (currentBlock_->distinct) raise(228);
        currentBlock_->joinedSources = true;
    }
    SqlSource* parent = term.currentSource;
    assert(parent != nullptr);
    SqlSource* joined = nullptr;
    for (const auto& made : currentBlock_->referenceJoins)
        if (made.referencing == parent && !made.reference && made.joined->ref.table.get() == nested)
            joined = made.joined;
    if (joined == nullptr) {
        // A nested table named in the select list is a query level of its own: its rows come
        // back as a nested record set of the main row, not as a join that repeats the row.
        const bool ownLevel = currentBlock_->clauseKind == clause_select_list;
        if (ownLevel && currentBlock_->levelCount <= 2) checkAggregatesBesideFurtherLevel();
        joined = makeTableSource(nested, u"", ownLevel ? parent->level() + 1 : parent->level(),
                                 ownLevel ? currentBlock_->levelCount++ : parent->sourceNumber(), 0, true, 0, parent);
        joined->ref.parentSource = parent;
        joined->heldParentSource = parent;
        joined->ref.optionalSide = true;
        joined->ref.used = true;
        SqlExpr* on = makeKeyEquality(parent, nullptr, joined);
        SqlSource* mark = SqlSource::nearestReferenceJoin(parent);
        if (mark == nullptr) mark = parent;
        SqlSource* node = makeJoinSource(1, join_left, on, 0);
        SqlFromRecord& from = currentBlock_->from;
        SqlSource* above = mark->parent;
        if (above == nullptr) from.root = node;
        else if (above->left.get() == mark) above->setLeft(node);
        else above->setRight(node);
        node->setLeft(mark);
        node->setRight(joined);
        mark->builderWord = 0;
        currentBlock_->referenceJoins.push_back({parent, nullptr, joined});
    }
    SqlExpr* pending = term.pending.get();
    if (pending->source != nullptr && pending->source->level() > 0 && pending->source != joined &&
        pending->source != parent)
        raise(403);
    SqlPtr<SqlExpr> expr = pending->clone();
    expr->appendText(u"." + nested->name());
    expr->addBinding(new SqlColumnBinding(joined, nullptr));
    expr->source = joined;
    term.pending = expr;
    term.currentTable = nested;
    term.currentSource = joined;
    term.pendingReference = false;
    term.nestedTableLast = true;
}

void SqlStatementParser::checkAggregatesBesideFurtherLevel() {
    // The first further query level of the select list: an aggregate read before it over the main
    // level would fold the main rows that the further level links its rows to, as one read after
    // it does (aggregateCheck), whatever the order of the items.
    for (const auto& e : currentBlock_->expressionList) {
        if (e->kind < expr_sum || e->kind > expr_count_star) continue;
        if (e->source == nullptr || e->source->level() <= 0) raise(277);
    }
}

void SqlStatementParser::addTableColumns(SqlTerm& term, SqlSource* source, IDBTable* table,
                                         const core::wstring& prefix) {
    SqlExpr* base = term.pending.get();
    // In the select list each column is numbered before it is added: the columns of a source of
    // a further level form one group (one result column of nested rows), those of the main level
    // a group each.
    const bool counted = currentBlock_->clauseKind == clause_select_list;
    const bool furtherLevel = source->level() > 0;
    for (const auto& field : table->fields()) {
        if (source->ref.sourceKind >= 2 && field->isSelfRef()) continue;
        if (counted && furtherLevel) {
            ++currentBlock_->position[1];
        } else if (counted) {
            ++currentBlock_->position[0];
            currentBlock_->position[1] = 0;
        }
        SqlPtr<SqlExpr> column = base != nullptr ? base->clone() : newExprNode(expr_term);
        column->constant = false;
        column->name.clear();
        column->alias.clear();
        column->setText(prefix + u"." + field->name());
        column->addBinding(new SqlColumnBinding(source, field.get()));
        column->source = source;
        if (source->ref.optionalSide) column->nullable = true;
        appendItem(term, internExpr(column.get(), true));
        if (!counted) ++currentBlock_->position[1];
    }
}

void SqlStatementParser::expandTable(SqlTerm& term) {
    SqlSource* source = term.currentSource;
    IDBTable* table = term.currentTable;
    if (source == nullptr || table == nullptr) return;
    const core::wstring prefix = term.pending ? term.pending->text() : source_text(source);
    addTableColumns(term, source, table, prefix);
    for (const auto& nested : table->tables()) {
        SqlPtr<SqlTerm> sub = term.copy();
        sub->currentSource = source;
        sub->currentTable = table;
        joinReference(*sub, nested.get());
        currentBlock_->position[0]++;
        currentBlock_->position[1] = 0;
        addTableColumns(term, sub->currentSource, nested.get(), sub->pending->text());
    }
    term.pending = nullptr;
}

void SqlStatementParser::expandAllSources(SqlTerm& term) {
    // The table sources first: expanding one joins its nested tables into the tree. A nested
    // table already joined to its owner in the tree is expanded with the owner.
    std::vector<SqlSource*> leaves;
    struct Walk {
        const SqlQueryBlock& block;
        std::vector<SqlSource*>& leaves;
        void visit(SqlSource* node) {
            if (node == nullptr) return;
            if (!node->isLeaf()) {
                visit(node->left.get());
                visit(node->right.get());
                return;
            }
            if (node->ref.sourceKind == 1 && ConstTables::isConstTable(node->ref.table.get())) return;
            for (const auto& made : block.referenceJoins)
                if (!made.reference && made.joined == node) return;
            leaves.push_back(node);
        }
    };
    Walk{*currentBlock_, leaves}.visit(currentBlock_->from.root.get());
    bool first = true;
    for (SqlSource* leaf : leaves) {
        if (!first) {
            currentBlock_->position[0]++;
            currentBlock_->position[1] = 0;
        }
        first = false;
        term.pending = sourceTerm(leaf);
        term.currentSource = leaf;
        term.currentTable = leaf->ref.table.get();
        expandTable(term);
    }
    term.pending = nullptr;
}

void SqlStatementParser::parsePathList(SqlTerm& term) {
    const bool emit = isEmitting();
    SqlPtr<SqlTerm> base = term.copy();
    base->atPathListBase = true;
    if (emit) term.items.clear();
    // Each item is read relative to the path: a name, or any value over the path's columns
    // (arithmetic, a function, an aggregate, CASE), whose names start at the path wherever they
    // stand in it.
    struct Restore {
        SqlStatementParser& parser;
        SqlPtr<SqlTerm> base;
        SqlQueryBlock* block;
        ~Restore() {
            parser.pathListBase_ = base;
            parser.pathListBlock_ = block;
        }
    } restore{*this, pathListBase_, pathListBlock_};
    pathListBase_ = base;
    pathListBlock_ = currentBlock_;
    do {
        next();
        SqlPtr<SqlTerm> element = base->copy();
        parseItem(*element);
        if (token() == kw::as_) next();
        if (token() == tok_identifier) {
            if (emit) applyItemName(true, *element);
            next();
        }
        if (emit) moveItems(*element, term);
        if (token() == tok_comma && emit) {
            const bool outer = term.currentSource != nullptr && term.currentSource->level() > 0;
            if (outer) {
                ++currentBlock_->position[1];
            } else {
                ++currentBlock_->position[0];
                currentBlock_->position[1] = 0;
            }
        }
    } while (token() == tok_comma);
    if (token() != tok_rparen) raise(123);
    next();
    term.pending = nullptr;
}

int32_t SqlStatementParser::parseConstTable(SqlTerm& term) {
    const bool emit = isEmitting();
    SqlSource* constSource = nullptr;
    if (emit) {
        auto it = currentBlock_->from.tableNames.find(fold_name(const_table_name));
        if (it == currentBlock_->from.tableNames.end() || it->second.source == nullptr) {
            addConstTableSource();
            it = currentBlock_->from.tableNames.find(fold_name(const_table_name));
        }
        constSource = it->second.source;
        // In the select list of a statement the list is a nested table of its own, read on a
        // query level of its own that no statement reads: every main row gets its empty set, and
        // in a UNION the list stands where another part reads a nested table. A statement nested
        // in another is written in place as one statement: there the list stays its cells.
        if (currentBlock_->clauseKind == clause_select_list && currentContext_->parent == nullptr)
            constSource = joinConstTableLevel(constSource);
    }
    next();
    if (token() != tok_dot) raise(399);
    next();
    if (token() != tok_lparen) raise(126);
    int32_t count = 0;
    do {
        next();
        core::wstring name;
        if (token() == tok_identifier) {
            name = tokenText();
            next();
        }
        if (token() != tok_rparen && token() != tok_comma) raise(123);
        ++count;
        if (!emit) continue;
        SqlPtr<SqlExpr> column = newExprNode(expr_term);
        column->source = constSource;
        column->setText(core::wstring(int_const_table_name) + u"." + name);
        column->name = name;
        column->type = {SqlTypeComponent()};
        column->nullable = true;
        column->constant = true;
        column->literalText = u"NULL";
        appendItem(term, internExpr(column.get(), false));
        if (token() == tok_comma) ++currentBlock_->position[1];
    } while (token() == tok_comma);
    next();
    return count;
}

SqlSource* SqlStatementParser::joinConstTableLevel(SqlSource* constSource) {
    SqlSource* joined = makeTableSource(constTables_->intConstTable(), u"", constSource->level() + 1,
                                        currentBlock_->levelCount++, 0, true, 0, constSource);
    joined->ref.parentSource = constSource;
    joined->heldParentSource = constSource;
    joined->ref.optionalSide = true;
    joined->ref.used = true;
    // No condition: the level is never written (its rows are those of no table).
    SqlSource* node = makeJoinSource(1, join_left, nullptr, 0);
    SqlSource* above = constSource->parent;
    if (above == nullptr) currentBlock_->from.root = node;
    else if (above->left.get() == constSource) above->setLeft(node);
    else above->setRight(node);
    node->setLeft(constSource);
    node->setRight(joined);
    return joined;
}

void SqlStatementParser::addIdentityItem(SqlTerm& term) {
    if (!currentBlock_->identityAllowed) raise(398);
    SqlPtr<SqlExpr> node = newExprNode(expr_row_number);
    node->setText(tokenText());
    SqlTypeComponent c(sql_numeric, 0, 0, false, 1, u"", ref_kind_none);
    node->type = {c};
    node->source = defaultSource(currentBlock_->from.root.get());
    node->constant = false;
    currentContext_->noUnion = true;
    appendItem(term, internExpr(node.get(), false));
}

SqlStatementContext* SqlStatementParser::enterSubqueryContext() {
    SqlQueryBlock* block = currentBlock_;
    SqlStatementContext* context = nullptr;
    if (!secondPass_ || block->nextNestedContext >= block->nestedContexts.size()) {
        SqlPtr<SqlStatementContext> made(new SqlStatementContext(currentContext_));
        block->nestedContexts.push_back(made);
        context = made.get();
        if (secondPass_) block->nextNestedContext = block->nestedContexts.size();
    } else {
        context = block->nestedContexts[block->nextNestedContext++].get();
        context->nextBlock = 0;
    }
    currentContext_ = context;
    return context;
}

void SqlStatementParser::finishScalarSubquery(SqlStatementContext* context) {
    assert(context != nullptr);
    SqlQueryBlock* outer = currentBlock_;
    currentContext_ = context->parent;
    if (!secondPass_ || !isEmitting()) return;
    SqlQueryBlock* first = context->parts.empty() ? nullptr : context->parts.front().get();
    // One column of the main query level: a nested table named in the subquery's select list
    // would be a further level of its own (rows per main row), not a value.
    if (first == nullptr || first->selectItems.size() != 1 || first->levelCount > 2) raise(257);
    SqlExpr* item = first->selectItems.front().get();
    // The value is the column over every UNION part: references to different tables there are
    // references to any table, never the first part's table.
    bool nullable = item->nullable;
    const SqlType type = union_column_type(*context, 0, nullable);
    if (type.size() > 1) raise(258);
    SqlPtr<SqlExpr> node = newExprNode(expr_subquery);
    node->subqueryContext = context;
    node->type = type;
    node->nullable = nullable;
    node->constant = false;
    node->source = defaultSource(outer->from.root.get());
    node->setText(u"(SELECT ");
    node->addTextPart(item);
    node->appendText(u")");
    // Registered once: every registered expression is translated, and a subquery's translation
    // writes its whole statement (a second entry doubled the work at every level of nesting).
    lastSubquery_ = internExpr(node.get(), false);
    assert(lastSubquery_ == node.get());
}

}  // namespace korvane
