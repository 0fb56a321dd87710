// SqlCaseBranchList: the WHEN/ELSE branches of a CASE node in order.
#pragma once

#include <vector>

#include "stmtmodel/sql_case_branch.h"

namespace korvane {

class SqlCaseBranchList : public SqlRefCounted {
public:
    std::vector<SqlPtr<SqlCaseBranch>> branches;
};

}  // namespace korvane
