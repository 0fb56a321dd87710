// Shared functions of the list settings, also called by the query and metadata subsystems.
#pragma once

#include <cstdint>

#include "platform/core/numeric.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/wstring.h"

namespace korvane {

// Widens `pattern` so that it also admits every value `other` admits: the types of both, and for
// each kind `other` holds, qualifiers wide enough for both (dates: the parts of both; strings: the
// longer, unlimited when either is; numbers: the larger integer and fraction parts, signed unless
// both are non-negative, unlimited when either is).
void merge_type_domain_patterns(core::TypeDomainPattern& pattern, const core::TypeDomainPattern& other);

// The text without leading and trailing white space.
core::wstring trim_whitespace(core::wstring_view text);

// The process language (0 English, 1 Russian), asked anew at each call.
int get_language();

// number < count, and number >= count, exactly.
bool numeric_less(const core::Numeric& number, uint32_t count);
bool numeric_at_least(const core::Numeric& number, uint32_t count);

}  // namespace korvane
