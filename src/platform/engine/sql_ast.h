// The syntax tree of one statement of the engine's physical SQL, as the parser builds it and the
// translator reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/wstring.h"
#include "platform/engine/sql_types.h"

namespace lodrix {

struct SqlSelect;

enum class SqlExprKind {
    Column,     // [qualifier.]name
    Number,     // text: the digits
    String,     // text: the characters
    Binary,     // text: hexadecimal digits
    Timestamp,  // text: "YYYY-MM-DD hh:mm:ss"
    Null,
    True,
    False,
    Parameter,  // index: 0-based position among the statement's "?"
    Negate,     // args[0]
    Not,        // args[0]
    Binary2,    // op: + - * / = <> < <= > >= AND OR; args[0], args[1]
    Function,   // name: SUM AVG MIN MAX COUNT SUBSTRING DATEPART DATEADD FLOOR; star, distinct
    Case,       // args: [operand if hasOperand] then WHEN/THEN pairs, then ELSE if hasElse
    Cast,       // args[0] AS castType (castNull: CAST(NULL AS …))
    In,         // args[0] [NOT] IN (args[1..]) or IN (subquery)
    IsNull,     // args[0] IS [NOT] NULL
    Like,       // args[0] [NOT] LIKE args[1] [ESCAPE args[2]]
    Exists,     // EXISTS (subquery)
    Subquery,   // (SELECT …) used as a value
    Identity,   // IDENTITY (INT, 1, 1)
};

struct SqlExpr {
    SqlExpr() = default;
    SqlExpr(const SqlExpr&) = delete;
    SqlExpr& operator=(const SqlExpr&) = delete;
    // Frees the operands without recursion: a chain of thousands of terms is a tree that deep.
    ~SqlExpr();

    SqlExprKind kind;
    size_t offset = 0;
    core::wstring text;       // name, literal text, function name or date part, operator
    core::wstring qualifier;  // Column: the alias or table before the dot
    std::vector<std::unique_ptr<SqlExpr>> args;
    std::unique_ptr<SqlSelect> subquery;
    SqlType castType;
    int index = 0;  // Parameter
    bool negated = false;
    bool distinct = false;
    bool star = false;
    bool hasOperand = false;
    bool hasElse = false;
};
using SqlExprPtr = std::unique_ptr<SqlExpr>;

enum class SqlJoinKind { Inner, Left, Right, Full, Cross };

struct SqlTableRef {
    enum class Kind { Table, Derived, Join } kind = Kind::Table;
    core::wstring name;                     // Table
    core::wstring alias;                    // Table, Derived
    std::unique_ptr<SqlSelect> subquery;    // Derived
    SqlJoinKind join = SqlJoinKind::Inner;  // Join
    std::unique_ptr<SqlTableRef> left, right;
    SqlExprPtr on;
    size_t offset = 0;
};
using SqlTableRefPtr = std::unique_ptr<SqlTableRef>;

struct SqlSelectItem {
    SqlExprPtr expr;  // null for "*" / "alias.*"
    core::wstring starQualifier;
    core::wstring alias;
};

struct SqlSelectCore {
    bool distinct = false;
    std::optional<int64_t> top;
    std::vector<SqlSelectItem> items;
    core::wstring into;
    std::vector<SqlTableRefPtr> from;
    SqlExprPtr where;
    std::vector<SqlExprPtr> groupBy;
    SqlExprPtr having;
};

struct SqlOrderItem {
    SqlExprPtr expr;
    bool descending = false;
};

struct SqlSelect {
    std::vector<SqlSelectCore> parts;
    std::vector<bool> unionAll;  // one per junction between parts
    std::vector<SqlOrderItem> orderBy;
};

struct SqlAssignment {
    core::wstring qualifier;
    core::wstring column;
    SqlExprPtr value;
};

enum class SqlStatementKind { Select, Insert, Update, Delete, DropTable };

struct SqlStatement {
    SqlStatementKind kind = SqlStatementKind::Select;
    std::unique_ptr<SqlSelect> select;            // Select; Insert … SELECT
    core::wstring table;                          // Insert, Update, Delete, DropTable target
    std::vector<core::wstring> columns;           // Insert column list
    std::vector<std::vector<SqlExprPtr>> values;  // Insert … VALUES rows
    std::vector<SqlAssignment> assignments;       // Update
    std::vector<SqlTableRefPtr> from;             // Update, Delete
    SqlExprPtr where;                             // Update, Delete
    int parameterCount = 0;
};

}  // namespace lodrix
