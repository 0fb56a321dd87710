// The key of an expression that its equals share, and the list that finds an entry's equals by it.
#include "query/nodes/expr_key.h"

#include <functional>

#include "query/compiler/query_field.h"
#include "query/nodes/arithmetic_nodes.h"
#include "query/nodes/case_node.h"
#include "query/nodes/comparison_nodes.h"
#include "query/nodes/constant_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/nodes/logical_nodes.h"

namespace korvane::query {

namespace {

size_t mix_key(size_t key, size_t part) { return key ^ (part + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2)); }

size_t guid_key(const core::GUID& id) {
    return std::hash<std::u16string_view>()(
        std::u16string_view(reinterpret_cast<const char16_t*>(&id), sizeof(id) / sizeof(char16_t)));
}

// The value's part of a literal's key: for the kinds that compare by contents, the kind and the
// text (a number's text is canonical: 1.5 and 1.50 give one text); one key for all the others
// (objects compare through their own IValue).
size_t value_key(const core::Value& value) {
    if (!value.isBoolean() && !value.isNumber() && !value.isString() && !value.isDate()) return 0;
    return mix_key(static_cast<size_t>(value.typeCode()), std::hash<core::wstring>()(value.toText()));
}

// Operators compared by their kind and operands alone (the base comparison of the families).
bool compared_by_operands(const ExprNode& node) {
    return dynamic_cast<const AddNode*>(&node) || dynamic_cast<const NumericBinaryNode*>(&node) ||
           dynamic_cast<const NegateNode*>(&node) || dynamic_cast<const ComparisonNode*>(&node) ||
           dynamic_cast<const LogicalBinaryNode*>(&node) || dynamic_cast<const NotNode*>(&node);
}

}  // namespace

std::optional<size_t> expression_key(const ExprNode* root) {
    size_t key = 0;
    std::vector<const ExprNode*> pending{root};
    while (!pending.empty()) {
        const ExprNode* node = pending.back();
        pending.pop_back();
        if (!node) {
            key = mix_key(key, 1);
            continue;
        }
        key = mix_key(key, guid_key(node->kindId()));
        if (const auto* constant = dynamic_cast<const ConstantNode*>(node)) {
            if (constant->boundToParameter()) return std::nullopt;
            key = mix_key(key, value_key(constant->value()));
        } else if (const auto* field = dynamic_cast<const FieldRefNode*>(node)) {
            if (field->sourceIndex() != -1) return std::nullopt;  // stands for a select item
            key = mix_key(key, std::hash<const void*>()(field->source()));
            key = mix_key(key, std::hash<const void*>()(field->translator()));
            key = mix_key(key, std::hash<const void*>()(object_identity(field->field())));
        } else if (const auto* choice = dynamic_cast<const CaseNode*>(node)) {
            // Compared part by part in one order (operand, ELSE, each WHEN and THEN).
            const int32_t parts = choice->operandCount();
            key = mix_key(key, static_cast<size_t>(parts));
            for (int32_t i = parts; i-- > 0;) pending.push_back(choice->operand(i));
        } else if (!compared_by_operands(*node)) {
            return std::nullopt;
        } else if (const auto* binary = dynamic_cast<const BinaryExprNode*>(node)) {
            pending.push_back(binary->right());  // the left operand is walked first
            pending.push_back(binary->left());
        } else {
            pending.push_back(node->operand(0));
        }
    }
    return key;
}

void RepeatFinder::add(const ExprNode* node) {
    const std::optional<size_t> key = expression_key(node);
    const size_t index = keys_.size();
    keys_.push_back(key);
    if (key) byKey_[*key].push_back(index);
    else unkeyed_.push_back(index);
}

}  // namespace korvane::query
