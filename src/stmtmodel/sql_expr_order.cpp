// The expression comparison that orders a block's expression set (equal expressions are shared).
#include "stmtmodel/sql_expr_order.h"

#include <algorithm>

#include "platform/core/case_fold.h"
#include "stmtmodel/sql_case_branch.h"
#include "stmtmodel/sql_case_branch_list.h"
#include "stmtmodel/sql_expr.h"
#include "stmtmodel/sql_source.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

namespace {

thread_local uint64_t compare_count = 0;

template <class T>
int three_way(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int source_number(const SqlExpr* e) { return e->source != nullptr ? e->source->sourceNumber() : 0; }

int compare_component(const SqlTypeComponent& a, const SqlTypeComponent& b) {
    if (int c = three_way(a.kind, b.kind)) return c;
    if (int c = three_way(a.length, b.length)) return c;
    if (int c = three_way(a.scale, b.scale)) return c;
    if (int c = three_way(a.varying, b.varying)) return c;
    if (int c = three_way(a.refKind, b.refKind)) return c;
    return core::compare_nocase(a.refTable, b.refTable);
}

int compare_types(const SqlType& a, const SqlType& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (int c = compare_component(a[i], b[i])) return c;
    return three_way(a.size(), b.size());
}

int compare_bindings(const SqlExpr* a, const SqlExpr* b) {
    if (int c = three_way(a->bindings.size(), b->bindings.size())) return c;
    for (size_t i = 0; i < a->bindings.size(); ++i) {
        const auto& x = *a->bindings[i];
        const auto& y = *b->bindings[i];
        if (int c = three_way(x.source, y.source)) return c;
        if (int c = three_way(x.field.get(), y.field.get())) return c;
    }
    return 0;
}

}  // namespace

int32_t sql_expr_height(const SqlExpr* e) {
    if (e->height == 0) {
        int32_t below = 0;
        for (const auto& operand : e->operands())
            if (operand) below = std::max(below, sql_expr_height(operand.get()));
        // The branches of a CASE are no operands, but their expressions are below it: a CASE
        // within a CASE is higher than it, as a nested operator is.
        if (e->kind == expr_case && e->branches)
            for (const auto& branch : e->branches->branches) {
                if (branch->when) below = std::max(below, sql_expr_height(branch->when.get()));
                if (branch->then) below = std::max(below, sql_expr_height(branch->then.get()));
            }
        e->height = below + 1;
    }
    return e->height;
}

int compare_sql_expr(const SqlExpr* a, const SqlExpr* b) {
    if (a == b) return 0;
    if (a == nullptr) return 1;
    if (b == nullptr) return -1;
    ++compare_count;
    // Trees of different heights differ: a set of nested or chained expressions is searched
    // without walking down their operands, so interning them costs no more than their number.
    if (int c = three_way(sql_expr_height(a), sql_expr_height(b))) return c;
    if (int c = three_way(a->kind, b->kind)) return c;
    if (int c = three_way(source_number(a), source_number(b))) return c;
    if (int c = compare_types(a->type, b->type)) return c;
    switch (a->kind) {
        case expr_term:
            if (a->hasLiteral || b->hasLiteral) {
                if (a->hasLiteral && b->hasLiteral) {
                    if (int c = a->literalText.compare(b->literalText)) return c < 0 ? -1 : 1;
                    // Keyword constants and parameters share a value text; their engine texts
                    // differ.
                    return a->text().compare(b->text()) < 0 ? -1 : (a->text() == b->text() ? 0 : 1);
                }
                return a->hasLiteral ? -1 : 1;
            }
            if (int c = compare_bindings(a, b)) return c;
            // Terms without bindings (a bare source step, a constant-table column) differ by text.
            if (a->bindings.empty()) return a->text().compare(b->text()) < 0 ? -1 : (a->text() == b->text() ? 0 : 1);
            return 0;
        case expr_subquery:
            // Each subquery is a value of its own: two with the same select list may differ in
            // their sources or conditions.
            return three_way(a->subqueryContext.get(), b->subqueryContext.get());
        case expr_count_star:
        case expr_row_number: return 0;
        default: break;
    }
    // A field read through a cast reference is the cast with the field's binding: two casts of
    // one reference to different tables differ by the rows their bindings read.
    if (int c = compare_bindings(a, b)) return c;
    const auto& x = a->operands();
    const auto& y = b->operands();
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (int c = compare_sql_expr(x[i].get(), y[i].get())) return c;
    if (int c = three_way(x.size(), y.size())) return c;
    if (a->kind == expr_case) {
        // Branch conditions of a CASE are not operands; compare them as the texts that hold them
        // (read piece by piece: a text made only to be compared would stay with the expression).
        if (int c = a->compareText(*b)) return c;
    }
    return 0;
}

uint64_t sql_expr_compare_count() { return compare_count; }

}  // namespace korvane
