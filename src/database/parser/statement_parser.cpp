// The statement parser's tokens (live or replayed for a second pass), the operations of the
// statement model (registration, sources, emitting) and the FROM-tree operations.
#include "database/parser/statement_parser.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "interfaces/statement_limits.h"
#include "platform/core/stack_room.h"
#include "schema/db_error_raise.h"
#include "schema/db_table.h"
#include "schema/name_fold.h"
#include "stmtmodel/field_types.h"

namespace korvane {

// Supplies the statement code with tokens and with the model operations it builds through. Tokens
// come live from the lexer, recorded while recording_ is on, or from the recording when a span is
// read again. Building asks isEmitting whether the current pass handles the current clause. Table
// sources are made as leaves, registered under their names in the block's FROM record and then
// linked into a binary join tree; nested tables and followed references add joins of their own.
// The block's allSources list holds the nodes, so raw pointers to them can be passed between these
// methods.
SqlStatementParser::SqlStatementParser(SqlLexer& lexer, IStatementPosition* position)
    : lexer_(lexer), position_(position) {}

SqlStatementParser::~SqlStatementParser() = default;

SqlTokenRecord SqlStatementParser::snapshot() const {
    SqlTokenRecord r;
    r.code = lexer_.token();
    r.text = lexer_.tokenText();
    r.errorPosition = lexer_.errorPosition();
    if (r.code == tok_number) r.numberFits = lexer_.numberValue(r.number);
    if (r.code == tok_reference) {
        r.referenceTable = lexer_.referenceTable();
        std::copy(std::begin(lexer_.referenceId()), std::end(lexer_.referenceId()), r.referenceId);
    }
    if (r.code == tok_datetime) {
        r.date[0] = lexer_.dateYear();
        r.date[1] = lexer_.dateMonth();
        r.date[2] = lexer_.dateDay();
        r.date[3] = lexer_.dateHour();
        r.date[4] = lexer_.dateMinute();
        r.date[5] = lexer_.dateSecond();
    }
    return r;
}

void SqlStatementParser::next() {
    nextToken();
    if (trace_ != nullptr) trace_->push_back(current_.code);
}

void SqlStatementParser::syncToken() {
    replaying_ = false;
    current_ = snapshot();
}

// Replay and live reading change over here without the callers noticing. With three tokens
// recorded, the call that returns the third sets replayAt_ to 3 and turns replay off, so the
// following call reads the lexer and, while recording, appends a fourth. Indexes into the
// recording thus stay valid until it is cleared.
void SqlStatementParser::nextToken() {
    if (replaying_ && replayAt_ < recorded_.size()) {
        current_ = recorded_[replayAt_++];
        lexer_.setErrorPosition(current_.errorPosition);
        if (replayAt_ == recorded_.size()) replaying_ = false;
        return;
    }
    replaying_ = false;
    lexer_.nextToken();
    current_ = snapshot();
    if (recording_) recorded_.push_back(current_);
}

void SqlStatementParser::startRecording() {
    recorded_.clear();
    // The current token has been read already, so it is entered by hand as index 0.
    recorded_.push_back(current_);
    recording_ = true;
    replaying_ = false;
}

void SqlStatementParser::stopRecording() {
    recording_ = false;
    replaying_ = false;
    recorded_.clear();
    replayAt_ = 0;
}

// Counts one nesting level for the lifetime of the object; the destructor gives back what was
// taken. enterNesting raises before it counts, so a refused level is neither added to nesting_ nor
// given back.
SqlStatementParser::NestingLevel::NestingLevel(SqlStatementParser& parser) : parser_(parser) { parser_.enterNesting(); }

SqlStatementParser::NestingLevel::~NestingLevel() {
    parser_.nesting_ -= levels_;
    assert(parser_.nesting_ >= 0);
}

void SqlStatementParser::NestingLevel::add() {
    parser_.enterNesting();
    ++levels_;
}

void SqlStatementParser::enterNesting() {
    // A thread with a small stack refuses a statement within the limit before its stack runs out.
    if (nesting_ >= statement_nesting_limit || core::stack_short(nesting_))
        raise_db_error1(position_, msg_statement_too_complex, statement_nesting_limit);
    ++nesting_;
}

void SqlStatementParser::raise(int32_t messageId) const { raise_db_error(position_, messageId); }

void SqlStatementParser::raise(int32_t messageId, const core::wstring& arg) const {
    raise_db_error1(position_, messageId, arg);
}

void SqlStatementParser::raise(int32_t messageId, const core::wstring& a, const core::wstring& b) const {
    raise_db_error_fmt(position_, messageId, a, b);
}

void SqlStatementParser::expect(int32_t code, int32_t messageId) {
    if (token() != code) raise(messageId);
}

// Model -----------------------------------------------------------------------------------------

bool SqlStatementParser::isEmitting() const {
    // Decides whether the current pass builds the current clause. In modes 1 and 3, FROM is built
    // in the first pass and other clauses in the second, when the sources are registered. For
    // SELECT a FROM t the first pass reads past a and registers t; the second builds a and reads
    // past t. A clause parser must consume the same tokens when this is false, or the two passes
    // would drift apart.
    if (currentBlock_ == nullptr) return false;
    const int32_t clause = currentBlock_->clauseKind;
    if (clause == 0 || clause == 8 || clause > 11) return false;
    switch (currentBlock_->operandMode) {
        case 2: return true;
        case 1:
        case 3: return clause == clause_from ? !secondPass_ : secondPass_;
        default: return false;
    }
}

SqlPtr<SqlExpr> SqlStatementParser::newExprNode(int32_t kind) {
    SqlPtr<SqlExpr> e(new SqlExpr);
    e->kind = kind;
    return e;
}

// Keeps one object per distinct expression of the block, so that later code can find repeats by
// comparing pointers. When an equal one is known, that one is returned and the argument is not
// entered, so callers must go on with the result. Without a current block nothing is shared.
SqlExpr* SqlStatementParser::internExpr(SqlExpr* expr, bool check) {
    assert(expr != nullptr);
    if (check) checkValueOperand(expr);
    if (currentBlock_ == nullptr) return expr;
    auto found = currentBlock_->expressionSet.find(expr);
    if (found != currentBlock_->expressionSet.end()) return *found;
    currentBlock_->expressionSet.insert(expr);
    currentBlock_->expressionList.emplace_back(expr);
    return expr;
}

// Adds an operand and carries its properties up: the parent merges the operand's source and loses
// its constant flag once an operand is not constant. The flag is never set here, so it has to be
// true beforehand for a constant result.
bool SqlStatementParser::bindOperand(SqlExpr* operand, SqlExpr* parent) {
    checkValueOperand(operand);
    parent->operands().emplace_back(operand);
    parent->height = 0;
    mergeSource(operand, parent);
    if (!operand->constant) parent->constant = false;
    return operand->constant;
}

// An expression takes the source of its highest level: a parent at level 0 given an operand at
// level 1 moves to level 1, and a later operand at level 0 changes nothing. Two sources of one
// level above 0 with different source numbers, such as 1 and 2, are refused outside clauses 3 and
// 5. At level 0 the first source stays.
void SqlStatementParser::mergeSource(SqlExpr* operand, SqlExpr* parent) {
    if (parent->source == nullptr) {
        parent->source = operand->source;
        return;
    }
    if (operand->source == nullptr) return;
    const int32_t mine = parent->source->level();
    const int32_t theirs = operand->source->level();
    if (theirs > mine) {
        parent->source = operand->source;
        return;
    }
    const int32_t clause = currentBlock_ != nullptr ? currentBlock_->clauseKind : 0;
    // A reference followed from a further level's table is read on that table's query level (its
    // join has the level's number): a line's value and its item's are of one level.
    const bool otherLevel =
        operand->source != parent->source && operand->source->sourceNumber() != parent->source->sourceNumber();
    if (theirs == mine && mine > 0 && otherLevel && clause != 3 && clause != 5)
        raise(365, operand->text(), parent->text());
}

void SqlStatementParser::checkValueOperand(SqlExpr* expr) {
    // Brackets around a value, or a second mention of one, are that value.
    if (SqlExpr* inner = look_through(expr); inner != nullptr) expr = inner;
    if (expr->kind == expr_term) {
        if (expr->constant || expr->lastField() != nullptr) return;
        raise(211, expr->text());
    }
    // A CAST that carries path steps must end at a field; a CAST of a value carries none.
    if (expr->kind == expr_cast && !expr->bindings.empty() && expr->lastField() == nullptr) raise(211, expr->text());
}

void SqlStatementParser::popQueryBlock() {
    assert(currentBlock_ != nullptr);
    currentBlock_ = currentBlock_->parent;
    if (currentContext_ != nullptr) currentContext_ = currentContext_->parent;
}

// Makes a second object for a value already in use, so that it can have a name of its own while
// the first keeps its name. Type, source and the constant flag are copied, and the wrapped
// expression becomes the operand.
SqlExpr* SqlStatementParser::makeWrapper(SqlExpr* expr) {
    SqlPtr<SqlExpr> w = newExprNode(expr_reference);
    w->addTextPart(expr);
    w->name = expr->name;
    w->alias = expr->alias;
    w->position = expr->position;
    w->columnIndex = expr->columnIndex;
    w->source = expr->source;
    w->type = expr->type;
    w->nullable = expr->nullable;
    w->constant = expr->constant;
    w->tag = expr->tag;
    w->operands().emplace_back(expr);
    w->operandList->rule = new SqlResultTypeRule(SqlResultTypeRule::operand_type, 0, expr_reference);
    // Wrappers of one expression compare equal; each carries its own name, so each is kept.
    if (currentBlock_ != nullptr) currentBlock_->expressionList.push_back(w);
    return w.get();
}

// Names the last item, or gives all items an alias. An expression already named, already selected
// or seen earlier in the term is wrapped first, since renaming it would rename the other mention
// too. When both mentions in SELECT a, a AS b are one shared object, the second becomes a wrapper
// called b and the first stays as it was.
void SqlStatementParser::applyItemName(bool allItems, SqlTerm& term) {
    const core::wstring name = tokenText();
    if (term.items.empty()) return;
    const size_t first = allItems ? 0 : term.items.size() - 1;
    for (size_t i = first; i < term.items.size(); ++i) {
        SqlExpr* e = term.items[i]->expr.get();
        bool taken = allItems ? !e->alias.empty() : !e->name.empty();
        if (!taken && currentBlock_ != nullptr)
            taken = std::any_of(currentBlock_->selectItems.begin(), currentBlock_->selectItems.end(),
                                [e](const SqlPtr<SqlExpr>& s) { return s.get() == e; });
        for (size_t j = 0; !taken && j < i; ++j) taken = term.items[j]->expr.get() == e;
        if (taken) {
            e = makeWrapper(e);
            term.items[i]->expr = e;
        }
        (allItems ? e->alias : e->name) = name;
    }
}

// Takes the leftmost default candidate in the tree. Sources the parser adds itself, such as the
// enclosing table of a nested one or the target of a reference, carry 0 and are passed over. The
// name maps are tried next, because a source is registered before it is linked into the tree.
SqlSource* SqlStatementParser::defaultSource(SqlSource* node) const {
    struct Walk {
        static SqlSource* first(SqlSource* n) {
            if (n == nullptr) return nullptr;
            if (n->isLeaf()) return n->ref.defaultCandidate != 0 ? n : nullptr;
            if (SqlSource* s = first(n->left.get())) return s;
            return first(n->right.get());
        }
    };
    if (SqlSource* s = Walk::first(node)) return s;
    if (currentBlock_ == nullptr) return nullptr;
    for (const auto* map : {&currentBlock_->from.writtenAliases, &currentBlock_->from.tableNames})
        for (const auto& [name, entry] : *map)
            if (entry.source != nullptr && entry.source->ref.defaultCandidate != 0) return entry.source;
    return nullptr;
}

// A name may be an alias, a table name and a member name at once; hits in two maps are ambiguous
// and raise 361. An entry with no source was emptied by registerSource because two sources share
// the name, and is ambiguous too. An unknown name gives null and leaves the message to the caller.
SqlFromEntry* SqlStatementParser::lookupFromName(const core::wstring& name) {
    const core::wstring key = fold_name(name);
    SqlFromRecord& from = currentBlock_->from;
    SqlFromEntry* found = nullptr;
    int hits = 0;
    for (auto* map : {&from.writtenAliases, &from.tableNames, &from.memberNames}) {
        auto it = map->find(key);
        if (it == map->end()) continue;
        ++hits;
        found = &it->second;
    }
    if (hits == 0) return nullptr;
    if (hits > 1 || found->source == nullptr) raise(361, name);
    return found;
}

// FROM tree -------------------------------------------------------------------------------------

SqlSource* SqlStatementParser::makeTableSource(IDBTable* table, const core::wstring& writtenName, int32_t level,
                                               int32_t sourceNumber, int32_t sourceKind, bool underscore,
                                               int32_t defaultCandidate, SqlSource* linkSource) {
    assert(table != nullptr && currentBlock_ != nullptr);
    SqlPtr<SqlSource> leaf(new SqlSource(SqlSource::table_leaf));
    leaf->ref.table = core::InterfacePtr<IDBTable>(table);
    leaf->ref.linkSource = linkSource;
    leaf->ref.level = level;
    leaf->ref.sourceNumber = sourceNumber;
    leaf->ref.sourceKind = sourceKind;
    leaf->ref.defaultCandidate = defaultCandidate;
    leaf->ref.writtenName = writtenName;
    leaf->builderWord = defaultCandidate;
    // The generated alias joins the names of the enclosing table, the table and the written alias.
    // Nested table T of P gives _P_T, or _P_T_q when written with alias q. If _P_T is taken, a
    // number follows the base: _P_T_1, then _P_T_2.
    core::wstring base = underscore ? u"_" : u"";
    if (table->nested() != 0 && table->parent() != nullptr) base += table->parent()->name() + u"_";
    base += table->name();
    if (!writtenName.empty()) base += u"_" + writtenName;
    core::wstring alias = base;
    for (unsigned n = 1; currentBlock_->from.uniqueAliases.count(fold_name(alias)) != 0; ++n)
        alias = base + u"_" + core::ascii_to_wide(std::to_string(n));
    leaf->ref.alias = alias;
    currentBlock_->from.allSources.push_back(leaf);
    registerSource(leaf.get());
    return leaf.get();
}

void SqlStatementParser::registerSource(SqlSource* source) {
    if (!source->isLeaf()) return;
    SqlFromRecord& from = currentBlock_->from;
    // The sources of a block make one tree, as deep as it has sources (joins, reference joins,
    // FROM lists): more sources than nesting levels are refused.
    if (from.uniqueAliases.size() >= static_cast<size_t>(statement_nesting_limit))
        raise_db_error1(position_, msg_statement_too_complex, statement_nesting_limit);
    const SqlTableRef& ref = source->ref;
    if (!ref.writtenName.empty()) {
        const core::wstring key = fold_name(ref.writtenName);
        if (from.writtenAliases.count(key) != 0) raise(360, ref.writtenName);
        from.writtenAliases[key] = {source, nullptr, nullptr};
    }
    // A name met a second time loses its source and so becomes ambiguous: with FROM A, B and a
    // field id in both, memberNames keeps id with no source. Sources joined for a reference leave
    // an existing entry alone, because the statement did not write them in FROM and they must not
    // make its names ambiguous.
    auto enter = [&](std::map<core::wstring, SqlFromEntry>& map, const core::wstring& name, SqlFromEntry entry) {
        auto [it, added] = map.emplace(fold_name(name), entry);
        if (added || ref.linkSource != nullptr) return;
        it->second = {};
    };
    if (ref.table->nested() == 0) enter(from.tableNames, ref.table->name(), {source, nullptr, nullptr});
    for (const auto& field : ref.table->fields())
        enter(from.memberNames, field->name(), {source, nullptr, field.get()});
    for (const auto& nested : ref.table->tables())
        enter(from.memberNames, nested->name(), {source, nested.get(), nullptr});
    from.uniqueAliases[fold_name(ref.alias)] = source;
}

SqlSource* SqlStatementParser::makeJoinSource(int32_t builderWord, int32_t joinType, SqlExpr* on, uint8_t flag) {
    SqlPtr<SqlSource> node(new SqlSource(SqlSource::join_node));
    node->builderWord = builderWord;
    node->join.joinType = joinType;
    node->join.on = on;
    node->join.flag = flag;
    currentBlock_->from.allSources.push_back(node);
    registerSource(node.get());
    return node.get();
}

// Builds a tree that leans to the left: FROM a, b, c becomes cross(cross(a, b), c).
void SqlStatementParser::addSourceToFrom(SqlSource* source) {
    SqlFromRecord& from = currentBlock_->from;
    if (!from.root) {
        from.root = source;
        source->parent = nullptr;
        return;
    }
    SqlSource* join = makeJoinSource(0, join_cross, nullptr, 0);
    join->setLeft(from.root.get());
    join->setRight(source);
    from.root = join;
}

// Puts node in place of old in the tree (the parent's child, or the root).
static void replace_in_tree(SqlFromRecord& from, SqlSource* old, SqlSource* node) {
    SqlSource* parent = old->parent;
    if (parent == nullptr) {
        if (from.root.get() == old) {
            from.root = node;
            node->parent = nullptr;
        }
        return;
    }
    if (parent->left.get() == old) parent->setLeft(node);
    else parent->setRight(node);
}

// For a nested table this also makes a source for the enclosing table, recursively up to the top,
// and an inner join on their keys. The join gets just its left side here; placeParentJoin fills
// the right side. P.T gives leaves for P and T and a waiting join that holds P. The enclosing leaf
// is no default candidate, so defaultSource passes over P and finds T.
SqlSource* SqlStatementParser::makeTableSourceFor(IDBTable* table, const core::wstring& alias, int32_t level,
                                                  int32_t sourceNumber) {
    if (table->nested() == 0 || table->parent() == nullptr)
        return makeTableSource(table, alias, level, sourceNumber, 0, true, 1);
    SqlSource* parentSource = makeTableSourceFor(table->parent(), u"", std::max(level - 1, 0), sourceNumber);
    parentSource->ref.defaultCandidate = 0;
    parentSource->builderWord = 0;
    SqlSource* leaf = makeTableSource(table, alias, level, sourceNumber, 0, true, 1);
    leaf->ref.parentSource = parentSource;
    leaf->heldParentSource = parentSource;
    SqlExpr* on = makeKeyEquality(parentSource, nullptr, leaf);
    SqlSource* join = makeJoinSource(0, join_inner, on, 0);
    join->setLeft(parentSource);
    leaf->ref.parentJoin = join;
    leaf->heldParentJoin = join;
    return leaf;
}

// Puts the waiting join where the leaf stands and hangs the leaf on its right. The swap comes
// first, since it needs the leaf's old parent. The left side may be a nested table with a waiting
// join too, so the step repeats: G.P.T ends as join(join(G, P), T). Clearing parentJoin makes a
// second call do nothing.
void SqlStatementParser::placeParentJoin(SqlSource* leaf) {
    SqlSource* join = leaf->ref.parentJoin;
    if (join == nullptr) return;
    replace_in_tree(currentBlock_->from, leaf, join);
    join->setRight(leaf);
    leaf->ref.parentJoin = nullptr;
    SqlPtr<SqlSource> keep = leaf->heldParentJoin;  // the tree holds the join from here on
    leaf->heldParentJoin = nullptr;
    leaf->builderWord = 0;
    if (join->left) placeParentJoin(join->left.get());
}

// The leaves on a side that an outer join can fill with nulls are marked optional: the right side
// for LEFT, the left for RIGHT, both for FULL. Marks set by joins further down are kept.
SqlSource* SqlStatementParser::joinSources(SqlSource* left, SqlSource* right, int32_t joinType) {
    SqlSource* node = makeJoinSource(0, joinType, nullptr, 0);
    node->setLeft(left);
    node->setRight(right);
    struct Mark {
        static void optional(SqlSource* n) {
            if (n == nullptr) return;
            if (n->isLeaf()) {
                n->ref.optionalSide = true;
                return;
            }
            optional(n->left.get());
            optional(n->right.get());
        }
    };
    if (joinType == join_left || joinType == join_full) Mark::optional(right);
    if (joinType == join_right || joinType == join_full) Mark::optional(left);
    return node;
}

SqlSource* SqlStatementParser::addReferenceJoin(SqlSource* referencing, SqlExpr* reference, IDBTable* target) {
    // A reference followed twice from one source shares one join; without this search, a path used
    // in two places would be joined twice.
    for (const auto& made : currentBlock_->referenceJoins)
        if (made.referencing == referencing && compare_sql_expr(made.reference.get(), reference) == 0)
            return made.joined;
    SqlSource* joined =
        makeTableSource(target, u"", referencing->level(), referencing->sourceNumber(), 0, true, 0, referencing);
    joined->ref.optionalSide = true;
    joined->ref.used = true;
    // On a further query level the reference is read at the level of its own source.
    SqlExpr* on = makeRefKeyEquality(referencing, rebaseReferenceExpr(reference), joined);
    SqlSource* mark = SqlSource::nearestReferenceJoin(referencing);
    if (mark == nullptr) mark = referencing;
    SqlSource* node = makeJoinSource(1, join_left, on, 0);
    // The swap has to come before mark gets its new parent. A second reference from source a goes
    // above the join of the first when nearestReferenceJoin finds that join, giving left(left(a,
    // r1), r2).
    replace_in_tree(currentBlock_->from, mark, node);
    node->setLeft(mark);
    node->setRight(joined);
    mark->builderWord = 0;
    currentBlock_->referenceJoins.push_back({referencing, reference, joined});
    return joined;
}

void SqlStatementParser::addConstTableSource() {
    // The source is the pseudo-table "_CONSTTABLE_", which no FROM list writes; the columns of a
    // CONSTTABLE list are those of its nested table "_INTCONSTTABLE_".
    SqlSource* leaf = makeTableSource(constTables_->constTable(), u"", 0, 0, 1, false, 0);
    leaf->ref.used = true;
    addSourceToFrom(leaf);
}

IDBSchema* SqlStatementParser::schemaForMode(int32_t mode) const {
    return mode == 1 && targetSchema_ != nullptr ? targetSchema_ : currentSchema_;
}

// A table of the schema hides a temporary table of the same name. Null means that neither has it,
// and parseTableReference then raises 207.
IDBTable* SqlStatementParser::findTable(const core::wstring& name, int32_t mode) {
    if (IDBSchema* schema = schemaForMode(mode))
        if (IDBTable* table = schema->tableByName(name)) return table;
    auto it = tempTables_->find(name);
    if (it == tempTables_->end()) return nullptr;
    DBTable::from(it->second.get())->markGenerated();
    return it->second.get();
}

IDBTable* SqlStatementParser::findReferencedTable(const core::wstring& name, int32_t mode) {
    if (!namesNestedTable(name)) return findTable(name, mode);
    // Walks a dotted name one part at a time. For A.B.C the first dot is at 1, so A is looked up;
    // then B, which starts at 2, then C from 4 to the end, where find gives npos and the loop
    // stops. A part that is not found ends it early with null.
    size_t end = name.find(u'.');
    IDBTable* table = findTable(name.substr(0, end), mode);
    while (table != nullptr && end != core::wstring::npos) {
        const size_t begin = end + 1;
        end = name.find(u'.', begin);
        table = table->tableByName(name.substr(begin, end == core::wstring::npos ? end : end - begin));
    }
    return table;
}

SqlSource* SqlStatementParser::parseTableReference(int32_t schemaMode) {
    if (token() != tok_identifier) raise(205);
    const core::wstring name = tokenText();
    IDBTable* table = findTable(name, schemaMode);
    if (table == nullptr) raise(207, name);
    next();
    // A nested table, or a nested table of a nested table, at any depth the tables have.
    while (token() == tok_dot) {
        next();
        if (token() != tok_identifier) raise(206);
        IDBTable* nested = table->tableByName(tokenText());
        if (nested == nullptr) raise(221, table->name(), tokenText());
        table = nested;
        next();
    }
    if (token() == tok_as) next();
    core::wstring alias;
    if (token() == tok_identifier) {
        alias = tokenText();
        next();
    }
    if (!isEmitting()) return nullptr;
    return makeTableSourceFor(table, alias, 0, 0);
}

// Items -----------------------------------------------------------------------------------------

void SqlStatementParser::appendItem(SqlTerm& term, SqlExpr* expr) {
    // The item copies the position words as they are now, so later steps of the block's counter do
    // not reach it.
    const int32_t zero[2] = {0, 0};
    term.items.emplace_back(new SqlSelectItem(expr, currentBlock_ != nullptr ? currentBlock_->position : zero));
}

void SqlStatementParser::replaceFirstItem(SqlTerm& term, SqlExpr* expr) {
    if (term.items.empty()) {
        appendItem(term, expr);
        return;
    }
    const int32_t zero[2] = {0, 0};
    term.items.front() = new SqlSelectItem(expr, currentBlock_ != nullptr ? currentBlock_->position : zero);
}

// The two terms must be different objects: pushing into the list being walked would invalidate the
// loop.
void SqlStatementParser::moveItems(SqlTerm& from, SqlTerm& to) {
    for (auto& item : from.items) to.items.push_back(item);
    from.items.clear();
}

}  // namespace korvane
