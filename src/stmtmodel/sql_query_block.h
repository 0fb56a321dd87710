// SqlQueryBlock: one SELECT, sub-select or DELETE/UPDATE target block: its select list, grouping,
// registered expressions, FROM record, conditions and flags.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "interfaces/db_schema.h"
#include "stmtmodel/sql_assignment.h"
#include "stmtmodel/sql_expr.h"
#include "stmtmodel/sql_expr_order.h"
#include "stmtmodel/sql_from_record.h"
#include "stmtmodel/sql_query_level.h"
#include "stmtmodel/sql_ref_counted.h"

namespace korvane {

class SqlStatementContext;

// The clause being read (clauseKind).
enum SqlClauseKind : int32_t {
    clause_none = 0,
    clause_select_list = 1,
    clause_from = 2,
    clause_where = 3,
    clause_group_by = 4,
    clause_having = 5,
    clause_order_by = 6,
    clause_after = 9,
    clause_into = 10,
    clause_for_update = 11,
};

class SqlQueryBlock : public SqlRefCounted {
public:
    SqlQueryBlock(SqlQueryBlock* parent_, uint8_t kind_) : parent(parent_), kind(kind_) {}
    ~SqlQueryBlock() override;

    SqlQueryBlock* parent;  // weak: the enclosing block outlives this one
    uint8_t kind;
    bool joinedSources = false;
    bool nonPlainSource = false;
    std::vector<SqlPtr<SqlExpr>> selectItems;
    std::map<core::wstring, SqlExpr*> aliasMap;  // folded select alias -> expression
    std::vector<SqlPtr<SqlExpr>> groupBy;
    std::set<SqlExpr*, SqlExprLess> expressionSet;
    std::vector<SqlPtr<SqlExpr>> expressionList;
    SqlFromRecord from;
    std::vector<SqlPtr<SqlStatementContext>> nestedContexts;
    size_t nextNestedContext = 0;               // the second pass finds the contexts again in order
    int32_t levelCount = 0;                     // query levels appended
    std::vector<SqlPtr<SqlQueryLevel>> levels;  // made by the statement preparation, by number
    SqlPtr<SqlExpr> whereExpr;
    SqlPtr<SqlExpr> havingExpr;
    int32_t position[2] = {0, 0};
    int32_t operandMode = 0;  // 1 SELECT, 2 DELETE, 3 UPDATE
    int32_t clauseKind = clause_none;
    int32_t usedFurtherLevels = 0;
    core::wstring name;
    bool distinct = false;
    bool top = false;
    uint32_t topCount = 0;
    core::InterfacePtr<IDBTable> targetTable;
    core::InterfacePtr<IDBField> targetKeyField;
    bool identityAllowed = false;
    bool intoRequested = false;  // INTO was read for this block (both passes)
    core::InterfacePtr<IDBTable> intoTable;
    bool dropFirst = false;
    std::set<IDBTable*> fromTables;
    std::set<IDBTable*> forUpdateTables;
    // Implicit reference joins made in the block: the referencing source, the reference followed
    // and the source of the referenced table, so that a reference followed twice joins once.
    struct ReferenceJoin {
        SqlSource* referencing;
        SqlPtr<SqlExpr> reference;
        SqlSource* joined;
    };
    std::vector<ReferenceJoin> referenceJoins;
    // UPDATE and DELETE: the SET list's entries in order, and the lock key of WITH LOCK KEY.
    std::vector<SqlAssignment> assignments;
    core::wstring lockKey;
    // A dependent statement's key table "#K5TmpTable" (the ids of the outer statement's rows).
    core::InterfacePtr<IDBTable> keyTable;
};

}  // namespace korvane
