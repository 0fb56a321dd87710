// FieldRefNode: a field of the data in a query expression, in three forms: named (bound by check
// from its dotted name), bound (made by the passes over a source, a column and a nested table) and
// the select-item reference (standing for select item i, or column j of a column-set item).
#pragma once

#include "query/compiler/field_substitution.h"
#include "query/compiler/life_link.h"
#include "query/compiler/query_field.h"
#include "query/nodes/expr_node.h"

namespace korvane::query {

class QuerySource;
class ColumnSetNode;

// The kind interface of a field reference's wrapper.
class IFieldRefExpression : public IQueryExpression {
public:
    static constexpr core::GUID iid = core::make_guid("{646D87CC-2C33-4266-BE8F-CECF5258F586}");
    static bool also_answers(const core::GUID& riid) { return riid == IQueryExpression::iid; }
    virtual core::InterfacePtr<core::IUnknown> source() = 0;         // slot 9: the source's view, or null
    virtual core::InterfacePtr<ICompositeColumn> nestedTable() = 0;  // slot 10
    virtual core::InterfacePtr<IColumn> storageField() = 0;          // slot 11
    virtual void path(FieldPath& out) = 0;                           // slot 12: a copy
    virtual bool sameFieldAs(core::IUnknown* other) = 0;             // slot 13
};

class FieldRefNode final : public ExprNode {
public:
    explicit FieldRefNode(core::wstring name) : name_(std::move(name)) {}
    FieldRefNode(QuerySource* source, IColumn* field, ICompositeColumn* nestedTable)
        : source_(source), field_(field), nestedTable_(nestedTable) {}
    FieldRefNode(int32_t itemIndex, int32_t operandIndex) : itemIndex_(itemIndex), operandIndex_(operandIndex) {}

    ExprNodeRef clone() const override;
    void collectSourceAliases(std::set<core::wstring>& aliases) const override;
    const core::GUID& kindId() const override { return node_kind::field_ref; }
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    int32_t sourceIndex() const override { return itemIndex_; }
    int32_t columnIndex() const override { return operandIndex_; }
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* substitution, bool literal, uint32_t options) override;
    core::wstring emitSelectColumns(QueryTranslator* translator, int32_t columnCount, bool withComponentColumn,
                                    bool withAliases) override;
    void attachToQuery(ExprNode* columnSet) override;
    core::TypeDomainPattern resultType() override;
    bool suggestName(core::wstring& out, int32_t language, bool qualified) override;
    void fieldTraits(FieldTraits& out) override;
    int32_t uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) override;
    core::CompositeID fieldId() const override;
    core::InterfacePtr<core::IUnknown> component(int32_t index) override;
    int32_t componentCount() const override;
    void emitComponentSql(std::vector<core::wstring>& out) override;
    core::wstring emitComponentColumn(QueryTranslator* translator) override;
    bool checkStorageField() const override;
    bool collectCompositeTypes(ExprNodeRef& node, core::InterfacePtr<core::IUnknown>& tablePart,
                               core::InterfacePtr<core::IUnknown>& table) override;
    bool refersToSameField(ExprNode* other, core::IUnknown* table) override;
    core::wstring print(int32_t language, uint32_t options) override;
    core::InterfacePtr<IQueryExpression> asValue() override;
    int32_t dependenceOn(ExprNode* field) override;
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;
    core::wstring name() const override { return name_; }

    // What the passes use.
    void setField(IColumn* field) { field_ = core::InterfacePtr<IColumn>(field); }
    void setPathTree(const FieldPath& tree);
    bool useSubstituteColumns();
    bool useKeyColumnOfSubstitute();
    bool pathToColumnOfReferencedTables(int32_t index);
    bool pathToKeyColumn();
    bool sameFieldAs(const FieldRefNode& other) const;
    // Whether this reference, read without a path, names the records whose key `key` reads: the
    // same field of the same source, `key` going one step on to the key field of each table.
    bool isReferenceOfKey(const FieldRefNode& key) const;

    // The source, or null when the node has none or its query dropped it.
    QuerySource* source() const { return source_.get(); }
    IColumn* field() const { return field_.get(); }
    ICompositeColumn* nestedTable() const { return nestedTable_.get(); }
    QueryTranslator* translator() const { return translator_.get(); }
    const FieldPath& path() const { return path_; }
    ColumnSetNode* columnSet() const { return columnSet_; }
    void setTranslator(QueryTranslator* translator) { translator_ = translator; }
    // Where the name was written in the root query text (-1 unknown): an error about the name lies there.
    void setNameOffset(int32_t offset) { nameOffset_ = offset; }
    int32_t nameOffset() const { return nameOffset_; }

private:
    void checkName(QueryTranslator& translator, QueryScope* scope, int32_t flag);
    // The select item's expression (or its column) that the select-item form stands for.
    ExprNode* referenced() const;
    // The same, or null when the item is gone (the translator reset or released).
    ExprNode* referencedOrNull() const;
    // Whether the source or translator the node was bound to is gone.
    bool detached() const;
    // The engine SQL of the field itself: source alias, nested table, column.
    core::wstring fieldText() const;
    // The source alias and nested table prefix of the parts.
    core::wstring partPrefix() const;
    core::wstring emitSubstituted(SqlSources& substitution, bool raw);
    core::wstring valueSql(bool raw);
    void checkReadRight(QueryTranslator& translator) const;

    core::wstring name_;
    // Neither is owned: each answers null once its object is gone (a new text was set, or the
    // query released), and the node then answers as a detached one.
    LifeLink<QuerySource> source_;
    core::InterfacePtr<IColumn> field_;
    core::InterfacePtr<ICompositeColumn> nestedTable_;
    ColumnSetNode* columnSet_ = nullptr;
    LifeLink<QueryTranslator> translator_;
    FieldPath path_;
    core::TypeDomainPattern resultPattern_;
    bool typeKnown_ = false;
    int32_t itemIndex_ = -1;
    int32_t operandIndex_ = -1;
    int32_t nameOffset_ = -1;
};

// The SQL language object of a translator, with a new reference (null without one).
core::InterfacePtr<IObjectNumbers> sql_language_of(QueryTranslator* translator);

// Error 41 (table) or 42 (field) for a table or field of the path the user may not read.
void check_path_read_rights(QueryTranslator& translator, const FieldPath& path);

}  // namespace korvane::query
