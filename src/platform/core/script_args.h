// Reading the arguments of a script call (IContext::call) with the platform's parameter reports.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/generic_value.h"

namespace core {

// Parameter i, or Undefined when it was not passed (missing or null).
const Value& script_arg(const std::vector<GenericValue*>& params, size_t i);
bool script_arg_given(const std::vector<GenericValue*>& params, size_t i);
// A number's whole part; parameter_type_mismatch(i) when the argument is not a number.
int64_t script_int_arg(const std::vector<GenericValue*>& params, size_t i);
// A string; parameter_type_mismatch(i) when the argument is not a string.
wstring script_string_arg(const std::vector<GenericValue*>& params, size_t i);
// An index that must lie in 0..limit-1; raise_bad_index() otherwise.
int32_t script_index_arg(const std::vector<GenericValue*>& params, size_t i, int64_t limit);
// Stores `value` into the result when the caller asked for one.
void set_script_result(GenericValue* result, const Value& value);

}  // namespace core
