// The SQLite functions and the collation that translated statements call: exact NUMERIC arithmetic
// and aggregates, date parts and date arithmetic, casts, byte concatenation, LIKE, and NOCASE
// order.
#pragma once

struct sqlite3;

namespace lodrix {

// Registers every lx_… function on the connection; with `withCollations` also stand-ins of the
// engine's collations LX_NOCASE, LX_FOLD and LX_NUMERIC (for a connection the engine did not
// open). Throws SqlError when SQLite refuses.
void register_sql_functions(sqlite3* db, bool withCollations);

}  // namespace lodrix
