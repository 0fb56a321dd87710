// CAST(x AS type) and CAST(x AS table): TypeLiteralNode, the type named in the first form;
// CastNode; and cast_types_compatible, whether values of one pattern can become another.
#pragma once

#include "interfaces/table_source.h"
#include "platform/core/type.h"
#include "query/nodes/operator_families.h"

namespace korvane::query {

class QuerySource;

// A type word with its lengths: NUMBER(length, scale), STRING(length), BOOLEAN, DATE, ...
class TypeLiteralNode final : public ExprNode {
public:
    TypeLiteralNode(core::Type type, uint32_t length, uint32_t scale) : type_(type), length_(length), scale_(scale) {}

    const core::Type& type() const { return type_; }
    uint32_t length() const { return length_; }
    uint32_t scale() const { return scale_; }

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::type_literal; }
    // A number type without its lengths; a string of its length (unqualified for 0).
    core::TypeDomainPattern resultType() override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;
    int32_t dependenceOn(ExprNode*) override { return 2; }
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;

private:
    // "(" length [", " scale] ")" when the literal has a length.
    core::wstring lengths() const;

    core::Type type_;
    uint32_t length_;
    uint32_t scale_;
};

// The table that a name after CAST ... AS or REFS denotes: the FROM source whose alias or name
// it is (or none), the stored table and the nested table it names.
struct NamedTable {
    LifeLink<QuerySource> source;  // not counted: the query keeps its sources
    core::InterfacePtr<ITableNames> table;
    core::InterfacePtr<ICompositeColumn> nestedTable;
};
// False when the name denotes no stored table (a subquery source included).
bool resolve_named_table(QueryTranslator& translator, const core::wstring& name, NamedTable& out);
// The engine SQL name of a table, through the SQL language object of the query's infobase.
core::wstring table_sql_name(QueryTranslator* translator, ITableNames& table);
// The table's name in the language, or in language 0 when it has none there.
core::wstring table_print_name(ITableSource& table, int32_t language);
core::wstring table_print_name(IColumn& nestedTable, int32_t language);

// Whether some value of `source` can become a value of `target`: they share a type, or a table
// that both reach.
bool cast_types_compatible(IQueryContext* context, const core::TypeDomainPattern& source,
                           const core::TypeDomainPattern& target);

class CastNode final : public UnaryExprNode {
public:
    // CAST(operand AS type).
    CastNode(ExprNode* operand, TypeLiteralNode* targetType);
    // CAST(operand AS table), the table by its full name or a source's alias.
    CastNode(ExprNode* operand, core::wstring tableName);

    TypeLiteralNode* targetType() const { return static_cast<TypeLiteralNode*>(targetType_.get()); }
    const core::wstring& tableName() const { return tableName_; }
    QuerySource* source() const { return named_.source; }
    ITableNames* table() const { return named_.table.get(); }

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::cast; }
    // Resolves the table (9, or 18 for a nested table), then refuses a composite operand or types
    // that cannot be converted (19).
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::TypeDomainPattern resultType() override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;
    // As IS NULL, IN, REFS and LIKE: an operand of a comparison or arithmetic is bracketed.
    int32_t precedence() const override { return 4; }
    bool isConstant() const override { return false; }
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;

    // The table the second form names, as the referenced table of its references (null in the
    // first form or before check).
    ITableSource* castTable() const;
    // The engine SQL name of that table: the source's table text, or the table's own name.
    core::wstring tableSqlName() const;

protected:
    void destroy(int32_t flags) override;

private:
    ExprNodeRef targetType_;           // a TypeLiteralNode, or null in the second form
    LifeLink<QueryTranslator> query_;  // not counted; null once the query is gone
    core::wstring tableName_;
    NamedTable named_;
};

}  // namespace korvane::query
