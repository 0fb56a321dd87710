// The faces of a query and of its parts that other components use: IQuery (the translator) with
// the translator's own IQueryCompileDetails, the query context with its set-up face, and the
// expression wrappers (IQueryExpression with its kind interfaces and IExprNodeAccess).
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/table_source.h"
#include "platform/core/guid.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace korvane {

namespace query {
class ExprNode;
}

class IConfiguration;
class QueryDescription;  // interfaces/query_description.h
class QueryDescriptionLists;

class IQuery : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{390547E0-E1CB-498F-9258-2291F336F0B0}");
    virtual void setContext(core::IUnknown* context) = 0;                                // slot 3
    virtual void setText(const core::wstring& text) = 0;                                 // slot 4
    virtual void getText(core::wstring& out) = 0;                                        // slot 5
    virtual void execute(core::InterfacePtr<core::IUnknown>& result) = 0;                // slot 6
    virtual void setParameter(const core::wstring& name, const core::Value& value) = 0;  // slot 7
    // slot 8: the description of the text compiled without running it (and, when `lists` is
    // given, the lists of its brace sections); compiled once until the text changes.
    virtual void compile(QueryDescription& description, QueryDescriptionLists* lists) = 0;
    // slot 9: a condition compiled against the query's sources (usage flags 1 select value, 2
    // WHERE or ON, 4 ORDER BY, 8 HAVING; `wrap` makes a column set of a nested table's fields).
    virtual void compileExpression(core::Value& out, const core::wstring& text, bool wrap, int32_t usageFlags) = 0;
    // slot 10: the parameters of the query-defined table `source` given as one text per parameter:
    // the parsed list as a value (empty without texts) and one value per table parameter. The
    // query's parameters are deferred.
    virtual void parseParameters(core::Value& list, core::IUnknown* source, const std::vector<core::wstring>& texts,
                                 std::vector<core::Value>& values) = 0;
    // slot 11: argument `index` of a source of this query (an IQuerySourceInfo of its description)
    // as written there, compiled against the source's query-defined table and given as a script
    // value; empty when the source has no such argument or it is empty. Nothing is evaluated.
    virtual void sourceParameter(core::IUnknown* source, int32_t index, core::Value& out) = 0;
    virtual void setOption(int32_t value) = 0;  // slot 12
};

// What the query translator offers beside IQuery, asked for through query-interface: a virtual
// table's parameter from its text, and the place of the last compile error.
class IQueryCompileDetails : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{6E2B9C41-7D3A-4F85-A1C6-2B8E0D4F9357}");
    // slot 3: parameter `index` of the virtual table `table` (an IQuerySource) given as text,
    // converted as the parameter's kind asks (into `out`) and parsed (the answer, as a value;
    // empty for an empty text).
    virtual void compileVirtualTableParameter(core::Value& answer, core::IUnknown* table, int32_t index,
                                              const core::wstring& text, core::Value& out) = 0;
    // slot 4: where the last compile error of the query text lies, in UTF-16 units from the start
    // of the text: the token being read for an error met while reading, the name for an error about
    // a name; -1 when no place is known or the last compile had no error. Every compile resets it.
    virtual int32_t errorOffset() = 0;
};

// The tables of an infobase as a query sees them: through the table directory, and the value types
// that substitution providers widen.
class IQueryContext : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{8B39E782-A17A-4DCC-9301-AF1038E2877F}");
    // slot 3: the table directory's list of classes, forwarded unchanged (empty without one).
    virtual const TableSourceList& classes() = 0;
    // slot 4: the table of that full dotted name (letter case ignored), or null; no new reference.
    virtual ITableSource* findTable(core::wstring_view name) = 0;
    // slot 5: the tables of a reference type or of the types of a type set, in domain order.
    virtual void tablesOfType(const core::GUID& typeId, std::vector<core::InterfacePtr<ITableNames>>& out) = 0;
    // slot 6: the pattern with every substituted type replaced by its substitute's types.
    virtual void substituteTypes(const core::TypeDomainPattern& pattern, core::TypeDomainPattern& out) = 0;
};

class IQueryContextSetup : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{ADD018DE-6541-4103-B111-5615D4E28265}");
    // slot 3: the directory (an IObjectManager, or null) and the configuration to gather the
    // substitutions of, walked up through its parents (null: none).
    virtual void setUp(core::IUnknown* directory, IConfiguration* configuration) = 0;
};

// One expression of a compiled query, as other components see it.
class IQueryExpression : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{4A4B84C1-357C-448C-BF75-E5CB90D6A3C1}");
    virtual int32_t operandCount() = 0;                                       // slot 3
    virtual core::InterfacePtr<IQueryExpression> operand(int32_t index) = 0;  // slot 4: null past the end
    virtual core::wstring text(int32_t language, uint32_t options) = 0;       // slot 5
    virtual core::TypeDomainPattern resultType() = 0;                         // slot 6
    virtual bool containsAggregate() = 0;                                     // slot 7
    virtual bool equals(core::IUnknown* other) = 0;                           // slot 8
};

class IQueryBinaryExpression : public IQueryExpression {
public:
    static constexpr core::GUID iid = core::make_guid("{DBEB55AA-2E4B-4B57-A6EC-47FCD0C00DDF}");
    static bool also_answers(const core::GUID& riid) { return riid == IQueryExpression::iid; }
    virtual int32_t code() = 0;  // slot 9: the operator code
};

class IQueryAggregateExpression : public IQueryExpression {
public:
    static constexpr core::GUID iid = core::make_guid("{8B258081-D5AE-454E-9BC1-D8E18D6D2AE6}");
    static bool also_answers(const core::GUID& riid) { return riid == IQueryExpression::iid; }
    virtual int32_t code() = 0;  // slot 9: the aggregate code
};

class IQueryBetweenExpression : public IQueryExpression {
public:
    static constexpr core::GUID iid = core::make_guid("{3B49C438-AB58-492A-A343-66FBECD615E5}");
    static bool also_answers(const core::GUID& riid) { return riid == IQueryExpression::iid; }
};

class IQueryConstantExpression : public IQueryExpression {
public:
    static constexpr core::GUID iid = core::make_guid("{874F513C-5DCD-4E43-9B08-B9DBDF13819B}");
    static bool also_answers(const core::GUID& riid) { return riid == IQueryExpression::iid; }
    virtual core::Value value() = 0;  // slot 9
};

class IQueryParameterExpression : public IQueryExpression {
public:
    static constexpr core::GUID iid = core::make_guid("{C2EC96D2-F719-401E-8B41-1A6355068785}");
    static bool also_answers(const core::GUID& riid) { return riid == IQueryExpression::iid; }
    virtual core::wstring name() = 0;  // slot 9
};

// The node behind an expression wrapper (borrowed).
class IExprNodeAccess : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{33872D4C-B2D9-4604-AA70-6E98A3315990}");
    virtual query::ExprNode* node() = 0;  // slot 3
};

inline constexpr core::GUID CLSID_QueryType = core::make_guid("{0F33B4AC-4D9D-4FB0-B349-C6166C43056A}");
inline constexpr core::GUID CLSID_QueryTranslator = core::make_guid("{53EEF593-A45C-4926-8653-B60C2F495FD6}");
inline constexpr core::GUID CLSID_QueryContext = core::make_guid("{8A185F77-29F4-43BD-B0E9-52EBA8115236}");

}  // namespace korvane
