// The storage-column walks over an expression.
#include "stmtmodel/sql_expr_columns.h"

#include <cassert>

#include "stmtmodel/field_types.h"
#include "stmtmodel/sql_source.h"

namespace korvane {

namespace {

// The source a column reads: its last binding's, else the expression's own.
const SqlSource* columnSource(const SqlExpr& e) {
    // The last binding decides, as in `lastField`; a binding without a source falls back to the
    // expression's own source, so the result may still be null.
    const SqlColumnBinding* b = e.bindings.empty() ? nullptr : e.bindings.back().get();
    return b != nullptr && b->source != nullptr ? b->source : e.source;
}

}  // namespace

// `keySplit` is cleared before the first test, so a caller that ignores a false result never reads
// a stale value. It becomes true for source kind 3 only.
bool isKeyReference(const SqlExpr& expr, bool* keySplit) {
    if (keySplit != nullptr) *keySplit = false;
    if (expr.kind != expr_term || expr.constant || expr.type.size() != 1 || !expr.type[0].isSelfRef()) return false;
    const SqlSource* s = columnSource(expr);
    if (s == nullptr || !s->isLeaf() || s->ref.sourceKind < 2) return false;
    if (keySplit != nullptr) *keySplit = s->ref.sourceKind == 3;
    return true;
}

int32_t storageColumnCount(const SqlExpr& expr) { return storageColumnCount(expr.type); }

// Positions start at 0 and grow with each visit, so the result is the number of columns visited.
// With a type column, a NUMERIC and a REF ANY, the positions are 0 for the type, 1 for the number,
// 2 for the table number and 3 for the record id, and 4 is returned; with `refAsOneColumn` the
// reference takes position 2 alone and 3 is returned.
int32_t forEachStorageColumn(const SqlExpr& expr, const StorageColumnVisitor& visit, bool refAsOneColumn) {
    int32_t position = 0;
    auto column = [&](int32_t component, bool subColumn, int32_t code) {
        visit(expr, StorageColumnVisit{component, position++, subColumn, code});
    };
    if (needsTypeColumn(expr.type)) column(-1, false, column_type);
    bool keySplit = false;
    const bool keyReference = isKeyReference(expr, &keySplit);
    for (size_t i = 0; i < expr.type.size(); ++i) {
        const SqlTypeComponent& c = expr.type[i];
        const auto component = static_cast<int32_t>(i);
        // Tested before the kinds, as a key's component would otherwise be walked as an ordinary
        // reference. A split key takes two positions, the sub-column first.
        if (keyReference) {
            if (keySplit) column(component, true, column_key);
            column(component, false, column_key);
            continue;
        }
        // An undefined component takes no position but still counts in the component index, so the
        // two numbers can drift apart.
        if (c.kind == sql_undefined) continue;
        if (c.kind == sql_ref) {
            if (!c.isAnyRef()) {
                column(component, false, column_record_id);
            } else if (refAsOneColumn) {
                column(component, false, column_joined_reference);
            } else {
                column(component, true, column_table_number);
                column(component, false, column_record_id);
            }
            continue;
        }
        column(component, false, c.kind == sql_numeric && c.flag != 0 ? column_integral : storageKindOf(c.kind));
    }
    return position;
}

// Positions count down from `storageColumnCount`, so the example of the forward walk is visited as
// 3, 2, 1, 0.
int32_t forEachStorageColumnReverse(const SqlExpr& expr, const StorageColumnVisitor& visit) {
    int32_t countdown = storageColumnCount(expr);
    int32_t visits = 0;
    auto column = [&](int32_t component, bool subColumn, int32_t code) {
        assert(countdown > 0);
        visit(expr, StorageColumnVisit{component, --countdown, subColumn, code});
        ++visits;
    };
    for (size_t i = expr.type.size(); i-- > 0;) {
        const SqlTypeComponent& c = expr.type[i];
        const auto component = static_cast<int32_t>(i);
        if (c.kind == sql_undefined) continue;
        if (c.kind != sql_ref) {
            column(component, false, storageKindOf(c.kind));
            continue;
        }
        // The record id comes before the table number here because it holds the higher position.
        column(component, false, column_record_id);
        if (c.isAnyRef()) column(component, true, column_table_number);
    }
    if (needsTypeColumn(expr.type)) column(-1, false, column_type);
    return visits;
}

}  // namespace korvane
