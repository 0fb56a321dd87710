// The engine's column types as the SQL translator sees them, and the catalogue lookup through which
// it learns the tables and columns that a statement names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/wstring.h"

namespace lodrix {

enum class SqlTypeKind {
    Unknown,     // not known to the translator (a parameter, NULL)
    Logical,     // LOGICAL: 0/1
    Numeric,     // NUMERIC(p,s), exact
    DateTime,    // DATETIME
    String,      // NCHAR(n) / NVARCHAR(n) / NTEXT
    Binary,      // BINARY(n) / VARBINARY(n) / IMAGE
    RowVersion,  // ROWVERSION: 8 bytes kept by the engine
};

struct SqlType {
    SqlTypeKind kind = SqlTypeKind::Unknown;
    int length = 0;  // NUMERIC precision, string or binary length; 0 = unlimited (NTEXT, IMAGE)
    int scale = 0;   // NUMERIC scale
    bool varying = false;
    bool nocase = false;  // strings compared without regard to case, in the locale's order

    static SqlType numeric(int precision, int scale) { return {SqlTypeKind::Numeric, precision, scale, false, false}; }
    static SqlType string(int length, bool varying, bool nocase = true) {
        return {SqlTypeKind::String, length, 0, varying, nocase};
    }
    static SqlType binary(int length, bool varying) { return {SqlTypeKind::Binary, length, 0, varying, false}; }
    static SqlType of(SqlTypeKind kind) { return {kind, 0, 0, false, false}; }
    bool operator==(const SqlType&) const = default;
};

struct SqlColumnInfo {
    core::wstring name;
    SqlType type;
    bool nullable = true;
    std::string sqlName;   // the column as SQL text names it (quoted); empty: the quoted name
    bool indexed = false;  // a column of some index of its table (see SqlTranslator)
};

struct SqlTableInfo {
    std::string sqlName;  // the table as SQL text names it (quoted, with its schema)
    std::vector<SqlColumnInfo> columns;
    // How a statement reaches a row of the table (for UPDATE … FROM and DELETE … FROM).
    std::string rowIdColumn = "rowid";
    bool temporary = false;

    const SqlColumnInfo* column(core::wstring_view name) const;
};

// The tables a statement may name (names compare without regard to letter case), and the few
// services of the storage that statements need.
class SqlCatalog {
public:
    virtual ~SqlCatalog() = default;
    virtual std::optional<SqlTableInfo> table(core::wstring_view name) const = 0;
    // Identifies the current definition of a table: it changes whenever the table is created,
    // dropped, renamed or altered (null when there is no such table). Cached translations that
    // read a table are used only while its token stays the same.
    virtual const void* tableToken(core::wstring_view name) const = 0;
    // Creates a "#" table of the connection with these columns (all nullable); throws when the
    // name is taken.
    virtual SqlTableInfo createTemporaryTable(const core::wstring& name, const std::vector<SqlColumnInfo>& columns) = 0;
    // Drops a "#" table of the connection; a missing one is no error.
    virtual void dropTemporaryTable(const core::wstring& name) = 0;
    // The row version for the records a statement writes (a counter that only rises).
    virtual int64_t nextRowVersion(bool temporary) = 0;
    // Told after a statement changed `count` records of a table.
    virtual void noteChanges(core::wstring_view table, int64_t count) = 0;
};

// Compares two names without regard to the case of ASCII letters (engine names are ASCII).
bool sql_names_equal(core::wstring_view a, core::wstring_view b);

}  // namespace lodrix
