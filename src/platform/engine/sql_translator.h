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
    std::string sqlName;        // how SQL text names the column (quoted); empty: the quoted name
    bool nullable = true;
    bool indexed = false;  // a table's column that some index holds, or a derived table's copy
};

struct SqlTranslation {
    enum class Kind {
        Query,       // rows come back
        Write,       // INSERT, UPDATE, DELETE: the count of changed rows comes back
        SelectInto,  // create `intoTable`, then fill it: its row count comes back
        DropTable,   // drop `intoTable` (a missing "#" table is no error)
    };
    Kind kind = Kind::Query;
    std::string sql;  // the statement SQLite runs (for SelectInto: the SELECT that fills the table)
    std::vector<SqlResultColumn> columns;  // Query: result columns; SelectInto: the new table's
    core::wstring intoTable;               // SelectInto, DropTable
    int identityColumn = -1;               // SelectInto: the IDENTITY column, numbered from 1
    int parameterCount = 0;                // the statement's "?" (bound as ?1 … ?n)
    // Writes of a table with a ROWVERSION column bind its new value as parameter n + 1.
    core::wstring rowVersionTable;
    bool rowVersionTemporary = false;
    core::wstring writtenTable;         // Write: the table whose records change
    std::vector<core::wstring> tables;  // every table the statement reads or writes
    // Binary literals sent as parameters (when asked for): the text offset of each literal ("0x"),
    // in the order of the parameters that follow the statement's own (?n+1, ?n+2, ...).
    std::vector<size_t> boundLiterals;
    // A binary literal whose digits decided the translation (one read as LOGICAL): the translation
    // holds for its own text only.
    bool literalDigitsUsed = false;
};

class SqlTranslator {
public:
    explicit SqlTranslator(const SqlCatalog& catalog) : catalog_(catalog) {}

    // Throws SqlError: Semantic for unknown tables or columns and type clashes, Unsupported for a
    // construct that SQLite cannot be given faithfully.
    // With bindBinaryLiterals, every binary literal with digits is written as a numbered parameter
    // (listed in `boundLiterals`), so that statements that differ only in such literals translate
    // to one text.
    SqlTranslation translate(const SqlStatement& statement, bool bindBinaryLiterals = false) const;

private:
    const SqlCatalog& catalog_;
};

// Whether a table name is a temporary ("#") table's.
inline bool is_temp_table_name(core::wstring_view name) { return !name.empty() && name[0] == u'#'; }

}  // namespace lodrix
