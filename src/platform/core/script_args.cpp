// Script call arguments: checked reads that raise the platform's parameter reports.
#include "platform/core/script_args.h"

#include "platform/core/parameter_reports.h"

namespace core {

namespace {
// Has to outlive every call, because script_arg hands out a reference to it in place of an
// argument that was not passed.
const Value undefined_value;
}

const Value& script_arg(const std::vector<GenericValue*>& params, size_t i) {
    if (i >= params.size() || params[i] == nullptr) return undefined_value;
    return *params[i];
}

bool script_arg_given(const std::vector<GenericValue*>& params, size_t i) {
    return i < params.size() && params[i] != nullptr;
}

int64_t script_int_arg(const std::vector<GenericValue*>& params, size_t i) {
    std::optional<Numeric> n = script_arg(params, i).getNumeric();
    // The next line dereferences n without another check, so this relies on the report not
    // returning. An argument that was not passed arrives here as the default Value and takes the
    // same path as one of the wrong type.
    if (!n) parameter_type_mismatch(static_cast<int32_t>(i), u"");
    std::optional<int64_t> whole = n->tryToInt64();
    if (!whole) parameter_value_mismatch(static_cast<int32_t>(i), u"");
    return *whole;
}

wstring script_string_arg(const std::vector<GenericValue*>& params, size_t i) {
    std::optional<wstring> s = script_arg(params, i).getString();
    if (!s) parameter_type_mismatch(static_cast<int32_t>(i), u"");
    return *s;
}

int32_t script_index_arg(const std::vector<GenericValue*>& params, size_t i, int64_t limit) {
    std::optional<Numeric> n = script_arg(params, i).getNumeric();
    if (!n) parameter_type_mismatch(static_cast<int32_t>(i), u"");
    std::optional<int64_t> index = n->tryToInt64();
    // With limit 3 the indexes 0 to 2 pass, while -1 and 3 are refused; a limit of 0 refuses every
    // index. The cast below keeps the value as long as limit fits int32_t.
    if (!index || *index < 0 || *index >= limit) raise_bad_index();
    return static_cast<int32_t>(*index);
}

void set_script_result(GenericValue* result, const Value& value) {
    if (result != nullptr) *result = value;
}

}  // namespace core
