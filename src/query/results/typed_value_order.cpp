// The typed value order of two cells. When both cells lie in one reader it is repositioned before
// every read; two readers are placed once. A cell that cannot be read keeps the zero value of its
// kind.
#include "query/results/typed_value_order.h"

#include "platform/core/case_fold.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "query/compiler/value_order.h"

namespace korvane::query {

int typed_value_order(IRecordReader* x, int32_t rowX, int32_t columnX, IRecordReader* y,
                      int32_t rowY, int32_t columnY) {
    const bool shared = x == y;
    x->seek(rowX);
    const int32_t kindX = x->typeKind(columnX);
    y->seek(rowY);
    const int32_t kindY = y->typeKind(columnY);
    if (kindX != kindY) return kindX < kindY ? -1 : 1;
    // y is placed; x needs placing again only when it is y.
    auto placeX = [&] {
        if (shared) x->seek(rowX);
    };
    auto placeY = [&] {
        if (shared) y->seek(rowY);
    };

    switch (kindX) {
        case cell_boolean: {
            bool a = false, b = false;
            placeX();
            x->getBoolean(columnX, a);
            placeY();
            y->getBoolean(columnY, b);
            return static_cast<int>(a) - static_cast<int>(b);
        }
        case cell_numeric: {
            core::Numeric a, b;
            placeX();
            x->getNumeric(columnX, a);
            placeY();
            y->getNumeric(columnY, b);
            return core::Numeric::compare(a, b);
        }
        case cell_datetime: {
            core::Date a, b;
            placeX();
            x->getDateTime(columnX, a);
            placeY();
            y->getDateTime(columnY, b);
            return date_order(a, b);
        }
        case cell_string: {
            core::wstring a, b;
            placeX();
            x->getString(columnX, a);
            placeY();
            y->getString(columnY, b);
            return core::compare_nocase(a, b);
        }
        case cell_reference: {
            TableRecordRef a, b;
            placeX();
            x->getReference(columnX, a);
            placeY();
            y->getReference(columnY, b);
            return ref_order(a, b);
        }
        default:
            return 0;
    }
}

}  // namespace korvane::query
