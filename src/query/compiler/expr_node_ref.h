// ExprNodeRef: a counted reference to an expression node, usable where the node classes are only
// declared (the translator's members). The count operations are defined with the node base.
#pragma once

#include <utility>

namespace korvane::query {

class ExprNode;

void retain_node(ExprNode* node) noexcept;   // no-op for null
void release_node(ExprNode* node) noexcept;  // no-op for null; the last release destroys the node

class ExprNodeRef {
public:
    ExprNodeRef() = default;
    ExprNodeRef(std::nullptr_t) {}
    // Takes a reference of its own on `node` (a borrowed pointer).
    explicit ExprNodeRef(ExprNode* node) : node_(node) { retain_node(node_); }
    ExprNodeRef(const ExprNodeRef& other) : node_(other.node_) { retain_node(node_); }
    ExprNodeRef(ExprNodeRef&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    ExprNodeRef& operator=(ExprNodeRef other) noexcept {
        std::swap(node_, other.node_);
        return *this;
    }
    ~ExprNodeRef() { release_node(node_); }

    ExprNode* get() const { return node_; }
    ExprNode* operator->() const { return node_; }
    ExprNode& operator*() const { return *node_; }
    explicit operator bool() const { return node_ != nullptr; }
    void reset() { *this = ExprNodeRef(); }

private:
    ExprNode* node_ = nullptr;
};

}  // namespace korvane::query
