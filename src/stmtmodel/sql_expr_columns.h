// The storage columns of an expression: how many there are and the walks that visit them in order
// (first to last, or last to first) with the record-buffer code of each column.
#pragma once

#include <cstdint>
#include <functional>

#include "stmtmodel/sql_expr.h"

namespace korvane {

// One column as a walk visits it: the component it belongs to (-1 for the type column), its
// position (forward: counted from 0; backward: counted down to 0), whether it is a sub-column
// (the table number before a reference to any table, the first of a key split in two) and its
// storage code.
struct StorageColumnVisit {
    int32_t component = -1;
    int32_t position = 0;
    bool subColumn = false;
    int32_t code = 0;
};

using StorageColumnVisitor = std::function<void(const SqlExpr& expr, const StorageColumnVisit& column)>;

// A bare column holding a reference to the key of a derived source (source kind 2 or more);
// keySplit (may be null) tells that the source kind is 3 (the key is written as two columns).
// Such a column is walked as key columns (code 14) instead of a reference column.
bool isKeyReference(const SqlExpr& expr, bool* keySplit);

// The type column when the type needs one, one column per component that is not UNDEFINED and
// one more per reference to any table.
int32_t storageColumnCount(const SqlExpr& expr);

// Visits every storage column from the first to the last and answers the number of visits: the
// type column (15); per component: a key reference its key (14, a split key twice), a reference
// to one table its id (10), a reference to any table its table number (12) and id (10) or, with
// refAsOneColumn, one joined column (13), an integral NUMERIC 17, any other kind its own code.
int32_t forEachStorageColumn(const SqlExpr& expr, const StorageColumnVisitor& visit, bool refAsOneColumn);

// The same columns from the last to the first (positions counting down to 0); this walk reads
// the type alone: no key references, no integral code, a reference to any table always as two
// columns.
int32_t forEachStorageColumnReverse(const SqlExpr& expr, const StorageColumnVisitor& visit);

}  // namespace korvane
