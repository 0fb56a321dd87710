// ExprListNode: an ordered list of expressions (the operands of IN, of functions, of a virtual
// table's parameters, and the columns of a column set); its value is a value table.
#pragma once

#include <vector>

#include "query/nodes/expr_node.h"

namespace korvane::query {

// The kind interface of a list's wrapper (no operation of its own).
class IQueryListExpression : public IQueryExpression {
public:
    static constexpr core::GUID iid = core::make_guid("{39576DFD-189D-40B4-845E-B5FE69E38236}");
    static bool also_answers(const core::GUID& riid) { return riid == IQueryExpression::iid; }
};

// The type of a value table, the value of a list and of a column set.
const core::GUID& value_table_type_id();

class ExprListNode : public ExprNode {
public:
    ExprListNode() = default;
    // A copy whose items are clones of the other's.
    explicit ExprListNode(const ExprListNode& other);

    ExprNodeRef clone() const override;
    void destroy(int32_t flags) override;
    void collectSourceAliases(std::set<core::wstring>& aliases) const override;
    const core::GUID& kindId() const override { return node_kind::expr_list; }
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* substitution, bool literal, uint32_t options) override;
    void attachToQuery(ExprNode* columnSet) override;
    core::TypeDomainPattern resultType() override;
    void emptyValue(core::TypedValue& out) override;
    bool containsAggregate() const override;
    int32_t operandCount() const override { return static_cast<int32_t>(items_.size()); }
    // Item i, borrowed; the range error "vector" past the end.
    ExprNode* operand(int32_t index) const override;
    void foldConstants() override;
    int32_t uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) override;
    int32_t dependenceOn(ExprNode* field) override;
    void replace(ExprNode* from, ExprNode* to) override;
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;
    core::wstring print(int32_t language, uint32_t options) override;
    core::InterfacePtr<IQueryExpression> asValue() override;

    // 45. Adds the node at the end (with a reference).
    virtual void append(ExprNode* node);

protected:
    // The list rule of texts: the non-empty texts of the items, separated by ", ".
    core::wstring emitItems(int32_t usage, SqlSources* substitution, bool literal, uint32_t options);
    // Every item printed, empty ones too, separated by ", ".
    core::wstring printItems(int32_t language, uint32_t options);
    const std::vector<ExprNodeRef>& items() const { return items_; }
    // Adds an unnamed column (or one named `name`) per item to a value-table value.
    static void addValueTableColumn(core::TypedValue& table, const core::wstring& name,
                                    const core::TypeDomainPattern& type);

private:
    std::vector<ExprNodeRef> items_;
};

// The checkUsage rule of values for a list of answers: every item must answer true.
// The combination of the items' uniqueFieldOfKind answers: 2 as soon as one item answers 2, or
// a second item answers 1.
int32_t combine_unique_field_answers(const std::vector<ExprNodeRef>& items, int32_t kind, ExprNodeRef& out);

}  // namespace korvane::query
