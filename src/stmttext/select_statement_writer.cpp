// The clause texts of a prepared SELECT's query levels.
#include "stmttext/select_statement_writer.h"

#include <cassert>
#include <string>

#include "database/field_types.h"
#include "database/storage_mapping.h"
#include "schema/database_exception.h"

namespace korvane {

namespace {

// The component and the table-number flag of each storage column of a type, first to last
// (component -1: the type column).
struct ColumnOfType {
    int32_t component;
    bool tableNumber;
};

std::vector<ColumnOfType> columnsOfType(const SqlType& type) {
    std::vector<ColumnOfType> columns;
    if (needsTypeColumn(type)) columns.push_back({-1, false});
    for (size_t i = 0; i < type.size(); ++i) {
        if (type[i].kind == sql_undefined) continue;
        if (type[i].isAnyRef()) columns.push_back({static_cast<int32_t>(i), true});
        columns.push_back({static_cast<int32_t>(i), false});
    }
    return columns;
}

bool isStringColumn(const SqlType& type, const ColumnOfType& column) {
    return column.component >= 0 && !column.tableNumber &&
           type[static_cast<size_t>(column.component)].kind == sql_string;
}

const IDBTable* outermostTable(const IDBTable* table) {
    while (table != nullptr && table->parent() != nullptr) table = table->parent();
    return table;
}

bool hasKeyField(const IDBTable* table) {
    if (table == nullptr) return false;
    for (const auto& field : table->fields())
        for (const SqlTypeComponent& c : field->type())
            if (c.isSelfRef()) return true;
    return false;
}

bool isConstTable(const SqlSource& leaf) {
    return leaf.ref.table && leaf.ref.table->name() == u"_CONSTTABLE_";
}

// The FROM tree as one level reads it: leaves of other levels and the constant pseudo-table
// dropped, a join that lost one side replaced by the other.
struct RestrictedNode {
    const SqlSource* node = nullptr;  // a leaf, or a join whose both sides are kept
    std::unique_ptr<RestrictedNode> left;
    std::unique_ptr<RestrictedNode> right;
};

std::unique_ptr<RestrictedNode> restrict(const SqlSource* node, int32_t levelNumber) {
    if (node == nullptr) return nullptr;
    if (node->isLeaf()) {
        if (node->ref.sourceNumber != levelNumber || isConstTable(*node)) return nullptr;
        auto kept = std::make_unique<RestrictedNode>();
        kept->node = node;
        return kept;
    }
    auto left = restrict(node->left.get(), levelNumber);
    auto right = restrict(node->right.get(), levelNumber);
    if (!left) return right;
    if (!right) return left;
    auto joined = std::make_unique<RestrictedNode>();
    joined->node = node;
    joined->left = std::move(left);
    joined->right = std::move(right);
    return joined;
}

const char16_t* joinKeyword(int32_t joinType) {
    switch (joinType) {
        case join_inner:
            return u"\nINNER JOIN ";
        case join_left:
            return u"\nLEFT OUTER JOIN ";
        case join_right:
            return u"\nRIGHT OUTER JOIN ";
        case join_full:
            return u"\nFULL OUTER JOIN ";
        case join_cross:
            return u",\n";
        default:
            return u"";
    }
}

core::wstring decimal(uint64_t value) { return core::ascii_to_wide(std::to_string(value)); }

}  // namespace

SelectStatementWriter::SelectStatementWriter(Environment environment)
    : env_(std::move(environment)) {
    assert(env_.dialect != nullptr && env_.names != nullptr && env_.physicalName);
}

core::wstring SelectStatementWriter::newColumnAlias() { return env_.names->newColumnAlias(); }

core::wstring SelectStatementWriter::writeFragment(const SqlFragmentRef& fragment, uint32_t mode,
                                                   const core::wstring* aliasName,
                                                   bool withCorrelation) {
    core::wstring out;
    if (!fragment) return out;
    SqlTextWriter writer;
    writer.host = this;
    writer.mode = mode;
    writer.aliasName = aliasName;
    writer.out = &out;
    writer.withCorrelation = withCorrelation;
    fragment->write(writer);
    return out;
}

void SelectStatementWriter::writeSelectParts(SqlStatementContext& context) {
    SqlStatementContext* previousContext = context_;
    SqlQueryBlock* previousBlock = block_;
    context_ = &context;
    for (size_t i = 0; i < context.parts.size(); ++i) writeSelectPart(context, i);
    context_ = previousContext;
    block_ = previousBlock;
}

void SelectStatementWriter::writeSelectPart(SqlStatementContext& context, size_t partIndex) {
    SqlQueryBlock& block = *context.parts[partIndex];
    block_ = &block;
    firstPart_ = partIndex == 0;
    block.operandMode = 1;
    block.usedFurtherLevels = 0;
    if (block.name.empty()) block.name = env_.names->newTempTableName();
    assert(!block.levels.empty());
    for (size_t n = 2; n < block.levels.size(); ++n)
        if (block.levels[n]->used)
            throw DataBaseException(db_error_internal,
                                    u"A SELECT of nested tables cannot be written yet");
    writeMainLevel(*block.levels[0]);
}

void SelectStatementWriter::writeMainLevel(SqlQueryLevel& level) {
    writeGroupBy(level, 0);
    // Without further levels the INTO flag is the block's own INTO.
    writePlainSelect(level, block_->distinct, block_->top, static_cast<bool>(block_->intoTable));
}

void SelectStatementWriter::writePlainSelect(SqlQueryLevel& level, bool distinct, bool top,
                                             bool into) {
    core::wstring& select = level.selectText;
    select = u"SELECT";
    if (distinct) select += u" DISTINCT";
    if (top) select += u" TOP " + decimal(block_->topCount);
    select += u"\n";
    int32_t written = 0;
    writeSelectColumns(level, into, write_full, select, written);
    if (into) {
        select += u"\nINTO ";
        select += block_->intoTable ? env_.physicalName(block_->intoTable.get(), name_mode_generated)
                                    : block_->name;
    }
    if (firstPart_) writeOrderBy(level, 0);
    core::wstring from;
    writeLevelFrom(0, from);
    level.fromText = from.empty() ? core::wstring() : u"\nFROM\n" + from;
    level.whereText.clear();
    writeWhere(0, level.whereText);
    level.havingText.clear();
    writeHaving(0, level.havingText);
}

void SelectStatementWriter::writeSelectColumns(SqlQueryLevel& level, bool into, uint32_t mode,
                                               core::wstring& out, int32_t& written) {
    std::vector<SqlPtr<SqlOutputItem>> kept;
    for (const auto& item : level.items) {
        if (!item->expr) {
            if (written++ != 0) out += u",\n";
            out += item->textItem->text + u" " + item->textItem->alias;
            kept.push_back(item);
            continue;
        }
        const bool shown = item->role == output_visible || (into && !block_->intoTable);
        if (!shown) continue;
        const SqlExpr& e = *item->expr;
        for (size_t c = 0; c < e.storageColumns.size(); ++c)
            writeSelectColumn(e, c, mode, into, out, written);
        kept.push_back(item);
    }
    level.items = std::move(kept);
}

void SelectStatementWriter::writeSelectColumn(const SqlExpr& expr, size_t column, uint32_t mode,
                                              bool locale, core::wstring& out, int32_t& written) {
    if (written != 0) out += u",\n";
    const std::vector<ColumnOfType> columns = columnsOfType(expr.type);
    core::wstring name;
    if (!expr.name.empty() && column < columns.size()) {
        name = u"_" + expr.name;
        appendColumnSuffix(expr.type, columns[column].component, columns[column].tableNumber, name);
    }
    const core::wstring* aliasName = name.empty() ? nullptr : &name;
    const SqlFragmentRef& fragment = expr.storageColumns[column];
    out += writeFragment(fragment, mode, aliasName, true);
    if (locale && column < columns.size() && isStringColumn(expr.type, columns[column]) &&
        !env_.localeText.empty())
        out += u" " + env_.localeText;
    out += u" " + writeFragment(fragment, write_by_alias, aliasName, true);
    ++written;
}

void SelectStatementWriter::writeWhere(uint32_t levelNumber, core::wstring& out) {
    if (!block_->whereExpr || block_->whereExpr->storageColumns.empty()) return;
    const core::wstring condition =
        writeFragment(block_->whereExpr->storageColumns[0], levelNumber, nullptr, true);
    if (!condition.empty()) out += u"\nWHERE\n" + condition;
}

void SelectStatementWriter::writeHaving(uint32_t levelNumber, core::wstring& out) {
    if (!block_->havingExpr || block_->havingExpr->storageColumns.empty()) return;
    const core::wstring condition =
        writeFragment(block_->havingExpr->storageColumns[0], levelNumber, nullptr, true);
    if (!condition.empty()) out += u"\nHAVING\n" + condition;
}

void SelectStatementWriter::writeGroupBy(SqlQueryLevel& level, uint32_t levelNumber) {
    core::wstring& out = level.groupByText;
    out.clear();
    for (const auto& item : level.groupBy) {
        if (!item->expr) {
            out += out.empty() ? u"\nGROUP BY\n" : u",\n";
            out += item->textItem->text;
            continue;
        }
        for (const SqlFragmentRef& column : item->expr->storageColumns) {
            out += out.empty() ? u"\nGROUP BY\n" : u",\n";
            out += writeFragment(column, levelNumber, nullptr, true);
        }
    }
}

void SelectStatementWriter::writeOrderBy(SqlQueryLevel& level, uint32_t levelNumber) {
    core::wstring& out = level.orderByText;
    out.clear();
    // In a UNION the columns are ordered by their aliases.
    const uint32_t mode = context_->parts.size() >= 2 ? write_by_alias : levelNumber;
    for (const auto& item : level.orderBy) {
        if (!item->expr) {
            out += out.empty() ? u"\nORDER BY\n" : u",\n";
            out += item->textItem->text;
            continue;
        }
        bool descending = false;
        for (size_t i = 0; i < context_->orderBy.size(); ++i)
            if (context_->orderBy[i].get() == item->expr.get() &&
                i < context_->orderDirections.size() && context_->orderDirections[i] == 1)
                descending = true;
        for (const SqlFragmentRef& column : item->expr->storageColumns) {
            out += out.empty() ? u"\nORDER BY\n" : u",\n";
            out += writeFragment(column, mode, nullptr, true);
            if (descending) out += u" DESC";
        }
    }
}

void SelectStatementWriter::writeLevelFrom(uint32_t levelNumber, core::wstring& out) {
    auto restricted = restrict(block_->from.root.get(), static_cast<int32_t>(levelNumber));
    struct Writer {
        SelectStatementWriter& self;
        uint32_t mode;
        void write(const RestrictedNode* n, core::wstring& out) {
            if (n->node->isLeaf()) {
                self.writeFromLeaf(*n->node, out);
                return;
            }
            write(n->left.get(), out);
            out += joinKeyword(n->node->join.joinType);
            write(n->right.get(), out);
            const SqlExpr* on = n->node->join.on.get();
            if (on == nullptr || on->storageColumns.empty()) return;
            const core::wstring condition = self.writeFragment(on->storageColumns[0], mode, nullptr, true);
            if (!condition.empty()) out += u"\nON " + condition;
        }
    };
    if (restricted) Writer{*this, levelNumber}.write(restricted.get(), out);
}

void SelectStatementWriter::writeFromLeaf(const SqlSource& leaf, core::wstring& out) {
    const SqlTableRef& ref = leaf.ref;
    if (ref.sourceKind >= 2)
        throw DataBaseException(db_error_internal, u"A derived table cannot be written yet");
    const core::wstring name = env_.physicalName(ref.table.get(), ref.sourceKind);
    out += name;
    if (!ref.alias.empty() && ref.alias != name) out += u" " + ref.alias;
    out += lockHintOf(ref.table.get());
}

core::wstring SelectStatementWriter::lockHintOf(const IDBTable* table) const {
    LockHintQuery query;
    query.transactionDepth = env_.transactionDepth;
    const IDBTable* outermost = outermostTable(table);
    query.outermostHasKeyField = hasKeyField(outermost);
    IDBTable* key = const_cast<IDBTable*>(outermost);
    query.forUpdate = !block_->fromTables.empty() &&
                      (block_->forUpdateTables.empty() || block_->forUpdateTables.count(key) != 0);
    return env_.dialect->tableLockHint(query);
}

void SelectStatementWriter::writeCorrelatedFrom(int32_t levelNumber, core::wstring& out) {
    writeLevelFrom(static_cast<uint32_t>(levelNumber), out);
}

SqlFragmentRef SelectStatementWriter::levelJoinCondition(int32_t) { return {}; }

}  // namespace korvane
