// Preparation of a SELECT's plan: UNION column types, query levels and output items.
#include "database/plan/select_statement_planner.h"

#include <algorithm>
#include <cassert>
#include <set>
#include <string>

#include "database/parser/type_rules.h"
#include "stmtmodel/const_tables.h"
#include "stmtmodel/expr_source_number.h"
#include "stmtmodel/field_types.h"
#include "stmtmodel/sql_query_level.h"
#include "stmttext/plan_questions.h"

namespace korvane {

namespace {

// The level of an expression's source number; the block has one level per source number.
SqlQueryLevel& levelFor(SqlQueryBlock& block, int32_t sourceNumber) {
    // A negative source number counts as level 0. Missing levels are appended up to the one asked
    // for, so number 3 on an empty block makes four. Each level is its own heap object, so a
    // reference to one outlives later growth of the vector.
    const size_t n = static_cast<size_t>(std::max(sourceNumber, 0));
    while (block.levels.size() <= n) block.levels.push_back(SqlPtr<SqlQueryLevel>(new SqlQueryLevel()));
    return *block.levels[n];
}

// Restores the parser's current block on every way out.
struct CurrentBlock {
    SqlStatementParser& parser;
    SqlQueryBlock* previous;
    CurrentBlock(SqlStatementParser& p, SqlQueryBlock* block) : parser(p), previous(p.currentQueryBlock()) {
        parser.setCurrentQueryBlock(block);
    }
    ~CurrentBlock() { parser.setCurrentQueryBlock(previous); }
};

}  // namespace

SelectStatementPlanner::SelectStatementPlanner(SqlStatementParser& parser, FragmentBuilder fragments)
    : parser_(parser), fragments_(std::move(fragments)) {
    assert(fragments_);
}

// Works on the parser's current block, which the caller must have set. A GROUP BY entry for the
// same inner expression is replaced by the converted one, so that the select list and the grouping
// keep naming one object; expr_term and expr_row_number expressions leave the grouping as it is.
// The result may be the expression passed in, when no cast was needed.
SqlExpr* SelectStatementPlanner::convertToColumnType(SqlExpr* expr, const SqlType& type) {
    SqlQueryBlock* block = parser_.currentQueryBlock();
    assert(block != nullptr);
    SqlExpr* converted = parser_.makeCast(expr, type, false, false);
    const SqlExpr* inner = look_through(expr);
    if (inner == nullptr || inner->kind == expr_term || inner->kind == expr_row_number) return converted;
    for (auto& g : block->groupBy)
        if (look_through(g.get()) == inner) g = converted;
    return converted;
}

// Gives each column of a UNION one type across the parts. The first part's select list sets the
// number of columns, and a part with fewer items is skipped where it has none.
void SelectStatementPlanner::unifyUnionColumnTypes(SqlStatementContext& context) {
    if (context.parts.size() < 2) return;
    const size_t columns = context.parts.front()->selectItems.size();
    for (size_t i = 0; i < columns; ++i) {
        bool nullable = false;
        const SqlType merged = union_column_type(context, i, nullable);
        for (size_t k = 0; k < context.parts.size(); ++k) {
            SqlQueryBlock& part = *context.parts[k];
            if (i >= part.selectItems.size()) continue;
            SqlPtr<SqlExpr> old = part.selectItems[i];
            // convertToColumnType finds the GROUP BY through the parser's current block, so this
            // part has to be current during the call.
            CurrentBlock current(parser_, &part);
            if (nullable) old->nullable = true;
            SqlPtr<SqlExpr> converted = convertToColumnType(old.get(), merged);
            if (converted.get() == old.get()) continue;
            // The new expression takes over the identity of the old one. The position matters
            // most: prepareStatement has numbered the result columns before this runs and does not
            // number them again.
            converted->name = old->name;
            converted->alias = old->alias;
            converted->position = old->position;
            converted->columnIndex = old->columnIndex;
            part.selectItems[i] = converted;
            // ORDER BY belongs to the whole statement and its entries are matched by address with
            // the first part's items only, so the other parts have nothing to replace there.
            if (k != 0) continue;
            for (auto& o : context.orderBy)
                if (o.get() == old.get()) o = converted;
        }
    }
}

// Prepares the subquery as a nested statement, then reduces a lone item of a single any-reference
// type from two storage columns to one by joining them in an Add fragment. Parts with several
// items, or with another number of storage columns, stay as prepared.
void SelectStatementPlanner::prepareListedSubquery(SqlStatementContext& context) {
    prepareStatement(context, true);
    for (const auto& part : context.parts) {
        if (part->selectItems.size() != 1) continue;
        SqlExpr& item = *part->selectItems.front();
        if (item.type.size() != 1 || !item.type.front().isAnyRef() || item.storageColumns.size() != 2) continue;
        item.storageColumns = {makeFragment(SqlFragmentKind::Add, {item.storageColumns[0], item.storageColumns[1]})};
    }
}

// Without an alias function the names come from a counter raised before use, giving f_1, f_2 and
// so on, so two calls do not repeat a name.
core::wstring SelectStatementPlanner::newColumnAlias() {
    if (aliases_) return aliases_();
    return u"f_" + core::ascii_to_wide(std::to_string(++localAliases_));
}

namespace {

SqlPtr<SqlOutputItem> textItem(int32_t role, const core::wstring& text, const core::wstring& alias, int32_t valueType,
                               SqlSource* source = nullptr) {
    SqlPtr<SqlTextItem> item(new SqlTextItem());
    item->text = text;
    item->alias = alias;
    item->valueType = valueType;
    item->source = source;
    return SqlPtr<SqlOutputItem>(new SqlOutputItem(role, item.get()));
}

// The value types the link columns are read back with.
constexpr int32_t link_value_type = 14;
constexpr int32_t key_value_type = 11;

// The alias of the first part's result-level item at the position, when that item is the row
// number; otherwise (parts of different shapes) the alias stays the first part's row alias.
void upperRowAlias(const SqlStatementContext& context, size_t position, core::wstring& alias) {
    const SqlQueryBlock& first = *context.parts.front();
    if (first.levels.size() < 2 || position >= first.levels[1]->items.size()) return;
    const SqlOutputItem& item = *first.levels[1]->items[position];
    if (item.role == output_row_number && item.textItem) alias = item.textItem->alias;
}

// Left before right, so the leaves come in the order of the join tree; addLinkColumns depends on
// that when it takes the first leaf of a source number.
void collectLeaves(SqlSource* node, std::vector<SqlSource*>& out) {
    if (node == nullptr) return;
    if (node->isLeaf()) {
        out.push_back(node);
        return;
    }
    collectLeaves(node->left.get(), out);
    collectLeaves(node->right.get(), out);
}

}  // namespace

// Lets the rows of the nested-table levels be matched to their main rows. The main level numbers
// its rows with IDENTITY, the result level reads that number back by its alias, and each nested
// table's level puts out its line key beside the same row number. In a UNION a part number,
// counted from 1, goes with it. distribute calls this only when a select item has a source number
// above 1.
void SelectStatementPlanner::addLinkColumns(SqlStatementContext& context, SqlQueryBlock& block, size_t partIndex) {
    const bool parts = context.parts.size() >= 2;
    SqlQueryLevel& main = levelFor(block, 0);
    SqlQueryLevel& result = levelFor(block, 1);
    // The aliases made here stay in members for the later parts. They are also made when a later
    // part is the first to need them. With upper levels an alias f_3 becomes _f_3L.
    if (partIndex == 0 || rowAlias_.empty()) {
        const bool upper = usesUpperLevels(block);
        rowAlias_ = upper ? u"_" + newColumnAlias() + u"L" : newColumnAlias();
        partAlias_ = parts ? newColumnAlias() : core::wstring();
    } else {
        // A later part reads its row numbers back under the alias that the first part's result
        // level has at the position of this part's next main-level item.
        upperRowAlias(context, main.items.size(), rowAlias_);
    }
    main.items.push_back(textItem(output_row_number, u"IDENTITY (INT, 1, 1)", rowAlias_, link_value_type));
    result.items.push_back(textItem(output_row_number, rowAlias_, rowAlias_, link_value_type));
    if (parts) {
        const core::wstring number = core::ascii_to_wide(std::to_string(partIndex + 1));
        main.items.push_back(textItem(output_part_number, number, partAlias_, link_value_type));
        result.items.push_back(textItem(output_part_number, partAlias_, partAlias_, link_value_type));
    }
    // The levels that aggregate give one row per main row: their key is constant.
    std::set<AggregateUse> aggregates;
    for (const auto& e : block.selectItems) checkExprTree(*e, aggregates, parser_.position());
    // The second member of each use is matched with source numbers below, so this is the set of
    // levels that have an aggregate in the select list.
    std::set<int32_t> aggregating;
    for (const auto& use : aggregates) aggregating.insert(use.second);
    std::vector<SqlSource*> leaves;
    collectLeaves(block.from.root.get(), leaves);
    std::set<int32_t> keyed;
    for (SqlSource* leaf : leaves) {
        const int32_t n = leaf->ref.sourceNumber;
        // The key of a level is the line of its nested table; a table that a reference of the
        // line joins has no line key of its own.
        if (n <= 1 || leaf->ref.level != 1 || !leaf->ref.table || leaf->ref.table->nested() == 0) continue;
        // Several leaves can carry one source number; the first gets the link columns, so a level
        // does not receive them twice.
        if (!keyed.insert(n).second) continue;
        SqlQueryLevel& level = levelFor(block, n);
        const bool grouped = aggregating.count(n) != 0;
        // A CONSTTABLE list's level reads no table: its key is constant too.
        const bool constant = ConstTables::isConstTable(leaf->ref.table->parent());
        const core::wstring key = grouped || constant ? core::wstring(u"0x00000000") : leaf->ref.alias + u"._KeyField";
        level.items.push_back(textItem(output_key_link, key, u"_KeyField", key_value_type, leaf));
        SqlPtr<SqlOutputItem> row = textItem(output_row_number, rowAlias_, rowAlias_, link_value_type, leaf);
        level.items.push_back(row);
        // SQL wants a plain column beside an aggregate to be in GROUP BY, so the row number is
        // added there, and the part number below likewise. The key of such a level is a constant
        // and needs no entry.
        if (grouped) level.groupBy.push_back(row);
        if (parts) {
            SqlPtr<SqlOutputItem> part = textItem(output_part_number, partAlias_, partAlias_, link_value_type, leaf);
            level.items.push_back(part);
            if (grouped) level.groupBy.push_back(part);
        }
    }
}

// Adds to the main level the expressions that the upper levels need but the select list does not
// show: from the expression list, from the join conditions and, for the first part with joined
// sources, from the main-level ORDER BY.
void SelectStatementPlanner::addAuxiliaryColumns(SqlStatementContext& context, SqlQueryBlock& block, bool firstPart) {
    std::set<SqlExpr*> wanted;
    for (const auto& e : block.expressionList) collectIfUpper(*e, wanted);
    for (const auto& node : block.from.allSources)
        if (!node->isLeaf() && node->join.on) collectIfUpper(*node->join.on, wanted);
    if (firstPart && block.joinedSources)
        for (const auto& o : context.orderBy)
            if (expr_source_number(*o) == 0) collectNonConstant(*o, wanted);
    // An item of source number 0 is already put out by the main level. It is struck off both as it
    // stands and as the expression inside it, since a conversion may have wrapped the one that was
    // collected.
    for (const auto& e : block.selectItems) {
        if (expr_source_number(*e) != 0) continue;
        wanted.erase(e.get());
        wanted.erase(look_through(e.get()));
    }
    if (wanted.empty()) return;
    // In the order of the expression list, so the texts do not depend on addresses.
    SqlQueryLevel& main = levelFor(block, 0);
    std::set<SqlExpr*> placed;
    // Puts out an expression at most once, even if it stands in both the expression list and the
    // ORDER BY.
    auto place = [&](SqlExpr* e) {
        if (wanted.count(e) == 0 || !placed.insert(e).second) return;
        main.items.push_back(SqlPtr<SqlOutputItem>(new SqlOutputItem(output_auxiliary, e)));
    };
    for (const auto& e : block.expressionList) place(e.get());
    for (const auto& o : context.orderBy) place(o.get());
    for (SqlExpr* e : wanted) place(e);
}

// Sorts the part's expressions into its levels by source number. An item of number 0 goes to the
// main level and again to the result level; one of number 3 goes to level 3 alone. The visible
// items must come before the link columns: a later part finds the first part's row number by its
// count of main items, so with two of them it looks at position 2 of the result level.
void SelectStatementPlanner::distribute(SqlStatementContext& context, SqlQueryBlock& block, size_t partIndex) {
    const bool firstPart = partIndex == 0;
    for (const auto& e : block.selectItems) {
        const int32_t n = expr_source_number(*e);
        SqlQueryLevel& level = levelFor(block, n);
        level.items.push_back(SqlPtr<SqlOutputItem>(new SqlOutputItem(output_visible, e.get())));
        level.used = true;
        if (n == 0)
            levelFor(block, 1).items.push_back(SqlPtr<SqlOutputItem>(new SqlOutputItem(output_visible, e.get())));
    }
    for (const auto& g : block.groupBy)
        levelFor(block, expr_source_number(*g))
            .groupBy.push_back(SqlPtr<SqlOutputItem>(new SqlOutputItem(output_visible, g.get())));
    const bool further = std::any_of(block.selectItems.begin(), block.selectItems.end(),
                                     [](const SqlPtr<SqlExpr>& e) { return expr_source_number(*e) > 1; });
    if (further) addLinkColumns(context, block, partIndex);
    if (firstPart) distributeOrderBy(context, block);
    addAuxiliaryColumns(context, block, firstPart);
}

void SelectStatementPlanner::distributeOrderBy(SqlStatementContext& context, SqlQueryBlock& block) {
    for (const auto& o : context.orderBy) {
        // A constant does not affect the order of a single SELECT and is left out; in a UNION it
        // is kept.
        if (o->constant && context.parts.size() < 2) continue;
        const int32_t n = expr_source_number(*o);
        levelFor(block, n).orderBy.push_back(SqlPtr<SqlOutputItem>(new SqlOutputItem(output_visible, o.get())));
        if (n == 0)
            levelFor(block, 1).orderBy.push_back(SqlPtr<SqlOutputItem>(new SqlOutputItem(output_visible, o.get())));
    }
}

namespace {

// The result column of every select item: one per main-level item, one per nested table read
// (the items of one nested table that stand together in the list share it).
void numberResultColumns(SqlQueryBlock& block) {
    // Items with source numbers 0, 2, 2, 0 get columns 0, 1, 1, 2 if the middle two share their
    // first item position. If another item stood between those two, each would get a column of its
    // own.
    int32_t column = 0;
    const SqlExpr* previous = nullptr;
    for (const auto& e : block.selectItems) {
        if (e->position >= 0) return;  // numbered already
        const int32_t n = expr_source_number(*e);
        const bool sameTable = previous != nullptr && n > 1 && expr_source_number(*previous) == n &&
                               previous->itemPosition[0] == e->itemPosition[0];
        e->position = sameTable ? previous->position : column++;
        previous = e.get();
    }
}

}  // namespace

// The order of the steps counts: columns are numbered before the UNION conversion copies their
// positions, derived tables are prepared before the statement that reads them, and the select
// items have their final types before they are spread over the levels.
void SelectStatementPlanner::prepareStatement(SqlStatementContext& context, bool nested) {
    assert(!context.parts.empty());
    for (const auto& part : context.parts) numberResultColumns(*part);
    for (const auto& part : context.parts)
        for (const auto& node : part->from.allSources)
            if (node->isLeaf() && node->ref.derivedContext != nullptr) {
                CurrentBlock current(parser_, node->ref.derivedContext->parts.front().get());
                prepareStatement(*node->ref.derivedContext, true);
            }
    unifyUnionColumnTypes(context);
    SqlQueryBlock& first = *context.parts.front();
    for (const auto& part : context.parts) {
        // Starting from empty levels keeps a repeated preparation from adding the items twice. At
        // least two are made, the main and the result level; a levelCount of 4 makes four.
        part->levels.clear();
        levelFor(*part, std::max(part->levelCount, 2) - 1);
    }
    // Every part after the first names its columns as the first part does.
    for (size_t k = 1; k < context.parts.size(); ++k) {
        auto& items = context.parts[k]->selectItems;
        for (size_t i = 0; i < items.size() && i < first.selectItems.size(); ++i)
            items[i]->name = first.selectItems[i]->name;
    }
    // The parts must go in order, as later ones reuse the link aliases and read the result level
    // of the first. The part is made current because checkSelectList is handed no block.
    for (size_t k = 0; k < context.parts.size(); ++k) {
        SqlQueryBlock& part = *context.parts[k];
        CurrentBlock current(parser_, &part);
        fragments_(part);
        distribute(context, part, k);
        parser_.checkSelectList(nested);
    }
}

}  // namespace korvane
