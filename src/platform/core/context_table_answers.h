// The definition answers of a script object given by its static tables (shared by the bases).
#pragma once

#include <cstdint>

#include "platform/core/context_tables.h"

namespace core {

class GenericValue;

// Each answers the fixed answer when `tables` is null or the index is out of range.
namespace context_table_answers {
int32_t propCount(const ContextTables* tables);
const char16_t* propName(const ContextTables* tables, int32_t prop, int32_t lang);
bool propWritable(const ContextTables* tables, int32_t prop);
int32_t methodCount(const ContextTables* tables);
const char16_t* methodName(const ContextTables* tables, int32_t method, int32_t lang);
int32_t paramCount(const ContextTables* tables, int32_t method);
bool paramDefault(const ContextTables* tables, int32_t method, int32_t param, GenericValue* out);
bool returnsValue(const ContextTables* tables, int32_t method);
}  // namespace context_table_answers

}  // namespace core
