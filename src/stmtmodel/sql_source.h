// SqlSource: one node of a query block's FROM tree, a table leaf or a join of two subtrees.
#pragma once

#include <cstdint>

#include "stmtmodel/sql_join.h"
#include "stmtmodel/sql_ref_counted.h"
#include "stmtmodel/sql_table_ref.h"

namespace korvane {

class SqlSource : public SqlRefCounted {
public:
    enum Kind : int32_t { table_leaf = 0, join_node = 1 };
    explicit SqlSource(int32_t kind_) : kind(kind_) {}
    ~SqlSource() override;

    void setLeft(SqlSource* node);
    void setRight(SqlSource* node);
    bool isLeaf() const { return kind == table_leaf; }

    // From the node upwards, the first node whose builderWord is not 0; null when none.
    static SqlSource* nearestReferenceJoin(SqlSource* node);
    // Depth first, left before right, the first leaf whose table flag is set.
    static SqlSource* findFirstTableLeaf(SqlSource* node);
    // Sets the used flag of every leaf, and for a nested table continues into its parent join.
    static void markTablesUsed(SqlSource* node);
    // The level of a leaf, or of the first leaf of a join's left subtree.
    int32_t level() const;
    int32_t sourceNumber() const;

    SqlPtr<SqlSource> left;
    SqlPtr<SqlSource> right;
    SqlSource* parent = nullptr;  // weak
    int32_t builderWord = 0;
    int32_t kind;
    SqlTableRef ref;                     // a leaf's payload
    SqlJoin join;                        // a join's payload
    SqlPtr<SqlSource> heldParentSource;  // keeps ref.parentSource alive
    SqlPtr<SqlSource> heldParentJoin;    // keeps ref.parentJoin alive
};

}  // namespace korvane
