// The limits that every reader of statement texts keeps (engine SQL, the query language): how deep
// a statement may nest before it is refused with the system's own message, never a stack overflow,
// and how long a composed statement may grow.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// Levels of nesting a statement may have: parentheses, NOT and unary minus, CASE and function
// arguments, subqueries and derived tables, joined sources of one block, and operators chained
// at one level (each adds a level to the expression tree that every later pass walks). Deep
// enough for any real statement and far from the end of a thread's stack.
constexpr int32_t statement_nesting_limit = 1000;

// Units (UTF-16) of engine SQL one composed statement may have: a statement is refused while it is
// written, before it is built in full, since every layer it passes through keeps it. The file
// engine's own limit (SQLite's, a billion bytes) is never reached by a text within this one.
constexpr size_t statement_length_limit = size_t(1) << 24;

// Parts one UNION may have: the file engine composes no compound SELECT of more (SQLite's limit),
// so a longer one is refused where its parts are read, before they are compiled and written.
constexpr int32_t union_part_limit = 500;

// Units of the longest batch text whose SELECT plan the database component keeps: a longer one is
// read again when it comes again (its key would hold copies of it, and reading it costs what its
// length costs anyway), and its text is never joined into one string for a key.
constexpr size_t planned_text_limit = size_t(1) << 16;

// "The statement is too complex: ..." with the limit as its argument. Raised as a statement
// error (kind 3) by the readers.
constexpr int32_t msg_statement_too_complex = 358;

}  // namespace korvane
