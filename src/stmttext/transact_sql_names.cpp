// Reserved words of Transact-SQL and the COLLATE check.
#include "stmttext/transact_sql_names.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "interfaces/dbms_kind.h"

namespace korvane {

namespace {

// The reserved keywords of Transact-SQL, in alphabetical order (upper case).
constexpr std::string_view reserved_words[] = {
    "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "BACKUP", "BEGIN", "BETWEEN", "BREAK",
    "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHECK", "CHECKPOINT", "CLOSE", "CLUSTERED", "COALESCE",
    "COLLATE", "COLUMN", "COMMIT", "COMPUTE", "CONSTRAINT", "CONTAINS", "CONTAINSTABLE", "CONTINUE", "CONVERT",
    "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR",
    "DATABASE", "DBCC", "DEALLOCATE", "DECLARE", "DEFAULT", "DELETE", "DENY", "DESC", "DISK", "DISTINCT",
    "DISTRIBUTED", "DOUBLE", "DROP", "DUMP", "ELSE", "END", "ERRLVL", "ESCAPE", "EXCEPT", "EXEC", "EXECUTE",
    "EXISTS", "EXIT", "EXTERNAL", "FETCH", "FILE", "FILLFACTOR", "FOR", "FOREIGN", "FREETEXT", "FREETEXTTABLE",
    "FROM", "FULL", "FUNCTION", "GOTO", "GRANT", "GROUP", "HAVING", "HOLDLOCK", "IDENTITY", "IDENTITYCOL",
    "IDENTITY_INSERT", "IF", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "KEY", "KILL",
    "LEFT", "LIKE", "LINENO", "LOAD", "MERGE", "NATIONAL", "NOCHECK", "NONCLUSTERED", "NOT", "NULL", "NULLIF",
    "OF", "OFF", "OFFSETS", "ON", "OPEN", "OPENDATASOURCE", "OPENQUERY", "OPENROWSET", "OPENXML", "OPTION", "OR",
    "ORDER", "OUTER", "OVER", "PERCENT", "PIVOT", "PLAN", "PRECISION", "PRIMARY", "PRINT", "PROC", "PROCEDURE",
    "PUBLIC", "RAISERROR", "READ", "READTEXT", "RECONFIGURE", "REFERENCES", "REPLICATION", "RESTORE", "RESTRICT",
    "RETURN", "REVERT", "REVOKE", "RIGHT", "ROLLBACK", "ROWCOUNT", "ROWGUIDCOL", "RULE", "SAVE", "SCHEMA",
    "SECURITYAUDIT", "SELECT", "SEMANTICKEYPHRASETABLE", "SEMANTICSIMILARITYDETAILSTABLE",
    "SEMANTICSIMILARITYTABLE", "SESSION_USER", "SET", "SETUSER", "SHUTDOWN", "SOME", "STATISTICS", "SYSTEM_USER",
    "TABLE", "TABLESAMPLE", "TEXTSIZE", "THEN", "TO", "TOP", "TRAN", "TRANSACTION", "TRIGGER", "TRUNCATE",
    "TRY_CONVERT", "TSEQUAL", "UNION", "UNIQUE", "UNPIVOT", "UPDATE", "UPDATETEXT", "USE", "USER", "VALUES",
    "VARYING", "VIEW", "WAITFOR", "WHEN", "WHERE", "WHILE", "WITH", "WRITETEXT",
};

// The binary search below needs ascending order by character code, so a word inserted out of place
// stops the build instead of being missed at run time. The underscore (0x5F) sorts after the
// capital letters, which is why IDENTITYCOL stands before IDENTITY_INSERT.
static_assert(std::is_sorted(std::begin(reserved_words), std::end(reserved_words)));

}  // namespace

bool isTransactSqlReservedWord(core::wstring_view name) {
    // The longest word in the table has 30 characters, so this bound loses no match and spares
    // long names the copy and the search.
    if (name.empty() || name.size() > 40)
        return false;
    std::string upper;
    for (char16_t c : name) {
        // Must come before the narrowing to char: cut to eight bits, U+0141 would turn into 0x41,
        // the letter A, and could complete a false match.
        if (c > 0x7F)
            return false;
        // Folds a to z by subtracting 32, so 'o' (0x6F) becomes 'O' (0x4F). Digits, underscores
        // and other ASCII characters pass unchanged, and the result does not depend on a locale.
        upper.push_back(static_cast<char>(c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c));
    }
    return std::binary_search(std::begin(reserved_words), std::end(reserved_words), std::string_view(upper));
}

void appendAlias(core::wstring_view alias, int32_t dbmsKind, core::wstring& out) {
    // Both conditions are needed: for another DBMS even a reserved word goes out bare. The table's
    // words consist of letters and underscores, so the bracketed alias cannot contain a closing
    // bracket that would need doubling.
    if (dbmsKind == dbms_sql_server && isTransactSqlReservedWord(alias)) {
        out.push_back(u'[');
        out.append(alias);
        out.push_back(u']');
        return;
    }
    out.append(alias);
}

}  // namespace korvane
