// The descriptors through which the query compiler, the restructuring and the object class
// registry see the tables of a configuration: IColumn and its three kinds, ITableSource with
// ITableNames and IQuerySource, IObjectClass, the naming face of a metadata owner, and the
// providers that hand table sources out (ITableSourceProvider, ISchemaTableSourceProvider).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/composite_id.h"
#include "platform/core/generic_value.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace korvane {

class IDBSchema;
class IObjectNumbers;

// What a descriptor asks of the metadata object that owns it (the metadata folder's objects answer
// it): the class's name and the object's name and presentation, and the object's id.
class IMDOwnerNames : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{3A52C0D4-8E7B-4F51-9C2E-6B1F0A7D4E93}");
    virtual core::wstring className(int32_t lang) = 0;                // slot 3
    virtual core::wstring objectName() = 0;                           // slot 4
    virtual void presentation(core::wstring& out, int32_t lang) = 0;  // slot 5
    virtual core::GUID objectId() = 0;                                // slot 6
};

class IColumn : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{8E7C60EA-0FCB-45A4-988E-23EE556FD848}");
    virtual core::wstring name(int32_t i) = 0;                                    // slot 3
    virtual void presentation(core::wstring& out, int32_t lang) = 0;              // slot 4
    virtual core::IUnknown* owner() = 0;                                          // slot 5: no new reference
    virtual core::CompositeID id() = 0;                                           // slot 6
    virtual const core::TypeDomainPattern& types() = 0;                           // slot 7
    virtual void physicalName(core::wstring& out, IObjectNumbers* registry) = 0;  // slot 8
};

using ColumnList = std::vector<core::InterfacePtr<IColumn>>;

// Asked of a table's field when the ORDER BY that AUTOORDER makes orders by it: whether that
// ordering entry may be expanded (a reference ordered by its table's ordering fields). A field that
// does not answer may be.
class IOrderingExpansion : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{38BB6DAA-5745-4054-A025-B2F44D3EB482}");
    virtual bool orderingExpandable() = 0;  // slot 3
};

// Six compound ids and a flag that the metadata class of a data column sets.
struct DataColumnIds {
    core::CompositeID ids[6];
    int32_t flag = 1;
};

class IDataColumn : public IColumn {
public:
    static constexpr core::GUID iid = core::make_guid("{B244EA18-7021-4E56-A5FB-A6595082D66C}");
    static bool also_answers(const core::GUID& riid) { return riid == IColumn::iid; }
    virtual uint8_t flag() = 0;                   // slot 9
    virtual const DataColumnIds& idRecord() = 0;  // slot 10
    virtual core::CompositeID secondId() = 0;     // slot 11
};

class IRefColumn : public IColumn {
public:
    static constexpr core::GUID iid = core::make_guid("{EA50A1DB-B047-4307-B452-D65C692D7BF9}");
    static bool also_answers(const core::GUID& riid) { return riid == IColumn::iid; }
    virtual const ColumnList& presentationColumns() = 0;  // slot 9
    virtual bool firstFlag() = 0;                         // slot 10
    virtual bool secondFlag() = 0;                        // slot 11
    // The value that presents a referenced object made of the presentation columns' values
    // (answered by the target object, IPresentationTarget); Undefined without a target.
    virtual void presentationValue(core::Value& out, const std::vector<core::Value>& values) = 0;  // slot 12
    // The value a query compares the column with for a value given in a filter (answered by the
    // target object); the value unchanged without a target.
    virtual void comparisonValue(core::Value& out, const core::Value& value) = 0;  // slot 13
};

// The module's own face of a reference column, answered beside IRefColumn (whose table ends at slot
// 13): the values of the part columns, one per presentation column in order, that a value stands
// for (answered by the target object; the value alone without a target). A column that does not
// answer it splits no value: `split_column_value` gives the value alone.
class IRefColumnParts : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{99CDEC61-D5FF-4091-B1ED-46D43E44AC4D}");
    virtual void splitValue(std::vector<core::Value>& out, const core::Value& value) = 0;  // slot 3
};

// The part values of a value of the column: its IRefColumnParts answer, else the value alone.
inline std::vector<core::Value> split_column_value(core::IUnknown* column, const core::Value& value) {
    core::InterfacePtr<IRefColumnParts> parts = core::query_interface<IRefColumnParts>(column);
    if (!parts) return {value};
    std::vector<core::Value> out;
    parts->splitValue(out, value);
    return out;
}

// The object that a reference column refers to, as far as presentations go.
class IPresentationTarget : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{C47D2E19-6B3A-4F08-9E51-D2A7B0C83F64}");
    virtual void presentationValue(core::Value& out, const std::vector<core::Value>& values) = 0;  // slot 3
    // slot 4: the value compared for a value given in a filter; by default the value itself.
    virtual void comparisonValue(core::Value& out, const core::Value& value) { out = value; }
    // slot 5: the part values of a value; by default the value alone.
    virtual void splitValue(std::vector<core::Value>& out, const core::Value& value) { out = {value}; }
};

class ICompositeColumn : public IColumn {
public:
    static constexpr core::GUID iid = core::make_guid("{58A0839A-7F98-45A8-8EE6-4C0AF0BA72E0}");
    static bool also_answers(const core::GUID& riid) { return riid == IColumn::iid; }
    virtual const ColumnList& subColumns() = 0;                       // slot 9
    virtual IColumn* subColumnByName(core::wstring_view name) = 0;    // slot 10
    virtual IColumn* subColumnById(const core::CompositeID& id) = 0;  // slot 11
};

class ITableSource : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{189ECE90-51DC-4662-94A7-4610CDF83766}");
    virtual core::wstring name(int32_t i) = 0;                                   // slot 3
    virtual void presentation(core::wstring& out, int32_t lang) = 0;             // slot 4
    virtual core::IUnknown* owner() = 0;                                         // slot 5: no new reference
    virtual int32_t kind() = 0;                                                  // slot 6
    virtual const ColumnList& columns() = 0;                                     // slot 7
    virtual IColumn* columnByName(core::wstring_view name) = 0;                  // slot 8
    virtual IColumn* columnById(const core::CompositeID& id) = 0;                // slot 9
    virtual const std::vector<core::InterfacePtr<core::IUnknown>>& extra() = 0;  // slot 10
};

using TableSourceList = std::vector<core::InterfacePtr<ITableSource>>;

// A table source kept in a table of its own: slots 3-10 as ITableSource, then its physical name.
class ITableNames : public ITableSource {
public:
    static constexpr core::GUID iid = core::make_guid("{D5ACB523-FEAC-474F-A7A4-540111F9C0E3}");
    static bool also_answers(const core::GUID& riid) { return riid == ITableSource::iid; }
    virtual void physicalName(core::wstring& out, IObjectNumbers* registry) = 0;  // slot 11
};

// One parameter of a table defined by engine SQL text.
struct QueryParameter {
    struct NamedValue {
        core::wstring names[3];
        core::GenericValue value;
    };
    core::wstring names[3];
    int32_t kind = 0;
    std::vector<core::InterfacePtr<core::IUnknown>> objects;
    std::vector<NamedValue> values;
    core::TypeDomainPattern types;
};

// Answers for a query source whose own text is empty (slots 3-5 take the arguments of
// IQuerySource slots 12-14, slot 3 without the all-rows flag).
class IQuerySourceDelegate : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{766F84A0-1175-4265-B5D2-07FCAB5E55F7}");
    // slot 3: the text for the parameter values; `fields` is passed on, not read by every delegate;
    // `infobase` is the query's context.
    virtual void sqlText(core::wstring& out, const std::vector<core::GenericValue>& parameters,
                         const ColumnList& fields, core::IUnknown* infobase,
                         std::vector<core::CompositeID>& columnIds) = 0;
    virtual void columnIds(core::IUnknown* first, std::vector<core::CompositeID>& out) = 0;  // slot 4
    virtual void columnIdsFor(core::IUnknown* first, core::IUnknown* second,
                              std::vector<core::CompositeID>& out) = 0;  // slot 5
};

// Answered beside IQuerySourceDelegate by a delegate whose text depends on whether the query asks
// for every row: the query source then calls this in place of the delegate's slot 3.
class IQuerySourceDelegateRows : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A86434A3-B609-41FF-9236-8B7F5D8CD4CF}");
    virtual void sqlTextForRows(core::wstring& out, const std::vector<core::GenericValue>& parameters,
                                const ColumnList& fields, core::IUnknown* infobase,
                                std::vector<core::CompositeID>& columnIds,
                                bool allRows) = 0;  // slot 3
};

class IQuerySource : public ITableSource {
public:
    static constexpr core::GUID iid = core::make_guid("{240B0EEA-3F38-4367-949A-C9308C223249}");
    static bool also_answers(const core::GUID& riid) { return riid == ITableSource::iid; }
    virtual const std::vector<QueryParameter>& parameters() = 0;  // slot 11
    // slot 12: the engine SQL text for the parameter values; `fields` are the fields a query reads
    // of it, `infobase` the infobase the query runs in (an IInfoBase, or null), `allRows` whether
    // every row is asked for.
    virtual void sqlText(core::wstring& out, const std::vector<core::GenericValue>& parameters,
                         const ColumnList& fields, core::IUnknown* infobase, std::vector<core::CompositeID>& columnIds,
                         bool allRows) = 0;
    virtual void columnIds(core::IUnknown* first, std::vector<core::CompositeID>& out) = 0;  // slot 13
    virtual void columnIdsFor(core::IUnknown* first, core::IUnknown* second,
                              std::vector<core::CompositeID>& out) = 0;  // slot 14
};

// The columns a query-defined table gives for its parameter values, answered beside IQuerySource
// by the tables whose columns depend on them. A table that does not answer it gives its own
// columns whatever the values.
class IQuerySourceColumns : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{6F1D2C84-93A7-4E0B-8C5D-2B7E41A9F360}");
    // slot 3: the columns for these parameter values. May raise DBViewSelectException.
    virtual void columnsFor(const std::vector<core::GenericValue>& parameters, ColumnList& out) = 0;
    // slot 4: the same for a query that reads only `fields` of the table (its own column objects),
    // so that the table can limit itself to them.
    virtual void columnsForFields(const std::vector<core::GenericValue>& parameters, const ColumnList& fields,
                                  ColumnList& out) = 0;
};

// The descriptor of a class of stored objects kept in a table of its own.
class IObjectClass : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{EDE4BD22-12C5-48C8-BEC8-9AB29C6715B3}");
    virtual core::GUID metadataId() = 0;               // slot 3: also the type id of its references
    virtual core::GUID secondId() = 0;                 // slot 4
    virtual core::GUID referenceClassId() = 0;         // slot 5
    virtual core::GUID storedObjectClassId() = 0;      // slot 6
    virtual IColumn* keyColumn() = 0;                  // slot 7: no new reference
    virtual core::IUnknown* secondObject() = 0;        // slot 8
    virtual core::IUnknown* presentationHolder() = 0;  // slot 9: answers IRefColumn
    virtual void presentation(core::wstring& out, const std::vector<core::Value>& values) = 0;  // 10
};

// What the metadata classes hand to a column descriptor (a reference column takes only the names,
// presentation, owner, id and types).
struct ColumnSetup {
    core::wstring names[3];
    core::wstring presentation;
    core::InterfacePtr<core::IUnknown> owner;
    core::CompositeID id;
    core::TypeDomainPattern types;
    core::wstring physicalName;  // the stored name, or the purpose when metadataId is not null
    core::GUID metadataId;
    core::wstring suffix;
};

class IDataColumnSetup : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{DA9EEB68-195D-4013-A17C-BC61108E974F}");
    virtual void setup(const ColumnSetup& core, uint8_t flag, const DataColumnIds& ids,
                       const core::CompositeID& secondId) = 0;  // slot 3
};

class IRefColumnSetup : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{85D57BDC-045D-47CE-9CEF-89A46538FC00}");
    virtual void setup(const ColumnSetup& core, const ColumnList& presentationColumns, core::IUnknown* target,
                       bool firstFlag, bool secondFlag) = 0;  // slot 3
};

class ICompositeColumnSetup : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{8ECCC327-0412-4396-942D-663D725546ED}");
    virtual void setup(const ColumnSetup& core, const ColumnList& subColumns) = 0;  // slot 3
};

// What the metadata classes hand to a table source.
struct TableSetup {
    core::wstring names[3];  // an empty name 0 takes the names from the owner
    core::wstring presentation;
    core::InterfacePtr<core::IUnknown> owner;
    int32_t kind = 0;
    ColumnList columns;
    std::vector<core::InterfacePtr<core::IUnknown>> extra;
};

using UnknownList = std::vector<core::InterfacePtr<core::IUnknown>>;

// The holders that a table source hands out on request, each filled by its setup slot.
class ITableSourceSetup : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{7CC91206-A258-42A8-A5AB-4C53942F3E17}");
    virtual void setup(const TableSetup& table, const core::wstring& physicalName,
                       const core::GUID& metadataId) = 0;  // slot 3
    // The table's IObjectClass: metadata id, second id, reference class, stored-object class; the
    // key column, a second object, the presentation-column holder.
    virtual void setObjectClass(const core::GUID (&ids)[4], IColumn* keyColumn, core::IUnknown* second,
                                core::IUnknown* presentationHolder) = 0;                                 // slot 4
    virtual void setLinks(const UnknownList& items, core::IUnknown* first, core::IUnknown* second) = 0;  // 5
    virtual void setParts(core::IUnknown* object, const UnknownList& items, int32_t value) = 0;          // 6
    virtual void setItems(const UnknownList& items) = 0;                                                 // 7
    virtual void setIds(const std::vector<core::GUID>& ids) = 0;                                         // 8
};

class IQuerySourceSetup : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A6E9EF5F-5DCB-4B0A-A0F2-AE77D8187AFD}");
    virtual void setup(const TableSetup& table, const core::wstring& sqlText, IQuerySourceDelegate* delegate,
                       const std::vector<QueryParameter>& parameters) = 0;  // slot 3
};

// The holders' own faces (besides IObjectClass).
// The owner aspect of a record table (a table without a reference of its own): its fields (slot
// 3), the field naming the owner object or null (slot 4), and the data value of a record made from
// the record's values of the aspect's fields, in their order (slot 5; `out` is left as it is when
// the aspect was given no IRecordDataValue object to make it).
class ITableLinks : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{3EDB7181-E633-415C-A001-499D28C11F4B}");
    virtual const UnknownList& items() = 0;                                                // slot 3
    virtual core::IUnknown* first() = 0;                                                   // slot 4
    virtual void dataValue(core::Value& out, const std::vector<core::Value>& values) = 0;  // slot 5
};

// What the second object given to a record table's owner aspect (ITableSourceSetup slot 5)
// answers: the data value that stands for one record (a record key, say), made from the record's
// values of the aspect's fields (ITableLinks slot 3), in their order; ITableLinks slot 5 asks it.
class IRecordDataValue : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{6C0E8F3A-5B27-4D91-A4E6-2F8B1D7C9A53}");
    virtual void dataValue(core::Value& out, const std::vector<core::Value>& values) = 0;  // slot 3
};

class ITableParts : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{4FBF97F0-35E5-4799-ABC0-11A0979B74BE}");
    virtual core::IUnknown* object() = 0;    // slot 3
    virtual const UnknownList& items() = 0;  // slot 4
};

class ITableItems : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{AE0F5F41-63CB-45A7-94AE-A2FB43ADEBAB}");
    virtual const UnknownList& items() = 0;  // slot 3
};

// The restructuring reads the ids of a table source's stored parts through it.
class ITableIds : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{40ED4C21-A6A4-4091-96EB-A3297F308F2D}");
    virtual const std::vector<core::GUID>& ids() = 0;  // slot 3
};

// An object that stands for a table (a query sees the table through it).
class ITableWrapper : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{AAEB2D30-860E-474D-863A-8777E44EC97A}");
    virtual core::InterfacePtr<ITableSource> table() = 0;  // slot 3
};

// The components of category ITableSourceProvider::iid hand out the tables of a configuration.
class ITableSourceProvider : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{0A7FEA78-70D2-4888-8879-C7269506C3D8}");
    struct CompositeType {
        core::GUID typeId;
        core::TypeDomainPattern types;
    };
    virtual void tableSources(core::IUnknown* configuration, TableSourceList& out) = 0;                 // 3
    virtual void compositeTypes(core::IUnknown* configuration, std::vector<CompositeType>& out) = 0;    // 4
    virtual void addReferenceTypes(core::IUnknown* configuration, core::TypeDomainPattern& types) = 0;  // 5
};

// A provider that describes the tables of the physical schema itself (not the configuration's):
// the object class registry asks it after every other provider, and only when none of them
// described a table, handing it the schema in force first. Without a schema it describes nothing.
class ISchemaTableSourceProvider : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{6B1E92D4-3C5A-4F07-8D2B-9A4E7C1F5036}");
    virtual void setSchema(IDBSchema* schema) = 0;  // slot 3
};

inline constexpr core::GUID CLSID_DataColumn = core::make_guid("{8B69265D-847A-4016-B36E-9F82FF898BBA}");
inline constexpr core::GUID CLSID_RefColumn = core::make_guid("{B7A381B5-24DB-4658-B546-F19E07CB60DD}");
inline constexpr core::GUID CLSID_CompositeColumn = core::make_guid("{2FF88AC5-CF09-4AE2-8FD9-52C3832C4B2F}");
inline constexpr core::GUID CLSID_TableSource = core::make_guid("{55F8676A-E479-4EE4-BE26-5DC6E2C8865C}");
inline constexpr core::GUID CLSID_QuerySource = core::make_guid("{EB28C11E-D342-408F-BE51-7B75CD7D96D6}");

}  // namespace korvane
