// The arrangement of result rows: hierarchy ordering (roots, children by parent reference), runs of
// rows equal over grouping columns, the sorting of tree levels and the conversion and folding of
// the totals tree. Defined beside the nodes because the hierarchy asks the select item's field.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "query/compiler/query_translator.h"
#include "query/compiler/result_tree.h"
#include "query/nodes/field_paths.h"
#include "query/nodes/field_ref_node.h"

namespace korvane::query {

namespace {

bool is_hierarchy_spec(const OrderColumnSpec& spec) { return (spec.flags & 0x02) != 0; }

size_t find_hierarchy_spec(const std::vector<OrderColumnSpec>& specs, size_t from) {
    for (size_t i = from; i < specs.size(); ++i)
        if (is_hierarchy_spec(specs[i])) return i;
    return specs.size();
}

bool row_reference(IRecordReader* reader, int32_t row, int32_t column, TableRecordRef& out) {
    return reader && read_row_reference(reader, row, column, out);
}

// A row of a run while its hierarchy is built: the tree node and the run's own node.
struct RunRow {
    std::shared_ptr<ResultRowNode> node;
    ResultRowRef ref;
    size_t order = 0;  // position in the run
};

// The result nodes of a hierarchy of ResultRowNodes, level by level with a stack of the levels
// still to convert: the hierarchy is as deep as its data make it.
void convert_rows(const std::vector<std::shared_ptr<ResultRowNode>>& rows,
                  const std::map<const ResultRowNode*, const RunRow*>& runRows, ResultTreeLevel& out) {
    std::vector<std::pair<const std::vector<std::shared_ptr<ResultRowNode>>*, ResultTreeLevel*>> pending{{&rows, &out}};
    while (!pending.empty()) {
        const auto [level, into] = pending.back();
        pending.pop_back();
        for (const auto& node : *level) {
            ResultRowRef ref = runRows.at(node.get())->ref;
            if (node->children && !node->children->empty()) {
                if (!ref.children) ref.children = std::make_shared<ResultTreeLevel>();
                pending.emplace_back(node->children.get(), ref.children.get());
            }
            into->nodes.push_back(std::move(ref));
        }
    }
}

}  // namespace

void QueryTranslator::collectHierarchyOrdering() {
    hierarchyOrdering_ = std::any_of(orderItems_.begin(), orderItems_.end(),
                                     [](const OrderItem& item) { return (item.direction & 0x02) != 0; });
    hierarchyOrderingKeys_.clear();
    for (const auto& [key, items] : expandedOrderItems_)
        if (std::any_of(items.begin(), items.end(), [](const OrderItem& item) { return (item.direction & 0x02) != 0; }))
            hierarchyOrderingKeys_.insert(key);
}

bool QueryTranslator::hasHierarchyOrdering(int32_t key) const {
    return key == 0 ? hierarchyOrdering_ : hierarchyOrderingKeys_.count(key) != 0;
}

// The levels of a result tree are as many deep as its hierarchies' data make them: the walks
// below keep the levels still to visit on a stack of their own, not one call per level.
void QueryTranslator::sortTreeLevels(const std::vector<OrderColumnSpec>& specs, ResultTreeLevel& level, size_t first,
                                     bool recursive) {
    std::vector<std::pair<ResultTreeLevel*, size_t>> pending{{&level, first}};
    while (!pending.empty()) {
        const auto [at, from] = pending.back();
        pending.pop_back();
        if (from < specs.size()) sort_level_rows(*at, RowOrderLess{&specs, from, specs.size()});
        if (!recursive) return;
        for (ResultRowRef& node : at->nodes) {
            if (!node.hasChildren()) continue;
            size_t childFirst = from;
            if ((node.flags & row_group_total) != 0 && from < specs.size() &&
                node.grouping == specs[from].groupingNumber) {
                const int32_t grouping = specs[from].groupingNumber;
                while (childFirst < specs.size() && specs[childFirst].groupingNumber == grouping) ++childFirst;
                if (childFirst >= specs.size()) continue;
            }
            pending.emplace_back(node.children.get(), childFirst);
        }
    }
}

void QueryTranslator::sortGroupsOfGrouping(const std::vector<OrderColumnSpec>& specs, ResultTreeLevel& level,
                                           int32_t key, size_t first) {
    std::vector<ResultTreeLevel*> pending{&level};
    while (!pending.empty()) {
        ResultTreeLevel* at = pending.back();
        pending.pop_back();
        for (ResultRowRef& node : at->nodes) {
            if (!node.hasChildren()) continue;
            if (node.grouping == key) sortTreeLevels(specs, *node.children, first, true);
            else pending.push_back(node.children.get());
        }
    }
}

void QueryTranslator::arrangeHierarchyOrder(IRecordReader* rows, const std::vector<OrderColumnSpec>& specs,
                                            const std::vector<OrderColumnSpec>& orderSpecs, ResultTreeLevel& level) {
    if (!rows || rows->rowCount() <= 0) return;
    const size_t hierarchySpec = find_hierarchy_spec(specs, 0);
    if (hierarchySpec == specs.size()) return;
    if (level.empty()) fillRowList(rows, level);
    arrangeHierarchyGroups(specs, level, 0, hierarchySpec);
    if (!orderSpecs.empty()) sortTreeLevels(orderSpecs, level, 0, true);
}

void QueryTranslator::arrangeHierarchyGroups(const std::vector<OrderColumnSpec>& specs, ResultTreeLevel& level,
                                             size_t first, size_t hierarchySpec) {
    while (!level.empty()) {
        groupRunsByColumns(specs, level, first, hierarchySpec);
        first = hierarchySpec + 1 + static_cast<size_t>(std::max(specs[hierarchySpec].columnCount, 0));
        const size_t next = find_hierarchy_spec(specs, first);
        if (next >= specs.size()) return;
        sortGroupsOfGrouping(specs, level, specs[hierarchySpec].groupingNumber, first);
        hierarchySpec = next;
    }
}

void QueryTranslator::groupRunsByColumns(const std::vector<OrderColumnSpec>& specs, ResultTreeLevel& level,
                                         size_t first, size_t end) {
    // Every level below is grouped before the level above it, as a call per level would; the
    // levels are gathered first, in a loop, so that a deep tree costs no stack.
    std::vector<ResultTreeLevel*> levels{&level};
    for (size_t i = 0; i < levels.size(); ++i)
        for (ResultRowRef& node : levels[i]->nodes)
            if (node.hasChildren()) levels.push_back(node.children.get());
    for (size_t i = levels.size(); i-- > 0;) groupRunsOfLevel(specs, *levels[i], first, end);
}

void QueryTranslator::groupRunsOfLevel(const std::vector<OrderColumnSpec>& specs, ResultTreeLevel& level, size_t first,
                                       size_t end) {
    if (level.empty()) return;
    const bool hierarchy = end < specs.size() && is_hierarchy_spec(specs[end]);
    const size_t last = std::min(end, specs.size());
    std::vector<ResultTreeLevel> runs;
    for (ResultRowRef& node : level.nodes) {
        if (runs.empty() || compare_rows(specs, runs.back().nodes.front().row, node.row, first, last) != 0)
            runs.emplace_back();
        runs.back().nodes.push_back(node);
    }
    if (hierarchy)
        for (ResultTreeLevel& run : runs) buildHierarchy(specs, run, end);
    level.nodes.clear();
    for (ResultTreeLevel& run : runs) level.nodes.splice(level.nodes.end(), run.nodes);
}

void QueryTranslator::buildHierarchy(const std::vector<OrderColumnSpec>& specs, ResultTreeLevel& group,
                                     size_t hierarchySpec) {
    const OrderColumnSpec& spec = specs[hierarchySpec];
    std::vector<RunRow> rows;
    for (const ResultRowRef& ref : group.nodes)
        rows.push_back(RunRow{std::make_shared<ResultRowNode>(ref.row), ref, rows.size()});
    std::map<const ResultRowNode*, const RunRow*> byNode;
    for (const RunRow& row : rows) byNode[row.node.get()] = &row;

    // A hierarchy column that is a field of one table at every step comes sorted roots first.
    bool rootsFirst = false;
    if (unionParts_.empty() && spec.fieldIndex >= 0) {
        const int32_t item = itemOfColumn(spec.fieldIndex);
        if (item >= 0 && static_cast<size_t>(item) < selectItems_.size()) {
            ExprNode* node = selectItems_[static_cast<size_t>(item)]->node.get();
            if (node && node->kindId() == node_kind::field_ref) {
                const FieldPath& path = static_cast<FieldRefNode*>(node)->path();
                rootsFirst = !path.multiTable && !field_path_branches(path);
            }
        }
    }

    // Roots: rows whose parent reference is empty.
    std::vector<std::shared_ptr<ResultRowNode>> roots;
    std::set<TableRecordRef> known;
    std::vector<bool> placed(rows.size(), false);
    const bool backwards = spec.descending();
    for (size_t k = 0; k < rows.size(); ++k) {
        const size_t i = backwards ? rows.size() - 1 - k : k;
        TableRecordRef parent;
        const bool hasParent = row_reference(spec.parentReader.get(), rows[i].ref.row, spec.parentColumn, parent);
        if (hasParent && !parent.isEmpty()) {
            if (rootsFirst) break;
            continue;
        }
        roots.push_back(rows[i].node);
        placed[i] = true;
        TableRecordRef own;
        if (row_reference(spec.ownReader.get(), rows[i].ref.row, spec.ownColumn, own)) known.insert(own);
    }
    // Rows whose parent is not in the run are roots too.
    for (size_t i = 0; i < rows.size(); ++i) {
        TableRecordRef own;
        if (!placed[i] && row_reference(spec.ownReader.get(), rows[i].ref.row, spec.ownColumn, own)) known.insert(own);
    }
    std::vector<std::shared_ptr<ResultRowNode>> candidates;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (placed[i]) continue;
        TableRecordRef parent;
        if (!row_reference(spec.parentReader.get(), rows[i].ref.row, spec.parentColumn, parent) ||
            !known.count(parent)) {
            roots.push_back(rows[i].node);
            placed[i] = true;
        } else {
            candidates.push_back(rows[i].node);
        }
    }
    // The roots in the order of the specs after the hierarchy spec.
    std::stable_sort(roots.begin(), roots.end(),
                     [&](const std::shared_ptr<ResultRowNode>& a, const std::shared_ptr<ResultRowNode>& b) {
                         return compare_rows(specs, a->row, b->row, hierarchySpec + 1, specs.size()) < 0;
                     });
    // Children under their parents; the candidates ordered by parent reference as the attaching
    // expects.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const std::shared_ptr<ResultRowNode>& a, const std::shared_ptr<ResultRowNode>& b) {
                         TableRecordRef parentB;
                         row_reference(spec.parentReader.get(), b->row, spec.parentColumn, parentB);
                         return parent_reference_less(*a, parentB, spec);
                     });
    attachChildRowsAll(roots, candidates, spec, false);
    // Rows on a cycle of parent references (and those below them) reach no root: the first of
    // them in run order becomes a root, so that no row leaves the result.
    while (!candidates.empty()) {
        auto first = std::min_element(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
            return byNode.at(a.get())->order < byNode.at(b.get())->order;
        });
        std::shared_ptr<ResultRowNode> root = *first;
        candidates.erase(first);
        roots.push_back(root);
        attachChildRows(*root, candidates, spec, false);
    }
    group.nodes.clear();
    convert_rows(roots, byNode, group);
}

int32_t QueryTranslator::copyTotalsTree(const std::vector<TotalsTreeNode>& tree, ResultTreeLevel& out,
                                        uint16_t grouping, ResultRowCopier& rows) {
    // A loop with a stack of levels: a hierarchy in the data may be as deep as its chain of
    // parents is long. A level's depth is that of its deepest node: 1 for a node without children
    // (2 for a split one), else one more than the depth of its children.
    struct Level {
        const std::vector<TotalsTreeNode>* nodes;
        size_t next;
        ResultTreeLevel* out;
        int32_t depth;
    };
    std::vector<Level> stack{{&tree, 0, &out, 0}};
    int32_t depth = 0;
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.nodes->size()) {
            const int32_t done = level.depth;
            stack.pop_back();
            if (stack.empty()) depth = done;
            else stack.back().depth = std::max(stack.back().depth, done + 1);
            continue;
        }
        const TotalsTreeNode& node = (*level.nodes)[level.next++];
        const bool split = (node.flags & row_group_total) != 0 && (node.flags & row_hierarchy_total) != 0;
        ResultRowRef ref;
        ref.row = node.row;
        ref.grouping = grouping;
        if (split) {
            ref.flags = row_hierarchy_total;
            ref.children = std::make_shared<ResultTreeLevel>();
            ref.children->nodes.push_back(ResultRowRef{rows.copyRow(node.row), nullptr, row_group_total, grouping});
        } else {
            ref.flags = node.flags;
        }
        level.out->nodes.push_back(std::move(ref));
        ResultRowRef& placed = level.out->nodes.back();
        if (node.children.empty()) {
            level.depth = std::max(level.depth, split ? 2 : 1);
            continue;
        }
        if (!placed.children) placed.children = std::make_shared<ResultTreeLevel>();
        stack.push_back(Level{&node.children, 0, placed.children.get(), 0});
    }
    return depth;
}

namespace {

// The kinds of total among a record's children: a child with 0x02 is a total by hierarchy, one with
// 0x01 alone a group total.
struct TotalChildren {
    bool hierarchy = false;
    bool group = false;
};

TotalChildren total_children(const ResultRowRef& node) {
    TotalChildren kinds;
    if (!node.children) return kinds;
    for (const ResultRowRef& child : node.children->nodes) {
        if ((child.flags & row_hierarchy_total) != 0) kinds.hierarchy = true;
        else if ((child.flags & row_group_total) != 0) kinds.group = true;
    }
    return kinds;
}

// Settles a record whose children hold no total by hierarchy: only group totals make it a group
// total of its own row, without children; no totals leave it as it is. Answers whether its
// children are to be folded (they hold totals by hierarchy).
bool fold_needs_children(ResultRowRef& node, TotalChildren kinds) {
    if (!kinds.hierarchy && kinds.group) {
        node.children.reset();
        node.flags = row_group_total;
    }
    return kinds.hierarchy;
}

}  // namespace

void QueryTranslator::foldGroupTotals(ResultRowRef& node, uint16_t grouping, ResultRowCopier& rows, bool ownFirst) {
    // A loop with a stack of records, children before their record (the copies of the rows are
    // made in that order), as deep as the hierarchy is. Every total by hierarchy below the record
    // is folded; the group totals beside them give way to one group total of the record's own
    // row, its last child (its first with `ownFirst`).
    struct Frame {
        ResultRowRef* record;
        std::list<ResultRowRef>::iterator at;
        bool groupTotals;
    };
    const TotalChildren kinds = total_children(node);
    if (!fold_needs_children(node, kinds)) return;
    std::vector<Frame> stack{{&node, node.children->nodes.begin(), kinds.group}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        ResultRowRef* record = frame.record;
        auto& children = record->children->nodes;
        if (frame.at == children.end()) {
            if (frame.groupTotals) {
                ResultRowRef own{rows.copyRow(record->row), nullptr, row_group_total, grouping};
                if (ownFirst) children.push_front(std::move(own));
                else children.push_back(std::move(own));
            }
            stack.pop_back();
            continue;
        }
        if ((frame.at->flags & row_hierarchy_total) != 0) {
            ResultRowRef& child = *frame.at++;
            const TotalChildren below = total_children(child);
            if (fold_needs_children(child, below))
                stack.push_back(Frame{&child, child.children->nodes.begin(), below.group});
        } else if ((frame.at->flags & row_group_total) != 0) {
            frame.at = children.erase(frame.at);
        } else {
            ++frame.at;
        }
    }
}

}  // namespace korvane::query
