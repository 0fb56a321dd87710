// expr_source_number: the number of the source an expression belongs to.
#pragma once

#include <cstdint>

#include "stmtmodel/sql_expr.h"
#include "stmtmodel/sql_source.h"

namespace korvane {

// The source number of the expression's source; 0 for an expression without a source.
inline int32_t expr_source_number(const SqlExpr& e) { return e.source != nullptr ? e.source->sourceNumber() : 0; }

}  // namespace korvane
