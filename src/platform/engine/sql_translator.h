// Translator of one parsed statement of the engine's physical SQL into SQLite statements, typed by
// the columns it finds in the catalogue: exact NUMERIC through the executor's registered functions,
// NOCASE strings through the engine's collation, "#" tables as the connection's temporary tables.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/sql_ast.h"
#include "platform/engine/sql_types.h"

namespace lodrix {

// A result or target column with what the translator knows of its cells.
struct SqlResultColumn {
    core::wstring name;
    SqlType type;
    bool integerCells = false;  // a NUMERIC column whose cells are plain SQLite integers
};

struct SqlTranslation {
    enum class Kind {
        Query,       // rows come back
        Write,       // INSERT, UPDATE, DELETE: the count of changed rows comes back
        SelectInto,  // create `intoTable`, then fill it: its row count comes back
        DropTable,   // drop `intoTable` (a missing "#" table is no error)
    };
    Kind kind = Kind::Query;
    std::string sql;                       // the statement SQLite runs (the INSERT for SelectInto)
    std::string createSql;                 // SelectInto: the CREATE TEMP TABLE statement
    std::vector<SqlResultColumn> columns;  // Query: result columns; SelectInto: the new table's
    core::wstring intoTable;               // SelectInto, DropTable
    int parameterCount = 0;
};

// The SQLite names the translator writes: the NOCASE collation and the function prefix.
inline constexpr const char* sql_nocase_collation = "LX_NOCASE";

// Temporary ("#") tables created by earlier statements of the same connection, with their columns.
class SqlTempTables {
  public:
    virtual ~SqlTempTables() = default;
    virtual const std::vector<SqlResultColumn>* find(core::wstring_view name) const = 0;
};

class SqlTranslator {
  public:
    SqlTranslator(const SqlCatalog& catalog, const SqlTempTables& temps)
        : catalog_(catalog), temps_(temps) {}

    // Throws SqlError: Semantic for unknown tables or columns and type clashes, Unsupported for a
    // construct that SQLite cannot be given faithfully.
    SqlTranslation translate(const SqlStatement& statement) const;

  private:
    const SqlCatalog& catalog_;
    const SqlTempTables& temps_;
};

// Whether a table name is a temporary ("#") table's.
inline bool is_temp_table_name(core::wstring_view name) {
    return !name.empty() && name[0] == u'#';
}

}  // namespace lodrix
