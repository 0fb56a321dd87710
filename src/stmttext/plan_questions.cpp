// The planning questions of the statement writers.
#include "stmttext/plan_questions.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/case_fold.h"
#include "schema/db_error_raise.h"
#include "stmtmodel/const_tables.h"
#include "stmtmodel/field_types.h"
#include "stmtmodel/sql_case_branch_list.h"
#include "stmtmodel/sql_query_level.h"
#include "stmtmodel/sql_source.h"
#include "stmttext/storage_mapping.h"
#include "stmttext/stored_value_comparison.h"

namespace korvane {

namespace {

// Answers questions about expressions, FROM trees, types and tables while a statement is planned.
// Level marks are kept in the expressions themselves: markExprLevels must run first to size and
// fill levelsNeeded and clear levelsUsed, then markConditionLevels and markJoinLevels turn those
// needs into levelsUsed by way of markUsedLevels. The aggregate checks and the upper-level
// collection reach operands through forEachChild and do not enter subqueries or row numbers. Apart
// from the marks and the output arguments, relinkJoin is the function that changes what it is
// given: it reshapes the FROM tree.
int32_t sourceLevelOf(const SqlExpr& e) { return e.source != nullptr ? e.source->sourceNumber() : 0; }

// A range test: it relies on the aggregate kinds being numbered without a gap from expr_sum to
// expr_count_star, with no other kind between them.
bool isAggregate(int32_t kind) { return kind >= expr_sum && kind <= expr_count_star; }

// A CAST that reads a column path of its own.
bool isCastWithItems(const SqlExpr& e) { return (e.kind == expr_cast || e.kind == expr_cast2) && !e.bindings.empty(); }

// The expressions a walk enters below e: the WHEN and THEN operands of a CASE, else the operands.
template <class Fn>
void forEachChild(SqlExpr& e, Fn&& fn) {
    // The operands of a CASE live in its branch list, so operandList is not looked at for this
    // kind. A branch may lack either side.
    if (e.kind == expr_case) {
        if (!e.branches) return;
        for (const SqlPtr<SqlCaseBranch>& b : e.branches->branches) {
            if (b->when) fn(*b->when);
            if (b->then) fn(*b->then);
        }
        return;
    }
    if (!e.operandList) return;
    for (const SqlPtr<SqlExpr>& o : e.operands())
        if (o) fn(*o);
}

// Grows the target when needed but never shrinks it, and stores any non-zero mark as 1: {1, 0}
// combined with {0, 0, 2} becomes {1, 0, 1}.
void orInto(std::vector<uint8_t>& into, const std::vector<uint8_t>& from) {
    if (into.size() < from.size()) into.resize(from.size(), 0);
    for (size_t i = 0; i < from.size(); ++i)
        if (from[i] != 0) into[i] = 1;
}

// Entries 0 and 1 do not count as further levels, so the search starts at 2.
bool usesFurtherLevel(const std::vector<uint8_t>& used) {
    for (size_t i = 2; i < used.size(); ++i)
        if (used[i] != 0) return true;
    return false;
}

// The levels from 2 on that either vector uses.
std::vector<uint8_t> furtherLevels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // The vectors may differ in length, hence the bounds tests below. Entries 0 and 1 stay 0 even
    // when set in the input: {0, 1, 1} and {1, 1, 0, 1} give {0, 0, 1, 1}.
    std::vector<uint8_t> marks(std::max(a.size(), b.size()), 0);
    for (size_t i = 2; i < marks.size(); ++i)
        if ((i < a.size() && a[i] != 0) || (i < b.size() && b[i] != 0)) marks[i] = 1;
    return marks;
}

// The walks below go in a loop of their own: a chain of a thousand terms nests its operands that
// deep.
void walkAggregates(SqlExpr& root, bool insideRoot, std::set<AggregateUse>& out, IStatementPosition* position) {
    // Each pending entry carries its own flag telling whether an aggregate lies above it. SUM(a) +
    // SUM(b) therefore passes, while SUM(a + SUM(b)) raises 385 at the inner one.
    std::vector<std::pair<SqlExpr*, bool>> pending{{&root, insideRoot}};
    while (!pending.empty()) {
        auto [e, inside] = pending.back();
        pending.pop_back();
        // These kinds are not entered, so an aggregate within a subquery is neither collected nor
        // taken as nested in one outside it.
        if (e->kind == expr_term || e->kind == expr_subquery || e->kind == expr_row_number) continue;
        if (isAggregate(e->kind)) {
            if (inside) raise_db_error(position, 385);
            out.emplace(e, sourceLevelOf(*e));
            inside = true;
        }
        // The flag is copied after it may have been set above, so the children of an aggregate are
        // pushed as lying inside one.
        forEachChild(*e, [&, below = inside](SqlExpr& c) { pending.emplace_back(&c, below); });
    }
}

// Below an aggregate: e must hold no aggregate (385); a walked expression is not walked again.
void refuseAggregatesBelow(SqlExpr& root, std::unordered_set<const SqlExpr*>& walked, IStatementPosition* position) {
    std::vector<SqlExpr*> pending{&root};
    while (!pending.empty()) {
        SqlExpr* e = pending.back();
        pending.pop_back();
        if (e->kind == expr_term || e->kind == expr_subquery || e->kind == expr_row_number) continue;
        if (isAggregate(e->kind)) raise_db_error(position, 385);
        // The set is shared by the caller across its whole list. An expression already in it had
        // its operands queued when it was first met, so a shared subtree costs one walk.
        if (!walked.insert(e).second) continue;
        forEachChild(*e, [&](SqlExpr& c) { pending.push_back(&c); });
    }
}

int32_t hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// Accepts exactly "0x" and 32 hex digits, two per byte: the digits 1F give 1 * 16 + 15 = 31. A bad
// digit can leave the first bytes of id already overwritten, so id counts only when the answer is
// true.
bool decodeId(const core::wstring& text, uint8_t (&id)[16]) {
    if (text.size() != 34 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X')) return false;
    for (size_t i = 0; i < 16; ++i) {
        const int32_t hi = hexValue(text[2 + 2 * i]);
        const int32_t lo = hexValue(text[3 + 2 * i]);
        if (hi < 0 || lo < 0) return false;
        id[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

// e is the leaf's own key column: the key field of the leaf's table read from the leaf. The key of
// an owner read through a nested table's leaf (its reference to the owner) is not: it is shared by
// all the rows of one owner.
bool isKeyColumnOf(const SqlExpr& e, const SqlSource* leaf) {
    // The single type component must be a self reference, and the last binding of the column path
    // must be the one that reads the key field from this very leaf.
    if (e.kind != expr_term || e.constant || e.bindings.empty() || e.type.size() != 1 || !e.type[0].isSelfRef())
        return false;
    const SqlColumnBinding& binding = *e.bindings.back();
    return binding.source == leaf && binding.field && binding.field.get() == keyFieldOf(leaf->ref.table.get());
}

// The constant must refer to the same table by name, without regard to case; a reference constant
// of another table does not identify a record here.
bool isReferenceConstantOf(const SqlExpr& e, const IDBTable* table) {
    return e.kind == expr_term && e.constant && e.hasLiteral && e.type.size() == 1 && e.type[0].kind == sql_ref &&
           core::equals_nocase(e.type[0].refTable, table->name());
}

bool keyEquality(SqlExpr* c, const SqlSource* leaf, uint8_t (&id)[16]) {
    if (c->kind != expr_equal || c->operands().size() != 2) return false;
    const SqlExpr* a = look_through(c->operands()[0].get());
    const SqlExpr* b = look_through(c->operands()[1].get());
    const IDBTable* table = leaf->ref.table.get();
    // Puts the key column in a, so that both "key = constant" and "constant = key" are recognized.
    if (isKeyColumnOf(*b, leaf)) std::swap(a, b);
    return isKeyColumnOf(*a, leaf) && isReferenceConstantOf(*b, table) && decodeId(b->literalText, id);
}

// A key equality among the terms of the AND chain of c, the first from the left.
bool findKeyEquality(SqlExpr* root, const SqlSource* leaf, uint8_t (&id)[16]) {
    std::vector<SqlExpr*> pending{root};
    while (!pending.empty()) {
        SqlExpr* c = pending.back();
        pending.pop_back();
        if (c == nullptr) continue;
        c = look_through(c);
        if (c->kind == expr_and) {
            // Operands are pushed from right to left so that the leftmost is popped first. In (x
            // AND y) AND z the terms are tried as x, y, z. Other kinds, such as OR, are not
            // opened: an equality under an OR need not hold for the rows found.
            for (size_t i = c->operands().size(); i-- > 0;) pending.push_back(c->operands()[i].get());
            continue;
        }
        if (keyEquality(c, leaf, id)) return true;
    }
    return false;
}

// Follows left links only and answers null for an empty tree.
const SqlSource* firstLeaf(const SqlSource* node) {
    while (node != nullptr && !node->isLeaf()) node = node->left.get();
    return node;
}

// Tries the join's own ON condition first, then the joins of the left and of the right subtree,
// and stops at the first match.
bool joinConditionHasKey(const SqlSource* node, const SqlSource* leaf, uint8_t (&id)[16]) {
    if (node == nullptr || node->isLeaf()) return false;
    if (node->join.on && findKeyEquality(node->join.on.get(), leaf, id)) return true;
    return joinConditionHasKey(node->left.get(), leaf, id) || joinConditionHasKey(node->right.get(), leaf, id);
}

}  // namespace

// ---- level marks ----

void markExprLevels(SqlExpr& expr, size_t levelCount) {
    expr.levelsNeeded.assign(levelCount, 0);
    expr.levelsUsed.assign(levelCount, 0);
    const bool marksOwnLevel = expr.kind == expr_term || expr.kind == expr_subquery || expr.kind == expr_count_star ||
                               expr.kind == expr_row_number || isCastWithItems(expr);
    if (marksOwnLevel) {
        // A negative source number is raised to 0 before the cast, which would otherwise turn it
        // into a huge index. With three levels, source 0 gives {1, 1, 0} and source 2 gives {0, 0,
        // 1}; a number beyond the count marks nothing.
        const auto level = static_cast<size_t>(std::max(sourceLevelOf(expr), 0));
        if (level < levelCount) expr.levelsNeeded[level] = 1;
        if (level == 0 && levelCount > 1) expr.levelsNeeded[1] = 1;
        return;
    }
    forEachChild(expr, [&](SqlExpr& c) {
        // The operand must be marked before its needs are merged, since this call also resets its
        // vectors.
        markExprLevels(c, levelCount);
        orInto(expr.levelsNeeded, c.levelsNeeded);
    });
    expr.levelsNeeded.resize(levelCount);
}

void markUsedLevels(SqlExpr& expr, const std::vector<uint8_t>& marks) {
    // Marks are added to those already there, so several calls accumulate. The kinds that stop the
    // descent are the same ones that mark their own level in markExprLevels.
    orInto(expr.levelsUsed, marks);
    const bool stops = expr.kind == expr_term || expr.kind == expr_subquery || expr.kind == expr_count_star ||
                       expr.kind == expr_row_number || isCastWithItems(expr);
    if (stops) return;
    forEachChild(expr, [&](SqlExpr& c) { markUsedLevels(c, marks); });
}

void markConditionLevels(SqlExpr& condition) {
    if (condition.kind == expr_or || condition.kind == expr_and) {
        assert(condition.operands().size() == 2);
        SqlExpr& a = *condition.operands()[0];
        SqlExpr& b = *condition.operands()[1];
        // Operands go first because the decision for this node reads their levelsUsed.
        markConditionLevels(a);
        markConditionLevels(b);
        if (condition.kind == expr_or) {
            // An OR can be evaluated on a further level only when both sides are.
            if (!usesFurtherLevel(a.levelsUsed) || !usesFurtherLevel(b.levelsUsed)) return;
            // The union of both sides goes down the whole OR: if one side uses level 2 and the
            // other level 3, both end up marked for 2 and 3. If either side uses no further level,
            // the OR itself stays unmarked.
            const std::vector<uint8_t> marks = furtherLevels(a.levelsUsed, b.levelsUsed);
            markUsedLevels(condition, marks);
            return;
        }
        // Only the AND itself takes the union; nothing is passed down, so each term keeps its own
        // levels and can be told apart from its neighbour.
        orInto(condition.levelsUsed, furtherLevels(a.levelsUsed, b.levelsUsed));
        return;
    }
    // Any other condition is one unit: all its needs, levels 0 and 1 included, become used levels
    // throughout its operands.
    const std::vector<uint8_t> marks = condition.levelsNeeded;
    markUsedLevels(condition, marks);
}

// The ON conditions need their levelsNeeded filled beforehand. The given marks are added to those
// each condition earns by itself; a comma join or a join without a condition is passed over, but
// its subtrees are still visited.
void markJoinLevels(SqlSource* tree, const std::vector<uint8_t>& marks) {
    if (tree == nullptr || tree->isLeaf()) return;
    markJoinLevels(tree->left.get(), marks);
    if (tree->join.joinType != join_cross && tree->join.on) {
        markConditionLevels(*tree->join.on);
        markUsedLevels(*tree->join.on, marks);
    }
    markJoinLevels(tree->right.get(), marks);
}

// ---- collections ----

void checkExprTree(SqlExpr& expr, std::set<AggregateUse>& aggregates, IStatementPosition* position) {
    // Adds to the set without clearing it, so one set can gather the aggregates of several
    // expressions.
    walkAggregates(expr, false, aggregates, position);
}

void checkNoNestedAggregates(const std::vector<SqlPtr<SqlExpr>>& expressions, IStatementPosition* position) {
    std::unordered_set<const SqlExpr*> walked;
    // Null entries and entries that are not aggregates themselves are skipped, even if they hold
    // aggregates further down.
    for (const SqlPtr<SqlExpr>& e : expressions)
        if (e && isAggregate(e->kind))
            forEachChild(*e, [&](SqlExpr& c) { refuseAggregatesBelow(c, walked, position); });
}

bool containsAggregate(SqlExpr& expr, IStatementPosition* position) {
    std::set<AggregateUse> found;
    // The whole tree is walked without stopping at the first find, so nested aggregates are still
    // reported.
    checkExprTree(expr, found, position);
    return !found.empty();
}

void collectUpperLevelExprs(SqlExpr& expr, std::set<SqlExpr*>& out) {
    if (expr.kind == expr_subquery || expr.kind == expr_row_number) return;
    if (expr.kind == expr_term || isCastWithItems(expr)) {
        if (expr.constant || expr.bindings.empty()) return;
        // The last binding of the path decides which source the column reads.
        const SqlSource* s = expr.bindings.back()->source;
        if (s != nullptr && s->level() < 1) out.insert(&expr);
        return;
    }
    forEachChild(expr, [&](SqlExpr& c) { collectUpperLevelExprs(c, out); });
}

// Looks at the expression itself only; its operands are not visited.
void collectNonConstant(SqlExpr& expr, std::set<SqlExpr*>& out) {
    if (expr.kind != expr_subquery && !expr.constant) out.insert(&expr);
}

void collectIfUpper(SqlExpr& expr, std::set<SqlExpr*>& out) {
    // Two different numbers are involved: the source number of the expression must exceed 1 here,
    // while the collection then tests the nesting level of each column's source.
    if (sourceLevelOf(expr) > 1 && !expr.constant) collectUpperLevelExprs(expr, out);
}

// ---- FROM trees and blocks ----

bool usesConstTable(const SqlSource* node) {
    if (node == nullptr) return false;
    if (!node->isLeaf()) return usesConstTable(node->left.get()) || usesConstTable(node->right.get());
    // Source kinds below 2 are tables and are asked by table; derived tables answer with their
    // unwritten flag.
    if (node->ref.sourceKind < 2) return ConstTables::isConstTable(node->ref.table.get());
    return node->ref.unwritten;
}

// The node must have a parent. Relinking A in ((A, B), C) gives (A, C): the old join and its other
// side B drop out of the tree.
void relinkJoin(SqlSource* node, SqlQueryBlock& block) {
    assert(node != nullptr && node->parent != nullptr);
    // Holds the node while the links change, because replacing the parent may release it together
    // with its own link to the node.
    SqlPtr<SqlSource> keep(node);
    SqlSource* parent = node->parent;
    SqlSource* grand = parent->parent;
    if (grand == nullptr) {
        block.from.root = node;
    } else if (grand->left.get() == parent) {
        grand->setLeft(node);
    } else {
        grand->setRight(node);
    }
    node->parent = grand;
}

bool usesUpperLevels(const SqlQueryBlock& block) {
    // Slots of the level list may be empty and are skipped.
    for (size_t i = 2; i < block.levels.size(); ++i)
        if (block.levels[i] && block.levels[i]->used) return true;
    return false;
}

SelectTextFlags selectTextFlags(const SqlQueryBlock& block, int32_t dbmsKind) {
    SelectTextFlags f;
    f.furtherLevelsOfKind = block.usedFurtherLevels > 0 && block.kind != 0;
    f.sqlServer = dbmsKind == 1;
    f.distinct = block.distinct;
    f.top = block.top;
    f.selectInto = static_cast<bool>(block.intoTable);
    for (const SqlPtr<SqlExpr>& item : block.selectItems) {
        // Both item flags can be set for one list, and neither is set for an empty one.
        if (item->kind == expr_row_number) f.hasRowNumber = true;
        else f.hasOtherItem = true;
    }
    return f;
}

bool keyEqualsConstant(const SqlQueryBlock& block, uint8_t (&id)[16]) {
    const SqlSource* root = block.from.root.get();
    const SqlSource* leaf = SqlSource::findFirstTableLeaf(const_cast<SqlSource*>(root));
    // Without a table leaf the leftmost leaf is taken; if that has no table either, the answer is
    // false.
    if (leaf == nullptr) leaf = firstLeaf(root);
    if (leaf == nullptr || !leaf->ref.table) return false;
    // The WHERE condition is tried before the joins, so its constant wins if both hold one.
    if (findKeyEquality(block.whereExpr.get(), leaf, id)) return true;
    return joinConditionHasKey(root, leaf, id);
}

void checkNotAssignedTwice(const std::vector<AssignedField>& assigned, const IDBTable* table, const IDBField* field,
                           IStatementPosition* position) {
    // Both pointers are compared by identity. Ask before adding the new assignment to the list, or
    // it will match itself.
    for (const AssignedField& a : assigned)
        if (a.table == table && a.field == field) raise_db_error_fmt(position, 273, field->name(), table->name());
}

// ---- types and tables ----

bool sameTypes(const SqlType& a, const SqlType& b) {
    // Components are compared position by position. Lengths play no part, so a STRING of 10 and
    // one of 50 count as the same; only references are examined beyond their kind.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind) return false;
        if (a[i].kind != sql_ref) continue;
        if (a[i].isAnyRef() != b[i].isAnyRef()) return false;
        if (!a[i].isAnyRef() && !comparedAsOneTable(a[i], b[i])) return false;
    }
    return true;
}

std::vector<CommonComponent> commonComponents(const SqlType& a, const SqlType& b) {
    std::vector<CommonComponent> out;
    size_t i = 0;
    size_t j = 0;
    // Both lists must be in the order of compareTypeComponents, as they are merged in one pass.
    // The position counts columns of a only, starting at 1 when a has a type column: if a holds X
    // and Y with one column each and b holds Y, X moves it from 1 to 2 and Y is reported at 2.
    int32_t position = needsTypeColumn(a) ? 1 : 0;
    while (i < a.size() && j < b.size()) {
        const int32_t order = compareTypeComponents(a[i], b[j]);
        if (order < 0) {
            position += componentColumnCount(a[i++]);
        } else if (order > 0) {
            ++j;
        } else {
            out.push_back(CommonComponent{a[i], b[j], position});
            position += componentColumnCount(a[i++]);
            ++j;
        }
    }
    return out;
}

bool tableHasName(const IDBTable* table, const core::wstring& name) {
    if (table == nullptr) return false;
    // A nested table is replaced by its owner, so the names of the owner and of the sibling nested
    // tables are covered too.
    if (table->nested() == 1 && table->parent() != nullptr) table = table->parent();
    if (table->fieldByName(name) != nullptr || table->tableByName(name) != nullptr) return true;
    for (const auto& nested : table->tables())
        if (nested->fieldByName(name) != nullptr) return true;
    return false;
}

bool typesAgreeOnUnlimited(const SqlType& a, const SqlType& b) {
    auto firstUnlimited = [](const SqlType& t) -> const SqlTypeComponent* {
        // A length of 0 marks an unlimited component.
        for (const SqlTypeComponent& c : t)
            if ((c.kind == sql_string || c.kind == sql_binary) && c.length == 0) return &c;
        return nullptr;
    };
    // t has a component of the kind before its first component of kind 0.
    auto hasKindBeforeNull = [](const SqlType& t, int32_t kind) {
        for (const SqlTypeComponent& c : t) {
            if (c.kind == sql_kind_none) return false;
            if (c.kind == kind) return true;
        }
        return false;
    };
    const SqlTypeComponent* ua = firstUnlimited(a);
    const SqlTypeComponent* ub = firstUnlimited(b);
    if (ua == nullptr && ub == nullptr) return true;
    if (ua != nullptr && ub != nullptr) return ua->kind == ub->kind;
    // Only one type has an unlimited component, so the other must offer the same kind before any
    // component of kind none. An unlimited STRING agrees with a STRING of 50, but not with a type
    // that has only numbers.
    return ua != nullptr ? hasKindBeforeNull(b, ua->kind) : hasKindBeforeNull(a, ub->kind);
}

}  // namespace korvane
