// SqlInsertHolder: the INSERT being read: its resolved target and columns, the rows collected for
// it, the SELECTs that deliver rows, and the UPDATE block that owns a dependent INSERT.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/record_set.h"
#include "stmtmodel/sql_insert_target.h"
#include "stmtmodel/sql_ref_counted.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

class SqlQueryBlock;

class SqlInsertHolder : public SqlRefCounted {
public:
    SqlQueryBlock* ownerBlock = nullptr;  // weak: the enclosing UPDATE's block; null on its own
    SqlPtr<SqlInsertTarget> target;
    // The rows collected: a record buffer begun with the target's column names.
    core::InterfacePtr<IRecordReader> rows;
    uint8_t refFlag = 0;
    std::vector<SqlPtr<SqlStatementContext>> subqueryContexts;
    // For each of subqueryContexts: the number of literal rows collected before it, so the rows
    // of a SELECT that are read as records take its place among them.
    std::vector<int32_t> subqueryRowPositions;
};

}  // namespace korvane
