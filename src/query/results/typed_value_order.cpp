// The typed value order of two cells. The readers are repositioned before every read because both
// cells may lie in one reader; a cell that cannot be read keeps the zero value of its kind.
#include "query/results/typed_value_order.h"

#include "platform/core/case_fold.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "query/compiler/value_order.h"

namespace korvane::query {

int typed_value_order(IRecordReader* x, int32_t rowX, int32_t columnX, IRecordReader* y,
                      int32_t rowY, int32_t columnY) {
    x->seek(rowX);
    const int32_t kindX = x->typeKind(columnX);
    y->seek(rowY);
    const int32_t kindY = y->typeKind(columnY);
    if (kindX != kindY) return kindX < kindY ? -1 : 1;

    switch (kindX) {
        case cell_boolean: {
            bool a = false, b = false;
            x->seek(rowX);
            x->getBoolean(columnX, a);
            y->seek(rowY);
            y->getBoolean(columnY, b);
            return static_cast<int>(a) - static_cast<int>(b);
        }
        case cell_numeric: {
            core::Numeric a, b;
            x->seek(rowX);
            x->getNumeric(columnX, a);
            y->seek(rowY);
            y->getNumeric(columnY, b);
            return core::Numeric::compare(a, b);
        }
        case cell_datetime: {
            core::Date a, b;
            x->seek(rowX);
            x->getDateTime(columnX, a);
            y->seek(rowY);
            y->getDateTime(columnY, b);
            return date_order(a, b);
        }
        case cell_string: {
            core::wstring a, b;
            x->seek(rowX);
            x->getString(columnX, a);
            y->seek(rowY);
            y->getString(columnY, b);
            return core::compare_nocase(a, b);
        }
        case cell_reference: {
            TableRecordRef a, b;
            x->seek(rowX);
            x->getReference(columnX, a);
            y->seek(rowY);
            y->getReference(columnY, b);
            return ref_order(a, b);
        }
        default:
            return 0;
    }
}

}  // namespace korvane::query
