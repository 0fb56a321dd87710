// ExprWrapper: the component object through which a node is shown to other components (it holds
// one reference to the node and never changes it), for the kinds whose wrappers add operations.
#pragma once

#include <mutex>

#include "platform/core/object.h"
#include "query/nodes/expr_node.h"

namespace korvane::query {

// The operations of IQueryExpression and IExprNodeAccess, for the face `Face` (IQueryExpression
// or one of its kind interfaces).
template <class Face>
class ExprWrapper : public core::Implements<Face, IExprNodeAccess> {
public:
    void hold(ExprNode* node) { node_ = ExprNodeRef(node); }

    int32_t operandCount() override { return node_->operandCount(); }
    core::InterfacePtr<IQueryExpression> operand(int32_t index) override {
        if (index < 0 || index >= node_->operandCount()) return nullptr;
        ExprNode* operand = node_->operand(index);
        return operand ? operand->asValue() : nullptr;
    }
    core::wstring text(int32_t language, uint32_t options) override {
        std::lock_guard lock(mutex_);
        return node_->print(language, options);
    }
    core::TypeDomainPattern resultType() override {
        std::lock_guard lock(mutex_);
        return node_->resultType();
    }
    bool containsAggregate() override { return node_->containsAggregate(); }
    // Equal nodes behind both wrappers; false for an object that shows no node.
    bool equals(core::IUnknown* other) override {
        if (!other) return false;
        auto access = core::InterfacePtr<core::IUnknown>(other).query<IExprNodeAccess>();
        return access && ExprNode::isEqual(node_.get(), access->node(), nullptr, nullptr);
    }
    ExprNode* node() override { return node_.get(); }

protected:
    ExprNodeRef node_;
    std::mutex mutex_;
};

// A new wrapper of the node; the code function (when the wrapper has one) is set too.
template <class Wrapper>
core::InterfacePtr<IQueryExpression> make_node_wrapper(ExprNode* node, int32_t (*code)(ExprNode&) = nullptr) {
    auto* wrapper = new Wrapper();
    core::InterfacePtr<IQueryExpression> result;
    wrapper->hold(node);
    if constexpr (requires { wrapper->code_; }) wrapper->code_ = code;
    if (core::finish_creation(wrapper, nullptr, IQueryExpression::iid, result.putVoid()) < 0) return nullptr;
    return result;
}

}  // namespace korvane::query
