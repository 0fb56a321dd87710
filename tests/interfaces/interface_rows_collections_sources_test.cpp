// Slot, shape and end rows of the interfaces of result groupings, the file engine's indexes and
// keys, collections, line values, line numbers, column sources, module references, bookmarks, list
// settings, packing, point-of-time parameters, profiles, persistence storages and query
// descriptions and sources, in the style of interface_slots_test.cpp and interface_shapes_test.cpp.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "database/run/line_number_service.h"
#include "globalctx/point_of_time.h"
#include "globalctx/reference_search.h"
#include "interfaces/config_storage.h"
#include "interfaces/interface_rows.h"
#include "interfaces/list_settings.h"
#include "interfaces/md_column_source.h"
#include "interfaces/md_object.h"
#include "interfaces/query.h"
#include "interfaces/query_description.h"
#include "interfaces/script_modules.h"
#include "interfaces/table_source.h"
#include "platform/core/child_contexts.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/packing_filter.h"
#include "platform/core/persistence_storage.h"
#include "platform/engine/interfaces.h"
#include "query/results/group_row_handle.h"
#include "query/results/value_list_order.h"

namespace rows_collections_sources {

using namespace korvane;
using interface_rows::check;
using interface_rows::InterfaceTable;

// An operation of two arguments that returns its first one (a reference the caller passed in).
template <class M>
struct ReturnsFirstOfTwo : std::false_type {};
template <class C, class R, class A, class B>
struct ReturnsFirstOfTwo<R (C::*)(A, B)> : std::is_same<R, A> {};

TEST(InterfaceSlots, GroupingsEngineCollectionsAndLineNumbers) {
    check({
        // A group row handle's primary interface: only query-interface, add-reference and release.
        InterfaceTable{"query::IGroupRowHandleObject",
                       &query::IGroupRowHandleObject::iid,
                       core::make_guid("{5489E203-9A09-42D9-A93B-159C76B11D1D}"),
                       {
                           END(query::IGroupRowHandleObject, 2),
                       }},
        // A group value list's primary interface: no operations beyond the first three.
        InterfaceTable{"query::IGroupValueListObject",
                       &query::IGroupValueListObject::iid,
                       core::make_guid("{62E58364-F750-40D6-9EA6-6D6B62DEF066}"),
                       {
                           END(query::IGroupValueListObject, 2),
                       }},
        // The file engine's index: the operations its callers use, 6 column (out, number),
        // 9 definition (out), 11 newKey (out); the others are left open and no id is given.
        InterfaceTable{"lodrix::IIndex",
                       &lodrix::IIndex::iid,
                       std::nullopt,
                       {
                           OP(lodrix::IIndex, column, 6),
                           OP(lodrix::IIndex, definition, 9),
                           OP(lodrix::IIndex, newKey, 11),
                       }},
        // The file engine's key: 4 setLength (whole columns, characters of the next), 5 setBinder;
        // slot 3 is left open and no id is given.
        InterfaceTable{"lodrix::IKey",
                       &lodrix::IKey::iid,
                       std::nullopt,
                       {
                           OP(lodrix::IKey, setLength, 4),
                           OP(lodrix::IKey, setBinder, 5),
                       }},
        // The platform's enumerator over numbered values: its first own operation takes the values.
        InterfaceTable{"core::IIndexedEnumerator",
                       &core::IIndexedEnumerator::iid,
                       core::make_guid("{4F226CE0-B9AB-11D5-A3C1-0050BAE0A776}"),
                       {
                           OP(core::IIndexedEnumerator, attach, 3),
                       }},
        // The platform's key-and-value pair: its first own operation takes the key and the value.
        InterfaceTable{"core::IKeyAndValue",
                       &core::IKeyAndValue::iid,
                       core::make_guid("{4D87E4FC-64D6-463B-9DF8-51A647D5B259}"),
                       {
                           OP(core::IKeyAndValue, set, 3),
                       }},
        // Lines by value: three operations, each with two arguments, the first returned.
        InterfaceTable{"core::IK5LineValues",
                       &core::IK5LineValues::iid,
                       core::make_guid("{F4B97679-43E0-4789-9B63-8313B6077CED}"),
                       {
                           OP_AS(core::IK5LineValues, "operation 3 (header: lineOfValue)", lineOfValue, 3),
                           OP_AS(core::IK5LineValues, "operation 4 (header: lineValue)", lineValue, 4),
                           OP_AS(core::IK5LineValues, "operation 5 (header: linePresentation)", linePresentation, 5),
                           END(core::IK5LineValues, 5),
                       }},
        // The line-number allocator's service interface (its category): nextLineNumber.
        InterfaceTable{"ILineNumberService",
                       &ILineNumberService::iid,
                       core::make_guid("{CF9A8CA4-B36D-4831-BB15-E2755650461C}"),
                       {
                           OP(ILineNumberService, nextLineNumber, 3),
                           END(ILineNumberService, 3),
                       }},
        // The line-number service's writes: the module's own, beside the service's table.
        InterfaceTable{"ILineNumberWrites",
                       &ILineNumberWrites::iid,
                       std::nullopt,
                       {
                           OP(ILineNumberWrites, beginWrite, 3),
                           OP(ILineNumberWrites, endWrite, 4),
                           OP(ILineNumberWrites, nextLineNumberInWrite, 5),
                           END(ILineNumberWrites, 5),
                       }},
        // A bookmark of the reference search's object view: element, setElement, clear.
        InterfaceTable{"IObjectBookmark",
                       &IObjectBookmark::iid,
                       core::make_guid("{2B8AA18F-5468-4154-B340-79AD8CA80CBD}"),
                       {
                           OP(IObjectBookmark, element, 3),
                           OP(IObjectBookmark, setElement, 4),
                           OP(IObjectBookmark, clear, 5),
                           END(IObjectBookmark, 5),
                       }},
        // A line's bookmark: an interface without operations of its own.
        InterfaceTable{"core::IK5Bookmark",
                       &core::IK5Bookmark::iid,
                       core::make_guid("{379295BF-7FC0-4B26-9B8B-B14505719EDC}"),
                       {
                           END(core::IK5Bookmark, 2),
                       }},
        // The persistence storages: 3 the list stream, 4 a binary object for the next payload; the
        // rest is left open.
        InterfaceTable{
            "core::IOutPersistenceStorage",
            &core::IOutPersistenceStorage::iid,
            core::make_guid("{24865123-AB36-11D4-B9A4-008048DA0334}"),
            {
                OP_AS(core::IOutPersistenceStorage, "operation 3 (header: stream)", stream, 3),
                OP_AS(core::IOutPersistenceStorage, "operation 4 (header: newBinaryObject)", newBinaryObject, 4),
            }},
        InterfaceTable{
            "core::IInPersistenceStorage",
            &core::IInPersistenceStorage::iid,
            core::make_guid("{24865124-AB36-11D4-B9A4-008048DA0334}"),
            {
                OP_AS(core::IInPersistenceStorage, "operation 3 (header: stream)", stream, 3),
                OP_AS(core::IInPersistenceStorage, "operation 4 (header: nextBinaryObject)", nextBinaryObject, 4),
            }},
        // The packing writer's attach interface: its attach operation takes the destination file
        // and the level; its slot is not given, so only the id is held here (the type below).
        InterfaceTable{"core::IPackingAttach",
                       &core::IPackingAttach::iid,
                       core::make_guid("{AB1D28A0-5C6C-11D4-8497-008048DA06DF}"),
                       {}},
    });
}

TEST(InterfaceSlots, ColumnSourcesModulesAndListSettings) {
    check({
        // Column source of tabular parts: columnCount, columnId, fillColumnInfo.
        InterfaceTable{"IMDColumnSource",
                       &IMDColumnSource::iid,
                       core::make_guid("{EC9E1656-A29A-4864-B73B-C02C7E9D6A10}"),
                       {
                           OP(IMDColumnSource, columnCount, 3),
                           OP(IMDColumnSource, columnId, 4),
                           OP(IMDColumnSource, fillColumnInfo, 5),
                           END(IMDColumnSource, 5),
                       }},
        // Its binding interface: the same three, then attach.
        InterfaceTable{"IMDColumnSourceBinding",
                       &IMDColumnSourceBinding::iid,
                       core::make_guid("{9D22C036-5341-469D-A014-0F4972805EB8}"),
                       {
                           OP(IMDColumnSourceBinding, columnCount, 3),
                           OP(IMDColumnSourceBinding, columnId, 4),
                           OP(IMDColumnSourceBinding, fillColumnInfo, 5),
                           OP(IMDColumnSourceBinding, attach, 6),
                           END(IMDColumnSourceBinding, 6),
                       }},
        // A module reference: getURL, getObjectId, getPropertyId, getContentId, compare.
        InterfaceTable{"IModuleRef",
                       &IModuleRef::iid,
                       core::make_guid("{7EA7D0F6-4C41-478A-9A43-96904D669F24}"),
                       {
                           OP(IModuleRef, getURL, 3),
                           OP(IModuleRef, getObjectId, 4),
                           OP(IModuleRef, getPropertyId, 5),
                           OP(IModuleRef, getContentId, 6),
                           OP(IModuleRef, compare, 7),
                           END(IModuleRef, 7),
                       }},
        // Told of every change of an order: operation 3, no arguments.
        InterfaceTable{"IOrderSink",
                       &IOrderSink::iid,
                       core::make_guid("{FF7A36B1-63D3-4052-951A-905518A2B17F}"),
                       {
                           OP_AS(IOrderSink, "operation 3 (header: orderChanged)", orderChanged, 3),
                       }},
        // OrderSetting's change sink: its sinks are notified through operation 3.
        InterfaceTable{"IOrderSettingSink",
                       &IOrderSettingSink::iid,
                       core::make_guid("{8FBC1C65-1AAF-48CE-8F15-DEDE0FDCC9FA}"),
                       {
                           OP_AS(IOrderSettingSink, "operation 3 (header: settingsChanged)", settingsChanged, 3),
                       }},
        // OrderSetting's entry sink: operation 3 makes the collection notify its sinks.
        InterfaceTable{"IOrderingControlSink",
                       &IOrderingControlSink::iid,
                       core::make_guid("{27E4738E-1214-4234-941F-A146734B3690}"),
                       {
                           OP_AS(IOrderingControlSink, "operation 3 (header: controlChanged)", controlChanged, 3),
                       }},
        // Property access by id: 3 set, 4 get, 5 whether editable, 6 whether read only. (The
        // selection item's values are the same interface: ISelectionItemValues.)
        InterfaceTable{"IPropertiesById",
                       &IPropertiesById::iid,
                       core::make_guid("{C7E20ADB-7D36-40A1-BD51-10830BD48BE5}"),
                       {
                           OP_AS(IPropertiesById, "set a property by id (header: setById)", setById, 3),
                           OP_AS(IPropertiesById, "get a property by id (header: getById)", getById, 4),
                           OP_AS(IPropertiesById, "whether editable (header: isEditable)", isEditable, 5),
                           OP_AS(IPropertiesById, "whether read only (header: isReadOnly)", isReadOnly, 6),
                           END(IPropertiesById, 6),
                       }},
        // Property descriptions by id: the platform's child-context description under its name of
        // the list settings: 3 the count, 4 the id at an index, 5 the id -1, 6 the description.
        InterfaceTable{"IPropertyDescriptions",
                       &IPropertyDescriptions::iid,
                       core::make_guid("{174FD971-DF4E-4B5E-9EC6-A05527338A45}"),
                       {
                           OP_AS(IPropertyDescriptions, "describedCount (header: count)", count, 3),
                           OP_AS(IPropertyDescriptions, "describedId (header: childId)", childId, 4),
                           OP_AS(IPropertyDescriptions, "wholeId (header: noChildId)", noChildId, 5),
                           OP_AS(IPropertyDescriptions, "describe (header: childInfo)", childInfo, 6),
                           END(IPropertyDescriptions, 6),
                       }},
        // PointOfTime's constructor parameters: makeFromParams, ctorParams.
        InterfaceTable{"IPointOfTimeParams",
                       &IPointOfTimeParams::iid,
                       core::make_guid("{35B8C45B-1B38-4C7C-9885-A5A2EFF79897}"),
                       {
                           OP(IPointOfTimeParams, makeFromParams, 3),
                           OP(IPointOfTimeParams, ctorParams, 4),
                           END(IPointOfTimeParams, 4),
                       }},
        // Profile objects: operation 3 gives a profile its URL text.
        InterfaceTable{"IProfile",
                       &IProfile::iid,
                       core::make_guid("{9CD0CA00-5BC0-11D4-9418-008048DA11F9}"),
                       {
                           OP_AS(IProfile, "operation 3 (header: setURL)", setURL, 3),
                       }},
    });
}

TEST(InterfaceSlots, QueryDescriptionsAndSources) {
    check({
        // A described query's column: 3 alias, 4 viewFlag, 5 the expression value, 6 resultType.
        InterfaceTable{"IQueryColumnInfo",
                       &IQueryColumnInfo::iid,
                       core::make_guid("{E16F948D-A39C-4CC3-BF96-F16E58C574E1}"),
                       {
                           OP_AS(IQueryColumnInfo, "alias (header: name)", name, 3),
                           OP_AS(IQueryColumnInfo, "viewFlag (header: aliasGiven)", aliasGiven, 4),
                           OP_AS(IQueryColumnInfo, "node's asValue (header: expression)", expression, 5),
                           OP_AS(IQueryColumnInfo, "resultType (header: valueType)", valueType, 6),
                           END(IQueryColumnInfo, 6),
                       }},
        // The query context's set-up interface: operation 3 setUp (table directory, configuration).
        InterfaceTable{"IQueryContextSetup",
                       &IQueryContextSetup::iid,
                       core::make_guid("{ADD018DE-6541-4103-B111-5615D4E28265}"),
                       {
                           OP(IQueryContextSetup, setUp, 3),
                       }},
        // A query source's delegate: 3 the SQL text, 4 and 5 the column ids.
        InterfaceTable{"IQuerySourceDelegate",
                       &IQuerySourceDelegate::iid,
                       core::make_guid("{766F84A0-1175-4265-B5D2-07FCAB5E55F7}"),
                       {
                           OP_AS(IQuerySourceDelegate, "slot 3 (header: sqlText)", sqlText, 3),
                           OP_AS(IQuerySourceDelegate, "slot 4 (header: columnIds)", columnIds, 4),
                           OP_AS(IQuerySourceDelegate, "slot 5 (header: columnIdsFor)", columnIdsFor, 5),
                           END(IQuerySourceDelegate, 5),
                       }},
        // A query source's setup interface: slot 3 fills the table core, then the SQL text, the
        // delegate and the parameter descriptions; only the table source's setup goes on past 3.
        InterfaceTable{"IQuerySourceSetup",
                       &IQuerySourceSetup::iid,
                       core::make_guid("{A6E9EF5F-5DCB-4B0A-A0F2-AE77D8187AFD}"),
                       {
                           OP(IQuerySourceSetup, setup, 3),
                           END(IQuerySourceSetup, 3),
                       }},
    });
}

// Shapes.

// lodrix::IIndex: column (out, number), definition (out, a definition text), newKey (out).
OPERATION_TYPE(lodrix::IIndex, column, void (lodrix::IIndex::*)(core::InterfacePtr<lodrix::IColumn>&, int32_t));
OPERATION_TYPE(lodrix::IIndex, definition, void (lodrix::IIndex::*)(core::wstring&));
OPERATION_TYPE(lodrix::IIndex, newKey, void (lodrix::IIndex::*)(core::InterfacePtr<lodrix::IKey>&));

// lodrix::IKey: setLength (whole columns, characters of the next), setBinder (key binder).
OPERATION_TYPE(lodrix::IKey, setLength, void (lodrix::IKey::*)(int32_t, int32_t));
OPERATION_TYPE(lodrix::IKey, setBinder, void (lodrix::IKey::*)(lodrix::IKeyBinder*));

// core::IIndexedEnumerator: attach (the collection's numbered values).
OPERATION_TYPE(core::IIndexedEnumerator, attach, void (core::IIndexedEnumerator::*)(core::IIndexedValues*));

// core::IKeyAndValue: set (key, value).
OPERATION_TYPE(core::IKeyAndValue, set, void (core::IKeyAndValue::*)(const core::Value&, const core::Value&));

// core::IK5LineValues: each operation takes two arguments and returns the first.
static_assert(ReturnsFirstOfTwo<decltype(&core::IK5LineValues::lineOfValue)>::value, "lineOfValue");
static_assert(ReturnsFirstOfTwo<decltype(&core::IK5LineValues::lineValue)>::value, "lineValue");
static_assert(ReturnsFirstOfTwo<decltype(&core::IK5LineValues::linePresentation)>::value, "linePresentation");

// ILineNumberService: nextLineNumber (nested table, its physical name, the owner's 16 bytes, the
// component, readExisting) -> int.
OPERATION_TYPE(ILineNumberService, nextLineNumber,
               int32_t (ILineNumberService::*)(const DBTable*, const core::wstring&, const uint8_t (&)[16],
                                               DataBaseImpl*, int32_t));

// IObjectBookmark: element () -> the search object or null (opaque outside the reference search),
// setElement (it), clear ().
OPERATION_TYPE(IObjectBookmark, element, void* (IObjectBookmark::*)());
OPERATION_TYPE(IObjectBookmark, setElement, void (IObjectBookmark::*)(void*));
OPERATION_TYPE(IObjectBookmark, clear, void (IObjectBookmark::*)());

// The persistence storages: the list stream; a binary object, a core file.
OPERATION_TYPE(core::IOutPersistenceStorage, stream, core::ListOutStream& (core::IOutPersistenceStorage::*)());
OPERATION_TYPE(core::IOutPersistenceStorage, newBinaryObject,
               core::InterfacePtr<core::IFile> (core::IOutPersistenceStorage::*)());
OPERATION_TYPE(core::IInPersistenceStorage, stream, core::ListInStream& (core::IInPersistenceStorage::*)());
OPERATION_TYPE(core::IInPersistenceStorage, nextBinaryObject,
               core::InterfacePtr<core::IFile> (core::IInPersistenceStorage::*)());

// core::IPackingAttach: attach (destination file, level).
OPERATION_TYPE(core::IPackingAttach, attach, void (core::IPackingAttach::*)(core::IFile*, int));

// IMDColumnSource: columnCount -> number; columnId (out composite id, i); fillColumnInfo
// (composite id, out description, language code) -> bool. IMDColumnSourceBinding: attach (owner,
// column class GUID).
OPERATION_TYPE(IMDColumnSource, columnCount, int32_t (IMDColumnSource::*)());
OPERATION_TYPE(IMDColumnSource, columnId, void (IMDColumnSource::*)(core::CompositeID&, int32_t));
OPERATION_TYPE(IMDColumnSource, fillColumnInfo,
               bool (IMDColumnSource::*)(const core::CompositeID&, MDColumnInfo&, const core::wstring&));
OPERATION_TYPE(IMDColumnSourceBinding, attach, void (IMDColumnSourceBinding::*)(IMDObject*, const core::GUID&));

// IModuleRef: the address of the URL, of each GUID; compare (another module reference) -> -1, 0, 1.
OPERATION_TYPE(IModuleRef, getURL, const core::URL& (IModuleRef::*)());
OPERATION_TYPE(IModuleRef, getObjectId, const core::GUID& (IModuleRef::*)());
OPERATION_TYPE(IModuleRef, getPropertyId, const core::GUID& (IModuleRef::*)());
OPERATION_TYPE(IModuleRef, getContentId, const core::GUID& (IModuleRef::*)());
OPERATION_TYPE(IModuleRef, compare, int32_t (IModuleRef::*)(IModuleRef*));

// IOrderSink: operation 3 takes no arguments.
OPERATION_TYPE(IOrderSink, orderChanged, void (IOrderSink::*)());

// IPropertiesById: 5 and 6 answer whether (the value types of 3 and 4 are listed with the report).
OPERATION_TYPE(IPropertiesById, isEditable, bool (IPropertiesById::*)());
OPERATION_TYPE(IPropertiesById, isReadOnly, bool (IPropertiesById::*)());

// IPointOfTimeParams: makeFromParams (out value, params), ctorParams (out params, value).
OPERATION_TYPE(IPointOfTimeParams, makeFromParams,
               void (IPointOfTimeParams::*)(core::Value&, const std::vector<core::Value>&));
OPERATION_TYPE(IPointOfTimeParams, ctorParams,
               void (IPointOfTimeParams::*)(std::vector<core::Value>&, const core::Value&));

// IProfile: operation 3 takes the URL text.
OPERATION_TYPE(IProfile, setURL, void (IProfile::*)(const core::wstring&));

// IQueryColumnInfo: a copy of alias, viewFlag, the node's asValue, a copy of resultType.
OPERATION_TYPE(IQueryColumnInfo, name, core::wstring (IQueryColumnInfo::*)());
OPERATION_TYPE(IQueryColumnInfo, aliasGiven, bool (IQueryColumnInfo::*)());
OPERATION_TYPE(IQueryColumnInfo, expression, core::InterfacePtr<IQueryExpression> (IQueryColumnInfo::*)());
OPERATION_TYPE(IQueryColumnInfo, valueType, core::TypeDomainPattern (IQueryColumnInfo::*)());

// IQueryContextSetup: setUp (table directory, configuration); no directory type is declared, so
// the directory goes as IUnknown.
OPERATION_TYPE(IQueryContextSetup, setUp, void (IQueryContextSetup::*)(core::IUnknown*, IConfiguration*));

// IQuerySourceDelegate: slot 3 (out wide string, the table's parameter values, a third argument
// that is not read, query context, out list of composite ids). Slots 4 and 5: see the note below.
OPERATION_TYPE(IQuerySourceDelegate, sqlText,
               void (IQuerySourceDelegate::*)(core::wstring&, const std::vector<core::GenericValue>&, const ColumnList&,
                                              core::IUnknown*, std::vector<core::CompositeID>&));
// Slots 4 and 5 take three and four arguments in the delegate's table, each ending with the out
// list of composite ids; the header's take two and three (the same as IQuerySource's slots 13
// and 14, whose arguments the delegate's take), and the table does not say which argument they
// lack, so no shape row holds them here.

// The header's name of the metadata object reference's value interface (rows under
// IMDObjectRefValue in interface_slots_test.cpp).
static_assert(std::is_same_v<IMDContentItem, IMDObjectRefValue>);

}  // namespace rows_collections_sources
