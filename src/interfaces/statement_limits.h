// The limits that every reader of statement texts keeps (engine SQL, the query language): how deep
// a statement may nest before it is refused with the system's own message, never a stack overflow.
#pragma once

#include <cstdint>

namespace korvane {

// Levels of nesting a statement may have: parentheses, NOT and unary minus, CASE and function
// arguments, subqueries and derived tables, joined sources of one block, and operators chained
// at one level (each adds a level to the expression tree that every later pass walks). Deep
// enough for any real statement and far from the end of a thread's stack.
constexpr int32_t statement_nesting_limit = 1000;

// "The statement is too complex: ..." with the limit as its argument. Raised as a statement
// error (kind 3) by the readers.
constexpr int32_t msg_statement_too_complex = 358;

}  // namespace korvane
