// The FROM-tree node: child replacement and the walks over the tree.
#include "stmtmodel/sql_source.h"

#include "stmtmodel/sql_expr.h"

namespace korvane {

// Links the nodes of the FROM tree and walks it, down through the counted children and up through
// the weak parent pointers. Attaching a child through setLeft or setRight sets both directions,
// which the upward search for a builderWord depends on. A join has no level or source number of
// its own and answers with those of its leftmost leaf.
SqlSource::~SqlSource() = default;

void SqlSource::setLeft(SqlSource* node) {
    left = node;
    if (node != nullptr) node->parent = this;
}

void SqlSource::setRight(SqlSource* node) {
    right = node;
    if (node != nullptr) node->parent = this;
}

SqlSource* SqlSource::nearestReferenceJoin(SqlSource* node) {
    for (; node != nullptr; node = node->parent)
        if (node->builderWord != 0) return node;
    return nullptr;
}

SqlSource* SqlSource::findFirstTableLeaf(SqlSource* node) {
    if (node == nullptr) return nullptr;
    if (node->isLeaf()) return node->ref.tableFlag ? node : nullptr;
    if (SqlSource* found = findFirstTableLeaf(node->left.get())) return found;
    return findFirstTableLeaf(node->right.get());
}

void SqlSource::markTablesUsed(SqlSource* node) {
    if (node == nullptr) return;
    if (node->isLeaf()) {
        node->ref.used = true;
        // The join of a nested table may not be in the tree yet, so its left subtree is marked
        // from here.
        if (node->ref.parentJoin != nullptr && node->ref.parentJoin != node)
            markTablesUsed(node->ref.parentJoin->left.get());
        return;
    }
    markTablesUsed(node->left.get());
    markTablesUsed(node->right.get());
}

int32_t SqlSource::level() const {
    // A join without a left child ends the descent and gives 0.
    const SqlSource* node = this;
    while (!node->isLeaf() && node->left) node = node->left.get();
    return node->isLeaf() ? node->ref.level : 0;
}

int32_t SqlSource::sourceNumber() const {
    const SqlSource* node = this;
    while (!node->isLeaf() && node->left) node = node->left.get();
    return node->isLeaf() ? node->ref.sourceNumber : 0;
}

}  // namespace korvane
