// The value tree: a hidden root node whose children are the top rows; each node holds its cells.
#include "platform/core/value_tree.h"

#include <vector>

#include "platform/core/case_fold.h"
#include "platform/core/object.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/text.h"
#include "platform/core/typed_value.h"
#include "platform/core/value_impl_base.h"

namespace core {

namespace {

// Rows form a tree of nodes under a hidden root that has no cells of its own. A node owns its
// children through counted pointers and points back to its parent and tree through plain ones,
// which detaching clears. Columns are kept once, in the tree, and each row's cells run parallel to
// them, so adding a column extends every row. Callers reach children through a rows object made on
// request; a write finds the column's index, has the tree convert the value and then stores it.
class ValueTree;

// The two back pointers tell a node's state: a row in the tree has both, the root has a tree but
// no parent, and a detached row has neither.
class TreeNode final : public Implements<IValueTreeRow, ValueImplBase> {
public:
    TreeNode() { setTypeId(type_id_value_tree); }

    int32_t index() override;
    InterfacePtr<IValueTreeRow> parent() override {
        // A parent without a parent is the hidden root, which is not shown: a top row answers
        // null.
        return parent_ && parent_->parent_ ? InterfacePtr<IValueTreeRow>(parent_) : nullptr;
    }
    InterfacePtr<IValueTreeRows> rows() override;
    int32_t level() override {
        // Starting at -1 discounts the root: a top row has one ancestor and gets 0, its child gets
        // 1. A detached row stays at -1.
        int32_t level = -1;
        for (TreeNode* n = parent_; n != nullptr; n = n->parent_) ++level;
        return level;
    }
    bool getCell(int32_t column, Value& out) override {
        if (column < 0 || static_cast<size_t>(column) >= cells.size()) return false;
        out = cells[static_cast<size_t>(column)];
        return true;
    }
    Value getValue(int32_t columnId) override;
    bool setValue(int32_t columnId, const Value& value) override;
    bool setCell(int32_t column, const Value& value) override;

    // The rows below a node are let go of through release_contained_values, with its cells: a
    // tree however deep is freed by one loop rather than one stack level per level.
    ~TreeNode() override {
        // Each child is counted by a cell before the vector lets it go, so clearing the vector
        // destroys none of them. Deleting, clearing and the tree's destructor detach the subtree
        // beforehand, so a child held elsewhere has no pointer left to this node.
        for (auto& child : children) cells.emplace_back(InterfacePtr<IValueTreeRow>(child.get()));
        children.clear();
        release_contained_values(cells);
    }

    // Detaches the node and every row below it, level by level in a loop of its own.
    void detach() {
        std::vector<TreeNode*> pending{this};
        while (!pending.empty()) {
            TreeNode* node = pending.back();
            pending.pop_back();
            node->tree = nullptr;
            node->parent_ = nullptr;
            for (auto& child : node->children) pending.push_back(child.get());
        }
    }

    ValueTree* tree = nullptr;  // not counted; null once detached
    // Not counted, because the parent already owns this node and counting both ways would keep the
    // pair alive forever.
    TreeNode* parent_ = nullptr;
    std::vector<InterfacePtr<TreeNode>> children;
    std::vector<Value> cells;
};

// The rows of one node (the root's are the tree's top rows).
class NodeRows final : public Implements<IValueTreeRows> {
public:
    // A detached node reports no rows even if it still holds children, so row answers null and
    // deleteRow raises.
    int32_t count() override { return node_->tree ? static_cast<int32_t>(node_->children.size()) : 0; }
    InterfacePtr<IValueTreeRow> row(int32_t index) override {
        if (index < 0 || index >= count()) return nullptr;
        return InterfacePtr<IValueTreeRow>(node_->children[static_cast<size_t>(index)].get());
    }
    InterfacePtr<IValueTreeRow> add() override { return insert(count()); }
    InterfacePtr<IValueTreeRow> insert(int32_t index) override;
    void deleteRow(int32_t index) override {
        if (index < 0 || index >= count()) raise_bad_index();
        // Detaching comes first, while the vector still holds the row; a caller's own reference
        // then sees a detached row.
        node_->children[static_cast<size_t>(index)]->detach();
        node_->children.erase(node_->children.begin() + index);
    }
    void clear() override {
        for (auto& child : node_->children) child->detach();
        node_->children.clear();
    }
    InterfacePtr<IValueTreeRow> parent() override {
        // This is the row the collection belongs to, not that row's parent.
        return node_->parent_ ? InterfacePtr<IValueTreeRow>(node_.get()) : nullptr;
    }
    // Must precede any other call, as the methods use the node without a null test. The counted
    // reference keeps the node alive as long as the rows object.
    void bind(TreeNode* node) { node_ = InterfacePtr<TreeNode>(node); }

private:
    InterfacePtr<TreeNode> node_;
};

class ValueTree final : public Implements<IValueTree, ValueImplBase> {
public:
    ValueTree() {
        setTypeId(type_id_value_tree);
        root_ = InterfacePtr<TreeNode>(new TreeNode());
        root_->tree = this;
    }
    // Rows may outlive the tree, and without this they would keep a pointer to freed memory.
    ~ValueTree() override { root_->detach(); }

    int32_t columnCount() override { return static_cast<int32_t>(columns_.size()); }
    int32_t addColumn(const VTColumnInfo& info, int32_t id) override {
        if (!is_valid_name(info.name0) || columnIDByName(info.name0) >= 0) return -1;
        // The counter moves past each id used: after an explicit 7 the next automatic id is 8,
        // while an explicit 3 would then leave it at 8. A refused column does not advance it.
        if (id < 0) id = nextId_;
        if (columnIndex(id) >= 0) return -1;
        nextId_ = std::max(nextId_, id + 1);
        columns_.push_back({id, info});
        // Existing rows get their new cell at the end, matching the column just appended; without
        // it their cells would fall out of step with the columns.
        addCells(root_.get(), TypedValue::emptyValue(info.type));
        return id;
    }
    int32_t columnIndex(int32_t id) override {
        for (size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i].id == id) return static_cast<int32_t>(i);
        return -1;
    }
    int32_t columnIDByName(wstring_view name) override {
        for (const Column& c : columns_)
            if (equals_nocase(c.info.name0, name) || (!c.info.name1.empty() && equals_nocase(c.info.name1, name)))
                return c.id;
        return -1;
    }
    InterfacePtr<IValueTreeRows> rows() override { return root_->rows(); }
    bool columnInfo(int32_t id, VTColumnInfo& out) override {
        const int32_t at = columnIndex(id);
        if (at < 0) return false;
        out = columns_[static_cast<size_t>(at)].info;
        return true;
    }

    std::vector<Value> emptyCells() const {
        // Sized once: a row's cells are taken whole, and a grown vector would keep up to twice
        // their room for every row of the tree.
        std::vector<Value> cells;
        cells.reserve(columns_.size());
        for (const Column& c : columns_) cells.push_back(TypedValue::emptyValue(c.info.type));
        return cells;
    }
    Value converted(size_t column, const Value& value) const {
        const TypeDomainPattern& type = columns_[column].info.type;
        return type.hasTypes() ? TypedValue::convert(value, type) : value;
    }

private:
    struct Column {
        int32_t id;
        VTColumnInfo info;
    };
    static void addCells(TreeNode* node, const Value& empty) {
        std::vector<TreeNode*> pending{node};
        while (!pending.empty()) {
            TreeNode* parent = pending.back();
            pending.pop_back();
            for (auto& child : parent->children) {
                child->cells.push_back(empty);
                pending.push_back(child.get());
            }
        }
    }
    std::vector<Column> columns_;
    InterfacePtr<TreeNode> root_;
    int32_t nextId_ = 0;
};

int32_t TreeNode::index() {
    if (tree == nullptr || parent_ == nullptr) return -1;
    // The position is searched for on each call rather than stored, so inserts and deletes need no
    // renumbering.
    for (size_t i = 0; i < parent_->children.size(); ++i)
        if (parent_->children[i].get() == this) return static_cast<int32_t>(i);
    return -1;
}

InterfacePtr<IValueTreeRows> TreeNode::rows() {
    InterfacePtr<IValueTreeRows> rows = make_object<NodeRows, IValueTreeRows>();
    if (rows) static_cast<NodeRows*>(rows.get())->bind(this);
    return rows;
}

Value TreeNode::getValue(int32_t columnId) {
    if (tree == nullptr) return Value();
    Value out;
    // An unknown id gives index -1, which getCell refuses, leaving the empty value to be returned.
    getCell(tree->columnIndex(columnId), out);
    return out;
}

bool TreeNode::setValue(int32_t columnId, const Value& value) {
    return tree != nullptr && setCell(tree->columnIndex(columnId), value);
}

bool TreeNode::setCell(int32_t column, const Value& value) {
    // The parent test keeps the root from being written. The range test must come before the
    // conversion, which indexes the columns unchecked.
    if (tree == nullptr || parent_ == nullptr || column < 0 || static_cast<size_t>(column) >= cells.size())
        return false;
    cells[static_cast<size_t>(column)] = tree->converted(static_cast<size_t>(column), value);
    return true;
}

InterfacePtr<IValueTreeRow> NodeRows::insert(int32_t index) {
    // Adding below a detached row answers null, before any position is judged.
    if (node_->tree == nullptr) return nullptr;
    if (index < 0 || index > count()) raise_bad_index();
    InterfacePtr<TreeNode> child(new TreeNode());
    child->tree = node_->tree;
    child->parent_ = node_.get();
    // The cells are filled before the child is linked in, so a row in the tree has one for every
    // column.
    child->cells = node_->tree->emptyCells();
    node_->children.insert(node_->children.begin() + index, child);
    return InterfacePtr<IValueTreeRow>(child.get());
}

}  // namespace

HRESULT create_value_tree_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<ValueTree>(outer, riid, out);
}

InterfacePtr<IValueTree> make_value_tree() { return make_object<ValueTree, IValueTree>(); }

}  // namespace core
