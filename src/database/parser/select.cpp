// The SELECT statement of the statement parser: its two passes, query expressions joined by UNION,
// query specifications with INTO, FROM (joins and derived tables), WHERE, GROUP BY, HAVING and
// FOR UPDATE, ORDER BY, and the select, order and group lists.
#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "database/parser/keyword_codes.h"
#include "database/parser/statement_parser.h"
#include "database/parser/type_rules.h"
#include "schema/db_error_raise.h"
#include "schema/db_table.h"
#include "schema/name_fold.h"
#include "stmtmodel/field_types.h"

namespace korvane {

// Parses a SELECT in two passes over recorded tokens, since the select list is written before the
// FROM list that gives its names a meaning. The first pass makes the query blocks and FROM
// sources; the second reuses those blocks in order and builds the other clauses. clauseKind is set
// before a clause is read, because isEmitting decides by it whether the current pass builds
// anything. A nested SELECT runs both its passes within the enclosing first pass and is stepped
// over in the second. parseSelectStatement leaves its context current, so finishStatement must
// follow to restore the parent.
SqlPtr<SqlStatementContext> SqlStatementParser::parseSelectStatement() {
    assert(token() == kw::select_);
    SqlPtr<SqlStatementContext> context(new SqlStatementContext(currentContext_));
    heldContext_ = context;
    currentContext_ = context.get();
    startRecording();
    secondPass_ = false;
    parseSelect();
    // The second pass reads the recorded tokens again, from the SELECT on.
    secondPass_ = true;
    // Restarting at block 0 makes parseQueryExpression hand out the blocks of the first pass in
    // their order, with the FROM sources already registered in them.
    context->nextBlock = 0;
    replayAt_ = 0;
    replaying_ = true;
    if (trace_ != nullptr) trace_->push_back(-2);
    // The recorded SELECT becomes the current token again, which is where parseSelect must start.
    // The second pass ends on the last recorded token, so replay has switched itself off by then.
    next();
    parseSelect();
    assert(!replaying_);
    stopRecording();
    secondPass_ = false;
    return context;
}

void SqlStatementParser::finishStatement() {
    // The parent has to be read while heldContext_ still holds the context; releasing it first
    // could free the object.
    if (heldContext_) currentContext_ = heldContext_->parent;
    heldContext_ = nullptr;
    currentBlock_ = nullptr;
}

void SqlStatementParser::requireStatementEnd() const { requireStatementEnd(token(), position_); }

void SqlStatementParser::requireStatementEnd(int32_t token, IStatementPosition* position) {
    if (token != tok_semicolon && token != tok_end) raise_db_error(position, 121);
}

// Reads the whole UNION first and then the ORDER BY, which belongs to the statement level and not
// to its last part. For it the first part becomes the current block, so that isEmitting sees
// clause_order_by on that block. The caller's block is put back at the end, as a nested SELECT is
// parsed in the middle of a clause.
void SqlStatementParser::parseSelect() {
    SqlQueryBlock* previous = currentBlock_;
    SqlStatementContext* context = parseQueryExpression(1);
    assert(context != nullptr && !context->parts.empty());
    SqlQueryBlock* first = context->parts.front().get();
    currentBlock_ = first;
    first->clauseKind = clause_order_by;
    bool ordered = false;
    if (token() == kw::order) {
        next();
        if (token() != kw::by) raise(194);
        ordered = true;
    } else if (token() == kw::orderby) {
        ordered = true;
    }
    if (ordered) {
        // Ordering is refused in a nested SELECT and with INTO unless the first part has TOP,
        // where the order decides which rows are taken. Both flags are set in the first pass too,
        // so the error comes then.
        if ((context->parent != nullptr || first->intoRequested) && !first->top) raise(489);
        parseOrderList();
    }
    currentBlock_ = previous;
}

// Reads the SELECT parts joined by UNION and stops on the token after the last one. In the first
// pass a part gets a new block whose parent is the enclosing block; in the second, nextBlock walks
// the same list. For A UNION ALL B UNION C, unionAll becomes 0, 1, 0: an entry tells how its part
// is joined to those before it, and the first is 0.
SqlStatementContext* SqlStatementParser::parseQueryExpression(uint8_t kind) {
    SqlStatementContext* context = currentContext_;
    assert(context != nullptr);
    NestingLevel level(*this);
    bool all = false;
    for (;;) {
        SqlQueryBlock* block = nullptr;
        if (secondPass_ && context->nextBlock < context->parts.size()) {
            block = context->parts[context->nextBlock++].get();
            // A reused block keeps its sources but starts its counters again: nested SELECTs must
            // be met in the order the first pass stored them, and item positions count from zero.
            block->nextNestedContext = 0;
            block->position[0] = block->position[1] = 0;
        } else {
            SqlPtr<SqlQueryBlock> made(new SqlQueryBlock(currentBlock_, kind));
            context->parts.push_back(made);
            context->unionAll.push_back(all ? 1 : 0);
            made->levelCount = 2;
            made->identityAllowed = kind == 1 && context->parent == nullptr && context->parts.size() == 1;
            block = made.get();
            if (secondPass_) context->nextBlock = context->parts.size();
        }
        currentBlock_ = block;
        parseQuerySpecification();
        // The next UNION part is a sibling, so the current block goes back to the parent before
        // another block is made from it.
        currentBlock_ = block->parent;
        if (token() != kw::union_) return context;
        if (context->noUnion) raise(397);
        next();
        all = token() == kw::all_;
        if (all) next();
        else if (token() != kw::select_) raise(347);
        if (token() != kw::select_) raise(349);
    }
}

void SqlStatementParser::parseQuerySpecification() {
    SqlQueryBlock* block = currentBlock_;
    SqlStatementContext* context = currentContext_;
    block->operandMode = 1;
    next();
    block->clauseKind = clause_select_list;
    if (token() == kw::distinct) {
        block->distinct = true;
        next();
    }
    if (token() == kw::top_) {
        next();
        // A count is a number without a sign that fits 32 bits: never wrapped or saturated.
        if (token() != tok_number || tokenText().front() == u'-') raise(292);
        if (!current_.numberFits) raise(348);
        block->top = true;
        block->topCount = current_.number;
        next();
    }
    parseSelectList();
    const auto index =
        static_cast<size_t>(std::find_if(context->parts.begin(), context->parts.end(),
                                         [block](const SqlPtr<SqlQueryBlock>& p) { return p.get() == block; }) -
                            context->parts.begin());
    // A later part is compared with the part before it, which in turn holds them all to the first
    // part's count. addSelectItems can already refuse an extra item, but a list that is too short
    // shows here, once it is complete.
    if (isEmitting() && index > 0 && block->selectItems.size() != context->parts[index - 1]->selectItems.size())
        raise(352);

    block->clauseKind = clause_into;
    if (token() == kw::into_) {
        next();
        if (token() != tok_identifier) raise(390);
        const core::wstring name = tokenText();
        if (name.empty() || name.front() != u'#') raise(391);
        if (scopeCount_ <= 0) raise(392);
        // Set in both passes, unlike intoName: the second pass builds the select list before it
        // reaches INTO again, and checkStoredItemType needs to know then that the rows go to a
        // table.
        block->intoRequested = true;
        if (isEmitting()) {
            if (context->parent != nullptr) raise(393);
            if (index != 0) raise(394);
            context->intoName = name;
        }
        next();
    }

    block->clauseKind = clause_from;
    if (token() == kw::from_) {
        parseFromList();
        if (isEmitting()) SqlSource::markTablesUsed(block->from.root.get());
    }

    block->clauseKind = clause_where;
    if (token() == kw::where_) {
        next();
        SqlPtr<SqlTerm> term(new SqlTerm);
        parseCondition(*term);
        if (isEmitting() && term->firstExpr() != nullptr) block->whereExpr = asCondition(term->firstExpr());
    }

    block->clauseKind = clause_group_by;
    if (token() == kw::group) {
        next();
        if (token() != kw::by) raise(194);
        parseGroupList();
    } else if (token() == kw::groupby) {
        parseGroupList();
    }

    block->clauseKind = clause_having;
    if (token() == kw::having) {
        next();
        SqlPtr<SqlTerm> term(new SqlTerm);
        parseCondition(*term);
        if (isEmitting() && term->firstExpr() != nullptr) block->havingExpr = asCondition(term->firstExpr());
    }

    block->clauseKind = clause_for_update;
    if (token() == kw::for_) parseForUpdate();
    block->clauseKind = clause_after;
}

// Collects in fromTables the tables the block reads and in forUpdateTables those named after OF.
// Without OF the second set is left as it was, so the two cases can be told apart later.
void SqlStatementParser::parseForUpdate() {
    SqlQueryBlock* block = currentBlock_;
    next();
    if (token() != kw::update) raise(432);
    const bool emit = isEmitting();
    auto add_with_nested = [](std::set<IDBTable*>& set, IDBTable* table) {
        struct Add {
            static void all(std::set<IDBTable*>& s, IDBTable* t) {
                s.insert(t);
                for (const auto& n : t->tables()) all(s, n.get());
            }
        };
        if (set.count(table) == 0) Add::all(set, table);
    };
    if (emit) {
        struct Walk {
            static void leaves(SqlSource* n, std::vector<SqlSource*>& out) {
                if (n == nullptr) return;
                if (n->isLeaf()) {
                    out.push_back(n);
                    return;
                }
                leaves(n->left.get(), out);
                leaves(n->right.get(), out);
            }
        };
        std::vector<SqlSource*> leaves;
        Walk::leaves(block->from.root.get(), leaves);
        for (SqlSource* leaf : leaves) {
            if (leaf->ref.sourceKind != 0) continue;
            // A nested table stands for its whole family: with FROM P.T the walk climbs to P, and
            // P goes into the set with its nested tables at every depth.
            IDBTable* owner = leaf->ref.table.get();
            while (owner->nested() != 0 && owner->parent() != nullptr) owner = owner->parent();
            add_with_nested(block->fromTables, owner);
        }
    }
    next();
    if (token() != kw::of_) return;
    do {
        next();
        if (token() != tok_identifier) raise(122);
        if (emit) {
            const core::wstring name = tokenText();
            IDBTable* table = currentSchema_ != nullptr ? currentSchema_->tableByName(name) : nullptr;
            if (table != nullptr) {
                if (block->fromTables.count(table) == 0) raise(433, name);
                add_with_nested(block->forUpdateTables, table);
            } else {
                // A nested table by its own name: each one of that name whose owner is read.
                std::vector<IDBTable*> nested;
                for (IDBTable* t : block->fromTables)
                    if (t->nested() != 0 && names_equal(t->name(), name)) nested.push_back(t);
                if (nested.empty()) raise(nestedTableNamed(name) ? 433 : 267, name);
                for (IDBTable* t : nested) add_with_nested(block->forUpdateTables, t);
            }
        }
        next();
    } while (token() == tok_comma);
}

// Searches below the top-level tables at any depth. The top-level names themselves are not
// compared, since the caller has already looked those up.
bool SqlStatementParser::nestedTableNamed(const core::wstring& name) const {
    struct Find {
        static bool in(const IDBTable* table, const core::wstring& name) {
            for (const auto& nested : table->tables())
                if (names_equal(nested->name(), name) || in(nested.get(), name)) return true;
            return false;
        }
    };
    if (currentSchema_ == nullptr) return false;
    for (const auto& table : currentSchema_->tables())
        if (Find::in(table.get(), name)) return true;
    return false;
}

void SqlStatementParser::parseFromList() {
    do {
        next();
        SqlSource* source = parseJoinedSource();
        if (isEmitting() && source != nullptr) addSourceToFrom(source);
    } while (token() == tok_comma);
}

SqlSource* SqlStatementParser::parseJoinedSource() {
    SqlSource* left = parseFromItem();
    int32_t joinType = join_inner;
    while (readJoinKeyword(joinType)) left = parseJoinRest(left, joinType);
    return left;
}

// Reads an optional join keyword (INNER, LEFT, RIGHT or FULL, OUTER, JOIN) up to and including
// JOIN; false, with nothing read, when the current token begins no join.
bool SqlStatementParser::readJoinKeyword(int32_t& joinType) {
    const int32_t t = token();
    if (t == kw::inner || t == kw::left || t == kw::right || t == kw::full) {
        joinType = t == kw::inner ? join_inner : t == kw::left ? join_left : t == kw::right ? join_right : join_full;
        next();
        if (t != kw::inner && token() == kw::outer) next();
        if (token() != kw::join) raise(203);
    } else if (t == kw::join) {
        joinType = join_inner;
    } else {
        return false;
    }
    next();
    return true;
}

// The joined source after JOIN and its ON condition. Further joins may follow the joined source
// before its ON (P LEFT JOIN Q INNER JOIN R ON c1 ON c2): each ON closes the innermost open join,
// so the tree is the one that P LEFT JOIN (Q INNER JOIN R ON c1) ON c2 describes.
SqlSource* SqlStatementParser::parseJoinRest(SqlSource* left, int32_t joinType) {
    SqlSource* right = parseFromItem();
    int32_t innerType = join_inner;
    while (readJoinKeyword(innerType)) right = parseJoinRest(right, innerType);
    if (token() != kw::on_) raise(204);
    next();
    // The join node is made before its ON condition is parsed, so that both sides already have a
    // place in a tree. replace_in_tree does nothing for a source that is neither the root nor a
    // child, so a join added above a source while the condition is read would otherwise not be
    // linked in.
    SqlSource* node =
        isEmitting() && left != nullptr && right != nullptr ? joinSources(left, right, joinType) : nullptr;
    SqlPtr<SqlTerm> condition(new SqlTerm);
    parseCondition(*condition);
    if (node != nullptr && condition->firstExpr() != nullptr) node->join.on = asCondition(condition->firstExpr());
    return node;
}

SqlSource* SqlStatementParser::parseFromItem() {
    if (token() == tok_lparen) return parseDerivedTable();
    SqlSource* source = parseTableReference(0);
    // Sources of the FROM list are in use at once, so that ON conditions can name them.
    if (source != nullptr) {
        source->ref.used = true;
        if (source->ref.parentSource != nullptr) SqlSource::markTablesUsed(source->ref.parentSource);
    }
    return source;
}

SqlSource* SqlStatementParser::parseDerivedTable() {
    next();
    if (token() != kw::select_) raise(349);
    SqlPtr<SqlStatementContext> nested = parseNestedSelect();
    if (token() != tok_rparen) raise(132);
    next();
    if (token() == kw::as_) next();
    if (token() != tok_identifier) raise(353);
    const core::wstring alias = tokenText();
    next();
    if (!isEmitting()) return nullptr;
    // The derived table's columns: one field per select item of its first part, typed by the
    // column over all its UNION parts. The table of the derived table's rows is one of the
    // statement's temporary tables.
    const core::wstring name = u"#K5TmpTable" + core::ascii_to_wide(std::to_string(++tempTableCount_));
    const SqlQueryBlock* first = nested->parts.empty() ? nullptr : nested->parts.front().get();
    core::InterfacePtr<IDBTable> table;
    if (first != nullptr) {
        table = buildIntoTableSchema(*first, name, false, nested.get());
    } else {
        auto empty = DBTable::create();
        empty->setName(name);
        empty->markGenerated();
        table = core::InterfacePtr<IDBTable>(empty.get());
    }
    SqlSource* source = makeTableSource(table.get(), alias, 0, 0, 2, true, 1);
    source->ref.used = true;
    source->ref.derivedContext = nested.get();
    return source;
}

// Parses a nested SELECT completely, both passes, the first time it is met, and hands out the
// stored context when the enclosing SELECT is reread. Take SELECT a FROM ( SELECT b FROM t ) x
// with tokens numbered from 0: the inner SELECT is 4 and its closing bracket 8. The first reading
// notes 8 as tokenEnd and jumps back to 4 for the inner second pass; the enclosing second pass
// jumps from 4 straight to 8.
SqlPtr<SqlStatementContext> SqlStatementParser::parseNestedSelect() {
    SqlQueryBlock* block = currentBlock_;
    assert(block != nullptr && recording_);
    if (secondPass_) {
        // Read in full in the first pass; the second pass steps over it to its ")".
        assert(block->nextNestedContext < block->nestedContexts.size());
        // Nested SELECTs are matched by count alone, so both passes must meet them in the same
        // order.
        SqlPtr<SqlStatementContext> context = block->nestedContexts[block->nextNestedContext++];
        replayAt_ = context->tokenEnd;
        replaying_ = true;
        next();
        return context;
    }
    SqlPtr<SqlStatementContext> context(new SqlStatementContext(currentContext_));
    block->nestedContexts.push_back(context);
    currentContext_ = context.get();
    // The current token's place in the recording (read while the recording is replayed, inside
    // the SELECT of a dependent INSERT, or while it grows).
    auto here = [this] { return replaying_ ? replayAt_ - 1 : recorded_.size() - 1; };
    const bool outerReplay = replaying_;
    const size_t start = here();
    assert(recorded_[start].code == kw::select_);
    parseSelect();
    context->tokenEnd = here();
    secondPass_ = true;
    // As for the outer statement, the block and token positions go back before the reread; next()
    // then makes the token at start current and leaves replayAt_ one past it.
    context->nextBlock = 0;
    replayAt_ = start;
    replaying_ = true;
    next();
    parseSelect();
    assert(outerReplay || !replaying_);
    (void)outerReplay;
    secondPass_ = false;
    currentContext_ = context->parent;
    currentBlock_ = block;
    return context;
}

// A leading star is the whole list: the method returns after it, and a comma there is left unread.
// Otherwise items are read one by one, and while building, position[0] counts them from 0, so
// expressions of the third item carry 2.
void SqlStatementParser::parseSelectList() {
    if (token() == tok_star) {
        if (isEmitting()) {
            SqlPtr<SqlTerm> term(new SqlTerm);
            expandAllSources(*term);
            addSelectItems(*term);
        }
        next();
        return;
    }
    for (;;) {
        SqlPtr<SqlTerm> term(new SqlTerm);
        term->listElement = true;
        parseSelectItem(*term);
        if (isEmitting()) addSelectItems(*term);
        if (token() != tok_comma) return;
        if (isEmitting()) {
            ++currentBlock_->position[0];
            currentBlock_->position[1] = 0;
        }
        next();
    }
}

// One item can stand for several expressions; the name after it then goes to all of them as an
// alias, while a single expression takes it as its name.
void SqlStatementParser::parseSelectItem(SqlTerm& term) {
    parseItem(term);
    if (token() == kw::as_) next();
    if (token() != tok_identifier) return;
    if (isEmitting()) applyItemName(term.items.size() > 1, term);
    next();
}

// Adds the built expressions to the block and checks those of a later UNION part against the item
// at the same place in the first part. The place is the number of items already added, so the
// checks must come before the push. Named items also enter aliasMap under their folded name, where
// a second item of one name is refused.
void SqlStatementParser::addSelectItems(SqlTerm& term) {
    SqlQueryBlock* block = currentBlock_;
    SqlStatementContext* context = currentContext_;
    const auto index =
        static_cast<size_t>(std::find_if(context->parts.begin(), context->parts.end(),
                                         [block](const SqlPtr<SqlQueryBlock>& p) { return p.get() == block; }) -
                            context->parts.begin());
    for (const auto& item : term.items) {
        SqlExpr* e = materializeOperand(item->expr.get());
        checkValueOperand(e);
        if (index == 0) checkStoredItemType(e);
        if (index > 0 && index < context->parts.size()) {
            const SqlQueryBlock* first = context->parts.front().get();
            const size_t at = block->selectItems.size();
            if (at >= first->selectItems.size()) raise(350, e->text());
            const SqlExpr* other = first->selectItems[at].get();
            const core::wstring mine = e->text() + u" " + sql_type_text(e->type);
            const core::wstring theirs = other->text() + u" " + sql_type_text(other->type);
            if (storageColumnCount(e->type) != storageColumnCount(other->type)) raise(355, mine, theirs);
            if (!sql_types_agree(e->type, other->type)) raise(366, mine, theirs);
            // Plain UNION has to compare rows to drop duplicates, so types of several components
            // or of unlimited length are refused; after UNION ALL this test is skipped.
            if (context->unionAll[index] == 0 && (e->type.size() > 1 || sql_type_unlimited(e->type)))
                raise(498, theirs);
        }
        const bool selected = std::any_of(block->selectItems.begin(), block->selectItems.end(),
                                          [e](const SqlPtr<SqlExpr>& s) { return s.get() == e; });
        if (selected) {
            // A second mention of an expression stands under the name it was given, none here:
            // the first mention's name stays with the first.
            e = makeWrapper(e);
            e->name.clear();
            e->alias.clear();
        }
        e->itemPosition[0] = item->positionWords[0];
        e->itemPosition[1] = item->positionWords[1];
        block->selectItems.emplace_back(e);
        if (e->name.empty()) continue;
        if (!block->aliasMap.emplace(fold_name(e->name), e).second) raise(362, e->name);
    }
}

void SqlStatementParser::checkStoredItemType(const SqlExpr* item) const {
    // The first part of a statement level whose rows are described by a table or delivered as a
    // value (the target of SELECT ... INTO, a derived table, a subquery) gives the column its
    // type. A bare NULL there (a NULL literal, a constant-table column) has none, so the rows of
    // later UNION parts would be read as NULL: such an item must be a column.
    const SqlQueryBlock* block = currentBlock_;
    const SqlStatementContext* context = currentContext_;
    // A single part has no later rows to be misread. The count is final here, as items are built
    // in the second pass, after the first has met all parts.
    if (context->parts.size() < 2) return;
    const SqlQueryBlock* parent = block->parent;
    const bool nested = parent != nullptr &&
                        std::any_of(parent->nestedContexts.begin(), parent->nestedContexts.end(),
                                    [context](const SqlPtr<SqlStatementContext>& c) { return c.get() == context; });
    if (!nested && !(block->identityAllowed && block->intoRequested)) return;
    // An empty type list counts as typeless too, as all_of over nothing is true.
    const bool typeless = std::all_of(item->type.begin(), item->type.end(),
                                      [](const SqlTypeComponent& c) { return c.kind == sql_kind_none; });
    if (typeless) raise(281, item->name.empty() ? item->text() : item->name);
}

void SqlStatementParser::parseOrderList() {
    SqlStatementContext* context = currentContext_;
    do {
        next();
        SqlPtr<SqlTerm> term(new SqlTerm);
        term->listElement = true;
        parseItem(*term);
        if (isEmitting()) addOrderItems(*term);
        int32_t direction = 0;
        if (token() == kw::asc) {
            next();
        } else if (token() == kw::desc) {
            direction = 1;
            next();
        }
        if (isEmitting())
            context->orderDirections.insert(context->orderDirections.end(), term->items.size(), direction);
    } while (token() == tok_comma);
}

void SqlStatementParser::addOrderItems(SqlTerm& term) {
    SqlStatementContext* context = currentContext_;
    const SqlQueryBlock* first = context->parts.front().get();
    for (const auto& item : term.items) {
        SqlExpr* e = item->expr.get();
        // With a single part, brackets and wrappers come off, so the order key is the expression
        // itself. Parts joined by UNION keep the item as given, because it has to match a select
        // item below.
        if (context->parts.size() == 1) e = look_through(e);
        e = materializeOperand(e);
        checkValueOperand(e);
        const bool present = std::any_of(context->orderBy.begin(), context->orderBy.end(),
                                         [e](const SqlPtr<SqlExpr>& o) { return o.get() == e; });
        if (present) continue;
        // After UNION or DISTINCT the rows consist of select items, so there is nothing else left
        // to sort by. An item matches directly or through a wrapper made for a second mention.
        if (context->parts.size() > 1 || first->distinct) {
            const bool selected =
                std::any_of(first->selectItems.begin(), first->selectItems.end(),
                            [e](const SqlPtr<SqlExpr>& s) { return s.get() == e || look_through(s.get()) == e; });
            if (!selected) raise(216, e->text());
        }
        if (e->constant && e->name.empty()) raise(431, e->text());
        context->orderBy.emplace_back(e);
    }
}

void SqlStatementParser::parseGroupList() {
    do {
        next();
        SqlPtr<SqlTerm> term(new SqlTerm);
        term->listElement = true;
        parseItem(*term);
        if (isEmitting()) addGroupItems(*term);
    } while (token() == tok_comma);
}

// Constants are checked and then left out, since they are the same in all rows and split no group;
// a repeated expression is kept once. GROUP BY a, 1, a leaves one entry when both mentions of a
// are one object.
void SqlStatementParser::addGroupItems(SqlTerm& term) {
    SqlQueryBlock* block = currentBlock_;
    for (const auto& item : term.items) {
        SqlExpr* e = materializeOperand(item->expr.get());
        checkValueOperand(e);
        if (sql_type_unlimited(e->type)) raise(497, e->text());
        if (e->constant) continue;
        const bool present = std::any_of(block->groupBy.begin(), block->groupBy.end(),
                                         [e](const SqlPtr<SqlExpr>& g) { return g.get() == e; });
        if (!present) block->groupBy.emplace_back(e);
    }
}

}  // namespace korvane
