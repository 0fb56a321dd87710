// Operation rows of the remaining interfaces whose operations the descriptions place: query
// descriptions, the file engine's table and record exchange, record locks, table-source setup and
// holders, reference search bookmarks and visitors, the result-row locator, tabular-part rows and
// their factory, rows collections, script call events and the script engine, selection items,
// stream filters, temporary files, value arrays, value lists and value-table event items. Per
// interface its id and, per operation, the slot its table gives beside the slot computed from the
// member pointer (END where the table gives the whole list); below, the operation types the
// descriptions give precisely, checked at compile time.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "globalctx/reference_search.h"
#include "globalctx/selection_item.h"
#include "interfaces/engine_connection.h"
#include "interfaces/interface_rows.h"
#include "interfaces/query.h"
#include "interfaces/query_description.h"
#include "interfaces/query_result.h"
#include "interfaces/reference_holder.h"
#include "interfaces/script_modules.h"
#include "interfaces/table_source.h"
#include "interfaces/tabular_part_table.h"
#include "platform/core/packing_filter.h"
#include "platform/core/rows_collection.h"
#include "platform/core/temp_file.h"
#include "platform/core/value_array.h"
#include "platform/core/value_list.h"
#include "platform/core/value_table_interfaces.h"
#include "platform/engine/interfaces.h"
#include "platform/host/script_engine.h"

namespace rows_tables_scripts {

using namespace korvane;
using interface_rows::check;
using interface_rows::InterfaceTable;

TEST(InterfaceSlots, QueryDescriptionViewsAndResultLocator) {
    check({
        // TOTALS-grouping view of a query description: operations 3 to 11, the whole list.
        InterfaceTable{"ITotalsGroupingView",
                       &ITotalsGroupingView::iid,
                       core::make_guid("{9FF9899D-23F8-4C52-9D37-68038A3FA1D5}"),
                       {
                           OP(ITotalsGroupingView, selectIndex, 3),
                           OP(ITotalsGroupingView, reserved, 4),
                           OP(ITotalsGroupingView, expression, 5),
                           OP(ITotalsGroupingView, groupsByValues, 6),
                           OP(ITotalsGroupingView, hierarchy, 7),
                           OP(ITotalsGroupingView, overall, 8),
                           OP(ITotalsGroupingView, periods, 9),
                           OP(ITotalsGroupingView, name, 10),
                           OP(ITotalsGroupingView, hasFurther, 11),
                           END(ITotalsGroupingView, 11),
                       }},
        // Row locator of a result: an internal base with no id and no component-model operations,
        // whose one operation is locateRow.
        InterfaceTable{"IResultRowLocator",
                       nullptr,
                       std::nullopt,
                       {
                           OP(IResultRowLocator, locateRow, 0),
                           END(IResultRowLocator, 0),
                       }},
    });
}

TEST(InterfaceSlots, FileEngineTableAndRecordExchange) {
    using lodrix::IColumn;
    using lodrix::IRecordExchange;
    check({
        // The engine's table: the operations its callers use (the others are the engine's own).
        InterfaceTable{
            "lodrix::ITable",
            &lodrix::ITable::iid,
            core::make_guid("{21519C84-F8D7-11D3-B969-008048DA0334}"),
            {
                OP_CAST(lodrix::ITable, "column (out, name)",
                        void(lodrix::ITable::*)(core::InterfacePtr<IColumn>&, const core::wstring&), column, 6),
                OP_CAST(lodrix::ITable, "column (out, number)",
                        void(lodrix::ITable::*)(core::InterfacePtr<IColumn>&, int32_t), column, 7),
                OP(lodrix::ITable, indexCount, 9),
                OP_CAST(lodrix::ITable, "index (out, name)",
                        void(lodrix::ITable::*)(core::InterfacePtr<lodrix::IIndex>&, const core::wstring&), index, 10),
                OP_CAST(lodrix::ITable, "index (out, number)",
                        void(lodrix::ITable::*)(core::InterfacePtr<lodrix::IIndex>&, int32_t), index, 11),
                OP(lodrix::ITable, createIndex, 12),
                OP(lodrix::ITable, dropIndex, 13),
                OP(lodrix::ITable, reset, 14),
                OP(lodrix::ITable, openCursor, 16),
                OP(lodrix::ITable, lock, 17),
            }},
        // The record exchange the engine hands to binders: key values, whether values can be read,
        // and record values by column number and by column object (the ones its callers use).
        InterfaceTable{"lodrix::IRecordExchange",
                       &IRecordExchange::iid,
                       core::make_guid("{21519C89-F8D7-11D3-B969-008048DA0334}"),
                       {
                           OP_CAST(IRecordExchange, "key wide string",
                                   void(IRecordExchange::*)(int32_t, const core::wstring&), keyString, 6),
                           OP_CAST(IRecordExchange, "key byte string",
                                   void(IRecordExchange::*)(int32_t, const lodrix::ByteString&), keyBytes, 8),
                           OP_CAST(IRecordExchange, "key byte string by column",
                                   void(IRecordExchange::*)(IColumn*, const lodrix::ByteString&), keyBytes, 9),
                           OP(IRecordExchange, isReading, 16),
                           OP_CAST(IRecordExchange, "wide string by number",
                                   void(IRecordExchange::*)(int32_t, core::wstring&, bool*), string, 27),
                           OP_CAST(IRecordExchange, "wide string by column",
                                   void(IRecordExchange::*)(IColumn*, core::wstring&, bool*), string, 28),
                           OP_CAST(IRecordExchange, "byte string by number",
                                   void(IRecordExchange::*)(int32_t, lodrix::ByteString&, bool*), bytes, 29),
                           OP_CAST(IRecordExchange, "byte string by column",
                                   void(IRecordExchange::*)(IColumn*, lodrix::ByteString&, bool*), bytes, 30),
                           OP_CAST(IRecordExchange, "boolean by number",
                                   void(IRecordExchange::*)(int32_t, bool&, bool*), boolean, 31),
                           OP_CAST(IRecordExchange, "boolean by column",
                                   void(IRecordExchange::*)(IColumn*, bool&, bool*), boolean, 32),
                           OP_CAST(IRecordExchange, "numeric by number",
                                   void(IRecordExchange::*)(int32_t, lodrix::Numeric&, bool*), numeric, 33),
                           OP_CAST(IRecordExchange, "numeric by column",
                                   void(IRecordExchange::*)(IColumn*, lodrix::Numeric&, bool*), numeric, 34),
                           OP_CAST(IRecordExchange, "32-bit integer by number",
                                   void(IRecordExchange::*)(int32_t, int32_t&, bool*), int32, 35),
                           OP_CAST(IRecordExchange, "date by number",
                                   void(IRecordExchange::*)(int32_t, lodrix::Date&, bool*), date, 37),
                           OP_CAST(IRecordExchange, "date by column",
                                   void(IRecordExchange::*)(IColumn*, lodrix::Date&, bool*), date, 38),
                           OP_CAST(IRecordExchange, "content by number",
                                   void(IRecordExchange::*)(int32_t, core::IFile*, bool*), content, 39),
                           OP_CAST(IRecordExchange, "content by column",
                                   void(IRecordExchange::*)(IColumn*, core::IFile*, bool*), content, 40),
                           OP_AS(IRecordExchange, "8 bytes by number", eightBytes, 41),
                       }},
        // The record-lock object of a connection's lockRecord: operation 3 tells whether the
        // locked record still exists.
        InterfaceTable{"IRecordLock",
                       &IRecordLock::iid,
                       core::make_guid("{B4616236-DCB5-4C3F-BFBB-D876239D4BC6}"),
                       {
                           OP(IRecordLock, recordExists, 3),
                       }},
    });
}

TEST(InterfaceSlots, TableSourceSetupAndHolders) {
    check({
        // Setup of a table source: slot 3 the table core, physical name and metadata id; slots 4
        // to 8 make, in this order, the holders of the object class, the links, the parts, the
        // items and the ids.
        InterfaceTable{"ITableSourceSetup",
                       &ITableSourceSetup::iid,
                       core::make_guid("{7CC91206-A258-42A8-A5AB-4C53942F3E17}"),
                       {
                           OP(ITableSourceSetup, setup, 3),
                           OP(ITableSourceSetup, setObjectClass, 4),
                           OP(ITableSourceSetup, setLinks, 5),
                           OP(ITableSourceSetup, setParts, 6),
                           OP(ITableSourceSetup, setItems, 7),
                           OP(ITableSourceSetup, setIds, 8),
                           END(ITableSourceSetup, 8),
                       }},
        // Setup of a reference column: slot 3 (the description gives slot 3 of each setup interface).
        InterfaceTable{"IRefColumnSetup",
                       &IRefColumnSetup::iid,
                       core::make_guid("{85D57BDC-045D-47CE-9CEF-89A46538FC00}"),
                       {
                           OP(IRefColumnSetup, setup, 3),
                       }},
        // The ids holder: its vector of ids from slot 3.
        InterfaceTable{"ITableIds",
                       &ITableIds::iid,
                       core::make_guid("{40ED4C21-A6A4-4091-96EB-A3297F308F2D}"),
                       {
                           OP(ITableIds, ids, 3),
                       }},
        // The key list of a record table: operation 3 the key fields.
        InterfaceTable{"ITableItems",
                       &ITableItems::iid,
                       core::make_guid("{AE0F5F41-63CB-45A7-94AE-A2FB43ADEBAB}"),
                       {
                           OP(ITableItems, items, 3),
                       }},
        // The owner aspect of a record table: operation 3 the owner fields, 4 the owner field (null
        // when the owner fields are selected), 5 the data value of a record made from the values
        // of its further columns.
        InterfaceTable{"ITableLinks",
                       &ITableLinks::iid,
                       core::make_guid("{3EDB7181-E633-415C-A001-499D28C11F4B}"),
                       {
                           OP_AS(ITableLinks, "owner fields", items, 3),
                           OP_AS(ITableLinks, "owner field", first, 4),
                           OP_AS(ITableLinks, "a record's data value", dataValue, 5),
                       }},
    });
}

TEST(InterfaceSlots, ReferenceSearchBookmarksAndVisitors) {
    check({
        // Bookmark of a line of the reference view: element, reference, kind, set, clear.
        InterfaceTable{"IReferenceBookmark",
                       &IReferenceBookmark::iid,
                       core::make_guid("{302AC898-42A3-4498-824C-A61CEBDD7906}"),
                       {
                           OP(IReferenceBookmark, element, 3),
                           OP(IReferenceBookmark, reference, 4),
                           OP(IReferenceBookmark, kind, 5),
                           OP(IReferenceBookmark, set, 6),
                           OP(IReferenceBookmark, clear, 7),
                           END(IReferenceBookmark, 7),
                       }},
        // The visitor a reference holder reports to: operation 3 one object's id, operation 4 an
        // id it may rename in place.
        InterfaceTable{"IReferenceVisitor",
                       &IReferenceVisitor::iid,
                       core::make_guid("{AC946F5C-8B2A-11D5-B99C-0050BAE0A95D}"),
                       {
                           OP(IReferenceVisitor, reference, 3),
                           OP(IReferenceVisitor, rename, 4),
                       }},
    });
}

TEST(InterfaceSlots, TabularPartRowsAndCollections) {
    check({
        // A tabular-part row: its type-object setter (one operation).
        InterfaceTable{"ITypeObjectSetter",
                       &ITypeObjectSetter::iid,
                       core::make_guid("{D51D6B14-3F6E-435E-B923-1FBE486E47D7}"),
                       {
                           OP(ITypeObjectSetter, setTypeObject, 3),
                           END(ITypeObjectSetter, 3),
                       }},
        // A tabular-part row: its attachment (attach, lineIterator).
        InterfaceTable{"ITabularPartRowAttach",
                       &ITabularPartRowAttach::iid,
                       core::make_guid("{51C05CF2-181C-4BA3-9246-3CFE70AED307}"),
                       {
                           OP(ITabularPartRowAttach, attach, 3),
                           OP(ITabularPartRowAttach, lineIterator, 4),
                           END(ITabularPartRowAttach, 4),
                       }},
        // The row factory's initialisation: one operation, init.
        InterfaceTable{"IRowFactoryInit",
                       &IRowFactoryInit::iid,
                       core::make_guid("{CD75EF2C-FCC5-4CBE-8F0A-26BD3ADD2EC5}"),
                       {
                           OP(IRowFactoryInit, init, 3),
                           END(IRowFactoryInit, 3),
                       }},
        // The platform's rows collection: its initialisation operation, the first after the three.
        InterfaceTable{"core::IRowsCollectionInit",
                       &core::IRowsCollectionInit::iid,
                       core::make_guid("{23B3F157-7E32-4870-85E4-23979F23A0D8}"),
                       {
                           OP(core::IRowsCollectionInit, init, 3),
                       }},
        // The item of a value table's row event: operation 3 the row.
        InterfaceTable{"core::IValueTableEventItem",
                       &core::IValueTableEventItem::iid,
                       core::make_guid("{A4088393-D07F-44F5-9B10-A9CEABE0ADDE}"),
                       {
                           OP(core::IValueTableEventItem, eventRow, 3),
                       }},
    });
}

TEST(InterfaceSlots, ScriptCallsAndEngine) {
    check({
        // Call events of the script call guard: 3, 5, 6 and 7 handed to the delegate, 4 enterCall,
        // 8 leaveCall; the whole list.
        InterfaceTable{"host::IScriptCallEvents",
                       &host::IScriptCallEvents::iid,
                       core::make_guid("{B50E7245-2659-11D4-B97C-008048DA0334}"),
                       {
                           OP(host::IScriptCallEvents, event3, 3),
                           OP_AS(host::IScriptCallEvents, "enterCall", enter, 4),
                           OP(host::IScriptCallEvents, event5, 5),
                           OP(host::IScriptCallEvents, event6, 6),
                           OP(host::IScriptCallEvents, event7, 7),
                           OP_AS(host::IScriptCallEvents, "leaveCall", leave, 8),
                           END(host::IScriptCallEvents, 8),
                       }},
        // The observer of script calls: operation 3 gives a text on entering a call, operation 4
        // takes it back on leaving.
        InterfaceTable{"IScriptCallObserver",
                       &IScriptCallObserver::iid,
                       core::make_guid("{12DECF5A-819B-4DF9-AB84-9EFF9E04A00A}"),
                       {
                           OP_AS(IScriptCallObserver, "operation 3 (entering)", enterCall, 3),
                           OP_AS(IScriptCallObserver, "operation 4 (leaving)", leaveCall, 4),
                       }},
        // The host's script compilation context: the operations the infobase calls (the module, the
        // mode, a global extension, a compilation symbol); the rest is the host's.
        InterfaceTable{"host::IScriptEngine",
                       &host::IScriptEngine::iid,
                       core::make_guid("{B50E7241-2659-11D4-B97C-008048DA0334}"),
                       {
                           OP_AS(host::IScriptEngine, "the module", setModule, 3),
                           OP_AS(host::IScriptEngine, "the mode (1)", setMode, 5),
                           OP_AS(host::IScriptEngine, "a context", addContext, 7),
                           OP_AS(host::IScriptEngine, "a compilation symbol", defineSymbol, 14),
                       }},
        // Initialisation of a SelectionItem value: operation 3 init.
        InterfaceTable{"ISelectionItemInit",
                       &ISelectionItemInit::iid,
                       core::make_guid("{CE1F95DF-83DB-46F8-A726-FEC1FFB35BBF}"),
                       {
                           OP(ISelectionItemInit, init, 3),
                       }},
    });
}

TEST(InterfaceSlots, PlatformFilesArraysAndLists) {
    check({
        // The packing stream filter: operation 3 attaches the file.
        InterfaceTable{"core::IStreamFilterAttach",
                       &core::IStreamFilterAttach::iid,
                       core::make_guid("{F10901A0-3BAC-11D4-8A57-008048DA06DF}"),
                       {
                           OP_AS(core::IStreamFilterAttach, "attach the file", attach, 3),
                       }},
        // A temporary file: its URL from the first operation, the size kept in memory through the
        // third (operation 5).
        InterfaceTable{"core::ITempFile",
                       &core::ITempFile::iid,
                       core::make_guid("{0C6E9F49-A3CA-4C45-B078-5871639BF726}"),
                       {
                           OP_AS(core::ITempFile, "the URL", fileURL, 3),
                           OP_AS(core::ITempFile, "the size kept in memory", setMemoryThreshold, 5),
                       }},
        // The platform's array: 3 the element of a value, 6 emptied (with 0), 7 an element
        // appended.
        InterfaceTable{"core::IValueArray",
                       &core::IValueArray::iid,
                       core::make_guid("{B98D9CE2-D69F-4A6A-B49E-B25416CD866F}"),
                       {
                           OP_AS(core::IValueArray, "the element of a value", makeElement, 3),
                           OP_AS(core::IValueArray, "empty (0)", clear, 6),
                           OP_AS(core::IValueArray, "append", append, 7),
                       }},
        // The platform's value list: 3 emptied (with 0), 4 the number of entries, 6 the entry at
        // a zero-based index, 11 an item added.
        InterfaceTable{"core::IValueList",
                       &core::IValueList::iid,
                       core::make_guid("{1A440940-2AAD-4F75-A15B-CAD156CCBC42}"),
                       {
                           OP_AS(core::IValueList, "empty (0)", clear, 3),
                           OP_AS(core::IValueList, "the number of entries", count, 4),
                           OP_AS(core::IValueList, "the entry at an index", itemAt, 6),
                           OP_AS(core::IValueList, "add an item", add, 11),
                       }},
    });
}

// The operation types the descriptions give.

// ITotalsGroupingView: the select index, always -1; the expression into the out argument, which is
// also the result; three flags; the periods record into the out argument -> whether there is one;
// the name into the out argument -> whether the alias was given; whether the further member is set.
OPERATION_TYPE(ITotalsGroupingView, selectIndex, int32_t (ITotalsGroupingView::*)());
OPERATION_TYPE(ITotalsGroupingView, reserved, int32_t (ITotalsGroupingView::*)());
OPERATION_TYPE(ITotalsGroupingView, expression,
               IQueryExpression* (ITotalsGroupingView::*)(core::InterfacePtr<IQueryExpression>&));
OPERATION_TYPE(ITotalsGroupingView, groupsByValues, bool (ITotalsGroupingView::*)());
OPERATION_TYPE(ITotalsGroupingView, hierarchy, bool (ITotalsGroupingView::*)());
OPERATION_TYPE(ITotalsGroupingView, overall, bool (ITotalsGroupingView::*)());
OPERATION_TYPE(ITotalsGroupingView, periods, bool (ITotalsGroupingView::*)(ITotalsGroupingView::Periods&));
OPERATION_TYPE(ITotalsGroupingView, name, bool (ITotalsGroupingView::*)(core::wstring&));
OPERATION_TYPE(ITotalsGroupingView, hasFurther, bool (ITotalsGroupingView::*)());

// IResultRowLocator: locateRow (row token, row-set index, row number, out row set, out row number,
// out row token) -> true when found.
OPERATION_TYPE(IResultRowLocator, locateRow,
               bool (IResultRowLocator::*)(int32_t, int32_t, int32_t, IRecordReader*&, int32_t&, int32_t&));

// lodrix::ITable: column and index by name and by number into the out pointer, an index made from
// its definition text, an index dropped, the table reset, a cursor opened into the out pointer, a
// lock by its mode.
OVERLOAD_TYPE(lodrix::ITable, column,
              void (lodrix::ITable::*)(core::InterfacePtr<lodrix::IColumn>&, const core::wstring&));
OVERLOAD_TYPE(lodrix::ITable, column, void (lodrix::ITable::*)(core::InterfacePtr<lodrix::IColumn>&, int32_t));
OVERLOAD_TYPE(lodrix::ITable, index,
              void (lodrix::ITable::*)(core::InterfacePtr<lodrix::IIndex>&, const core::wstring&));
OVERLOAD_TYPE(lodrix::ITable, index, void (lodrix::ITable::*)(core::InterfacePtr<lodrix::IIndex>&, int32_t));
OPERATION_TYPE(lodrix::ITable, createIndex,
               void (lodrix::ITable::*)(core::InterfacePtr<lodrix::IIndex>&, const core::wstring&));
OPERATION_TYPE(lodrix::ITable, dropIndex, void (lodrix::ITable::*)(lodrix::IIndex*));
OPERATION_TYPE(lodrix::ITable, reset, void (lodrix::ITable::*)());
OPERATION_TYPE(lodrix::ITable, openCursor, void (lodrix::ITable::*)(core::InterfacePtr<lodrix::ICursor>&));
OPERATION_TYPE(lodrix::ITable, lock, void (lodrix::ITable::*)(int32_t));

// lodrix::IRecordExchange: whether values can be read.
OPERATION_TYPE(lodrix::IRecordExchange, isReading, bool (lodrix::IRecordExchange::*)());

// IRecordLock: whether the locked record exists.
OPERATION_TYPE(IRecordLock, recordExists, bool (IRecordLock::*)());

// ITableSourceSetup: the table core, physical name and metadata id; the object class holder (four
// ids and three interfaces); the links holder (a vector and two interfaces); the parts holder (an
// interface, a vector and a 32-bit value); the items holder (a vector); the ids holder (a vector
// of ids).
OPERATION_TYPE(ITableSourceSetup, setup,
               void (ITableSourceSetup::*)(const TableSetup&, const core::wstring&, const core::GUID&));
OPERATION_TYPE(ITableSourceSetup, setObjectClass,
               void (ITableSourceSetup::*)(const core::GUID (&)[4], IColumn*, core::IUnknown*, core::IUnknown*));
OPERATION_TYPE(ITableSourceSetup, setLinks,
               void (ITableSourceSetup::*)(const UnknownList&, core::IUnknown*, core::IUnknown*));
OPERATION_TYPE(ITableSourceSetup, setParts, void (ITableSourceSetup::*)(core::IUnknown*, const UnknownList&, int32_t));
OPERATION_TYPE(ITableSourceSetup, setItems, void (ITableSourceSetup::*)(const UnknownList&));
OPERATION_TYPE(ITableSourceSetup, setIds, void (ITableSourceSetup::*)(const std::vector<core::GUID>&));

// IRefColumnSetup: the column core, then the presentation columns, the target object and the two
// flags.
OPERATION_TYPE(IRefColumnSetup, setup,
               void (IRefColumnSetup::*)(const ColumnSetup&, const ColumnList&, core::IUnknown*, bool, bool));

// IReferenceBookmark: the kind (0 object reference, 1 record reference); clear.
OPERATION_TYPE(IReferenceBookmark, kind, int32_t (IReferenceBookmark::*)());
OPERATION_TYPE(IReferenceBookmark, clear, void (IReferenceBookmark::*)());

// IReferenceVisitor: rename (the id, changed in place) -> whether it changed.
OPERATION_TYPE(IReferenceVisitor, rename, bool (IReferenceVisitor::*)(core::GUID&));

// ITypeObjectSetter: setTypeObject (interface); ITabularPartRowAttach: attach (table interface,
// line), lineIterator -> the address of the row's line iterator; IRowFactoryInit: init (type class
// id, second id).
OPERATION_TYPE(ITypeObjectSetter, setTypeObject, void (ITypeObjectSetter::*)(core::IUnknown*));
OPERATION_TYPE(ITabularPartRowAttach, attach,
               void (ITabularPartRowAttach::*)(core::IValueTableBaseRO*, const core::LineIterator&));
OPERATION_TYPE(ITabularPartRowAttach, lineIterator, const core::LineIterator* (ITabularPartRowAttach::*)());
OPERATION_TYPE(IRowFactoryInit, init, void (IRowFactoryInit::*)(const core::GUID&, const core::GUID&));

// host::IScriptCallEvents: every event takes one 32-bit argument.
OPERATION_TYPE(host::IScriptCallEvents, event3, void (host::IScriptCallEvents::*)(uint32_t));
OPERATION_TYPE(host::IScriptCallEvents, enter, void (host::IScriptCallEvents::*)(uint32_t));
OPERATION_TYPE(host::IScriptCallEvents, event5, void (host::IScriptCallEvents::*)(uint32_t));
OPERATION_TYPE(host::IScriptCallEvents, event6, void (host::IScriptCallEvents::*)(uint32_t));
OPERATION_TYPE(host::IScriptCallEvents, event7, void (host::IScriptCallEvents::*)(uint32_t));
OPERATION_TYPE(host::IScriptCallEvents, leave, void (host::IScriptCallEvents::*)(uint32_t));

// IScriptCallObserver: operation 3 () -> a wide string; operation 4 (that text).
OPERATION_TYPE(IScriptCallObserver, enterCall, core::wstring (IScriptCallObserver::*)());
OPERATION_TYPE(IScriptCallObserver, leaveCall, void (IScriptCallObserver::*)(const core::wstring&));

// host::IScriptEngine: the module through its call-events interface; the mode; a context; a
// compilation symbol (one text).
OPERATION_TYPE(host::IScriptEngine, setModule, void (host::IScriptEngine::*)(host::IScriptCallEvents*));
OPERATION_TYPE(host::IScriptEngine, setMode, void (host::IScriptEngine::*)(int32_t));
OPERATION_TYPE(host::IScriptEngine, addContext, void (host::IScriptEngine::*)(core::IContext*));
OPERATION_TYPE(host::IScriptEngine, defineSymbol, void (host::IScriptEngine::*)(const core::wstring&));

// ISelectionItemInit: init (IInfoBase*, IRecordReader* source, const vector of column descriptions&).
OPERATION_TYPE(ISelectionItemInit, init,
               void (ISelectionItemInit::*)(IInfoBase*, IRecordReader*, const std::vector<SelectionColumn>&));

// core::IStreamFilterAttach: attach (the file).
OPERATION_TYPE(core::IStreamFilterAttach, attach, void (core::IStreamFilterAttach::*)(core::IFile*));

}  // namespace rows_tables_scripts
