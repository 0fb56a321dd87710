// Definition answers from static tables, with the fixed answers outside them.
#include "platform/core/context_table_answers.h"

#include "platform/core/generic_value.h"

namespace core::context_table_answers {

namespace {

// Turns static tables into definition answers. Each question about one property or method first
// resolves its index to a table entry through one of two bounds-checked helpers, and a null entry
// leads to the fixed answer, so the public functions never index an array themselves. Nothing is
// stored here; the tables are only read.
const ContextPropDef* prop_def(const ContextTables* tables, int32_t prop) {
    if (tables == nullptr || prop < 0 || prop >= tables->propCount) return nullptr;
    return &tables->props[prop];
}

const ContextMethodDef* method_def(const ContextTables* tables, int32_t method) {
    // Valid indexes run from 0 to methodCount - 1; with methodCount 3, index 3 is already refused.
    // The tables pointer is tested first because the count is read through it.
    if (tables == nullptr || method < 0 || method >= tables->methodCount) return nullptr;
    return &tables->methods[method];
}

}  // namespace

int32_t propCount(const ContextTables* tables) { return tables ? tables->propCount : 0; }

const char16_t* propName(const ContextTables* tables, int32_t prop, int32_t lang) {
    const ContextPropDef* def = prop_def(tables, prop);
    return def ? term_string(def->names, lang) : nullptr;
}

bool propWritable(const ContextTables* tables, int32_t prop) {
    const ContextPropDef* def = prop_def(tables, prop);
    return def != nullptr && def->writable;
}

int32_t methodCount(const ContextTables* tables) { return tables ? tables->methodCount : 0; }

const char16_t* methodName(const ContextTables* tables, int32_t method, int32_t lang) {
    const ContextMethodDef* def = method_def(tables, method);
    return def ? term_string(def->names, lang) : nullptr;
}

int32_t paramCount(const ContextTables* tables, int32_t method) {
    const ContextMethodDef* def = method_def(tables, method);
    return def ? def->params : 0;
}

bool paramDefault(const ContextTables* tables, int32_t method, int32_t param, GenericValue* out) {
    const ContextMethodDef* def = method_def(tables, method);
    // The default sets are 32-bit words, so a parameter from 32 on cannot have a default, and
    // shifting by 32 or more would be undefined behaviour. Refusals leave `out` untouched.
    if (def == nullptr || param < 0 || param >= def->params || param >= 32) return false;
    // Parameter 2 gives the mask 4: with falseDefaults 4 it defaults to false, while parameter 1,
    // mask 2, goes on to the undefined set.
    const uint32_t bit = uint32_t{1} << param;
    // Tested first, so a parameter listed in both sets gets false. A null `out` is allowed for
    // callers that only ask whether a default exists.
    if ((def->falseDefaults & bit) != 0) {
        if (out != nullptr) *out = GenericValue(Value(false));
        return true;
    }
    if ((def->undefinedDefaults & bit) == 0) return false;
    // An undefined default still answers true; false means that the parameter has no default.
    if (out != nullptr) *out = GenericValue();
    return true;
}

bool returnsValue(const ContextTables* tables, int32_t method) {
    const ContextMethodDef* def = method_def(tables, method);
    return def != nullptr && def->returnsValue;
}

}  // namespace core::context_table_answers
