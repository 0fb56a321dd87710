// Small fragment builders shared by the statement writers: type codes, quoted strings, the COUNT
// result cast, condition joins and one-operand functions.
#pragma once

#include <cstdint>

#include "platform/core/wstring.h"
#include "stmtmodel/sql_fragment.h"

namespace korvane {

// The type-code literal of a kind: "0x0" and the kind's upper-case hex digit; "NULL" for kind 0.
void appendTypeCode(int32_t kind, core::wstring& out);
// A Literal with the type code; kind 0 gives CAST(NULL AS BINARY(1)). Scope 2.
SqlFragmentRef typeCodeFragment(int32_t kind);
// Appends the text with every apostrophe written twice.
void appendDoubledQuotes(core::wstring_view text, core::wstring& out);
// CAST(fragment AS NUMERIC(10,0)) with the fragment's scope.
SqlFragmentRef castToCountType(const SqlFragmentRef& fragment);
// Joins two conditions; a null side gives the other one.
SqlFragmentRef orFragments(const SqlFragmentRef& a, const SqlFragmentRef& b);
SqlFragmentRef andFragments(const SqlFragmentRef& a, const SqlFragmentRef& b);
// A fragment of that kind over one operand, with the operand's scope (Sum, Avg, Min, Max, Count,
// Floor, Pass, Negate, Not).
SqlFragmentRef functionFragment(SqlFragmentKind kind, const SqlFragmentRef& operand);
// A fragment of that kind over two operands.
inline SqlFragmentRef binaryFragment(SqlFragmentKind kind, const SqlFragmentRef& a, const SqlFragmentRef& b) {
    return makeFragment(kind, {a, b});
}

}  // namespace korvane
