// SqlCaseBranch: one WHEN/THEN pair of a CASE node (when is null for ELSE).
#pragma once

#include "stmtmodel/sql_ref_counted.h"

namespace korvane {

class SqlExpr;

class SqlCaseBranch : public SqlRefCounted {
public:
    SqlCaseBranch(SqlExpr* when_, SqlExpr* then_);
    ~SqlCaseBranch() override;  // out of line: SqlExpr is complete there
    SqlPtr<SqlExpr> when;       // null for ELSE
    SqlPtr<SqlExpr> then;
};

}  // namespace korvane
