// The default definition answers of core::ContextDefCore, from its tables or the fixed answers.
#include "platform/core/context_def_core.h"

#include "platform/core/context_table_answers.h"
#include "platform/core/result.h"

namespace core {

namespace answers = context_table_answers;

// Serves a standalone definition: counts, names and flags come from the table pointer through the
// shared table functions, while lookups by name pass through the cache held in the object. The
// cache takes the object itself as its definition, so filling it and falling back to a plain walk
// both come back to the count and name methods here.
int32_t ContextDefCore::getNProps() { return answers::propCount(tables_); }
const char16_t* ContextDefCore::getPropName(int32_t prop, int32_t lang) {
    return answers::propName(tables_, prop, lang);
}
bool ContextDefCore::isPropReadable(int32_t) { return true; }
bool ContextDefCore::isPropWritable(int32_t prop) { return answers::propWritable(tables_, prop); }
// Passing `this` matters only while the cache is unfilled, when the names are read from it on the
// spot; it cannot recurse, since that walk never calls findProp.
int32_t ContextDefCore::findProp(wstring_view name) { return cache_.findProp(this, name); }
int32_t ContextDefCore::getNMethods() { return answers::methodCount(tables_); }
const char16_t* ContextDefCore::getMethodName(int32_t method, int32_t lang) {
    return answers::methodName(tables_, method, lang);
}
int32_t ContextDefCore::getNParams(int32_t method) { return answers::paramCount(tables_, method); }
bool ContextDefCore::isParamIn(int32_t, int32_t) { return true; }
bool ContextDefCore::isParamOut(int32_t, int32_t) { return true; }
bool ContextDefCore::getParamDefValue(int32_t method, int32_t param, GenericValue* out) {
    return answers::paramDefault(tables_, method, param, out);
}
bool ContextDefCore::hasRetVal(int32_t method) { return answers::returnsValue(tables_, method); }
int32_t ContextDefCore::findMethod(wstring_view name) { return cache_.findMethod(this, name); }

// Needs the tables in place first, since the names are copied into the maps now. Tables set later
// change getPropName at once but not a filled cache, until this runs again.
int32_t ContextDefCore::fillNameCaches() {
    cache_.initPropsCache(this);
    cache_.initMethodsCache(this);
    return S_OK;
}

}  // namespace core
