// The default definition answers of core::ContextCore, from its tables or the fixed answers.
#include "platform/core/context_core.h"

#include "platform/core/context_table_answers.h"
#include "platform/core/result.h"

namespace core {

namespace answers = context_table_answers;

// Answers the definition questions of a script object by passing its table pointer to the shared
// table functions, so the bounds checks and the answers for a null pointer are kept there. Name
// lookups go through the object's own cache, which in turn asks this same object for its counts
// and names. The tables therefore have to be set before the caches are filled.
int32_t ContextCore::getNProps() { return answers::propCount(tables_); }
const char16_t* ContextCore::getPropName(int32_t prop, int32_t lang) { return answers::propName(tables_, prop, lang); }
bool ContextCore::isPropReadable(int32_t) { return true; }
bool ContextCore::isPropWritable(int32_t prop) { return answers::propWritable(tables_, prop); }
int32_t ContextCore::findProp(wstring_view name) { return cache_.findProp(this, name); }
int32_t ContextCore::getNMethods() { return answers::methodCount(tables_); }
const char16_t* ContextCore::getMethodName(int32_t method, int32_t lang) {
    return answers::methodName(tables_, method, lang);
}
int32_t ContextCore::getNParams(int32_t method) { return answers::paramCount(tables_, method); }
bool ContextCore::isParamIn(int32_t, int32_t) { return true; }
bool ContextCore::isParamOut(int32_t, int32_t) { return true; }
bool ContextCore::getParamDefValue(int32_t method, int32_t param, GenericValue* out) {
    return answers::paramDefault(tables_, method, param, out);
}
bool ContextCore::hasRetVal(int32_t method) { return answers::returnsValue(tables_, method); }
int32_t ContextCore::findMethod(wstring_view name) { return cache_.findMethod(this, name); }

// The fills call back through the virtual count and name methods, so a derived class's overrides
// are what gets cached. With the default answers and tables still null, both caches would be
// marked filled but empty, and lookups would go on answering -1 after a later setTables.
int32_t ContextCore::fillNameCaches() {
    cache_.initPropsCache(this);
    cache_.initMethodsCache(this);
    return S_OK;
}

bool ContextCore::getPropVal(int32_t, GenericValue&) { return false; }
bool ContextCore::setPropVal(int32_t, const GenericValue&) { return false; }
bool ContextCore::call(int32_t, GenericValue*, std::vector<GenericValue*>&) { return false; }

}  // namespace core
