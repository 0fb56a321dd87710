// The SQLite functions and the collation that translated statements call: exact NUMERIC arithmetic
// and aggregates, date parts and date arithmetic, casts, byte concatenation, LIKE, and NOCASE
// order.
#pragma once

struct sqlite3;

namespace lodrix {

// Registers every lx_… function on the connection, and the LX_NOCASE collation unless the engine
// registers its own locale collation under that name (withCollation = false). Throws SqlError when
// SQLite refuses.
void register_sql_functions(sqlite3* db, bool withCollation = true);

}  // namespace lodrix
