// The checks of a parsed SELECT before its texts are written: grouping against the select list,
// DISTINCT over unlimited values, and the target table of SELECT ... INTO.
#include <algorithm>
#include <cassert>

#include "database/parser/statement_parser.h"
#include "database/parser/type_rules.h"
#include "schema/db_schema.h"
#include "schema/db_table.h"
#include "stmtmodel/sql_expr_order.h"
#include "stmtmodel/sql_query_level.h"
#include "stmttext/plan_questions.h"

namespace korvane {

namespace {

bool is_aggregate(int32_t kind) { return kind >= expr_sum && kind <= expr_count_star; }

int32_t source_number(const SqlExpr* e) { return e->source != nullptr ? e->source->sourceNumber() : 0; }

// The non-constant column terms of an expression, outside aggregates.
void column_terms(SqlExpr* e, std::vector<SqlExpr*>& out) {
    if (e == nullptr || e->constant || is_aggregate(e->kind)) return;
    if (e->kind == expr_term) {
        out.push_back(e);
        return;
    }
    for (const auto& operand : e->operands()) column_terms(operand.get(), out);
    if (e->branches)
        for (const auto& branch : e->branches->branches) {
            column_terms(branch->when.get(), out);
            column_terms(branch->then.get(), out);
        }
}

bool expr_before(const SqlExpr* a, const SqlExpr* b) { return compare_sql_expr(a, b) < 0; }

// An expression without the brackets around it: "(x + 1)" groups what "x + 1" selects.
const SqlExpr* without_brackets(const SqlExpr* e) {
    while (e->kind == expr_parentheses && !e->operands().empty()) e = e->operands().front().get();
    return e;
}

// Whether `e` equals an entry of `groupBy` (sorted by compare_sql_expr): a search, so that a
// select list checked against as many entries costs n log n comparisons, not n².
bool grouped(const std::vector<const SqlExpr*>& groupBy, const SqlExpr* e) {
    return std::binary_search(groupBy.begin(), groupBy.end(), e, expr_before);
}

}  // namespace

void SqlStatementParser::collectAggregateLevels(std::vector<int32_t>& levels) const {
    // An aggregate inside another (select list, HAVING, ORDER BY) is refused here, before the
    // engine is asked.
    checkNoNestedAggregates(currentBlock_->expressionList, position_);
    for (const auto& e : currentBlock_->expressionList) {
        if (!is_aggregate(e->kind)) continue;
        const int32_t level = source_number(e.get());
        if (std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(level);
    }
}

void SqlStatementParser::checkGroupedExpression(const std::vector<int32_t>& levels,
                                                const std::vector<const SqlExpr*>& groupBy, SqlExpr* e) {
    if (e->constant) return;
    if (std::find(levels.begin(), levels.end(), source_number(e)) == levels.end()) return;
    SqlExpr* form = e;
    while (form->kind == expr_cast2 || form->kind == expr_reference || form->kind == expr_parentheses) {
        if (form->operands().empty()) break;
        form = form->operands().front().get();
    }
    if (grouped(groupBy, form)) return;
    std::vector<SqlExpr*> terms;
    column_terms(form, terms);
    for (SqlExpr* term : terms) {
        if (std::find(levels.begin(), levels.end(), source_number(term)) == levels.end()) continue;
        if (!grouped(groupBy, term)) raise(376, e->text());
    }
}

void SqlStatementParser::checkSelectList(bool withoutOrderBy) {
    SqlQueryBlock* block = currentBlock_;
    assert(block != nullptr);
    std::vector<int32_t> levels;
    collectAggregateLevels(levels);
    if (block->operandMode == 1 && block->selectItems.empty()) raise(381);
    std::vector<const SqlExpr*> groupBy;
    for (const auto& g : block->groupBy) groupBy.push_back(without_brackets(g.get()));
    std::sort(groupBy.begin(), groupBy.end(), expr_before);
    for (const auto& e : block->selectItems) checkGroupedExpression(levels, groupBy, e.get());
    if (!withoutOrderBy && currentContext_ != nullptr)
        for (const auto& e : currentContext_->orderBy) checkGroupedExpression(levels, groupBy, e.get());
    if (block->distinct)
        for (const auto& e : block->selectItems)
            if (!e->constant && sql_type_unlimited(e->type)) raise(379, e->text());
    if (block->joinedSources)
        for (const auto& g : block->groupBy)
            if (g->source == nullptr || g->source->level() < 1) raise(400);
}

void SqlStatementParser::defineIntoTable() {
    SqlStatementContext* context = currentContext_;
    if (context == nullptr || context->intoName.empty() || context->parts.empty()) return;
    SqlQueryBlock* previous = currentBlock_;
    SqlQueryBlock* block = context->parts.front().get();
    currentBlock_ = block;
    struct Restore {
        SqlQueryBlock*& current;
        SqlQueryBlock* previous;
        ~Restore() { current = previous; }
    } restore{currentBlock_, previous};

    const core::wstring& name = context->intoName;
    // The rows of further query levels would not be stored with the main rows.
    for (size_t n = 2; n < block->levels.size(); ++n)
        if (block->levels[n] && block->levels[n]->used) raise(395);
    if (currentSchema_ != nullptr && currentSchema_->tableByName(name) != nullptr) raise(396);
    auto existing = tempTables_->find(name);
    core::InterfacePtr<IDBTable> table = buildIntoTableSchema(*block, name, true);
    if (existing != tempTables_->end()) {
        existing->second = table;
        block->dropFirst = true;
    } else {
        tempTables_->emplace(name, table);
    }
    block->intoTable = table;
}

}  // namespace korvane
