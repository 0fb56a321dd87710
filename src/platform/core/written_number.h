// The number a text writes, at the scale it is written with: what a person typed as 12.50 shows
// as 12.50 again (Numeric's own text form keeps only the decimals a value needs).
#pragma once

#include "platform/core/numeric.h"
#include "platform/core/wstring.h"

namespace core {

// The value of `text` (Numeric::fromString's form and errors) carried at the number of decimals
// written after its point, as far as 38 digits leave room for them.
Numeric written_number(wstring_view text);

}  // namespace core
