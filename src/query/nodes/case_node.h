// CaseNode: CASE [operand] WHEN ... THEN ... [ELSE ...] END, in both forms; a CASE whose results
// are references into several tables writes one engine SQL CASE per component.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "query/nodes/expr_node.h"

namespace korvane::query {

class CaseNode final : public ExprNode {
public:
    CaseNode() = default;

    // Building, in the parser's order; each takes a reference and releases what it replaces.
    void setOperand(ExprNode* node) { operand_ = ExprNodeRef(node); }
    void addBranch(ExprNode* when, ExprNode* then) { branches_.emplace_back(ExprNodeRef(when), ExprNodeRef(then)); }
    void setElse(ExprNode* node) { else_ = ExprNodeRef(node); }

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::case_; }
    void collectSourceAliases(std::set<core::wstring>& aliases) const override;
    // The operand and ELSE, then each WHEN and THEN; 7 (CASE) for a THEN of a type a CASE cannot give.
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    // A Boolean CASE may be a condition; elsewhere a value, every part asked (7, CASE, on a refusal).
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring emitSelectColumns(QueryTranslator* translator, int32_t columnCount, bool withComponentColumn,
                                    bool withAliases) override;
    void attachToQuery(ExprNode* columnSet) override;
    // The results merged, computed once: a NULL ELSE and leading NULL results add nothing.
    core::TypeDomainPattern resultType() override;
    bool containsAggregate() const override;
    // The parts: operand, ELSE, then each branch's WHEN and THEN.
    int32_t operandCount() const override;
    ExprNode* operand(int32_t index) const override;
    bool isConstant() const override { return false; }
    // Folds inside every part and replaces a constant part by its value.
    void foldConstants() override;
    core::InterfacePtr<core::IUnknown> component(int32_t index) override;
    int32_t componentCount() const override;
    bool isComposite() const override { return componentCount() != 0; }
    void emitComponentSql(std::vector<core::wstring>& out) override;
    core::wstring emitComponentColumn(QueryTranslator* translator) override;
    core::wstring print(int32_t language, uint32_t options) override;
    int32_t dependenceOn(ExprNode* field) override;
    void replace(ExprNode* from, ExprNode* to) override;
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;

protected:
    void destroy(int32_t flags) override;

private:
    // The parts in their order, and the results (each THEN, then ELSE).
    std::vector<ExprNodeRef*> parts();
    std::vector<const ExprNodeRef*> parts() const;
    std::vector<ExprNode*> results() const;
    // "CASE ", the operand, the branches with the value each result gives, " END".
    core::wstring writeCase(const std::function<core::wstring(ExprNode&)>& value);

    ExprNodeRef operand_;
    ExprNodeRef else_;
    std::vector<std::pair<ExprNodeRef, ExprNodeRef>> branches_;
    bool resultComputed_ = false;
    core::TypeDomainPattern resultCache_;
};

}  // namespace korvane::query
