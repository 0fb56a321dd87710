// ExprNode: the base of every node of a compiled query expression, with its 44 operations in
// their fixed order, the reference count, the alias map and the shared defaults; EmptyExprNode;
// the field traits record; check_operand_types; and the kind GUIDs of every node kind.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

#include "interfaces/query.h"
#include "interfaces/table_source.h"
#include "platform/core/composite_id.h"
#include "platform/core/guid.h"
#include "platform/core/type.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/typed_value.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"
#include "query/compiler/expr_node_ref.h"
#include "query/compiler/life_link.h"

namespace korvane {
class IRecordReader;
}

namespace korvane::query {

class QueryTranslator;
class ChainNode;          // a link of a chain of one operator family (operator_families.h)
class QueryScope;         // what name binding looks in (the field references' business)
class SqlSources;         // the field substitution of an emitted expression (field_substitution.h)
class TotalsAccumulator;  // an aggregate's in-memory accumulator
struct TotalsValue;       // one value record of a totals computation

// The traits of the field a value comes from: flags (1 for anything that is not a field) and six
// identifiers of the storage field.
using FieldTraits = DataColumnIds;

// Where an expression stands (the usage argument of checkUsage and emitSql).
enum ExprUsage : int32_t {
    usageSelect = 1,
    usageCondition = 2,  // WHERE and ON
    usageGroup = 4,
    usageOrder = 8,
    usageValue = 0x10,
    usageHaving = 0x20,
};
inline constexpr int32_t usageValueMask = 0x1d;      // plain values and arithmetic
inline constexpr int32_t usageAggregateMask = 0x19;  // aggregates
inline constexpr int32_t usageConditionMask = 0x22;  // Boolean operators, LIKE, BETWEEN

namespace node_kind {
inline constexpr core::GUID empty = core::make_guid("{21982FF5-A252-4993-84A8-C4D01EF66178}");
inline constexpr core::GUID expr_list = core::make_guid("{CBF11FFD-3878-4016-B77A-DE4BC585136E}");
inline constexpr core::GUID constant = core::make_guid("{29221E38-CDE4-42E9-B5E6-5FA0B8FDC33D}");
inline constexpr core::GUID field_ref = core::make_guid("{5AB2827F-AAAE-463B-9266-197C70BDA0AF}");
inline constexpr core::GUID column_set = core::make_guid("{64964359-EE2A-45EF-B4E2-65353D7F72BA}");
inline constexpr core::GUID subquery = core::make_guid("{65F376BD-7398-43EB-8DC2-E36382021290}");
inline constexpr core::GUID negate = core::make_guid("{37EEA7F2-B4B5-4397-A869-9E72E1ED1CD1}");
inline constexpr core::GUID not_ = core::make_guid("{B27C48FA-1A50-4757-911F-3FF6F2DC1B18}");
inline constexpr core::GUID count_distinct = core::make_guid("{7FA876D2-6655-46F0-A705-3C6BCC8CDFE7}");
inline constexpr core::GUID count = core::make_guid("{40FAAF5E-3FFC-41AB-834E-FB6D7C326911}");
inline constexpr core::GUID sum = core::make_guid("{1312A9FE-4997-4396-B78F-2C92A67F8E8B}");
inline constexpr core::GUID avg = core::make_guid("{18009E63-4252-43CE-8CDC-C3A19F6737DC}");
inline constexpr core::GUID min = core::make_guid("{591F18D3-7D5D-498A-97C8-F8E939848189}");
inline constexpr core::GUID max = core::make_guid("{CF7E330F-F300-4C96-83AB-CBEAFF1B94F7}");
inline constexpr core::GUID sum_first = core::make_guid("{BBDF8A0C-23A8-4AD6-B906-3AFFE51272E7}");
inline constexpr core::GUID sum_last = core::make_guid("{F561CB65-DCFB-4A21-9D42-3523C3188774}");
inline constexpr core::GUID type_literal = core::make_guid("{7B5B9A60-C806-4A7E-8C86-7DF431E48105}");
inline constexpr core::GUID multiply = core::make_guid("{C88182AA-9010-4947-B36E-2F2D5190F193}");
inline constexpr core::GUID divide = core::make_guid("{BB7E1693-893D-41E1-B1F4-9DF6EAAB5DF4}");
inline constexpr core::GUID add = core::make_guid("{28E3F546-7509-4A90-9054-6BAEABBD135F}");
inline constexpr core::GUID subtract = core::make_guid("{6FFE0D74-947A-4850-846C-197AFC527B54}");
inline constexpr core::GUID equal = core::make_guid("{33C4BA64-5410-4415-AE47-35CC92C71AB0}");
inline constexpr core::GUID greater = core::make_guid("{F6B6DC59-C649-489F-8BF7-72F751C18C6D}");
inline constexpr core::GUID less = core::make_guid("{68297437-B197-4D16-B85D-F0379422B801}");
inline constexpr core::GUID greater_or_equal = core::make_guid("{E113D298-3019-486B-962C-C29F7E7AB2A3}");
inline constexpr core::GUID less_or_equal = core::make_guid("{B555548C-F3BA-4F0C-8CF0-D4AD84339250}");
inline constexpr core::GUID not_equal = core::make_guid("{26FF7F02-BAD7-4ADB-BA8B-90DFC620E481}");
inline constexpr core::GUID is_null = core::make_guid("{56F7413F-B5C7-4B05-B219-CFAF4AD20005}");
inline constexpr core::GUID is_not_null = core::make_guid("{7E3641D1-CB81-46A9-AE66-BA6982E1EF12}");
inline constexpr core::GUID in_subquery = core::make_guid("{8E3F23EE-F9F2-4ECE-AD06-A1629A714B1B}");
inline constexpr core::GUID in_hierarchy_subquery = core::make_guid("{D1F9B1CA-F078-4939-9AD4-8DAA2D04E6AB}");
inline constexpr core::GUID in_list = core::make_guid("{7CF1443A-0050-41C7-BD3D-5F862B107912}");
inline constexpr core::GUID in_hierarchy_list = core::make_guid("{EBAD8B70-9D0A-41FC-AF00-011CD3AEB66B}");
inline constexpr core::GUID and_ = core::make_guid("{6CC8E5AE-D617-4A96-B180-EC8413FCBC0F}");
inline constexpr core::GUID or_ = core::make_guid("{3AB9C933-C024-426D-9E98-D02415EE9D18}");
inline constexpr core::GUID refs = core::make_guid("{FFE99A66-BBC5-485C-AD2F-467513F22F7E}");
inline constexpr core::GUID cast = core::make_guid("{E7BFF003-FB09-40F9-8E57-646D57DED7CF}");
inline constexpr core::GUID deref_field = core::make_guid("{0AC9BE71-247C-4AB3-AE60-A9CA27BDA679}");
inline constexpr core::GUID function_call = core::make_guid("{F93EFA45-8218-48CF-98CA-811FFCD54768}");
inline constexpr core::GUID date_time = core::make_guid("{95BCA1AC-936D-480F-B069-564F04E6E6A1}");
inline constexpr core::GUID parameter = core::make_guid("{9C5039DE-3DAA-4ED7-9385-C1C472BEF6B1}");
inline constexpr core::GUID like = core::make_guid("{CE62F230-ECF5-41FB-8C88-536FA7D64266}");
inline constexpr core::GUID case_ = core::make_guid("{DEB41F5F-752E-4C55-A31B-EF51DB02F325}");
inline constexpr core::GUID begin_of_period = core::make_guid("{BDC6A294-714D-490D-A3F9-F98C8AB9835D}");
inline constexpr core::GUID end_of_period = core::make_guid("{0B86BF55-0D1E-46A8-8F4F-3244F2351A3D}");
inline constexpr core::GUID between = core::make_guid("{465084B3-2A6E-4AD1-9AD1-B11BB757B74B}");
}  // namespace node_kind

class ExprNode {
public:
    ExprNode() = default;
    ExprNode(const ExprNode&) = delete;
    ExprNode& operator=(const ExprNode&) = delete;

    // 1. Releases what the node holds; frees it when bit 1 of flags is set.
    virtual void destroy(int32_t flags);
    // 2. A new node of the same kind (the caller takes the first reference).
    virtual ExprNodeRef clone() const = 0;
    // 3. Adds the source alias of every field reference.
    virtual void collectSourceAliases(std::set<core::wstring>& aliases) const;
    // 4.
    virtual const core::GUID& kindId() const = 0;
    // 5. Binds names and checks operand types (SelectException on errors).
    virtual void check(QueryTranslator& translator, QueryScope* scope, int32_t flag);
    // 6, 7.
    virtual int32_t sourceIndex() const { return -1; }
    virtual int32_t columnIndex() const { return -1; }
    // 8. Whether the expression may stand where `usage` says.
    virtual bool checkUsage(int32_t usage, QueryTranslator& translator);
    // 9. The engine SQL text.
    virtual core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options);
    // 10. One select item as exactly `columnCount` columns.
    virtual core::wstring emitSelectColumns(QueryTranslator* translator, int32_t columnCount, bool withComponentColumn,
                                            bool withAliases);
    // 11.
    virtual void attachToQuery(ExprNode* columnSet);
    // 12, 13.
    virtual core::TypeDomainPattern resultType();
    virtual void emptyValue(core::TypedValue& out);
    // 14-18.
    virtual bool containsAggregate() const { return false; }
    virtual int32_t operandCount() const { return 0; }
    virtual ExprNode* operand(int32_t index) const;
    virtual bool isAggregate() const { return false; }
    virtual bool isConstant() const { return false; }
    // 19. The value of a constant expression.
    virtual core::Value evaluate();
    // 20-24. Totals in memory.
    virtual std::shared_ptr<TotalsAccumulator> createAccumulator() { return nullptr; }
    virtual void accumulateValue(const TotalsValue& value, TotalsAccumulator* accumulator);
    virtual void accumulateRow(IRecordReader* row, int32_t column, TotalsAccumulator* accumulator);
    virtual void accumulatorResult(TotalsAccumulator* accumulator, TotalsValue& out);
    virtual bool combinesPartials() const { return false; }
    // 25. A column name the expression suggests.
    virtual bool suggestName(core::wstring& out, int32_t language, bool qualified);
    // 26.
    virtual void foldConstants() {}
    // 27-29.
    virtual void fieldTraits(FieldTraits& out);
    virtual int32_t uniqueFieldOfKind(int32_t kind, ExprNodeRef& out);
    virtual core::CompositeID fieldId() const { return {}; }
    // 30-35.
    virtual ExprNodeRef totalsAggregate() { return nullptr; }
    virtual core::InterfacePtr<core::IUnknown> component(int32_t index);
    virtual int32_t componentCount() const { return 0; }
    virtual bool isComposite() const { return componentCount() > 1; }
    virtual void emitComponentSql(std::vector<core::wstring>& out);
    virtual core::wstring emitComponentColumn(QueryTranslator* translator);
    // 36-38.
    virtual bool checkStorageField() const { return false; }
    virtual bool collectCompositeTypes(ExprNodeRef& node, core::InterfacePtr<core::IUnknown>& tablePart,
                                       core::InterfacePtr<core::IUnknown>& table);
    virtual bool refersToSameField(ExprNode* other, core::IUnknown* table);
    // 39, 40. Printing as query text in language 0 (English) or 1 (Russian).
    virtual int32_t precedence() const { return 9; }
    virtual core::wstring print(int32_t language, uint32_t options);
    // 41. A wrapper that shows the node to other components.
    virtual core::InterfacePtr<IQueryExpression> asValue();
    // 42. 0 depends on that field only, 1 on no field, 2 on another field.
    virtual int32_t dependenceOn(ExprNode* field);
    // 43. Replaces, in the operands, every operand equal to `from` by `to`.
    virtual void replace(ExprNode* from, ExprNode* to);
    // 44. Structural equality with a node of the same kind.
    virtual bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const;

    void addRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release();
    int32_t referenceCount() const { return refs_.load(std::memory_order_relaxed); }

    // True for the pair (from, to) itself; else equal kinds decide through equalsSameKind.
    static bool isEqual(const ExprNode* node, const ExprNode* other, const ExprNode* from, const ExprNode* to);
    // The alias of a column this node writes, or the empty text.
    core::wstring alias(int32_t part) const;
    void setAlias(int32_t part, core::wstring alias) { aliases_[part] = std::move(alias); }
    const std::map<int32_t, core::wstring>& aliases() const { return aliases_; }

    // ---- field references and lists ----
    // The dotted name of a field reference as written (empty for other kinds).
    virtual core::wstring name() const { return {}; }
    // The SQL alias of one part of the value (the aliasing pass sets them).
    void setPartAlias(int32_t position, core::wstring alias) { setAlias(position, std::move(alias)); }
    // ---- end of field references and lists ----

    // The node as a link of a chain of one operator family ("+", "-", "*", "/", AND, OR), or null.
    virtual ChainNode* asChain() { return nullptr; }

protected:
    virtual ~ExprNode() = default;
    void copyAliasesFrom(const ExprNode& other) { aliases_ = other.aliases_; }
    // emitSelectColumns of a value written by parts: the component column when asked, then the
    // texts of emitComponentSql, or `whole` when the node has no components (or, with
    // `wholeWithoutParts`, when they give no text), then NULLs up to `columnCount` columns.
    core::wstring emitPartColumns(QueryTranslator* translator, int32_t columnCount, bool withComponentColumn,
                                  bool withAliases, const std::function<core::wstring()>& whole,
                                  bool wholeWithoutParts);

private:
    // Destroys a node whose last reference went, and the operands that go with it, in one loop.
    static void destroy_in_loop(ExprNode* node);

    std::atomic<int32_t> refs_{0};
    std::map<int32_t, core::wstring> aliases_;
};

// The node that stands for an absent expression. It emits and prints as the empty text.
class EmptyExprNode final : public ExprNode {
public:
    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::empty; }
};

// Whether every type of the pattern (expanded through the context's substitutions) is allowed:
// a type of `allowed` (String only with a limited length unless the length is ignored), or, with
// references allowed, a type that names at least one table. True for an empty pattern.
bool check_operand_types(IQueryContext* context, const core::TypeDomainPattern& pattern,
                         const std::unordered_set<int>& allowed, bool allowReferences, bool ignoreStringLength);

// Visits `root` and, where `visit` answers true, the node's operands (a null operand too), depth
// first from the left, in a loop of its own: an expression nested as deep as a chain is long
// costs the walk no stack per level.
void walk_operands(ExprNode* root, const std::function<bool(ExprNode*)>& visit);

// The checkUsage rule of plain values: a single Boolean type may stand as a WHERE or ON
// condition; otherwise the usage must be a value context.
bool value_usage_allowed(ExprNode& node, int32_t usage);

// The wrapper object of a node: IQueryExpression and IExprNodeAccess, and the kind interface
// that the node's kind answers with. The binary and aggregate codes are the node's operatorCode
// and aggregateCode (asked through `code`), the constant's value its evaluate, the parameter's
// name its suggestName.
enum class WrapperKind { plain, binary, aggregate, between, constant, parameter, subquery };
core::InterfacePtr<IQueryExpression> wrap_node(ExprNode* node, WrapperKind kind = WrapperKind::plain,
                                               int32_t (*code)(ExprNode&) = nullptr);

}  // namespace korvane::query
