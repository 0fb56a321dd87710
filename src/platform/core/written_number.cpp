// Numbers at their written scale.
#include "platform/core/written_number.h"

#include <algorithm>

namespace core {

Numeric written_number(wstring_view text) {
    const Numeric value = Numeric::fromString(text);
    const size_t point = text.find(u'.');
    const size_t decimals = point == wstring_view::npos ? 0 : text.size() - point - 1;
    const int scale = static_cast<int>(std::min<size_t>(decimals, Numeric::max_scale));
    // A zero of that scale added carries the value at it; decimals that do not fit are cut.
    return scale > value.scale() ? value + Numeric::fromScaled(0, scale) : value;
}

}  // namespace core
