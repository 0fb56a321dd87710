// FROM lists, level restriction, the condition splitter and DELETE by parent reference.
#include "stmttext/from_list_writer.h"

#include <cassert>

#include "schema/database_exception.h"
#include "schema/db_table.h"
#include "stmtmodel/const_tables.h"
#include "stmtmodel/sql_case_branch_list.h"
#include "stmtmodel/sql_expr.h"
#include "stmtmodel/sql_source.h"
#include "stmttext/condition_splitter.h"
#include "stmttext/storage_mapping.h"
#include "stmttext/transact_sql_names.h"

namespace korvane {

namespace {

// The constant pseudo-table, or its nested table that a CONSTTABLE list reads: no statement
// reads either.
bool isConstTable(const SqlSource& leaf) {
    const IDBTable* table = leaf.ref.table.get();
    return ConstTables::isConstTable(table) || (table != nullptr && ConstTables::isConstTable(table->parent()));
}

SqlPtr<SqlSource> copyLeaf(const SqlSource& leaf) {
    SqlPtr<SqlSource> copy(new SqlSource(SqlSource::table_leaf));
    copy->builderWord = leaf.builderWord;
    copy->ref = leaf.ref;
    return copy;
}

SqlPtr<SqlSource> joinOf(const SqlJoin& join, int32_t builderWord, SqlPtr<SqlSource> left, SqlPtr<SqlSource> right) {
    SqlPtr<SqlSource> node(new SqlSource(SqlSource::join_node));
    node->builderWord = builderWord;
    node->join = join;
    left->parent = node.get();
    right->parent = node.get();
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
}

SqlPtr<SqlSource> prune(const SqlSource* node, int32_t level) {
    if (node == nullptr) return {};
    if (node->isLeaf()) {
        if (node->ref.sourceNumber != level || isConstTable(*node)) return {};
        return copyLeaf(*node);
    }
    SqlPtr<SqlSource> left = prune(node->left.get(), level);
    SqlPtr<SqlSource> right = prune(node->right.get(), level);
    if (left && right) return joinOf(node->join, node->builderWord, left, right);
    return left ? left : right;
}

// Marks used every table source that the expression reads (its own source and those of its
// bindings, operands and CASE branches).
void markReadSources(const SqlExpr* e) {
    if (e == nullptr) return;
    if (e->source != nullptr && e->source->isLeaf()) e->source->ref.used = true;
    for (const auto& b : e->bindings)
        if (b && b->source != nullptr && b->source->isLeaf()) b->source->ref.used = true;
    if (e->operandList)
        for (const auto& o : e->operands()) markReadSources(o.get());
    if (e->branches)
        for (const auto& branch : e->branches->branches) {
            markReadSources(branch->when.get());
            markReadSources(branch->then.get());
        }
}

void appendLevelLeaves(const SqlSource* node, int32_t level, SqlPtr<SqlSource>& result) {
    if (node == nullptr) return;
    if (!node->isLeaf()) {
        appendLevelLeaves(node->left.get(), level, result);
        appendLevelLeaves(node->right.get(), level, result);
        return;
    }
    if (node->ref.sourceNumber != level) return;
    // The leaf joins the rows read so far as its own join attached it.
    SqlJoin join;
    int32_t builderWord = 0;
    if (node->parent != nullptr) {
        join = node->parent->join;
        builderWord = node->parent->builderWord;
    }
    result = joinOf(join, builderWord, result, copyLeaf(*node));
    // What the leaf's condition reads is read by the level.
    markReadSources(join.on.get());
}

void appendHex(const uint8_t (&id)[16], core::wstring& out) {
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    for (uint8_t b : id) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
}

}  // namespace

void FromListWriter::appendJoinKeyword(const SqlJoin& join, core::wstring& out) {
    switch (join.joinType) {
        case join_inner: out += u"\nINNER JOIN "; break;
        case join_left: out += u"\nLEFT OUTER JOIN "; break;
        case join_right: out += u"\nRIGHT OUTER JOIN "; break;
        case join_full: out += u"\nFULL OUTER JOIN "; break;
        case join_cross: out += u",\n"; break;
        default: break;
    }
}

void FromListWriter::writeFromLeaf(const SqlSource& leaf, int32_t selector, core::wstring& out) {
    assert(leaf.isLeaf());
    if (leaf.ref.sourceKind >= 2) {
        out += u"(\n";
        out += host_.derivedTableText(leaf);
        out += u"\n) ";
        appendAlias(leaf.ref.alias, dbmsKind_, out);
        return;
    }
    core::wstring name;
    host_.appendPhysicalTableName(leaf.ref.table.get(), selector, leaf.ref.sourceKind, name);
    out += name;
    if (!leaf.ref.alias.empty() && leaf.ref.alias != name) {
        out += u" ";
        appendAlias(leaf.ref.alias, dbmsKind_, out);
    }
    out += host_.tableLockHint(leaf.ref.table.get());
}

void FromListWriter::writeFromTree(const SqlSource* tree, uint32_t mode, int32_t selector, core::wstring& out) {
    if (tree == nullptr) return;
    if (tree->isLeaf()) {
        writeFromLeaf(*tree, selector, out);
        return;
    }
    writeFromTree(tree->left.get(), mode, selector, out);
    appendJoinKeyword(tree->join, out);
    // A join on the right of another join (P LEFT JOIN Q INNER JOIN R ON c1 ON c2, or a reference
    // followed from Q) is written in parentheses: both dialects read that form, and the file engine
    // reads no ON that closes an outer join after an inner one.
    const bool nested = tree->join.joinType != join_cross && tree->right && !tree->right->isLeaf();
    if (nested) out += u"(";
    writeFromTree(tree->right.get(), mode, selector, out);
    if (nested) out += u")";
    if (!tree->join.on) return;
    // A condition without its text would be left out of the statement: refused instead.
    if (tree->join.on->storageColumns.empty() || !tree->join.on->storageColumns[0])
        throw DataBaseException(db_error_internal, u"A join condition has no text: " + tree->join.on->text());
    SqlFragmentRef condition = tree->join.on->storageColumns[0];
    if (mode > 1) condition = splitConditionByScope(condition, static_cast<int32_t>(mode));
    if (!condition) {
        // Nothing of the condition belongs to this level: the join takes every pair of rows, and
        // the text stays a statement.
        if (tree->join.joinType != join_cross) out += u"\nON 1 = 1";
        return;
    }
    out += u"\nON ";
    SqlTextWriter ctx;
    ctx.host = writer_;
    ctx.mode = mode;
    ctx.out = &out;
    ctx.withCorrelation = true;
    condition->write(ctx);
}

SqlPtr<SqlSource> FromListWriter::pruneFromTree(const SqlSource* tree, int32_t level) { return prune(tree, level); }

SqlPtr<SqlSource> FromListWriter::restrictFromTree(const SqlSource* tree, int32_t level, const SqlQueryBlock& block) {
    if (level == 0) return prune(tree, 0);
    // The rows of the main level, stored in the block's temporary table.
    auto table = DBTable::create();
    table->setName(block.name);
    table->setTableNumber(1);
    table->markGenerated();
    SqlPtr<SqlSource> result(new SqlSource(SqlSource::table_leaf));
    result->ref.table = core::InterfacePtr<IDBTable>(table.get());
    result->ref.alias = block.name;
    result->ref.sourceKind = 1;
    appendLevelLeaves(tree, level, result);
    return result;
}

void FromListWriter::writeDeleteByReference(const IDBTable* nested, const uint8_t (&parentId)[16], core::wstring& out) {
    if (!out.empty()) out += u"\n";
    core::wstring name;
    const int32_t mode = DBTable::from(nested)->isGenerated() ? 1 : 0;
    host_.appendPhysicalTableName(nested, 1, mode, name);
    core::wstring parentColumn;
    parentColumnName(nested, parentColumn);
    out += u"DELETE FROM " + name + u"\nFROM " + name + host_.tableLockHint(nested) + u"\nWHERE " + name + u"." +
           parentColumn + u" = 0x";
    appendHex(parentId, out);
}

void FromListWriter::appendListItem(core::wstring& out, int32_t& count, core::wstring_view item,
                                    core::wstring_view lead) {
    out.append(count > 0 ? core::wstring_view(u", ") : lead);
    out.append(item);
    ++count;
}

}  // namespace korvane
