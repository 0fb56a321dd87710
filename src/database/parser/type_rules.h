// The small type questions of the statement parser: agreement of two result types, unlimited
// lengths and the engine SQL text of a type.
#pragma once

#include <cstddef>

#include "interfaces/db_schema.h"
#include "platform/core/wstring.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

// Two result types (CASE results, UNION columns) agree when one is the type of NULL or each
// component of either has a counterpart in the other by the field-type search (the same kind, or
// one it may stand for: a ROWVERSION and a BINARY(8)).
bool sql_types_agree(const SqlType& a, const SqlType& b);
// A STRING or BINARY component of length 0 (unlimited).
bool sql_type_unlimited(const SqlType& type);
// "NUMERIC(10,2)", "STRING(5)VARYING", "REF ANY", "REF(T)", ...; several components in parentheses.
core::wstring sql_type_text(const SqlType& type);
core::wstring sql_type_component_text(const SqlTypeComponent& c);
// The type of a UNION's column at the position: the components of every part's item there, each
// once (references to different tables become a reference to any table, so that every row keeps
// its table); nullable when any part's item is. A statement of one part gives its item's type.
SqlType union_column_type(const SqlStatementContext& context, size_t position, bool& nullable);

}  // namespace korvane
