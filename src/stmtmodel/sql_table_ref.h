// SqlTableRef: the payload of a table leaf of the FROM tree: the table read, its alias, nesting
// level and the flags the statement readers set.
#pragma once

#include <cstdint>

#include "interfaces/db_schema.h"
#include "platform/core/wstring.h"

namespace korvane {

class SqlSource;
class SqlStatementContext;

struct SqlTableRef {
    core::InterfacePtr<IDBTable> table;
    core::wstring alias;  // unique in the block
    int32_t level = 0;
    int32_t defaultCandidate = 0;
    int32_t sourceNumber = 0;
    int32_t sourceKind = 0;  // 0 schema table, 1 statement table, 2 and more derived
    core::wstring writtenName;
    SqlSource* parentSource = nullptr;  // counted by the owning SqlSource
    SqlSource* linkSource = nullptr;    // weak
    SqlSource* parentJoin = nullptr;    // counted by the owning SqlSource; not yet in the tree
    bool tableFlag = false;
    bool used = false;
    bool optionalSide = false;
    bool unwritten = false;  // a source that stands for a query level whose text is not written yet
    SqlStatementContext* derivedContext = nullptr;  // weak: a derived table's SELECT (its block owns it)
};

}  // namespace korvane
