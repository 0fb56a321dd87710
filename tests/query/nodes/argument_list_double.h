// A stand-in for the expression list in the node tests: items written and printed joined by ", ",
// checked, folded and compared item by item.
#pragma once

#include <vector>

#include "query/nodes/constant_node.h"
#include "query/nodes/expr_node.h"
#include "query/nodes/operator_families.h"

namespace korvane::query::testing {

// Forwards the expression operations to a fixed row of items: checks and folds them in order, and
// joins their SQL or printed texts with ", ". The items are set at construction and shared by the
// methods, so count and order stay the same for the life of the list. Copying goes through
// clone(), which clones the items too.
inline constexpr core::GUID argument_list_kind = core::make_guid("{2B0F3C39-6A51-4C36-9E0E-2F8F4D2A7B55}");

class ArgumentList final : public ExprNode {
  public:
    explicit ArgumentList(std::vector<ExprNodeRef> items) : items_(std::move(items)) {}
    ExprNodeRef clone() const override {
        std::vector<ExprNodeRef> copies;
        for (const ExprNodeRef& item : items_) copies.push_back(item->clone());
        return ExprNodeRef(new ArgumentList(std::move(copies)));
    }
    const core::GUID& kindId() const override { return argument_list_kind; }
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override {
        for (const ExprNodeRef& item : items_) item->check(translator, scope, flag);
    }
    bool containsAggregate() const override {
        for (const ExprNodeRef& item : items_)
            if (item->containsAggregate()) return true;
        return false;
    }
    int32_t operandCount() const override { return static_cast<int32_t>(items_.size()); }
    // at() throws std::out_of_range for a bad index; a negative one converts to a huge unsigned
    // value and is refused as well.
    ExprNode* operand(int32_t index) const override { return items_.at(index).get(); }
    void foldConstants() override {
        for (ExprNodeRef& item : items_) fold_operand(item);
    }
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override {
        core::wstring text;
        for (const ExprNodeRef& item : items_) {
            const core::wstring written = item->emitSql(usage, sources, literal, options);
            // An item that writes no SQL drops out with its separator: "A", "", "B" gives "A, B".
            // print() places separators by index instead, so there the same texts give "A, , B".
            if (written.empty()) continue;
            if (!text.empty()) text += u", ";
            text += written;
        }
        return text;
    }
    core::wstring print(int32_t language, uint32_t options) override {
        core::wstring text;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i) text += u", ";
            text += items_[i]->print(language, options);
        }
        return text;
    }
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override {
        // The cast is unchecked, so other must be an ArgumentList.
        const auto& theirs = static_cast<const ArgumentList&>(other);
        // Sizes are compared first so that the loop can't index past the shorter list.
        if (theirs.items_.size() != items_.size()) return false;
        for (size_t i = 0; i < items_.size(); ++i)
            if (!ExprNode::isEqual(items_[i].get(), theirs.items_[i].get(), from, to)) return false;
        return true;
    }

  private:
    std::vector<ExprNodeRef> items_;
};

inline ExprNodeRef arguments(std::vector<ExprNodeRef> items) { return ExprNodeRef(new ArgumentList(std::move(items))); }

}  // namespace korvane::query::testing
