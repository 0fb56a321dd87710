// IN HIERARCHY: x IN HIERARCHY (SELECT ...) and x IN HIERARCHY (&P, ...). The node computes the
// closure of the listed references over their tables' parent column in a temporary table of the
// engine ("#T" and 32 hexadecimal digits) while the statement is written, then tests
// x IN (SELECT REFFIELD FROM that table). A closure belongs to one build of the root statement.
#pragma once

#include "query/nodes/in_nodes.h"

namespace korvane::query {

class FieldRefNode;

class InHierarchySubqueryNode final : public InSubqueryNode {
public:
    InHierarchySubqueryNode(ExprNode* tested, QueryTranslator* nested) : InSubqueryNode(tested, nested) {}

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::in_hierarchy_subquery; }
    // The parent's check; the tested value must be a field (7 "IN HIERARCHY SELECT").
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;

    // The SELECT over the closure table, computed once per build (empty when no table is
    // reached).
    core::wstring closureSubquery();
    const core::wstring& tempTable() const { return tempTable_; }

private:
    InHierarchySubqueryNode(ExprNode* tested, ExprNodeRef subquery) : InSubqueryNode(tested, std::move(subquery)) {}

    core::wstring closureText_;
    core::wstring tempTable_;
    LifeLink<QueryTranslator> query_;  // not counted; null once the query is gone
    core::wstring condition_;
    uint32_t generation_ = 0;
};

class InHierarchyListNode final : public InListNode {
public:
    explicit InHierarchyListNode(ExprNode* tested) : InListNode(tested) {}
    InHierarchyListNode(ExprNode* tested, ExprNode* list) : InListNode(tested, list) {}

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::in_hierarchy_list; }
    int32_t operatorCode() const override { return 7; }
    // The parent's check; the tested value must be a field and every value a parameter (7 with
    // the IN HIERARCHY keyword).
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;

    core::wstring closureSubquery();
    const core::wstring& tempTable() const { return tempTable_; }

private:
    core::wstring closureText_;
    core::wstring tempTable_;
    LifeLink<QueryTranslator> query_;  // not counted; null once the query is gone
    uint32_t generation_ = 0;
};

// "#T" and the 32 upper-case hexadecimal digits of a new UUID.
core::wstring hierarchy_temp_table_name();

// Fills the temporary table with the rows the condition lists and everything below them, running
// the statements on the query's database component; answers "SELECT REFFIELD FROM " + name, or
// nothing when the field's types reach no table. The tables read are checked for Read (41).
core::wstring build_hierarchy_closure(QueryTranslator& query, FieldRefNode& field, const core::wstring& condition,
                                      const core::wstring& tempTable);

// One SELECT of a closure statement over one table (the initial form, or with `step` the form
// that adds the next level).
core::wstring write_closure_select(ITableSource& table, const core::wstring& condition, IObjectNumbers* language,
                                   const core::wstring& tempTable, bool step, bool first);

}  // namespace korvane::query
