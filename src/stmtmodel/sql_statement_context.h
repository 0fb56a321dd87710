// SqlStatementContext: one statement level: the query blocks of its UNION parts in order, the
// ORDER BY list, and the INTO target name.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/wstring.h"
#include "stmtmodel/sql_query_block.h"
#include "stmtmodel/sql_ref_counted.h"

namespace korvane {

class SqlStatementContext : public SqlRefCounted {
public:
    explicit SqlStatementContext(SqlStatementContext* parent_) : parent(parent_) {}
    ~SqlStatementContext() override;

    std::vector<SqlPtr<SqlQueryBlock>> parts;
    std::vector<uint8_t> unionAll;  // one per part; 1 when the part was joined with UNION ALL
    size_t nextBlock = 0;           // the second pass finds each part's block again
    SqlStatementContext* parent;    // weak
    int32_t dropFixedTable = 0;
    bool noUnion = false;  // a select item is the IDENTITY row-number column
    core::wstring intoName;
    size_t tokenEnd = 0;  // a derived table's SELECT: the recorded index of its closing ")"
    std::vector<SqlPtr<SqlExpr>> orderBy;
    std::vector<int32_t> orderDirections;  // one per order column: 0 ascending, 1 descending
};

}  // namespace korvane
