// Helpers of the node tests: a stand-in leaf of a given result type (a field as the operators see
// it), an expression that may not stand as a value, a translator made outside any infobase, small
// builders, and the folding of constants as the compiler does it.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/type_ids.h"
#include "query/compiler/query_translator.h"
#include "query/nodes/constant_node.h"
#include "query/nodes/expr_node.h"
#include "query/nodes/parameter_node.h"
#include "query/select_error.h"

namespace korvane::query::testing {

using query_test::select_error;

inline constexpr core::GUID typed_leaf_kind = core::make_guid("{6D1D86B0-6C43-4A8B-9D0E-5B7E6E3A0C11}");

// A leaf that prints and writes its name and has a fixed result type.
class TypedLeaf final : public ExprNode {
public:
    TypedLeaf(core::wstring name, core::TypeDomainPattern type) : name_(std::move(name)), type_(std::move(type)) {}
    ExprNodeRef clone() const override { return ExprNodeRef(new TypedLeaf(name_, type_)); }
    const core::GUID& kindId() const override { return typed_leaf_kind; }
    bool checkUsage(int32_t usage, QueryTranslator&) override { return value_usage_allowed(*this, usage); }
    core::wstring emitSql(int32_t, SqlSources*, bool, uint32_t) override { return u"T." + name_; }
    core::TypeDomainPattern resultType() override { return type_; }
    core::wstring print(int32_t, uint32_t) override { return name_; }
    bool equalsSameKind(const ExprNode& other, const ExprNode*, const ExprNode*) const override {
        return name_ == static_cast<const TypedLeaf&>(other).name_;
    }

private:
    core::wstring name_;
    core::TypeDomainPattern type_;
};

// An expression that may not stand as a value.
class NoValueLeaf final : public ExprNode {
public:
    ExprNodeRef clone() const override { return ExprNodeRef(new NoValueLeaf()); }
    const core::GUID& kindId() const override { return typed_leaf_kind; }
    bool checkUsage(int32_t, QueryTranslator&) override { return false; }
};

inline ExprNodeRef constant(core::Value value) { return ExprNodeRef(new ConstantNode(std::move(value))); }
inline ExprNodeRef parameter(core::wstring name) { return ExprNodeRef(new ParameterNode(std::move(name))); }

inline core::TypeDomainPattern string_type(uint32_t length) {
    core::TypeDomainPattern type(core::type_id_string);
    type.setStringQualifiers(core::StringQualifiers(length, length == 0));
    return type;
}

inline ExprNodeRef leaf(core::wstring name, core::TypeDomainPattern type) {
    return ExprNodeRef(new TypedLeaf(std::move(name), std::move(type)));
}

// Folds like the compiler's folding step: the operands, then a constant root.
inline ExprNodeRef fold(ExprNodeRef root) {
    root->foldConstants();
    if (root->isConstant()) return constant(root->evaluate());
    return root;
}

template <class Node>
ExprNodeRef unary(const ExprNodeRef& operand) {
    return ExprNodeRef(new Node(operand.get()));
}

template <class Node>
ExprNodeRef binary(const ExprNodeRef& left, const ExprNodeRef& right) {
    return ExprNodeRef(new Node(left.get(), right.get()));
}

}  // namespace korvane::query::testing
