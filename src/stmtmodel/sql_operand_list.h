// SqlOperandList: the operands of an expression node in order, with its result-type rule.
#pragma once

#include <vector>

#include "stmtmodel/sql_ref_counted.h"
#include "stmtmodel/sql_result_type_rule.h"

namespace korvane {

class SqlExpr;

class SqlOperandList : public SqlRefCounted {
public:
    SqlOperandList() = default;
    ~SqlOperandList() override;  // out of line: SqlExpr is complete there
    std::vector<SqlPtr<SqlExpr>> operands;
    SqlPtr<SqlResultTypeRule> rule;
};

}  // namespace korvane
