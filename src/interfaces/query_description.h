// The compile-only description of a query (QueryDescription) with the lists its brace sections
// give (QueryDescriptionLists), and the faces of the small objects they hold: a source, a select
// column, an ordering entry, a UNION part and a TOTALS grouping of the compiled query.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/query.h"
#include "platform/core/generic_value.h"
#include "platform/core/guid.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace korvane {

// One FROM source of a described query.
class IQuerySourceInfo : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{2DF29E92-24CE-40FC-863D-117DBFE8DEB2}");
    virtual core::wstring aliasOrName() = 0;  // slot 3: the alias, or the name without one
    virtual bool aliasGiven() = 0;            // slot 4
    // slot 5: the table read (through a table wrapper, the table it stands for); counted.
    virtual core::InterfacePtr<core::IUnknown> table() = 0;
    virtual core::InterfacePtr<core::IUnknown> storageTable() = 0;  // slot 6: the bound table object, or null
    // slot 7: one text per argument of the source, printed in the language (0 English, 1
    // Russian); an argument that is a list of more than one item is written inside "(" and ")".
    virtual void parameterTexts(std::vector<core::wstring>& out, int32_t language) = 0;
    virtual void parameterValues(std::vector<core::GenericValue>& out) = 0;  // slot 8
    virtual int32_t sectionId() = 0;  // slot 9: the brace section the source was written in, -1 for none
};

// The brace sections of a FROM source's arguments (an interface of this module, answered beside
// IQuerySourceInfo by the same object).
class IQuerySourceSections : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{7467BC7D-E552-485E-88B1-B6DA7D5A15BC}");
    // slot 3: the texts of the brace sections met in the source's argument texts, per argument.
    virtual void sectionTexts(std::vector<std::vector<core::wstring>>& out) = 0;
};

// One visible select column of a described query.
class IQueryColumnInfo : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{E16F948D-A39C-4CC3-BF96-F16E58C574E1}");
    virtual core::wstring name() = 0;                               // slot 3
    virtual bool aliasGiven() = 0;                                  // slot 4: the name was written with AS
    virtual core::InterfacePtr<IQueryExpression> expression() = 0;  // slot 5
    virtual core::TypeDomainPattern valueType() = 0;                // slot 6
};

// One ordering entry of a described query (ORDER BY, or an item of a SELECT or ORDER BY section).
class IQueryOrderingInfo : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{AC3813E1-8186-4AD6-B4DC-BC5535E90BBE}");
    virtual int32_t selectIndex() = 0;  // slot 3: the visible select item it is tied to, else -1
    virtual int32_t columnIndex() = 0;  // slot 4: the column of a column set, -1 for a whole item
    virtual core::InterfacePtr<IQueryExpression> expression() = 0;  // slot 5
    virtual int32_t direction() = 0;  // slot 6: 0 ASC, 1 DESC, 2 HIERARCHY, 3 HIERARCHY DESC
};

// One UNION part of a described query.
class IQueryUnionPartInfo : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{2B8315DC-E3E6-4EA2-9364-6E2538F7D92E}");
    virtual core::InterfacePtr<IQuery> part() = 0;  // slot 3: the part's query, counted
    virtual bool all() = 0;                         // slot 4: UNION ALL
};

// One TOTALS BY grouping of a described query (also answered as {3FDD31A0-...}).
class ITotalsGroupingView : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{9FF9899D-23F8-4C52-9D37-68038A3FA1D5}");
    static constexpr core::GUID second_iid = core::make_guid("{3FDD31A0-7440-4DBD-8396-793FDD038F5D}");
    static bool also_answers(const core::GUID& riid) { return riid == second_iid; }
    struct Periods {
        core::InterfacePtr<IQueryExpression> begin;
        core::InterfacePtr<IQueryExpression> end;
        int32_t period = 0;
    };
    // slot 3: the select index of the grouping column, -1 when it is not a visible item.
    virtual int32_t selectIndex() = 0;
    virtual int32_t reserved() = 0;  // slot 4: always -1
    // slot 5: the grouping expression into `out`, which is also the answer.
    virtual IQueryExpression* expression(core::InterfacePtr<IQueryExpression>& out) = 0;
    virtual bool groupsByValues() = 0;  // slot 6: unless ONLY HIERARCHY
    virtual bool hierarchy() = 0;       // slot 7
    virtual bool overall() = 0;         // slot 8
    // slot 9: false without a PERIODS part; else the begin and end expressions it has, the period.
    virtual bool periods(Periods& out) = 0;
    virtual bool name(core::wstring& out) = 0;  // slot 10: the name; answers whether the alias was given
    virtual bool hasFurther() = 0;              // slot 11
};

// What a compiled query consists of, without running it.
class QueryDescription {
public:
    struct Join {
        core::InterfacePtr<IQuerySourceInfo> left;
        core::InterfacePtr<IQuerySourceInfo> right;
        int32_t kind = 0;  // 1 LEFT, 2 RIGHT, 3 FULL, 4 INNER
        core::InterfacePtr<IQueryExpression> condition;
    };
    // One TOTALS aggregate: the select item (and column of a column set) it totals, the aggregate
    // code of its expression (SUM 0, COUNT DISTINCT 1, COUNT 2, MAX 3, MIN 4, AVG 5; 2 for an
    // expression that is no aggregate) and the pair word (2 a closing-balance pair, 1 an opening
    // one, 0 none).
    struct TotalsAggregate {
        int32_t selectIndex = -1;
        int32_t columnIndex = -1;
        int32_t kind = 2;
        int32_t pairWord = 0;
        bool operator==(const TotalsAggregate&) const = default;
    };

    // Every list empty, every flag and count zero.
    void clear() { *this = QueryDescription(); }

    std::vector<core::InterfacePtr<IQuerySourceInfo>> sources;
    std::vector<Join> joins;
    std::vector<core::InterfacePtr<IQueryColumnInfo>> items;
    std::vector<core::InterfacePtr<IQueryUnionPartInfo>> unionParts;
    std::vector<core::InterfacePtr<IQueryExpression>> conditions;
    std::vector<core::InterfacePtr<IQueryExpression>> groupBy;
    std::vector<core::InterfacePtr<IQueryOrderingInfo>> orderBy;
    std::vector<core::InterfacePtr<IQueryExpression>> having;
    std::vector<TotalsAggregate> totalsAggregates;
    std::vector<core::InterfacePtr<ITotalsGroupingView>> totalsGroupings;
    bool distinct = false;
    int32_t top = 0;  // 0 without TOP
    bool forUpdate = false;
    std::vector<core::InterfacePtr<core::IUnknown>> lockedTables;  // each table once, in order of first mention
    bool autoOrder = false;
};

// An item of a SELECT or ORDER BY brace section.
struct DescriptionField {
    core::InterfacePtr<IQueryOrderingInfo> ordering;
    core::wstring name;
    bool allColumns = false;  // written T.*
};

// An item of a WHERE brace section (or of a table parameter's section).
struct DescriptionFilter {
    core::InterfacePtr<IQueryExpression> expression;
    core::wstring name;
    core::Value value;  // a named value of the table parameter, else empty
    bool allColumns = false;
};

// An item of a TOTALS BY brace section (or of a field-list table parameter's section).
struct DescriptionGrouping {
    core::InterfacePtr<ITotalsGroupingView> grouping;
    core::TypeDomainPattern type;
    bool allColumns = false;
};

// The lists that the brace sections of a query text give.
class QueryDescriptionLists {
public:
    void clear() { *this = QueryDescriptionLists(); }

    std::vector<DescriptionFilter> filterFields;    // WHERE
    std::vector<DescriptionGrouping> totalsFields;  // TOTALS BY
    std::vector<DescriptionField> orderFields;      // ORDER BY
    std::vector<DescriptionField> selectFields;     // SELECT
};

}  // namespace korvane
