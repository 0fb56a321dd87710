// The platform's reports of wrong script arguments and bad collection indexes.
#pragma once

#include <cstdint>

#include "platform/core/wstring.h"

namespace core {

// Each raises core::ParameterException (a ContextException) and does not return. `parameter`
// counts from 0; the text names it from 1, as the script author counts. A non-empty `text` is
// added to the message (the expected type, or the reason).
[[noreturn]] void parameter_type_mismatch(int32_t parameter, wstring_view text);
[[noreturn]] void parameter_value_mismatch(int32_t parameter, wstring_view text);
[[noreturn]] void ctor_parameter_type_mismatch(int32_t parameter, wstring_view text);
[[noreturn]] void property_type_mismatch();

// The texts of a bad index or key, and of a bad move offset, in the process language.
wstring collect_error_bad_index();
wstring collect_error_bad_offset();

// Raises ContextException of the bad-index kind with collect_error_bad_index().
[[noreturn]] void raise_bad_index();
// Raises ContextException (ordinary kind) with collect_error_bad_offset().
[[noreturn]] void raise_bad_offset();
// Raises ContextException: a collection changed while it was being iterated.
[[noreturn]] void raise_collection_changed();

}  // namespace core
