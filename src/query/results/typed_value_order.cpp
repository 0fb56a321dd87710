// The typed value order of two cells, each read once with the getter of its kind. A cell that
// cannot be read keeps the zero value of its kind.
#include "query/results/typed_value_order.h"

#include "platform/core/case_fold.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "query/compiler/value_order.h"

namespace korvane::query {

// Splits a comparison in two: each cell is copied out of its reader into a TypedCell, and the
// copies are then compared without a reader, so a caller can read a cell once and compare it many
// times. The kind stored by the read picks the getter and later the comparison. A kind whose value
// should count therefore needs a case in both switches.
void read_typed_cell(IRecordReader* source, int32_t column, TypedCell& cell) {
    cell.kind = source->typeKind(column);
    switch (cell.kind) {
        case cell_boolean:
            // The old value is reset first, since `cell` may be reused and the getter's result is
            // not checked.
            cell.boolean = false;
            source->getBoolean(column, cell.boolean);
            return;
        case cell_numeric:
            cell.number = core::Numeric();
            source->getNumeric(column, cell.number);
            return;
        case cell_datetime:
            cell.date = core::Date();
            source->getDateTime(column, cell.date);
            return;
        case cell_string:
            cell.text.clear();
            source->getString(column, cell.text);
            return;
        case cell_reference:
            cell.ref = TableRecordRef();
            source->getReference(column, cell.ref);
            return;
        default: return;
    }
}

int typed_cell_order(const TypedCell& x, const TypedCell& y) {
    // Kinds are not converted: the number 900 sorts before the string "1".
    if (x.kind != y.kind) return x.kind < y.kind ? -1 : 1;
    switch (x.kind) {
        case cell_boolean: return static_cast<int>(x.boolean) - static_cast<int>(y.boolean);
        case cell_numeric: return core::Numeric::compare(x.number, y.number);
        case cell_datetime: return date_order(x.date, y.date);
        case cell_string: return core::compare_nocase(x.text, y.text);
        case cell_reference: return ref_order(x.ref, y.ref);
        default: return 0;
    }
}

int typed_value_order(IRecordReader* x, int32_t rowX, int32_t columnX, IRecordReader* y, int32_t rowY,
                      int32_t columnY) {
    TypedCell a;
    TypedCell b;
    x->seek(rowX);
    read_typed_cell(x, columnX, a);
    // `a` already holds its own copy, so this seek may move the same reader off `rowX`.
    y->seek(rowY);
    read_typed_cell(y, columnY, b);
    return typed_cell_order(a, b);
}

}  // namespace korvane::query
