// The operation tables of the interfaces that outside components and hosts implement or call, held
// against the headers: per interface its id and, per operation, the slot its table gives (3 is the
// first after query-interface, add-reference and release) beside the slot computed from the member
// pointer. The rows follow the tables, not the headers; where an interface is described twice, the
// description that defines it holds and the row's comment names the other reading.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "database/run/uuid_service.h"
#include "globalctx/bound.h"
#include "globalctx/point_of_time.h"
#include "globalctx/selection_item.h"
#include "interfaces/alias_file_storage.h"
#include "interfaces/change_set.h"
#include "interfaces/code_locks.h"
#include "interfaces/config_check.h"
#include "interfaces/config_storage.h"
#include "interfaces/content_object.h"
#include "interfaces/context_change_sink.h"
#include "interfaces/context_composite.h"
#include "interfaces/cursor_position.h"
#include "interfaces/data_base.h"
#include "interfaces/date_converter.h"
#include "interfaces/db_error_text.h"
#include "interfaces/db_schema.h"
#include "interfaces/dump_transfer.h"
#include "interfaces/engine_connection.h"
#include "interfaces/engine_file_storage.h"
#include "interfaces/error_message.h"
#include "interfaces/event_log.h"
#include "interfaces/filter_condition.h"
#include "interfaces/filter_list_control.h"
#include "interfaces/generated_types.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_list.h"
#include "interfaces/infobase_maintenance.h"
#include "interfaces/infobase_service.h"
#include "interfaces/interface_rows.h"
#include "interfaces/item_storage.h"
#include "interfaces/list_settings.h"
#include "interfaces/md_column_source.h"
#include "interfaces/md_object.h"
#include "interfaces/md_script_object.h"
#include "interfaces/md_service.h"
#include "interfaces/message_output.h"
#include "interfaces/mounted_storage.h"
#include "interfaces/object_cache.h"
#include "interfaces/object_id_index.h"
#include "interfaces/object_lock_table.h"
#include "interfaces/object_manager.h"
#include "interfaces/object_numbers.h"
#include "interfaces/period_totals.h"
#include "interfaces/query.h"
#include "interfaces/query_description.h"
#include "interfaces/query_nodes.h"
#include "interfaces/query_result.h"
#include "interfaces/record_set.h"
#include "interfaces/ref_value.h"
#include "interfaces/reference_holder.h"
#include "interfaces/reference_search.h"
#include "interfaces/restructure.h"
#include "interfaces/result_selection.h"
#include "interfaces/rights.h"
#include "interfaces/script_modules.h"
#include "interfaces/statement_position.h"
#include "interfaces/stored_list.h"
#include "interfaces/table_source.h"
#include "interfaces/tabular_part_table.h"
#include "interfaces/type_domain_service.h"
#include "interfaces/url_file_storage.h"
#include "interfaces/url_scheme.h"
#include "interfaces/user_mngr.h"
#include "interfaces/value_literal_codec.h"
#include "platform/core/child_contexts.h"
#include "platform/core/cloneable.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/digest.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/event_recipient.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/icontext.h"
#include "platform/core/icontext_def_ext.h"
#include "platform/core/itype.h"
#include "platform/core/ivalue.h"
#include "platform/core/mutex.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/random_service.h"
#include "platform/core/serializable_object.h"
#include "platform/core/value_table_interfaces.h"
#include "platform/engine/interfaces.h"
#include "platform/host/host_services.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/expr_list_node.h"
#include "query/nodes/field_ref_node.h"

using namespace korvane;

namespace {

using interface_rows::check;
using interface_rows::InterfaceTable;

// A table here fails for one of two separate reasons: the interface answers to another id, or an
// operation sits at another slot. Slots count positions, so one virtual operation inserted into a
// header moves those after it. Put one after hasRight (11) in IInfoBase and userLanguageCode goes
// from 12 to 13, and so on down to restore, which goes from 55 to 56. The closing row states the
// last slot, so IInfoBase has 55 - 2 = 53 operations and IInfoBaseService 14 - 2 = 12. The lock
// table's release is chosen by its three-argument type, because the name alone could mean more
// than one function.
TEST(InterfaceSlots, InfobaseAndItsServices) {
    check({
        // Infobase service and connection strings.
        InterfaceTable{"IInfoBaseService",
                       &IInfoBaseService::iid,
                       core::make_guid("{F7399BD5-100E-4D0A-A5CE-F97810ACFEE9}"),
                       {
                           OP(IInfoBaseService, connect, 3),
                           OP(IInfoBaseService, openConfigFile, 4),
                           OP(IInfoBaseService, openConfigFileByURL, 5),
                           OP(IInfoBaseService, makeConnectionString, 6),
                           OP(IInfoBaseService, makeShortConnectionString, 7),
                           OP(IInfoBaseService, storageScheme, 8),
                           OP(IInfoBaseService, makeLocale, 9),
                           OP(IInfoBaseService, applicationPresentation, 10),
                           OP(IInfoBaseService, computerName, 11),
                           OP(IInfoBaseService, setCurrentInfoBase, 12),
                           OP(IInfoBaseService, currentInfoBase, 13),
                           OP(IInfoBaseService, errorText, 14),
                           END(IInfoBaseService, 14),
                       }},
        // File infobase operations.
        InterfaceTable{"IInfoBase",
                       &IInfoBase::iid,
                       core::make_guid("{D1344594-BE0C-4135-BF15-753C1C75D554}"),
                       {
                           OP(IInfoBase, connectionString, 3),
                           OP(IInfoBase, openMode, 4),
                           OP(IInfoBase, connectionId, 5),
                           OP(IInfoBase, applicationId, 6),
                           OP(IInfoBase, hostName, 7),
                           OP(IInfoBase, userNames, 8),
                           OP(IInfoBase, logIn, 9),
                           OP(IInfoBase, currentUser, 10),
                           OP(IInfoBase, hasRight, 11),
                           OP(IInfoBase, userLanguageCode, 12),
                           OP(IInfoBase, activeUsers, 13),
                           OP(IInfoBase, infoBaseProfile, 14),
                           OP(IInfoBase, userProfile, 15),
                           OP(IInfoBase, infoBaseLocale, 16),
                           OP(IInfoBase, params, 17),
                           OP(IInfoBase, setParams, 18),
                           OP(IInfoBase, logInfo, 19),
                           OP(IInfoBase, setLogInfo, 20),
                           OP(IInfoBase, beginExclusive, 21),
                           OP(IInfoBase, endExclusive, 22),
                           OP(IInfoBase, beginShared, 23),
                           OP(IInfoBase, endShared, 24),
                           OP(IInfoBase, operativeTimestamp, 25),
                           OP(IInfoBase, reloadUserMngr, 26),
                           OP(IInfoBase, releaseUserMngr, 27),
                           OP(IInfoBase, openConfiguration, 28),
                           OP(IInfoBase, resetConfiguration, 29),
                           OP(IInfoBase, closeConfiguration, 30),
                           OP(IInfoBase, openDatabase, 31),
                           OP(IInfoBase, closeDatabase, 32),
                           OP(IInfoBase, openObjectManager, 33),
                           OP(IInfoBase, closeObjectManager, 34),
                           OP(IInfoBase, openScriptEnvironment, 35),
                           OP(IInfoBase, closeScriptEnvironment, 36),
                           OP(IInfoBase, eventLog, 37),
                           OP(IInfoBase, userMngr, 38),
                           OP(IInfoBase, configStorage, 39),
                           OP(IInfoBase, database, 40),
                           OP(IInfoBase, objectNumbers, 41),
                           OP(IInfoBase, objectManager, 42),
                           OP(IInfoBase, scriptContext, 43),
                           OP(IInfoBase, applicationModule, 44),
                           OP(IInfoBase, moduleLoader, 45),
                           OP(IInfoBase, module, 46),
                           OP(IInfoBase, globalContext, 47),
                           OP(IInfoBase, attachComponent, 48),
                           OP(IInfoBase, detachComponent, 49),
                           OP(IInfoBase, component, 50),
                           OP(IInfoBase, mountFilesStorage, 51),
                           OP(IInfoBase, unmountFilesStorage, 52),
                           OP(IInfoBase, filesStorageURL, 53),
                           OP(IInfoBase, dump, 54),
                           OP(IInfoBase, restore, 55),
                           END(IInfoBase, 55),
                       }},
        // Object lock table.
        InterfaceTable{
            "IObjectLockTable",
            &IObjectLockTable::iid,
            core::make_guid("{C9EB5DAE-E904-4AF1-8AB8-30FF461477D4}"),
            {
                OP(IObjectLockTable, acquire, 3),
                OP(IObjectLockTable, setObject, 4),
                OP_CAST(IObjectLockTable, "release",
                        int32_t(IObjectLockTable::*)(const ObjectKey&, const core::wstring&, LockOwner), release, 5),
                OP(IObjectLockTable, releaseOwner, 6),
                OP(IObjectLockTable, dropObject, 7),
                OP(IObjectLockTable, collectObjects, 8),
                OP(IObjectLockTable, validateTable, 9),
                OP(IObjectLockTable, commitOwner, 10),
                OP(IObjectLockTable, rollbackOwner, 11),
                END(IObjectLockTable, 11),
            }},
        // Infobase list and lock files.
        InterfaceTable{"IInfoBaseList",
                       &IInfoBaseList::iid,
                       core::make_guid("{9B4212CD-65A1-4327-95B8-42520BF28D65}"),
                       {
                           OP(IInfoBaseList, putInfoBase, 3),
                           OP(IInfoBaseList, removeInfoBase, 4),
                           OP(IInfoBaseList, getInfoBases, 5),
                           OP(IInfoBaseList, findInfoBase, 6),
                           OP(IInfoBaseList, getInfoBase, 7),
                           OP(IInfoBaseList, infoBaseDirectory, 8),
                           OP(IInfoBaseList, lockInfoBase, 9),
                           END(IInfoBaseList, 9),
                       }},
        // Infobase script context.
        InterfaceTable{"IContextComposite",
                       &IContextComposite::iid,
                       core::make_guid("{F1404D6F-6C62-492F-8CB4-2BEA64B5EF17}"),
                       {
                           OP(IContextComposite, addContexts, 3),
                           OP(IContextComposite, clearContexts, 4),
                           END(IContextComposite, 4),
                       }},
        // External-connection errors.
        InterfaceTable{"IExternalConnectionMessages",
                       &IExternalConnectionMessages::iid,
                       core::make_guid("{6C2001F7-5964-44AC-A00B-E6CC6CCCF968}"),
                       {
                           OP(IExternalConnectionMessages, messageText, 3),
                           END(IExternalConnectionMessages, 3),
                       }},
        // External-connection errors.
        InterfaceTable{"core::IExceptionObject",
                       &core::IExceptionObject::iid,
                       core::make_guid("{DBDA5603-3CC9-44DA-B3C6-8CAC82FC095F}"),
                       {
                           OP(core::IExceptionObject, setException, 3),
                           OP(core::IExceptionObject, raise, 4),
                           OP(core::IExceptionObject, exception, 5),
                           END(core::IExceptionObject, 5),
                       }},
    });
}

// Each interface counts its slots from 3 by itself, so the driver, its context and its participant
// can be changed one at a time, but only by adding after the last slot. The context is the long
// one, with 19 operations at 3 to 21. Rows that name each operation catch what the closing row
// can't: if typeIdForNumber (18) and numberForTypeId (19) changed places in the header, the last
// slot would still be 21, yet both rows would fail. Callers bound to the old order would ask for
// one conversion and get the opposite one.
TEST(InterfaceSlots, Restructuring) {
    check({
        // Restructuring driver.
        InterfaceTable{"IRestructurer",
                       &IRestructurer::iid,
                       core::make_guid("{DC70F111-BAA1-4AD1-9FD0-A1713B5B4C39}"),
                       {
                           OP(IRestructurer, initialize, 3),
                           OP(IRestructurer, restructure, 4),
                           OP(IRestructurer, commit, 5),
                           OP(IRestructurer, finish, 6),
                           OP(IRestructurer, removeOldGeneration, 7),
                           END(IRestructurer, 7),
                       }},
        // Restructuring driver.
        InterfaceTable{"IRestructureContext",
                       &IRestructureContext::iid,
                       core::make_guid("{DD63B26F-DEDF-46F0-864A-1DCBFA783D00}"),
                       {
                           OP(IRestructureContext, infobase, 3),
                           OP(IRestructureContext, fieldTypeText, 4),
                           OP(IRestructureContext, dropNewGenerationTable, 5),
                           OP(IRestructureContext, checkInterrupted, 6),
                           OP(IRestructureContext, addMessage, 7),
                           OP(IRestructureContext, reportObject, 8),
                           OP(IRestructureContext, writeAttributeFields, 9),
                           OP(IRestructureContext, writeTabularParts, 10),
                           OP(IRestructureContext, compareField, 11),
                           OP(IRestructureContext, compareChildren, 12),
                           OP(IRestructureContext, writeDefaultValue, 13),
                           OP(IRestructureContext, appendDefaultLiteral, 14),
                           OP(IRestructureContext, convertValue, 15),
                           OP(IRestructureContext, convertTabularRows, 16),
                           OP(IRestructureContext, isIndexedAttribute, 17),
                           OP(IRestructureContext, typeIdForNumber, 18),
                           OP(IRestructureContext, numberForTypeId, 19),
                           OP(IRestructureContext, tableNameForTypeId, 20),
                           OP(IRestructureContext, valuesEqual, 21),
                           END(IRestructureContext, 21),
                       }},
        // Restructuring driver.
        InterfaceTable{"IRestructureParticipant",
                       &IRestructureParticipant::iid,
                       core::make_guid("{46EA179D-AFFA-4045-BC07-4404E3A086C3}"),
                       {
                           OP(IRestructureParticipant, attach, 3),
                           OP(IRestructureParticipant, writeDefinitions, 4),
                           OP(IRestructureParticipant, afterCreate, 5),
                           OP(IRestructureParticipant, beforeCommit, 6),
                           END(IRestructureParticipant, 6),
                       }},
        // Generations statements: the writer of a new generation's definitions.
        InterfaceTable{"IGenerationWriter",
                       &IGenerationWriter::iid,
                       core::make_guid("{B62ED147-C525-41CC-9555-7711665510F4}"),
                       {
                           OP(IGenerationWriter, formatter, 3),
                           OP(IGenerationWriter, begin, 4),
                           OP(IGenerationWriter, end, 5),
                           OP(IGenerationWriter, beginTable, 6),
                           OP(IGenerationWriter, endTable, 7),
                           OP(IGenerationWriter, refField, 8),
                           OP(IGenerationWriter, versionField, 9),
                           OP(IGenerationWriter, field, 10),
                           OP(IGenerationWriter, index, 11),
                           END(IGenerationWriter, 11),
                       }},
        // Filter criterion table sources.
        InterfaceTable{"ITableSourceProvider",
                       &ITableSourceProvider::iid,
                       core::make_guid("{0A7FEA78-70D2-4888-8879-C7269506C3D8}"),
                       {
                           OP(ITableSourceProvider, tableSources, 3),
                           OP(ITableSourceProvider, compositeTypes, 4),
                           OP(ITableSourceProvider, addReferenceTypes, 5),
                           END(ITableSourceProvider, 5),
                       }},
        // Filter criterion table sources.
        InterfaceTable{"IIndexedAttributeCollector",
                       &IIndexedAttributeCollector::iid,
                       core::make_guid("{DA5F0500-1E7D-449D-ACD6-13A48F493A15}"),
                       {
                           OP(IIndexedAttributeCollector, collect, 3),
                           END(IIndexedAttributeCollector, 3),
                       }},
    });
}

// The two-name rows carry the table's name first and the header's in brackets; only the header's
// name is compiled, the text is a label. IEngineConnection has two setLocale operations far apart,
// at 18 with one text and at 38 with an added out text, so each row spells out the member type to
// choose between them. In IDataBase the four execute forms keep one order, statement, rope,
// stream, string: plain at 5 to 8 and collecting at 22 to 25, each collecting form 17 slots after
// its plain one. A reorder of one group has to leave the other alone and fails here.
TEST(InterfaceSlots, DatabaseAndEngine) {
    check({
        // Database component: object, interfaces and lifecycle. This table defines the component's
        // interfaces. The infobase side's table of entry operations gives the same slots under
        // other
        // names (setup: setMode, setTransactionListener, setLockTable, setReserved at 3, 5, 6, 7;
        // database: mode, schema, executeText at 3, 4, 6, keyedTableAccess, enterExclusive,
        // leaveExclusive, keyedTableAccessInTransaction at 13-16, the keyset cursors at 17-18, the
        // engine hold at 19-21 and the take-changes operations at 22-26).
        InterfaceTable{"IDataBaseSetup",
                       &IDataBaseSetup::iid,
                       core::make_guid("{21E00BB1-D3AC-4694-8A78-8F9379A4AC63}"),
                       {
                           OP(IDataBaseSetup, setOpenMode, 3),
                           OP(IDataBaseSetup, attach, 4),
                           OP(IDataBaseSetup, setChangeTracker, 5),
                           OP(IDataBaseSetup, setTransactionListener, 6),
                           OP(IDataBaseSetup, setAuxiliary, 7),
                           OP(IDataBaseSetup, detach, 8),
                           OP(IDataBaseSetup, setLocale, 9),
                           END(IDataBaseSetup, 9),
                       }},
        InterfaceTable{"IDataBase",
                       &IDataBase::iid,
                       core::make_guid("{705A97AB-0D31-4ACD-B46A-3A18DC4B814C}"),
                       {
                           OP(IDataBase, openMode, 3),
                           OP(IDataBase, currentSchema, 4),
                           OP(IDataBase, executeStatement, 5),
                           OP(IDataBase, executeRope, 6),
                           OP(IDataBase, executeStream, 7),
                           OP(IDataBase, executeString, 8),
                           OP(IDataBase, beginTransaction, 9),
                           OP(IDataBase, commitTransaction, 10),
                           OP(IDataBase, rollbackTransaction, 11),
                           OP(IDataBase, transactionDepth, 12),
                           OP(IDataBase, applyRecordSet, 13),
                           OP(IDataBase, beginHold, 14),
                           OP(IDataBase, endHold, 15),
                           OP(IDataBase, applyRecordSetSimple, 16),
                           OP(IDataBase, openCursorOnStatement, 17),
                           OP(IDataBase, openCursor, 18),
                           OP(IDataBase, enterScope, 19),
                           OP(IDataBase, leaveScope, 20),
                           OP(IDataBase, scopeCount, 21),
                           OP(IDataBase, executeStatementCollect, 22),
                           OP(IDataBase, executeRopeCollect, 23),
                           OP(IDataBase, executeStreamCollect, 24),
                           OP(IDataBase, executeStringCollect, 25),
                           OP(IDataBase, takeChangeSet, 26),
                           END(IDataBase, 26),
                       }},
        // The transaction listener that the database component calls.
        InterfaceTable{"ITransactionListener",
                       &ITransactionListener::iid,
                       core::make_guid("{DDFB25B6-6CBE-405A-AF9A-191FDC4B0C0A}"),
                       {
                           OP(ITransactionListener, begin, 3),
                           OP(ITransactionListener, commit, 4),
                           OP(ITransactionListener, rollback, 5),
                           OP(ITransactionListener, applyChanges, 6),
                           END(ITransactionListener, 6),
                       }},
        // The date converter that the infobase gives the database component (the infobase side
        // calls it the literal writer and its slot 5 the timestamp literal).
        InterfaceTable{"IDateConverter",
                       &IDateConverter::iid,
                       core::make_guid("{9244637C-1ABE-432E-A288-8E78267B020E}"),
                       {
                           OP(IDateConverter, dateFromEngine, 3),
                           OP(IDateConverter, dateToEngine, 4),
                           OP(IDateConverter, writeDateLiteral, 5),
                           END(IDateConverter, 5),
                       }},
        // File-engine storage adapter. Its table names several slots otherwise than the engine
        // connection's own description, which the header follows: each such row gives both names.
        InterfaceTable{
            "IEngineConnection",
            &IEngineConnection::iid,
            core::make_guid("{8CC1C719-DA00-464C-B943-B7CEF9F21E64}"),
            {
                OP(IEngineConnection, createTable, 3),
                OP(IEngineConnection, createIndex, 4),
                OP(IEngineConnection, dropTable, 5),
                OP(IEngineConnection, dropIndex, 6),
                OP(IEngineConnection, renameTable, 7),
                OP(IEngineConnection, resetTable, 8),
                OP(IEngineConnection, tableExists, 9),
                OP_AS(IEngineConnection, "storeObject (writeStoredObject)", writeStoredObject, 10),
                OP_AS(IEngineConnection, "loadObject (readStoredObject)", readStoredObject, 11),
                OP(IEngineConnection, readFile, 12),
                OP(IEngineConnection, createFile, 13),
                OP_AS(IEngineConnection, "deleteFiles (removeFiles)", removeFiles, 14),
                OP(IEngineConnection, listFiles, 15),
                OP(IEngineConnection, setFileProperty, 16),
                OP(IEngineConnection, hasLocale, 17),
                OP_CAST(IEngineConnection, "setLocale", void(IEngineConnection::*)(const std::string&), setLocale, 18),
                OP_AS(IEngineConnection, "openReader (executeBatch)", executeBatch, 19),
                OP(IEngineConnection, execute, 20),
                OP(IEngineConnection, dbmsKind, 21),
                OP_AS(IEngineConnection, "lastNumber (highestLineNumber)", highestLineNumber, 22),
                OP(IEngineConnection, beginTransaction, 23),
                OP(IEngineConnection, commitTransaction, 24),
                OP(IEngineConnection, rollbackTransaction, 25),
                OP_AS(IEngineConnection, "isExclusive (canHold)", canHold, 26),
                OP_AS(IEngineConnection, "insertRows (insertRecords)", insertRecords, 27),
                OP_AS(IEngineConnection, "lockRecord (findByKey)", findByKey, 28),
                OP_AS(IEngineConnection, "(no name) (setOption)", setOption, 29),
                OP(IEngineConnection, serverValue, 30),
                OP_AS(IEngineConnection, "dumpTable (saveTableData)", saveTableData, 31),
                OP_AS(IEngineConnection, "loadTable (loadTableData)", loadTableData, 32),
                OP_AS(IEngineConnection, "lockTables (noteChangedTables)", noteChangedTables, 33),
                OP_AS(IEngineConnection, "startWork (enterScope)", enterScope, 34),
                OP_AS(IEngineConnection, "finishWork (leaveScope)", leaveScope, 35),
                OP(IEngineConnection, copyFile, 36),
                OP(IEngineConnection, moveFile, 37),
                OP_CAST(IEngineConnection, "localeData (setLocale with an out text)",
                        void(IEngineConnection::*)(const std::string&, core::wstring&), setLocale, 38),
                END(IEngineConnection, 38),
            }},
        // Object-number registry.
        InterfaceTable{"IObjectNumbers",
                       &IObjectNumbers::iid,
                       core::make_guid("{754F6A62-3AB9-46C6-99D5-E508D8DF183F}"),
                       {
                           OP(IObjectNumbers, init, 3),
                           OP(IObjectNumbers, nameOf, 4),
                           OP(IObjectNumbers, numberOf, 5),
                           OP(IObjectNumbers, entryOf, 6),
                           OP(IObjectNumbers, emptyList, 7),
                           OP(IObjectNumbers, purge, 8),
                           OP(IObjectNumbers, save, 9),
                           OP(IObjectNumbers, commit, 10),
                           OP(IObjectNumbers, discard, 11),
                           OP(IObjectNumbers, load, 12),
                           END(IObjectNumbers, 12),
                       }},
    });
}

// Rows give a slot outright and are not counted off from the first, so a table can start late:
// IQueryContext begins at 4, and nothing is stated about its slot 3. Moving findTable up to 3
// would therefore fail, even though it is the first row. The end of IColumn at 8 matters beyond
// this test, because the data, reference and composite columns continue the same slots at 9. An
// operation added to IColumn would push all three of those tables along, and their rows in
// TableSourcesAndColumns would fail as well.
TEST(InterfaceSlots, QueryColumns) {
    check({
        // Result column descriptors.
        InterfaceTable{"IColumn",
                       &IColumn::iid,
                       core::make_guid("{8E7C60EA-0FCB-45A4-988E-23EE556FD848}"),
                       {
                           OP(IColumn, name, 3),
                           // The column's own table holds; a query's result columns read these
                           // slots as: 4 a copy of the name, 6 the id (out), 7 the type pattern, 8
                           // the SQL name (out, language).
                           OP(IColumn, presentation, 4),
                           OP(IColumn, owner, 5),
                           OP(IColumn, id, 6),
                           OP(IColumn, types, 7),
                           OP(IColumn, physicalName, 8),
                           END(IColumn, 8),
                       }},
        // Query context.
        InterfaceTable{"IQueryContext",
                       &IQueryContext::iid,
                       core::make_guid("{8B39E782-A17A-4DCC-9301-AF1038E2877F}"),
                       {
                           OP(IQueryContext, findTable, 4),
                           OP(IQueryContext, tablesOfType, 5),
                           OP(IQueryContext, substituteTypes, 6),
                           END(IQueryContext, 6),
                       }},
    });
}

// Two of these nine tables, IRightsGroups and IRightsGroupClass, are the module's own and give no
// expected id. Their entry is std::nullopt, so the slots are stated but there is no id to hold
// them to. Both stand beside a described interface rather than inside it: adding findGroup to
// IRightsCatalogue, for instance, would put it at 21, past the end of 20 that the catalogue's
// table gives. The same reasoning keeps groupClass out of IRightsGraph, whose table ends at 12.
// New operations of the module belong in such side interfaces.
TEST(InterfaceSlots, UsersAndRights) {
    check({
        // Users manager.
        InterfaceTable{"IUserMngr",
                       &IUserMngr::iid,
                       core::make_guid("{94AC56ED-A29C-41BB-823B-F32B2FB2E6CE}"),
                       {
                           OP(IUserMngr, init, 3),
                           OP(IUserMngr, readAll, 4),
                           OP(IUserMngr, write, 5),
                           OP(IUserMngr, remove, 6),
                           OP(IUserMngr, findByName, 7),
                           OP(IUserMngr, findById, 8),
                           END(IUserMngr, 8),
                       }},
        // Rights catalogue.
        InterfaceTable{"IRightsCatalogue",
                       &IRightsCatalogue::iid,
                       core::make_guid("{F84D5F92-D514-42EE-91FB-B2AD652BE39D}"),
                       {
                           OP(IRightsCatalogue, attach, 3),
                           OP(IRightsCatalogue, detach, 4),
                           OP(IRightsCatalogue, addRight, 5),
                           OP(IRightsCatalogue, addRights, 6),
                           OP(IRightsCatalogue, getRight, 7),
                           OP(IRightsCatalogue, rightIds, 8),
                           OP(IRightsCatalogue, createGraph, 9),
                           OP(IRightsCatalogue, attachRoleTable, 10),
                           OP(IRightsCatalogue, roleTable, 11),
                           OP(IRightsCatalogue, addNode, 12),
                           OP(IRightsCatalogue, removeNode, 13),
                           OP(IRightsCatalogue, node, 14),
                           OP(IRightsCatalogue, rootNodes, 15),
                           OP(IRightsCatalogue, childNodes, 16),
                           OP(IRightsCatalogue, parentNode, 17),
                           OP(IRightsCatalogue, nodeIds, 18),
                           OP(IRightsCatalogue, id, 19),
                           OP(IRightsCatalogue, newId, 20),
                           END(IRightsCatalogue, 20),
                       }},
        // The catalogue as the metadata's rights table: the module's own, beside the catalogue's
        // table (the metadata's description names the operations without slots).
        InterfaceTable{"IRightsGroups",
                       &IRightsGroups::iid,
                       std::nullopt,
                       {
                           OP(IRightsGroups, findGroup, 3),
                           OP(IRightsGroups, enterEntry, 4),
                           END(IRightsGroups, 4),
                       }},
        // Rights catalogue.
        InterfaceTable{"IRightsCheck",
                       &IRightsCheck::iid,
                       core::make_guid("{6947099F-9B21-4854-A846-C19CB7D9272C}"),
                       {
                           OP(IRightsCheck, clearRoleTables, 3),
                           OP(IRightsCheck, isAllowed, 4),
                           END(IRightsCheck, 4),
                       }},
        // Rights catalogue.
        InterfaceTable{"IRightsGraph",
                       &IRightsGraph::iid,
                       core::make_guid("{DA90A18E-4FF2-4C0F-A532-0DE1E3962088}"),
                       {
                           OP(IRightsGraph, key, 3),
                           OP(IRightsGraph, count, 4),
                           OP(IRightsGraph, item, 5),
                           OP(IRightsGraph, indexOf, 6),
                           OP(IRightsGraph, items, 7),
                           OP(IRightsGraph, add, 8),
                           OP(IRightsGraph, roots, 9),
                           OP(IRightsGraph, children, 10),
                           OP(IRightsGraph, parents, 11),
                           OP(IRightsGraph, assign, 12),
                           END(IRightsGraph, 12),
                       }},
        // A graph as a class's rights group: the module's own, beside the graph's table.
        InterfaceTable{"IRightsGroupClass",
                       &IRightsGroupClass::iid,
                       std::nullopt,
                       {
                           OP(IRightsGroupClass, groupClass, 3),
                           END(IRightsGroupClass, 3),
                       }},
        // Role rights tables.
        InterfaceTable{"IRoleRights",
                       &IRoleRights::iid,
                       core::make_guid("{8BB19920-DCC4-49A4-86DE-667973243048}"),
                       {
                           OP(IRoleRights, roleId, 3),
                           OP(IRoleRights, setRoleId, 4),
                           OP(IRoleRights, rightsFor, 5),
                           OP(IRoleRights, bind, 6),
                           OP(IRoleRights, sync, 7),
                           OP(IRoleRights, objectIds, 8),
                           END(IRoleRights, 8),
                       }},
        // Role rights tables.
        InterfaceTable{"IObjectRights",
                       &IObjectRights::iid,
                       core::make_guid("{2ECC3465-60C9-4AA2-9253-B3B7F8A5258F}"),
                       {
                           OP(IObjectRights, graph, 3),
                           OP(IObjectRights, set, 4),
                           OP(IObjectRights, get, 5),
                           END(IObjectRights, 5),
                       }},
        // Role rights tables.
        InterfaceTable{"IReferenceHolder",
                       &IReferenceHolder::iid,
                       core::make_guid("{21B0E690-F3B8-4C04-BF23-C52D13FEF6EB}"),
                       {
                           OP(IReferenceHolder, reportReferences, 3),
                           OP(IReferenceHolder, renameReferences, 4),
                           END(IReferenceHolder, 4),
                       }},
    });
}

// IContext repeats the thirteen definition operations of IContextDefBase at the same slots, 3 to
// 15, and goes on with getContextDef at 16. A change to the definition part therefore has to show
// in both tables. Four ids here differ in one digit of their first group: IType ends it in C0,
// IContextDefBase in C1, IContext in C2 and IValue in C3, so a pasted id is easy to mistake.
// IContextDefExt keeps functions for slots that have no name in the table, such as reserved8,
// because leaving one out would move getPropType away from 12.
TEST(InterfaceSlots, ScriptObjects) {
    check({
        // Script-object interface and base machinery: the value side of every script object.
        InterfaceTable{"core::IValue",
                       &core::IValue::iid,
                       core::make_guid("{FD7B6CC3-DC8E-11D2-B8D0-008048DA0335}"),
                       {
                           OP(core::IValue, getIType, 3),
                           OP(core::IValue, getDataPtr, 4),
                           OP(core::IValue, getBoolean, 5),
                           OP(core::IValue, getNumeric, 6),
                           OP(core::IValue, getString, 7),
                           OP(core::IValue, getDate, 8),
                           OP(core::IValue, isEqual, 9),
                           END(core::IValue, 9),
                       }},
        // Script-object interface and base machinery.
        InterfaceTable{"core::IContextDefBase",
                       &core::IContextDefBase::iid,
                       core::make_guid("{FD7B6CC1-DC8E-11D2-B8D0-008048DA0335}"),
                       {
                           OP(core::IContextDefBase, getNProps, 3),
                           OP(core::IContextDefBase, getPropName, 4),
                           OP(core::IContextDefBase, isPropReadable, 5),
                           OP(core::IContextDefBase, isPropWritable, 6),
                           OP(core::IContextDefBase, findProp, 7),
                           OP(core::IContextDefBase, getNMethods, 8),
                           OP(core::IContextDefBase, getMethodName, 9),
                           OP(core::IContextDefBase, getNParams, 10),
                           OP(core::IContextDefBase, isParamIn, 11),
                           OP(core::IContextDefBase, isParamOut, 12),
                           OP(core::IContextDefBase, getParamDefValue, 13),
                           OP(core::IContextDefBase, hasRetVal, 14),
                           OP(core::IContextDefBase, findMethod, 15),
                           END(core::IContextDefBase, 15),
                       }},
        // Script-object interface and base machinery.
        InterfaceTable{"core::IContext",
                       &core::IContext::iid,
                       core::make_guid("{FD7B6CC2-DC8E-11D2-B8D0-008048DA0335}"),
                       {
                           OP(core::IContext, getNProps, 3),
                           OP(core::IContext, getPropName, 4),
                           OP(core::IContext, isPropReadable, 5),
                           OP(core::IContext, isPropWritable, 6),
                           OP(core::IContext, findProp, 7),
                           OP(core::IContext, getNMethods, 8),
                           OP(core::IContext, getMethodName, 9),
                           OP(core::IContext, getNParams, 10),
                           OP(core::IContext, isParamIn, 11),
                           OP(core::IContext, isParamOut, 12),
                           OP(core::IContext, getParamDefValue, 13),
                           OP(core::IContext, hasRetVal, 14),
                           OP(core::IContext, findMethod, 15),
                           OP(core::IContext, getContextDef, 16),
                           OP(core::IContext, getPropVal, 17),
                           OP(core::IContext, setPropVal, 18),
                           OP(core::IContext, call, 19),
                           END(core::IContext, 19),
                       }},
        // Script-object interface and base machinery.
        InterfaceTable{
            "core::IContextDefExt",
            &core::IContextDefExt::iid,
            core::make_guid("{D74E91C1-6F7C-4D4F-A8C8-6C109BDAA941}"),
            {
                OP(core::IContextDefExt, isCollection, 3),
                OP(core::IContextDefExt, getElementInfo, 4),
                OP_AS(core::IContextDefExt, "(no information: false)", reserved5, 5),
                OP(core::IContextDefExt, getPropInfo, 6),
                OP(core::IContextDefExt, getMethodReturnInfo, 7),
                OP_AS(core::IContextDefExt, "(forwards to slot 14)", reserved8, 8),
                OP_AS(core::IContextDefExt, "(clears the pointer it is given)", reserved9, 9),
                OP_AS(core::IContextDefExt, "(forwards to slot 15)", reserved10, 10),
                OP_AS(core::IContextDefExt, "(forwards to slot 16)", reserved11, 11),
                OP(core::IContextDefExt, getPropType, 12),
                OP(core::IContextDefExt, getMethodReturnType, 13),
                OP_AS(core::IContextDefExt, "(clears the pointer it is given)", reserved14, 14),
                OP_AS(core::IContextDefExt, "(element type of an enumeration property)", getPropEnumType, 15),
                OP_AS(core::IContextDefExt, "(no information: false)", reserved16, 16),
                END(core::IContextDefExt, 16),
            }},
        // Reference search views.
        InterfaceTable{"core::IK5DataSourceEdit",
                       &core::IK5DataSourceEdit::iid,
                       core::make_guid("{798E8DDE-2ECC-451A-8EF3-33F22CE4E868}"),
                       {
                           OP(core::IK5DataSourceEdit, getSourceType, 3),
                           OP(core::IK5DataSourceEdit, getLineInfo, 4),
                           OP(core::IK5DataSourceEdit, getCellValue, 5),
                           OP(core::IK5DataSourceEdit, getLinkedBookmark, 6),
                           OP(core::IK5DataSourceEdit, setPageSize, 7),
                           OP(core::IK5DataSourceEdit, addLine, 8),
                           OP(core::IK5DataSourceEdit, startEditLine, 9),
                           OP(core::IK5DataSourceEdit, finishEditLine, 10),
                           OP(core::IK5DataSourceEdit, cancelEditLine, 11),
                           OP(core::IK5DataSourceEdit, deleteLine, 12),
                           OP(core::IK5DataSourceEdit, setCellValue, 13),
                           END(core::IK5DataSourceEdit, 13),
                       }},
        // Type objects of the list-settings classes.
        InterfaceTable{"core::IType",
                       &core::IType::iid,
                       core::make_guid("{FD7B6CC0-DC8E-11D2-B8D0-008048DA0335}"),
                       {
                           OP(core::IType, getTypeCode, 3),
                           OP(core::IType, getTypeID, 4),
                           OP(core::IType, getTypeString, 5),
                           OP(core::IType, getString, 6),
                           OP(core::IType, isCOMType, 7),
                           OP(core::IType, isValueMutable, 8),
                           OP(core::IType, createIValue, 9),
                           OP(core::IType, hasCtor, 10),
                           OP(core::IType, ctor, 11),
                           END(core::IType, 11),
                       }},
    });
}

// IReferenceSearch is the largest here, with 32 operations at 3 to 34. Its last three,
// getApproxLinesCnt, getLineByScrollPos and getScrollPos, have the names that core::IK5ScrollInfo
// has at 3 to 5, but here they sit at 32 to 34. A pointer to one interface can't stand in for the
// other; a caller has to ask for the right id. ISelectionItemValues declares reserved5 and
// reserved6 for two slots its table leaves unnamed. They hold the places so that the interface
// still reaches slot 6.
TEST(InterfaceSlots, GlobalContextObjects) {
    check({
        // Bound and BoundType.
        InterfaceTable{"IBound",
                       &IBound::iid,
                       core::make_guid("{CF6B8ADF-3BD9-4DC5-A6B2-D04EA7582353}"),
                       {
                           OP(IBound, init, 3),
                           OP(IBound, value, 4),
                           OP(IBound, kind, 5),
                           END(IBound, 5),
                       }},
        // Reference search and deletion of objects.
        InterfaceTable{"IReferenceSearch",
                       &IReferenceSearch::iid,
                       core::make_guid("{5AFB8479-99E8-4FB2-A0D7-09D1F846A849}"),
                       {
                           OP(IReferenceSearch, findMarkedForDeletion, 3),
                           OP(IReferenceSearch, searchReferences, 4),
                           OP(IReferenceSearch, setResultMode, 5),
                           OP(IReferenceSearch, setViewFlags, 6),
                           OP(IReferenceSearch, selectAll, 7),
                           OP(IReferenceSearch, deselectAll, 8),
                           OP(IReferenceSearch, setCurrentObject, 9),
                           OP(IReferenceSearch, setCurrentObjectByLine, 10),
                           OP(IReferenceSearch, getReferenceSource, 11),
                           OP(IReferenceSearch, objectRefValue, 12),
                           OP(IReferenceSearch, objectRefValueByLine, 13),
                           OP(IReferenceSearch, referenceRefValue, 14),
                           OP(IReferenceSearch, deleteMarked, 15),
                           OP(IReferenceSearch, isObjectReference, 16),
                           OP(IReferenceSearch, canViewReference, 17),
                           OP(IReferenceSearch, setObjectsFromSource, 18),
                           OP(IReferenceSearch, canViewLine, 19),
                           OP(IReferenceSearch, sourceHoldsReferences, 20),
                           OP(IReferenceSearch, addViewableRefTypes, 21),
                           OP(IReferenceSearch, fillArray, 22),
                           OP(IReferenceSearch, fillTable, 23),
                           OP(IReferenceSearch, arrayHoldsReferences, 24),
                           OP(IReferenceSearch, setObjects, 25),
                           OP(IReferenceSearch, markAllToDelete, 26),
                           OP(IReferenceSearch, canSetExclusiveMode, 27),
                           OP(IReferenceSearch, isExclusiveMode, 28),
                           OP(IReferenceSearch, setExclusiveMode, 29),
                           OP(IReferenceSearch, getCounts, 30),
                           OP(IReferenceSearch, getReferenceCounts, 31),
                           OP(IReferenceSearch, getApproxLinesCnt, 32),
                           OP(IReferenceSearch, getLineByScrollPos, 33),
                           OP(IReferenceSearch, getScrollPos, 34),
                           END(IReferenceSearch, 34),
                       }},
        // PointOfTime.
        InterfaceTable{"IPointOfTime",
                       &IPointOfTime::iid,
                       core::make_guid("{2C5D5F71-E9F2-4A34-BB3B-258C4FF060CF}"),
                       {
                           OP(IPointOfTime, set, 3),
                           OP(IPointOfTime, date, 4),
                           OP(IPointOfTime, ref, 5),
                           OP(IPointOfTime, compare, 6),
                           END(IPointOfTime, 6),
                       }},
        // SelectionItem.
        InterfaceTable{"ISelectionItemValues",
                       &ISelectionItemValues::iid,
                       core::make_guid("{C7E20ADB-7D36-40A1-BD51-10830BD48BE5}"),
                       {
                           OP(ISelectionItemValues, setValueById, 3),
                           OP(ISelectionItemValues, getValueById, 4),
                           OP_AS(ISelectionItemValues, "(no name)", reserved5, 5),
                           OP_AS(ISelectionItemValues, "(no name)", reserved6, 6),
                           END(ISelectionItemValues, 6),
                       }},
    });
}

// The two setNames overloads, one for string objects and one for character pointers, stand next to
// each other at 31 and 32 in IFilterItem and at 11 and 12 in IOrderingItem. Swapping their
// declarations would still compile everywhere, yet an outside caller would hand a pointer to the
// form that expects an object, so both rows name the exact type. Getters and setters follow no
// single order: setField (3) comes before getField (4), but getValueType (11) comes before
// setValueType (12). Tidying the headers into one pattern would break the tables.
TEST(InterfaceSlots, ListSettings) {
    check({
        // Filter item.
        InterfaceTable{"IFilterItem",
                       &IFilterItem::iid,
                       core::make_guid("{E0F8F1BC-A212-4C62-8F93-3798673EB317}"),
                       {
                           OP(IFilterItem, setField, 3),
                           OP(IFilterItem, getField, 4),
                           OP(IFilterItem, setMetadataObject, 5),
                           OP(IFilterItem, getMetadataObject, 6),
                           OP(IFilterItem, setStoredId, 7),
                           OP(IFilterItem, getStoredId, 8),
                           OP(IFilterItem, setEntries, 9),
                           OP(IFilterItem, getEntries, 10),
                           OP(IFilterItem, getValueType, 11),
                           OP(IFilterItem, setValueType, 12),
                           OP(IFilterItem, setPresentation, 13),
                           OP(IFilterItem, getPresentation, 14),
                           OP(IFilterItem, getValue, 15),
                           OP(IFilterItem, setValue, 16),
                           OP(IFilterItem, getValueFrom, 17),
                           OP(IFilterItem, setValueFrom, 18),
                           OP(IFilterItem, getValueTo, 19),
                           OP(IFilterItem, setValueTo, 20),
                           OP(IFilterItem, getComparisonType, 21),
                           OP(IFilterItem, setComparisonType, 22),
                           OP(IFilterItem, getUse, 23),
                           OP(IFilterItem, setUse, 24),
                           OP(IFilterItem, getReadOnly, 25),
                           OP(IFilterItem, setReadOnly, 26),
                           OP(IFilterItem, getConditionChangeable, 27),
                           OP(IFilterItem, setConditionChangeable, 28),
                           OP(IFilterItem, conditionText, 29),
                           OP(IFilterItem, getDataId, 30),
                           OP_CAST(IFilterItem, "setNames (const core::wstring&, const core::wstring&)",
                                   void(IFilterItem::*)(const core::wstring&, const core::wstring&), setNames, 31),
                           OP_CAST(IFilterItem, "setNames (const char16_t*, const char16_t*)",
                                   void(IFilterItem::*)(const char16_t*, const char16_t*), setNames, 32),
                           OP(IFilterItem, getName, 33),
                           OP(IFilterItem, setValueChecker, 34),
                           OP(IFilterItem, getValueChecker, 35),
                           OP(IFilterItem, setValueOnly, 36),
                           OP(IFilterItem, setKeyName, 37),
                           OP(IFilterItem, getKeyName, 38),
                           END(IFilterItem, 38),
                       }},
        // Filter.
        InterfaceTable{"IFilter",
                       &IFilter::iid,
                       core::make_guid("{4357C13A-705C-4912-95E4-443629F06AD4}"),
                       {
                           OP(IFilter, setListSource, 3),
                           OP(IFilter, count, 4),
                           OP(IFilter, addItemByPath, 5),
                           OP(IFilter, addItemForField, 6),
                           OP(IFilter, addItemForObject, 7),
                           OP(IFilter, addItemById, 8),
                           OP(IFilter, setItemPath, 9),
                           OP(IFilter, findItem, 10),
                           OP(IFilter, item, 11),
                           OP(IFilter, removeAt, 12),
                           OP(IFilter, removeAll, 13),
                           OP(IFilter, conditionText, 14),
                           OP(IFilter, setAvailableFields, 15),
                           OP(IFilter, getAvailableFields, 16),
                           OP(IFilter, assignFrom, 17),
                           OP(IFilter, moveItem, 18),
                           OP(IFilter, isComplete, 19),
                           END(IFilter, 19),
                       }},
        // Ordering item.
        InterfaceTable{"IOrderingItem",
                       &IOrderingItem::iid,
                       core::make_guid("{46A6230F-975C-4B1E-B9A9-719B5AA25A26}"),
                       {
                           OP(IOrderingItem, setField, 3),
                           OP(IOrderingItem, getField, 4),
                           OP(IOrderingItem, getDirection, 5),
                           OP(IOrderingItem, setDirection, 6),
                           OP(IOrderingItem, setStoredId, 7),
                           OP(IOrderingItem, getStoredId, 8),
                           OP(IOrderingItem, setPresentation, 9),
                           OP(IOrderingItem, getPresentation, 10),
                           OP_CAST(IOrderingItem, "setNames (const core::wstring&, const core::wstring&)",
                                   void(IOrderingItem::*)(const core::wstring&, const core::wstring&), setNames, 11),
                           OP_CAST(IOrderingItem, "setNames (const char16_t*, const char16_t*)",
                                   void(IOrderingItem::*)(const char16_t*, const char16_t*), setNames, 12),
                           OP(IOrderingItem, getName, 13),
                           OP(IOrderingItem, setPath, 14),
                           OP(IOrderingItem, getPath, 15),
                           OP(IOrderingItem, getDataId, 16),
                           END(IOrderingItem, 16),
                       }},
        // Order.
        InterfaceTable{"IOrder",
                       &IOrder::iid,
                       core::make_guid("{C01A9414-C5BA-4E3F-A1E5-E7ED1670A4FF}"),
                       {
                           OP(IOrder, setDataSource, 3),
                           OP(IOrder, setFixedItems, 4),
                           OP(IOrder, fixedContains, 5),
                           OP(IOrder, count, 6),
                           OP(IOrder, addByPath, 7),
                           OP(IOrder, createByPath, 8),
                           OP(IOrder, append, 9),
                           OP(IOrder, insertAt, 10),
                           OP(IOrder, get, 11),
                           OP(IOrder, removeAt, 12),
                           OP(IOrder, clearUserItems, 13),
                           OP(IOrder, setFromText, 14),
                           OP(IOrder, contains, 15),
                           OP(IOrder, setAvailableFields, 16),
                           OP(IOrder, getAvailableFields, 17),
                           OP(IOrder, mergeFrom, 18),
                           OP(IOrder, changePath, 19),
                           OP(IOrder, move, 20),
                           END(IOrder, 20),
                       }},
        // Item-control settings: OrderSetting and FilterSettings.
        InterfaceTable{"IOrderingItemControl",
                       &IOrderingItemControl::iid,
                       core::make_guid("{51763673-1CBB-4408-A01B-BBC2789EFE41}"),
                       {
                           OP(IOrderingItemControl, setControlNames, 3),
                           OP(IOrderingItemControl, controlName, 4),
                           OP(IOrderingItemControl, setEnabled, 5),
                           OP(IOrderingItemControl, isEnabled, 6),
                           END(IOrderingItemControl, 6),
                       }},
        InterfaceTable{"IFilterItemControl",
                       &IFilterItemControl::iid,
                       core::make_guid("{4CDDDDC4-D3D7-424D-8AA6-51833576703E}"),
                       {
                           OP(IFilterItemControl, setControlNames, 3),
                           OP(IFilterItemControl, controlName, 4),
                           OP(IFilterItemControl, setEnabled, 5),
                           OP(IFilterItemControl, isEnabled, 6),
                           END(IFilterItemControl, 6),
                       }},
        // Item-control settings: OrderSetting and FilterSettings.
        InterfaceTable{"IOrderSetting",
                       &IOrderSetting::iid,
                       core::make_guid("{777B552C-98ED-43EF-AAD4-9648C04B3D31}"),
                       {
                           OP(IOrderSetting, addControl, 3),
                           OP(IOrderSetting, controlCount, 4),
                           OP(IOrderSetting, controlAt, 5),
                           OP(IOrderSetting, indexOfControl, 6),
                           OP(IOrderSetting, findById, 7),
                           OP(IOrderSetting, findByName, 8),
                           OP(IOrderSetting, removeControl, 9),
                           OP(IOrderSetting, clearControls, 10),
                           END(IOrderSetting, 10),
                       }},
        InterfaceTable{"IFilterSettings",
                       &IFilterSettings::iid,
                       core::make_guid("{451E2475-66E8-42CA-A9CB-0238FA3CD1EE}"),
                       {
                           OP(IFilterSettings, addControl, 3),
                           OP(IFilterSettings, controlCount, 4),
                           OP(IFilterSettings, controlAt, 5),
                           OP(IFilterSettings, indexOfControl, 6),
                           OP(IFilterSettings, findById, 7),
                           OP(IFilterSettings, findByName, 8),
                           OP(IFilterSettings, removeControl, 9),
                           OP(IFilterSettings, clearControls, 10),
                           END(IFilterSettings, 10),
                       }},
        // Custom field.
        InterfaceTable{"ICustomField",
                       &ICustomField::iid,
                       core::make_guid("{A3A4B94D-CA45-4A8C-90AA-518BE3D00021}"),
                       {
                           OP(ICustomField, setNames, 3),
                           OP(ICustomField, getName, 4),
                           OP(ICustomField, setValueList, 5),
                           OP(ICustomField, getValueList, 6),
                           OP(ICustomField, setPresentation, 7),
                           OP(ICustomField, getPresentation, 8),
                           OP(ICustomField, valueType, 9),
                           OP(ICustomField, setValueType, 10),
                           OP(ICustomField, setFlags, 11),
                           OP(ICustomField, getFlags, 12),
                           OP(ICustomField, setUserData, 13),
                           OP(ICustomField, getUserData, 14),
                           OP(ICustomField, getPath, 15),
                           OP(ICustomField, getParent, 16),
                           OP(ICustomField, setParent, 17),
                           OP(ICustomField, addChild, 18),
                           OP(ICustomField, getChildren, 19),
                           END(ICustomField, 19),
                       }},
        // Custom fields collection and field tree.
        InterfaceTable{"ICustomFields",
                       &ICustomFields::iid,
                       core::make_guid("{C30229E1-1F7B-4255-B101-D4641E91E88F}"),
                       {
                           OP(ICustomFields, insert, 3),
                           OP(ICustomFields, count, 4),
                           OP(ICustomFields, get, 5),
                           OP(ICustomFields, indexOf, 6),
                           OP(ICustomFields, find, 7),
                           OP(ICustomFields, remove, 8),
                           OP(ICustomFields, clear, 9),
                           OP(ICustomFields, move, 10),
                           END(ICustomFields, 10),
                       }},
        // Row change tracker.
        InterfaceTable{"IRowChangeTracker",
                       &IRowChangeTracker::iid,
                       core::make_guid("{9C92ECE4-CFD2-4F8E-9083-1DC5DB5A43E4}"),
                       {
                           OP(IRowChangeTracker, attach, 3),
                           OP(IRowChangeTracker, detach, 4),
                           OP(IRowChangeTracker, reset, 5),
                           OP(IRowChangeTracker, markAllChanged, 6),
                           OP(IRowChangeTracker, isAllChanged, 7),
                           OP(IRowChangeTracker, addedRows, 8),
                           OP(IRowChangeTracker, reportedRows, 9),
                           OP(IRowChangeTracker, hasChanges, 10),
                           END(IRowChangeTracker, 10),
                       }},
    });
}

// Some lines of the writer's table hold two rows and are read across, left then right: shareArena
// 3, begin 4, putNull 5, up to putRowVersion 27, which makes 25 operations. The writer and the
// reader have no common order to rely on, as putNumeric is 17 and getNumeric 23. Access by row
// number is an interface of its own, so the reader's table can end at getRowVersion, slot 32.
// Opening a keyset cursor is likewise apart from fetching: open is slot 3 under one id and
// fetchFirst slot 3 under another, so asking for the wrong id would call the wrong operation.
TEST(InterfaceSlots, RecordSetsAndCursors) {
    check({
        // Record buffer: the writer.
        InterfaceTable{"IRecordWriter",
                       &IRecordWriter::iid,
                       core::make_guid("{1B4E7EFE-F7BD-4B9D-99EB-08ECFE4AB851}"),
                       {
                           OP(IRecordWriter, shareArena, 3),     OP(IRecordWriter, begin, 4),
                           OP(IRecordWriter, putNull, 5),        OP(IRecordWriter, putUndefined, 6),
                           OP(IRecordWriter, copyValue, 7),      OP(IRecordWriter, putUInt32, 8),
                           OP(IRecordWriter, putInt32, 9),       OP(IRecordWriter, putBinaryData, 10),
                           OP(IRecordWriter, putTable, 11),      OP(IRecordWriter, putReference, 12),
                           OP(IRecordWriter, putStream, 13),     OP(IRecordWriter, putBinary, 14),
                           OP(IRecordWriter, putString, 15),     OP(IRecordWriter, putDateTime, 16),
                           OP(IRecordWriter, putNumeric, 17),    OP(IRecordWriter, putBoolean, 18),
                           OP(IRecordWriter, endRow, 19),        OP(IRecordWriter, reverseRows, 20),
                           OP(IRecordWriter, setValue, 21),      OP(IRecordWriter, putTypeCode, 22),
                           OP(IRecordWriter, putInt4C, 23),      OP(IRecordWriter, putBytes4A, 24),
                           OP(IRecordWriter, putBytes4K, 25),    OP(IRecordWriter, putGuid, 26),
                           OP(IRecordWriter, putRowVersion, 27), END(IRecordWriter, 27),
                       }},
        // Record buffer: the reader.
        InterfaceTable{"IRecordReader",
                       &IRecordReader::iid,
                       core::make_guid("{D210B3C7-9FD3-456A-AA9E-304971795567}"),
                       {
                           OP(IRecordReader, rowCount, 3),
                           OP(IRecordReader, columnCount, 4),
                           OP(IRecordReader, columnNames, 5),
                           OP(IRecordReader, columnIndex, 6),
                           OP(IRecordReader, next, 7),
                           OP(IRecordReader, reset, 8),
                           OP(IRecordReader, seek, 9),
                           OP(IRecordReader, position, 10),
                           OP(IRecordReader, typeKind, 11),
                           OP(IRecordReader, length, 12),
                           OP(IRecordReader, getUInt32, 13),
                           OP(IRecordReader, getInt32, 14),
                           OP(IRecordReader, getBinaryData, 15),
                           OP(IRecordReader, getTable, 16),
                           OP(IRecordReader, getReference, 17),
                           OP(IRecordReader, getBinaryFile, 18),
                           OP(IRecordReader, getBinaryBytes, 19),
                           OP(IRecordReader, writeBinaryTo, 20),
                           OP(IRecordReader, getString, 21),
                           OP(IRecordReader, getDateTime, 22),
                           OP(IRecordReader, getNumeric, 23),
                           OP(IRecordReader, getBoolean, 24),
                           OP(IRecordReader, appendLiteral, 25),
                           OP(IRecordReader, valueKind, 26),
                           OP(IRecordReader, getTypeCode, 27),
                           OP(IRecordReader, getInt4C, 28),
                           OP(IRecordReader, getGuid, 29),
                           OP(IRecordReader, getBytes4A, 30),
                           OP(IRecordReader, getBytes4K, 31),
                           OP(IRecordReader, getRowVersion, 32),
                           END(IRecordReader, 32),
                       }},
        // Record sets by row number: the module's own, beside the reader.
        InterfaceTable{"IRecordRowAccess",
                       &IRecordRowAccess::iid,
                       core::make_guid("{0EBDE772-6CED-409D-83CD-A6F8E0E9E31B}"),
                       {
                           OP(IRecordRowAccess, prefetchRow, 3),
                           OP(IRecordRowAccess, referenceAt, 4),
                           END(IRecordRowAccess, 4),
                       }},
        // Keyset cursor: opening.
        InterfaceTable{"IKeysetCursorOpen",
                       &IKeysetCursorOpen::iid,
                       core::make_guid("{CA9E7B4B-0105-424C-888C-BFCB1409E02D}"),
                       {
                           OP(IKeysetCursorOpen, open, 3),
                           END(IKeysetCursorOpen, 3),
                       }},
        // Keyset cursor: fetching.
        InterfaceTable{"IKeysetCursor",
                       &IKeysetCursor::iid,
                       core::make_guid("{50473A85-1BA6-4E79-B091-9E37D1F36D7B}"),
                       {
                           OP(IKeysetCursor, fetchFirst, 3),
                           OP(IKeysetCursor, fetchLast, 4),
                           OP(IKeysetCursor, fetchNext, 5),
                           OP(IKeysetCursor, fetchPrevious, 6),
                           OP(IKeysetCursor, fetchCurrent, 7),
                           OP(IKeysetCursor, currentPosition, 8),
                           OP(IKeysetCursor, fetchFromPosition, 9),
                           OP(IKeysetCursor, fetchToPosition, 10),
                           END(IKeysetCursor, 10),
                       }},
        // Keyset cursor: a position.
        InterfaceTable{"ICursorPosition",
                       &ICursorPosition::iid,
                       core::make_guid("{B08BF296-8E90-492B-8AE3-6F27D5C7BCD4}"),
                       {
                           OP(ICursorPosition, descriptors, 3),
                           OP(ICursorPosition, values, 4),
                           OP(ICursorPosition, addFromReader, 5),
                           OP(ICursorPosition, addReference, 6),
                           OP(ICursorPosition, addBinary, 7),
                           OP(ICursorPosition, addDateTime, 8),
                           OP(ICursorPosition, addString, 9),
                           OP(ICursorPosition, addNumeric, 10),
                           OP(ICursorPosition, addBoolean, 11),
                           OP(ICursorPosition, addNull, 12),
                           OP(ICursorPosition, addUndefined, 13),
                           END(ICursorPosition, 13),
                       }},
    });
}

// In the maintenance rows the word check is the interface's operation, not the function that this
// test calls; the row uses it as a member name, so the two don't clash. The labels keep the
// table's wording, maintain with 1 and maintain with 2, while the header has two operations
// without arguments at 3 and 4. Their order carries the meaning: swapped declarations would
// compile, and a caller that wants a check would start a compaction. Opening is a separate
// one-operation interface, so IInfoBase keeps its own slots.
TEST(InterfaceSlots, InfobaseOpeningAndMaintenance) {
    check({
        // File infobase: object and opening.
        InterfaceTable{"IInfoBaseOpen",
                       &IInfoBaseOpen::iid,
                       core::make_guid("{431585E6-0211-4282-8137-CC5A9D25716B}"),
                       {
                           OP(IInfoBaseOpen, open, 3),
                           END(IInfoBaseOpen, 3),
                       }},
        // Infobase work objects: maintenance.
        InterfaceTable{"IInfoBaseMaintenance",
                       &IInfoBaseMaintenance::iid,
                       core::make_guid("{E5EE0005-5932-46C9-9577-12ADC7F0B4CD}"),
                       {
                           OP_AS(IInfoBaseMaintenance, "maintain with 1 (check)", check, 3),
                           OP_AS(IInfoBaseMaintenance, "maintain with 2 (compact)", compact, 4),
                           END(IInfoBaseMaintenance, 4),
                       }},
    });
}

// A log stream is used as a platform file, so its slots 3 to 8 have to match core::IFile's url,
// read, write, flush, seek and setEndOfFile; its own logFile and generation come at 9 and 10. One
// more operation in the file interface would move those two to 10 and 11 and fail here, not only
// in the file's own table. Set-up is kept in separate interfaces, with attach at slot 3 for both
// the log and the dictionary. That leaves the working interfaces free to begin with writeEvent and
// namesToNumbers at 3.
TEST(InterfaceSlots, EventLog) {
    check({
        // Event log file: opening.
        InterfaceTable{"IEventLogFileOpen",
                       &IEventLogFileOpen::iid,
                       core::make_guid("{FB700E88-01B4-4950-B262-80226CDA67F7}"),
                       {
                           OP(IEventLogFileOpen, open, 3),
                           OP(IEventLogFileOpen, openFile, 4),
                           END(IEventLogFileOpen, 4),
                       }},
        // Event log file.
        InterfaceTable{"IEventLogFile",
                       &IEventLogFile::iid,
                       core::make_guid("{D49AD246-C1F4-4588-9957-D8682955A119}"),
                       {
                           OP(IEventLogFile, openStream, 3),
                           OP(IEventLogFile, infobaseId, 4),
                           OP(IEventLogFile, copyTo, 5),
                           OP(IEventLogFile, clear, 6),
                           OP(IEventLogFile, lock, 7),
                           OP(IEventLogFile, unlock, 8),
                           END(IEventLogFile, 8),
                       }},
        // Event log streams (slots 3 to 8 are those of the platform file). The stream's own
        // description calls slot 3 getURL with an out URL; the platform file's table, which defines
        // those slots, has url returning the URL, and holds.
        InterfaceTable{"IEventLogStream",
                       &IEventLogStream::iid,
                       core::make_guid("{3003E3B7-0A1E-4C0C-882A-D419D2546C37}"),
                       {
                           OP_AS(IEventLogStream, "url (the stream's description: getURL)", url, 3),
                           OP(IEventLogStream, read, 4),
                           OP(IEventLogStream, write, 5),
                           OP(IEventLogStream, flush, 6),
                           OP(IEventLogStream, seek, 7),
                           OP(IEventLogStream, setEndOfFile, 8),
                           OP(IEventLogStream, logFile, 9),
                           OP(IEventLogStream, generation, 10),
                           END(IEventLogStream, 10),
                       }},
        // Event log dictionary: set-up.
        InterfaceTable{"IEventLogDictionaryInit",
                       &IEventLogDictionaryInit::iid,
                       core::make_guid("{2E652727-2141-41F1-9D6F-769CAC01BCD6}"),
                       {
                           OP(IEventLogDictionaryInit, attach, 3),
                           END(IEventLogDictionaryInit, 3),
                       }},
        // Event log dictionary.
        InterfaceTable{"IEventLogDictionary",
                       &IEventLogDictionary::iid,
                       core::make_guid("{5DD4408C-B595-4CF2-8F4C-F864E0B54E8E}"),
                       {
                           OP(IEventLogDictionary, namesToNumbers, 3),
                           OP(IEventLogDictionary, numbersToNames, 4),
                           OP(IEventLogDictionary, nameSetsToNumberSets, 5),
                           OP(IEventLogDictionary, getLists, 6),
                           OP(IEventLogDictionary, reload, 7),
                           END(IEventLogDictionary, 7),
                       }},
        // Event log: set-up.
        InterfaceTable{"IEventLogInit",
                       &IEventLogInit::iid,
                       core::make_guid("{DE51F4A3-16CE-44B4-88CE-2A5EC711986B}"),
                       {
                           OP(IEventLogInit, attach, 3),
                           OP(IEventLogInit, refresh, 4),
                           END(IEventLogInit, 4),
                       }},
        // Event log: writing and reading.
        InterfaceTable{"IEventLog",
                       &IEventLog::iid,
                       core::make_guid("{EBFDF9A8-3C31-42B5-85B1-FB7F774E6DAC}"),
                       {
                           OP(IEventLog, writeEvent, 3),
                           OP(IEventLog, readForward, 4),
                           OP(IEventLog, readBackward, 5),
                           OP(IEventLog, getDictionaryLists, 6),
                           OP(IEventLog, reduce, 7),
                           OP(IEventLog, extract, 8),
                           END(IEventLog, 8),
                       }},
        // Log manager.
        InterfaceTable{"ILogMngr",
                       &ILogMngr::iid,
                       core::make_guid("{45C90BAD-7C9C-4CDF-918C-ABEBF99B7B00}"),
                       {
                           OP(ILogMngr, registerPresentation, 3),
                           OP(ILogMngr, presentation, 4),
                           OP(ILogMngr, errorText, 5),
                           END(ILogMngr, 5),
                       }},
    });
}

// The registry has four operations at 3 to 6, and the loader five at 3 to 7. The rows fix only
// where an operation sits, not what it takes, and four of the loader's operations have long
// argument lists with an out pointer first. The shape assertions further down hold those lists, so
// a change to the loader has to keep both in step. The pairs are easy to mix up by name:
// createModuleInstance (4) makes an instance of one module, createModulesInstance (6) takes a list
// of them.
TEST(InterfaceSlots, ScriptModules) {
    check({
        // Module references and the module registry.
        InterfaceTable{"IModuleRegistry",
                       &IModuleRegistry::iid,
                       core::make_guid("{1880B1AF-B975-4C93-8128-676A8D7DCAA6}"),
                       {
                           OP(IModuleRegistry, getModuleRef, 3),
                           OP(IModuleRegistry, getModuleName, 4),
                           OP(IModuleRegistry, getModuleInfo, 5),
                           OP(IModuleRegistry, forgetConfiguration, 6),
                           END(IModuleRegistry, 6),
                       }},
        // Application-module loader.
        InterfaceTable{"IModuleLoader",
                       &IModuleLoader::iid,
                       core::make_guid("{275E8EC1-C766-4672-BE36-3CE56E2C0A4A}"),
                       {
                           OP(IModuleLoader, getOrCreateModule, 3),
                           OP(IModuleLoader, createModuleInstance, 4),
                           OP(IModuleLoader, initializeModules, 5),
                           OP(IModuleLoader, createModulesInstance, 6),
                           OP(IModuleLoader, clearModuleCache, 7),
                           END(IModuleLoader, 7),
                       }},
    });
}

// A mountable storage and the URL scheme offer much the same work at different slots. Open, find,
// createFolder and remove are 3 to 6 in IMountedStorage and 9 to 12 in IUrlScheme, six apart. Then
// key takes slot 7 in the storage, so copy and move are 8 and 9 there against 13 and 14, only five
// apart. No fixed offset leads from one table to the other. The attribute setter is separate and
// has its own id, so a storage can be asked whether it offers it without its main table growing.
TEST(InterfaceSlots, MountedStorage) {
    check({
        // Mounted storage scheme: a mountable storage.
        InterfaceTable{"IMountedStorage",
                       &IMountedStorage::iid,
                       core::make_guid("{A2CF4E8A-06E2-4F81-92B3-604EA54BA92B}"),
                       {
                           OP(IMountedStorage, open, 3),
                           OP(IMountedStorage, find, 4),
                           OP(IMountedStorage, createFolder, 5),
                           OP(IMountedStorage, remove, 6),
                           OP(IMountedStorage, key, 7),
                           OP(IMountedStorage, copy, 8),
                           OP(IMountedStorage, move, 9),
                           END(IMountedStorage, 9),
                       }},
        // Mounted storage scheme: one open of one file.
        InterfaceTable{"IStorageFileHandle",
                       &IStorageFileHandle::iid,
                       core::make_guid("{002B0774-D19E-4181-851E-0AAE08756463}"),
                       {
                           OP(IStorageFileHandle, path, 3),
                           OP(IStorageFileHandle, readAt, 4),
                           OP(IStorageFileHandle, writeAt, 5),
                           OP(IStorageFileHandle, setSize, 6),
                           OP(IStorageFileHandle, size, 7),
                           OP(IStorageFileHandle, flush, 8),
                           END(IStorageFileHandle, 8),
                       }},
        // Mounted storage scheme: file attributes.
        InterfaceTable{"IStorageAttributeSetter",
                       &IStorageAttributeSetter::iid,
                       core::make_guid("{9A48EF48-7B0F-4EF3-8A6B-7551364EDBCF}"),
                       {
                           OP(IStorageAttributeSetter, setCreationTime, 3),
                           OP(IStorageAttributeSetter, setModificationTime, 4),
                           OP(IStorageAttributeSetter, setAttributes, 5),
                           END(IStorageAttributeSetter, 5),
                       }},
        // Mounted storage scheme: the URL scheme.
        InterfaceTable{"IUrlScheme",
                       &IUrlScheme::iid,
                       core::make_guid("{AFA65C6E-3DC5-4682-869F-D2E6F730E96E}"),
                       {
                           OP(IUrlScheme, schemeName, 3),
                           OP(IUrlScheme, createURLString, 4),
                           OP(IUrlScheme, parseURL, 5),
                           OP(IUrlScheme, normalizeURL, 6),
                           OP(IUrlScheme, equal, 7),
                           OP(IUrlScheme, escape, 8),
                           OP(IUrlScheme, open, 9),
                           OP(IUrlScheme, find, 10),
                           OP(IUrlScheme, createFolder, 11),
                           OP(IUrlScheme, remove, 12),
                           OP(IUrlScheme, copy, 13),
                           OP(IUrlScheme, move, 14),
                           OP(IUrlScheme, mount, 15),
                           OP(IUrlScheme, unmount, 16),
                           END(IUrlScheme, 16),
                       }},
    });
}

// IItemStorage has four pairs of overloads, one form for a text manager and one for a wide string:
// getText at 5 and 6, getProtectedText at 7 and 8, setText at 12 and 13, setProtectedText at 16
// and 17. In each pair the manager form comes first. The full member types are needed because the
// bare name would be ambiguous, and they also make a swap visible: with the declarations of
// setText turned round, the manager form would be computed as 13 and its row, which says 12, would
// fail. IObjectIdIndex is the longest table here, with 32 operations.
TEST(InterfaceSlots, MetadataDescriptorsAndStores) {
    check({
        // Metadata class descriptors.
        InterfaceTable{"IMDClass",
                       &IMDClass::iid,
                       core::make_guid("{12BFDDD1-36CC-11D4-940F-008048DA11F9}"),
                       {
                           OP(IMDClass, classId, 3),
                           OP(IMDClass, name, 4),
                           OP(IMDClass, presentation, 5),
                           OP(IMDClass, pluralName, 6),
                           OP(IMDClass, pluralPresentation, 7),
                           OP(IMDClass, createObject, 8),
                           OP(IMDClass, propertyCount, 9),
                           OP(IMDClass, propertyId, 10),
                           OP(IMDClass, propertyOrdinal, 11),
                           OP(IMDClass, propertyIdByOrdinal, 12),
                           OP(IMDClass, childClassCount, 13),
                           OP(IMDClass, childClassId, 14),
                           OP(IMDClass, hasCategory, 15),
                           OP(IMDClass, categories, 16),
                           OP(IMDClass, secondId, 17),
                           END(IMDClass, 17),
                       }},
        // Metadata object persistence: the tree block.
        InterfaceTable{"IMDTreePersist",
                       &IMDTreePersist::iid,
                       core::make_guid("{4285C446-A958-4550-8475-ECAD7766DCB2}"),
                       {
                           OP(IMDTreePersist, saveTree, 3),
                           OP(IMDTreePersist, loadTree, 4),
                           END(IMDTreePersist, 4),
                       }},
        // Stored lists.
        InterfaceTable{"IStoredList",
                       &IStoredList::iid,
                       core::make_guid("{98847E3B-6AA7-4098-9511-5FEC7645B623}"),
                       {
                           OP(IStoredList, addEntry, 3),
                           OP(IStoredList, getEntries, 4),
                           OP(IStoredList, addString, 5),
                           OP(IStoredList, getStrings, 6),
                           OP(IStoredList, setId, 7),
                           OP(IStoredList, findId, 8),
                           OP(IStoredList, setHeader, 9),
                           OP(IStoredList, getHeader, 10),
                           END(IStoredList, 10),
                       }},
        // Item storage of texts and pictures.
        InterfaceTable{
            "IItemStorage",
            &IItemStorage::iid,
            core::make_guid("{F5126122-CE45-4736-ACCC-A2C03DCA11BF}"),
            {
                OP(IItemStorage, kind, 3),
                OP(IItemStorage, protectionVersion, 4),
                OP_CAST(IItemStorage, "getText (text manager)", bool(IItemStorage::*)(core::TextManager&), getText, 5),
                OP_CAST(IItemStorage, "getText (wide string)", bool(IItemStorage::*)(core::wstring&), getText, 6),
                OP_CAST(IItemStorage, "getProtectedText (text manager)",
                        bool(IItemStorage::*)(const core::wstring&, core::TextManager&), getProtectedText, 7),
                OP_CAST(IItemStorage, "getProtectedText (wide string)",
                        bool(IItemStorage::*)(const core::wstring&, core::wstring&), getProtectedText, 8),
                OP(IItemStorage, hasImage, 9),
                OP(IItemStorage, getPicture, 10),
                OP(IItemStorage, getPictureFile, 11),
                OP_CAST(IItemStorage, "setText (text manager)", void(IItemStorage::*)(core::TextManager&), setText, 12),
                OP_CAST(IItemStorage, "setText (wide string)", void(IItemStorage::*)(const core::wstring&), setText,
                        13),
                OP(IItemStorage, setPicture, 14),
                OP(IItemStorage, removeImage, 15),
                OP_CAST(IItemStorage, "setProtectedText (text manager)",
                        void(IItemStorage::*)(uint32_t, const core::wstring&, core::TextManager&, core::IPicture*),
                        setProtectedText, 16),
                OP_CAST(IItemStorage, "setProtectedText (wide string)",
                        void(IItemStorage::*)(uint32_t, const core::wstring&, const core::wstring&, core::IPicture*),
                        setProtectedText, 17),
                END(IItemStorage, 17),
            }},
        // Parent-configuration record store.
        InterfaceTable{"IObjectIdIndex",
                       &IObjectIdIndex::iid,
                       core::make_guid("{2717C54F-7C0B-45F6-AB46-EED20AA89008}"),
                       {
                           OP(IObjectIdIndex, mode, 3),
                           OP(IObjectIdIndex, setMode, 4),
                           OP(IObjectIdIndex, count, 5),
                           OP(IObjectIdIndex, recordInfo, 6),
                           OP(IObjectIdIndex, addRecord, 7),
                           OP(IObjectIdIndex, updateRecord, 8),
                           OP(IObjectIdIndex, storePendingFile, 9),
                           OP(IObjectIdIndex, extractFile, 10),
                           OP(IObjectIdIndex, replaceFile, 11),
                           OP(IObjectIdIndex, removeRecord, 12),
                           OP(IObjectIdIndex, hasRecordFor, 13),
                           OP(IObjectIdIndex, findOutdatedRecord, 14),
                           OP(IObjectIdIndex, findRecordByVersion, 15),
                           OP(IObjectIdIndex, addPair, 16),
                           OP(IObjectIdIndex, removePair, 17),
                           OP(IObjectIdIndex, findByParentId, 18),
                           OP(IObjectIdIndex, findByObjectId, 19),
                           OP(IObjectIdIndex, setRulesByParentId, 20),
                           OP(IObjectIdIndex, setRulesByObjectId, 21),
                           OP(IObjectIdIndex, stateByParentId, 22),
                           OP(IObjectIdIndex, stateByObjectId, 23),
                           OP(IObjectIdIndex, noOtherSharedRuleZero, 24),
                           OP(IObjectIdIndex, allOtherSharedRuleTwo, 25),
                           OP(IObjectIdIndex, sharedRuleSummary, 26),
                           OP(IObjectIdIndex, clearObjectMaps, 27),
                           OP(IObjectIdIndex, setObjectNumber, 28),
                           OP(IObjectIdIndex, objectNumber, 29),
                           OP(IObjectIdIndex, setFlag, 30),
                           OP(IObjectIdIndex, flag, 31),
                           OP(IObjectIdIndex, setObjectFlag, 32),
                           OP(IObjectIdIndex, objectFlag, 33),
                           OP(IObjectIdIndex, anyObjectFlag, 34),
                           END(IObjectIdIndex, 34),
                       }},
    });
}

// The engine's and the alias storages' registries run in parallel at 3 to 11 and differ in two
// names only: slot 6 is removeFiles in one and remove in the other, slot 8 is rename in one and
// move in the other. Their ids differ, so neither answers for the other. What the module adds,
// knowsStorage on one side and three alias operations on the other, sits in interfaces of its own
// that start again at 3. Appended to the registries, these would land at 12 and beyond, past the
// end that both tables give.
TEST(InterfaceSlots, DumpStoragesAndLiterals) {
    check({
        // Database dump transfer.
        InterfaceTable{"IDumpTransfer",
                       &IDumpTransfer::iid,
                       core::make_guid("{03D637C0-2939-4493-B8C5-A58141486467}"),
                       {
                           OP(IDumpTransfer, writeInsertValues, 3),
                           OP(IDumpTransfer, writeInsertTemplate, 4),
                           OP(IDumpTransfer, writeFolder, 5),
                           OP(IDumpTransfer, writeDataBase, 6),
                           OP(IDumpTransfer, readEntries, 7),
                           END(IDumpTransfer, 7),
                       }},
        // Engine file storages.
        InterfaceTable{"IUrlFileStorage",
                       &IUrlFileStorage::iid,
                       core::make_guid("{DFD66FD6-0E83-4A2E-BCFE-D81595B0DFD6}"),
                       {
                           OP(IUrlFileStorage, open, 3),
                           OP(IUrlFileStorage, close, 4),
                           OP(IUrlFileStorage, findOpen, 5),
                           OP(IUrlFileStorage, removeFiles, 6),
                           OP(IUrlFileStorage, copy, 7),
                           OP(IUrlFileStorage, rename, 8),
                           OP(IUrlFileStorage, addStorage, 9),
                           OP(IUrlFileStorage, storageByName, 10),
                           OP(IUrlFileStorage, removeStorage, 11),
                           END(IUrlFileStorage, 11),
                       }},
        // Engine file storages: the module's own question, beside the registry.
        InterfaceTable{"IUrlFileStorageLookup",
                       &IUrlFileStorageLookup::iid,
                       core::make_guid("{8077B203-C9A0-411C-A879-F6BB8816901C}"),
                       {
                           OP(IUrlFileStorageLookup, knowsStorage, 3),
                           END(IUrlFileStorageLookup, 3),
                       }},
        // Alias file storages.
        InterfaceTable{"IUrlFileStorageAliases",
                       &IUrlFileStorageAliases::iid,
                       core::make_guid("{7CA9D0A1-3792-46C5-8933-B263082E6353}"),
                       {
                           OP(IUrlFileStorageAliases, open, 3),
                           OP(IUrlFileStorageAliases, close, 4),
                           OP(IUrlFileStorageAliases, findOpen, 5),
                           OP(IUrlFileStorageAliases, remove, 6),
                           OP(IUrlFileStorageAliases, copy, 7),
                           OP(IUrlFileStorageAliases, move, 8),
                           OP(IUrlFileStorageAliases, addStorage, 9),
                           OP(IUrlFileStorageAliases, storageByName, 10),
                           OP(IUrlFileStorageAliases, removeStorage, 11),
                           END(IUrlFileStorageAliases, 11),
                       }},
        // Alias file storages: the module's own operations, beside the registry.
        InterfaceTable{"IUrlFileStorageAliasTransfer",
                       &IUrlFileStorageAliasTransfer::iid,
                       core::make_guid("{235D0F70-F779-4BFE-85D0-6E766EBD635A}"),
                       {
                           OP(IUrlFileStorageAliasTransfer, storageBase, 3),
                           OP(IUrlFileStorageAliasTransfer, copyFile, 4),
                           OP(IUrlFileStorageAliasTransfer, moveFile, 5),
                           END(IUrlFileStorageAliasTransfer, 5),
                       }},
        // Value-literal codec.
        InterfaceTable{"IValueLiteralCodec",
                       &IValueLiteralCodec::iid,
                       core::make_guid("{7AFDBCF2-FBE9-4FDD-AD45-FFEAF2BBF7BA}"),
                       {
                           OP(IValueLiteralCodec, writeNull, 3),
                           OP(IValueLiteralCodec, writeUndefined, 4),
                           OP(IValueLiteralCodec, writeValue, 5),
                           OP(IValueLiteralCodec, writeReference, 6),
                           OP(IValueLiteralCodec, writeBinaryStream, 7),
                           OP(IValueLiteralCodec, writeBinary, 8),
                           OP(IValueLiteralCodec, writeDate, 9),
                           OP(IValueLiteralCodec, writeStringN, 10),
                           OP(IValueLiteralCodec, writeString, 11),
                           OP(IValueLiteralCodec, writeNumeric, 12),
                           OP(IValueLiteralCodec, writeUInt64, 13),
                           OP(IValueLiteralCodec, writeInt64, 14),
                           OP(IValueLiteralCodec, writeUInt32, 15),
                           OP(IValueLiteralCodec, writeInt32, 16),
                           OP(IValueLiteralCodec, writeBoolean, 17),
                           OP(IValueLiteralCodec, save, 18),
                           OP(IValueLiteralCodec, load, 19),
                           END(IValueLiteralCodec, 19),
                       }},
    });
}

// Several of these have a single operation at slot 3, so the slot can't tell them apart.
// IMessageOutput and IMessageHost both give message at 3, with the same arguments, and only the id
// says which side of the output a caller holds. Two tables have no expected id: for the generated
// types only its beginning is known, and a partial id can't be compared as a whole, so the entry
// is std::nullopt rather than a filled-up guess. Their slots, 3 and 4 in both cases, are still
// stated.
TEST(InterfaceSlots, SmallServiceInterfaces) {
    check({
        // Code locks of the file infobase.
        InterfaceTable{"ICodeLocks",
                       &ICodeLocks::iid,
                       core::make_guid("{E1FD1612-9540-4D22-BFDF-F646D157685D}"),
                       {
                           OP(ICodeLocks, lockCode, 3),
                           OP(ICodeLocks, unlockCode, 4),
                           END(ICodeLocks, 4),
                       }},
        // Error message objects.
        InterfaceTable{"IErrorMessage",
                       &IErrorMessage::iid,
                       core::make_guid("{AE545538-4BD4-46F5-B4A9-1224A4CCC3B5}"),
                       {
                           OP(IErrorMessage, messageText, 3),
                           END(IErrorMessage, 3),
                       }},
        // Message output.
        InterfaceTable{"IMessageOutput",
                       &IMessageOutput::iid,
                       core::make_guid("{6C6017CF-8C4F-4FB9-8081-CC56EC84202F}"),
                       {
                           OP(IMessageOutput, message, 3),
                           END(IMessageOutput, 3),
                       }},
        // The host's message sink.
        InterfaceTable{"IMessageHost",
                       &IMessageHost::iid,
                       core::make_guid("{AFB35BD2-0521-43E4-B2E5-1F44BD47ACD5}"),
                       {
                           OP(IMessageHost, message, 3),
                           END(IMessageHost, 3),
                       }},
        // The shared mutex.
        InterfaceTable{"core::IMutex",
                       &core::IMutex::iid,
                       core::make_guid("{DC58CCB0-0F6B-11D4-9853-008048DA1252}"),
                       {
                           OP(core::IMutex, lock, 3),
                           OP(core::IMutex, unlock, 4),
                           END(core::IMutex, 4),
                       }},
        // Generated types (the table gives only the start of the id).
        InterfaceTable{"IGeneratedTypesProvider",
                       &IGeneratedTypesProvider::iid,
                       std::nullopt,
                       {
                           OP(IGeneratedTypesProvider, registerTypes, 3),
                           OP(IGeneratedTypesProvider, revokeTypes, 4),
                           END(IGeneratedTypesProvider, 4),
                       }},
        // Enumeration value factories.
        InterfaceTable{"core::IEnumValFactory",
                       &core::IEnumValFactory::iid,
                       std::nullopt,
                       {
                           OP(core::IEnumValFactory, getValue, 3),
                           OP(core::IEnumValFactory, getValues, 4),
                           END(core::IEnumValFactory, 4),
                       }},
    });
}

// A path checker can be used where a configuration checker is wanted because check is slot 3 in
// both; its further operations follow from 4. Slots 5 and 6 are not called, but they must stay
// declared: without reserved5 and reserved6, addPath would move from 7 to 5 and removePath from 8
// to 6, and a caller using slot 7 would run past the end of the table. ISelfCheck also has check
// at 3, under another id, so an object that checks itself is not mistaken for a checker of
// configurations.
TEST(InterfaceSlots, ConfigurationCheckers) {
    check({
        // Configuration checkers.
        InterfaceTable{"IConfigChecker",
                       &IConfigChecker::iid,
                       core::make_guid("{BE723561-65AD-4E85-ADFC-AE4A3E002D6E}"),
                       {
                           OP(IConfigChecker, check, 3),
                           END(IConfigChecker, 3),
                       }},
        // Path checkers: a configuration checker with further operations.
        InterfaceTable{"IPathChecker",
                       &IPathChecker::iid,
                       core::make_guid("{98465101-C4A8-43DC-A742-E1522E31EDE1}"),
                       {
                           OP(IPathChecker, check, 3),
                           OP(IPathChecker, classId, 4),
                           OP_AS(IPathChecker, "(two arguments, not called)", reserved5, 5),
                           OP_AS(IPathChecker, "(two arguments, not called)", reserved6, 6),
                           OP(IPathChecker, addPath, 7),
                           OP(IPathChecker, removePath, 8),
                           END(IPathChecker, 8),
                       }},
        // Path registrars.
        InterfaceTable{"IPathRegistrar",
                       &IPathRegistrar::iid,
                       core::make_guid("{3F6634AB-E5C8-4D89-A357-50401C8513ED}"),
                       {
                           OP(IPathRegistrar, registerPaths, 3),
                           END(IPathRegistrar, 3),
                       }},
        // Objects that check themselves.
        InterfaceTable{"ISelfCheck",
                       &ISelfCheck::iid,
                       core::make_guid("{C808FC72-A8BE-4310-8654-35213EF291E6}"),
                       {
                           OP(ISelfCheck, check, 3),
                           END(ISelfCheck, 3),
                       }},
    });
}

// These are small interfaces that metadata classes and the rights code meet through, and each
// starts its own count at 3. IMDValueFactory and IMDRightsProvider have one operation each, so the
// id carries most of what their tables say. In IMDLinkIndex the three questions follow rebuild and
// clear: basedOnThis 5, basedOnList 6 and usersOf 7. The first two are easily exchanged by name,
// and the rows keep them apart. IRightsNode returns its id at 3 and its graph at 4, and the shape
// assertions below also fix how those results are returned.
TEST(InterfaceSlots, MetadataServices) {
    check({
        // Value factories of metadata classes.
        InterfaceTable{"IMDValueFactory",
                       &IMDValueFactory::iid,
                       core::make_guid("{3CCCBC00-59F6-4C72-AABA-6536A4CE4182}"),
                       {
                           OP(IMDValueFactory, createValue, 3),
                           END(IMDValueFactory, 3),
                       }},
        // Rights providers of metadata classes.
        InterfaceTable{"IMDRightsProvider",
                       &IMDRightsProvider::iid,
                       core::make_guid("{A643C446-7D55-4A73-9BFC-380F9F8C3A81}"),
                       {
                           OP(IMDRightsProvider, registerRights, 3),
                           END(IMDRightsProvider, 3),
                       }},
        // The metadata link index.
        InterfaceTable{"IMDLinkIndex",
                       &IMDLinkIndex::iid,
                       core::make_guid("{BFD90C0A-2E48-4997-8E9E-51D67BBB0815}"),
                       {
                           OP(IMDLinkIndex, rebuild, 3),
                           OP(IMDLinkIndex, clear, 4),
                           OP(IMDLinkIndex, basedOnThis, 5),
                           OP(IMDLinkIndex, basedOnList, 6),
                           OP(IMDLinkIndex, usersOf, 7),
                           END(IMDLinkIndex, 7),
                       }},
        // Rights nodes.
        InterfaceTable{"IRightsNode",
                       &IRightsNode::iid,
                       core::make_guid("{6C5708DF-7ACC-4188-8B27-2AA57A5E1AF4}"),
                       {
                           OP(IRightsNode, id, 3),
                           OP(IRightsNode, graph, 4),
                           OP(IRightsNode, rightsIn, 5),
                           END(IRightsNode, 5),
                       }},
    });
}

// Slots 15 to 17 of IResultGrouping have fixed answers in the table: null, -100, and a cleared
// output pointer. The labels record those answers for the reader, but a row compares only the
// position, so a change to an answer would not show here. The three functions also keep
// hierarchyKind at 18; dropping them would bring it up to 15. The grouping's description is an
// interface of the module without an expected id, kept apart so that the main table still ends at
// 18.
TEST(InterfaceSlots, QueryResultGrouping) {
    check({
        // Result grouping.
        InterfaceTable{"IResultGrouping",
                       &IResultGrouping::iid,
                       core::make_guid("{F318C761-E9DF-49A8-BD90-25A3DEB91D69}"),
                       {
                           OP(IResultGrouping, groupingKey, 3),
                           OP(IResultGrouping, columnInfo, 4),
                           OP(IResultGrouping, descriptionWord, 5),
                           OP(IResultGrouping, extraColumnCount, 6),
                           OP(IResultGrouping, extraColumnIndex, 7),
                           OP(IResultGrouping, extraColumnInfo, 8),
                           OP(IResultGrouping, childHandles, 9),
                           OP(IResultGrouping, keyValues, 10),
                           OP(IResultGrouping, handleByKey, 11),
                           OP(IResultGrouping, valueAtHandle, 12),
                           OP(IResultGrouping, sameFieldValueAtHandle, 13),
                           OP(IResultGrouping, extraValueAtHandle, 14),
                           OP_AS(IResultGrouping, "(answers null)", reserved15, 15),
                           OP_AS(IResultGrouping, "(answers -100)", reserved16, 16),
                           OP_AS(IResultGrouping, "(clears its output pointer)", reserved17, 17),
                           OP(IResultGrouping, hierarchyKind, 18),
                           END(IResultGrouping, 18),
                       }},
        // Result grouping: its description.
        InterfaceTable{"IGroupingDescription",
                       &IGroupingDescription::iid,
                       std::nullopt,
                       {
                           OP(IGroupingDescription, describe, 3),
                           END(IGroupingDescription, 3),
                       }},
        // Query result column.
        InterfaceTable{"IQueryResultColumnRef",
                       &IQueryResultColumnRef::iid,
                       core::make_guid("{4A43BF8F-A667-479F-B2D5-18CD6B989F7E}"),
                       {
                           OP(IQueryResultColumnRef, columnNumber, 3),
                           OP(IQueryResultColumnRef, resultData, 4),
                           END(IQueryResultColumnRef, 4),
                       }},
    });
}

// The iterator both reads and changes file properties. The readers come first, creationTime 4,
// modificationTime 5, size 6, attributes 7, and the setters follow at 8 to 10 without one for
// size. Moving to the next file is the last operation, slot 11, not the first. Adding a setter for
// size beside the others would push next to 12, and a loop bound to slot 11 would call a setter
// instead of moving on.
TEST(InterfaceSlots, UrlSchemeFiles) {
    check({
        // Mounted storage scheme: the iterator over listed files.
        InterfaceTable{"core::IFileIterator",
                       &core::IFileIterator::iid,
                       core::make_guid("{3A6C219B-45C3-11D4-985D-008048DA1252}"),
                       {
                           OP(core::IFileIterator, url, 3),
                           OP(core::IFileIterator, creationTime, 4),
                           OP(core::IFileIterator, modificationTime, 5),
                           OP(core::IFileIterator, size, 6),
                           OP(core::IFileIterator, attributes, 7),
                           OP(core::IFileIterator, setCreationTime, 8),
                           OP(core::IFileIterator, setModificationTime, 9),
                           OP(core::IFileIterator, setAttributes, 10),
                           OP(core::IFileIterator, next, 11),
                           END(core::IFileIterator, 11),
                       }},
    });
}

// Several of these tables continue another one, so their first own slot is not 3. IColumn ends at
// 8, and the data, reference and composite columns each go on from 9. ITableSource ends at 10, and
// both ITableNames and IQuerySource go on from 11, where the first has physicalName and the second
// parameters: the same number means different things under different ids. One operation added to
// ITableSource would move both. IQuerySource also states the inherited name at 3, which shows that
// its numbering starts from the source's own table.
TEST(InterfaceSlots, TableSourcesAndColumns) {
    check({
        // Table sources. The filter-criterion list source reads these slots as name, name as text,
        // owner, null, fields, field by name, field by id, fields again.
        InterfaceTable{"ITableSource",
                       &ITableSource::iid,
                       core::make_guid("{189ECE90-51DC-4662-94A7-4610CDF83766}"),
                       {
                           OP(ITableSource, name, 3),
                           OP(ITableSource, presentation, 4),
                           OP(ITableSource, owner, 5),
                           OP_AS(ITableSource, "(the table core's int32: kind)", kind, 6),
                           OP(ITableSource, columns, 7),
                           OP_AS(ITableSource, "(column by name)", columnByName, 8),
                           OP_AS(ITableSource, "(column by compound id)", columnById, 9),
                           OP_AS(ITableSource, "(the second vector)", extra, 10),
                           END(ITableSource, 10),
                       }},
        // A table source kept in a table of its own: slots 3-10 as above, then its physical name.
        InterfaceTable{"ITableNames",
                       &ITableNames::iid,
                       core::make_guid("{D5ACB523-FEAC-474F-A7A4-540111F9C0E3}"),
                       {
                           OP(ITableNames, physicalName, 11),
                           END(ITableNames, 11),
                       }},
        // Data columns: the column slots, then their own.
        InterfaceTable{"IDataColumn",
                       &IDataColumn::iid,
                       core::make_guid("{B244EA18-7021-4E56-A5FB-A6595082D66C}"),
                       {
                           OP_AS(IDataColumn, "(a flag byte)", flag, 9),
                           OP_AS(IDataColumn, "(the six-id record)", idRecord, 10),
                           OP_AS(IDataColumn, "(the second compound id)", secondId, 11),
                           END(IDataColumn, 11),
                       }},
        // Reference columns: the column slots, then their own.
        InterfaceTable{"IRefColumn",
                       &IRefColumn::iid,
                       core::make_guid("{EA50A1DB-B047-4307-B452-D65C692D7BF9}"),
                       {
                           OP_AS(IRefColumn, "(the presentation columns)", presentationColumns, 9),
                           OP_AS(IRefColumn, "(first flag)", firstFlag, 10),
                           OP_AS(IRefColumn, "(second flag)", secondFlag, 11),
                           OP_AS(IRefColumn, "(forwarded to the target's slot 3)", presentationValue, 12),
                           OP_AS(IRefColumn, "(forwarded to the target's slot 4)", comparisonValue, 13),
                           END(IRefColumn, 13),
                       }},
        // The table's class holder, the table's IObjectClass: slots 3 to 10.
        InterfaceTable{"IObjectClass",
                       &IObjectClass::iid,
                       core::make_guid("{EDE4BD22-12C5-48C8-BEC8-9AB29C6715B3}"),
                       {
                           OP(IObjectClass, metadataId, 3),
                           OP_AS(IObjectClass, "slot 4 (header: secondId)", secondId, 4),
                           OP(IObjectClass, referenceClassId, 5),
                           OP(IObjectClass, storedObjectClassId, 6),
                           OP(IObjectClass, keyColumn, 7),
                           OP_AS(IObjectClass, "slot 8 (header: secondObject)", secondObject, 8),
                           OP(IObjectClass, presentationHolder, 9),
                           OP(IObjectClass, presentation, 10),
                           END(IObjectClass, 10),
                       }},
        // The query table source continues ITableSource: 11 parameters, 12 sqlText, 13 and 14 the
        // column ids.
        InterfaceTable{"IQuerySource",
                       &IQuerySource::iid,
                       core::make_guid("{240B0EEA-3F38-4367-949A-C9308C223249}"),
                       {
                           OP(IQuerySource, name, 3),
                           OP(IQuerySource, parameters, 11),
                           OP(IQuerySource, sqlText, 12),
                           OP_AS(IQuerySource, "slot 13 (header: columnIds)", columnIds, 13),
                           OP_AS(IQuerySource, "slot 14 (header: columnIdsFor)", columnIdsFor, 14),
                           END(IQuerySource, 14),
                       }},
        // The module's own, beside IRefColumn: the part values of a value.
        InterfaceTable{"IRefColumnParts",
                       &IRefColumnParts::iid,
                       std::nullopt,
                       {
                           OP(IRefColumnParts, splitValue, 3),
                           END(IRefColumnParts, 3),
                       }},
        // Composite columns: the column slots, then their own.
        InterfaceTable{"ICompositeColumn",
                       &ICompositeColumn::iid,
                       core::make_guid("{58A0839A-7F98-45A8-8EE6-4C0AF0BA72E0}"),
                       {
                           OP_AS(ICompositeColumn, "(the sub-columns)", subColumns, 9),
                           OP_AS(ICompositeColumn, "(sub-column by name)", subColumnByName, 10),
                           OP_AS(ICompositeColumn, "(sub-column by compound id)", subColumnById, 11),
                           END(ICompositeColumn, 11),
                       }},
    });
}

// The shared files of the alias and the engine storages have the same seven operations in the same
// order, path at 3 to setSize at 9, in two unrelated interfaces. Neither table gives an id, and
// neither do the two set-up interfaces init belongs to. The module's own additions do have ids:
// setWritersLockPath and setModificationTime stand in separate interfaces beside the described
// ones. The shared engine file can therefore have its time set without growing past slot 9, where
// its table ends. A change to one of the two file interfaces is not carried over to the other.
TEST(InterfaceSlots, SharedFilesAndStorageSetUp) {
    check({
        // Alias file storages: set-up.
        InterfaceTable{"IAliasFileStorageInit",
                       &IAliasFileStorageInit::iid,
                       std::nullopt,
                       {
                           OP(IAliasFileStorageInit, init, 3),
                           END(IAliasFileStorageInit, 3),
                       }},
        // Engine file storages: set-up.
        InterfaceTable{"IEngineFileStorageInit",
                       &IEngineFileStorageInit::iid,
                       std::nullopt,
                       {
                           OP(IEngineFileStorageInit, init, 3),
                           END(IEngineFileStorageInit, 3),
                       }},
        // Engine file storages: the module's own set-up, beside it.
        InterfaceTable{"IEngineFileStorageLock",
                       &IEngineFileStorageLock::iid,
                       core::make_guid("{E9656B5D-1A8E-479E-A9AA-E678B3126FEA}"),
                       {
                           OP(IEngineFileStorageLock, setWritersLockPath, 3),
                           END(IEngineFileStorageLock, 3),
                       }},
        // Mounted storage scheme: set-up of an iterator.
        InterfaceTable{"IUrlSchemeIteratorInit",
                       &IUrlSchemeIteratorInit::iid,
                       core::make_guid("{C6719E7C-C39F-463F-9401-1093345341FE}"),
                       {
                           OP(IUrlSchemeIteratorInit, init, 3),
                           END(IUrlSchemeIteratorInit, 3),
                       }},
        // Alias file storages: one shared file.
        InterfaceTable{"ISharedAliasFile",
                       &ISharedAliasFile::iid,
                       std::nullopt,
                       {
                           OP(ISharedAliasFile, path, 3),
                           OP(ISharedAliasFile, readAt, 4),
                           OP(ISharedAliasFile, writeAt, 5),
                           OP(ISharedAliasFile, flush, 6),
                           OP(ISharedAliasFile, size, 7),
                           OP(ISharedAliasFile, modificationTime, 8),
                           OP(ISharedAliasFile, setSize, 9),
                           END(ISharedAliasFile, 9),
                       }},
        // Engine file storages: one shared file.
        InterfaceTable{"ISharedEngineFile",
                       &ISharedEngineFile::iid,
                       std::nullopt,
                       {
                           OP(ISharedEngineFile, path, 3),
                           OP(ISharedEngineFile, readAt, 4),
                           OP(ISharedEngineFile, writeAt, 5),
                           OP(ISharedEngineFile, flush, 6),
                           OP(ISharedEngineFile, size, 7),
                           OP(ISharedEngineFile, modificationTime, 8),
                           OP(ISharedEngineFile, setSize, 9),
                           END(ISharedEngineFile, 9),
                       }},
        // Engine file storages: the module's own setter of a shared file, beside it.
        InterfaceTable{"ISharedEngineFileTimes",
                       &ISharedEngineFileTimes::iid,
                       core::make_guid("{546C3C66-3452-4222-8F4E-D2927550C1BE}"),
                       {
                           OP(ISharedEngineFileTimes, setModificationTime, 3),
                           END(ISharedEngineFileTimes, 3),
                       }},
    });
}

// The operations of a query expression are described by what they answer, so most rows here have a
// phrase as the label and the header's function as the checked member. The end at 8 is what the
// kind interfaces in QueryExpressionKinds build on, since their own operations begin at 9. A ninth
// operation in IQueryExpression would shift code, value, name and the others there by one. The row
// handle and the identifier service have one operation each, at 3, and depend on nothing else in
// this test.
TEST(InterfaceSlots, QueryExpressionsAndRowHandles) {
    check({
        // Query expressions as outside callers see them.
        InterfaceTable{"IQueryExpression",
                       &IQueryExpression::iid,
                       core::make_guid("{4A4B84C1-357C-448C-BF75-E5CB90D6A3C1}"),
                       {
                           OP_AS(IQueryExpression, "operand count", operandCount, 3),
                           OP_AS(IQueryExpression, "operand i", operand, 4),
                           OP_AS(IQueryExpression, "text for a language and options", text, 5),
                           OP_AS(IQueryExpression, "result type", resultType, 6),
                           OP_AS(IQueryExpression, "contains-aggregate", containsAggregate, 7),
                           OP(IQueryExpression, equals, 8),
                           END(IQueryExpression, 8),
                       }},
        // Grouping row handles.
        InterfaceTable{"IGroupRowHandle",
                       &IGroupRowHandle::iid,
                       core::make_guid("{022FF3C4-6A77-4A2F-AC55-F74362482C6C}"),
                       {
                           OP(IGroupRowHandle, row, 3),
                           END(IGroupRowHandle, 3),
                       }},
        // The identifier service.
        InterfaceTable{"IUuidService",
                       &IUuidService::iid,
                       core::make_guid("{E43D4038-7058-4C95-8DD9-24E2DA5C41D4}"),
                       {
                           OP(IUuidService, createUuids, 3),
                           END(IUuidService, 3),
                       }},
    });
}

// The metadata tables: every object's common table (the three counting operations, then 35), the
// class interfaces that continue it at 38, the configuration root that continues it at 29 after
// setModified, persistence, content, value-table rows and columns, and the metadata services.
TEST(InterfaceSlots, MetadataObjectTables) {
    // The class tables don't repeat all 35 common operations. IMDCommonModule states getClass at 3
    // and setComment at 37, the two ends of the common part, and then its own from 38.
    // IFilterObject adds up as 37 + 12 = 49 for the typed operations and 50 to 59 for its ten.
    // ICommonTemplateObject starts at 42 because IMDTemplateObject ends at 41. In IConfiguration
    // slot 29 is registerObject, where IMDObject has name, so treating a root as an ordinary
    // object goes wrong from 29 on. An operation added to IMDObject would fail most of these
    // tables at once.
    check({
        InterfaceTable{"IMDObject",
                       &IMDObject::iid,
                       core::make_guid("{12BFDDD0-36CC-11D4-940F-008048DA11F9}"),
                       {
                           OP(IMDObject, getClass, 3),
                           OP(IMDObject, getNumber, 4),
                           OP(IMDObject, getId, 5),
                           OP(IMDObject, setId, 6),
                           OP(IMDObject, setOwner, 7),
                           OP(IMDObject, getOwner, 8),
                           OP(IMDObject, initNew, 9),
                           OP(IMDObject, attach, 10),
                           OP(IMDObject, detach, 11),
                           OP(IMDObject, getPropertyById, 12),
                           OP(IMDObject, setPropertyById, 13),
                           OP(IMDObject, checkPropertyById, 14),
                           OP(IMDObject, getProperty, 15),
                           OP(IMDObject, setProperty, 16),
                           OP(IMDObject, checkProperty, 17),
                           OP(IMDObject, childCount, 18),
                           OP(IMDObject, findChild, 19),
                           OP(IMDObject, child, 20),
                           OP(IMDObject, addChild, 21),
                           OP(IMDObject, moveChild, 22),
                           OP(IMDObject, removeChildById, 23),
                           OP(IMDObject, removeChild, 24),
                           OP(IMDObject, extractChild, 25),
                           OP(IMDObject, insertChild, 26),
                           OP(IMDObject, isModified, 27),
                           OP(IMDObject, setModified, 28),
                           OP(IMDObject, name, 29),
                           OP(IMDObject, synonym, 30),
                           OP(IMDObject, synonymObject, 31),
                           OP(IMDObject, comment, 32),
                           OP(IMDObject, presentation, 33),
                           OP(IMDObject, setName, 34),
                           OP(IMDObject, setSynonym, 35),
                           OP(IMDObject, setSynonymObject, 36),
                           OP(IMDObject, setComment, 37),
                           END(IMDObject, 37),
                       }},
        InterfaceTable{"core::ISerializableObject (IMDPersist)",
                       &core::ISerializableObject::iid,
                       core::make_guid("{45B81B41-9540-11D4-9427-008048DA11F9}"),
                       {
                           OP_AS(core::ISerializableObject, "getClassId (header: classId)", classId, 3),
                           OP(core::ISerializableObject, save, 4),
                           OP(core::ISerializableObject, load, 5),
                           END(core::ISerializableObject, 5),
                       }},
        // The root: IMDObject's operations to setModified, then its own from 29.
        InterfaceTable{"IConfiguration",
                       &IConfiguration::iid,
                       core::make_guid("{12BFDDD2-36CC-11D4-940F-008048DA11F9}"),
                       {
                           OP(IConfiguration, getClass, 3),
                           OP(IConfiguration, getNumber, 4),
                           OP(IConfiguration, getId, 5),
                           OP(IConfiguration, initNew, 9),
                           OP(IConfiguration, getPropertyById, 12),
                           OP(IConfiguration, childCount, 18),
                           OP(IConfiguration, insertChild, 26),
                           OP(IConfiguration, isModified, 27),
                           OP(IConfiguration, setModified, 28),
                           OP(IConfiguration, registerObject, 29),
                           OP(IConfiguration, unregisterObject, 30),
                           OP(IConfiguration, findObject, 31),
                           OP(IConfiguration, registerTypeOwner, 32),
                           OP(IConfiguration, unregisterTypeOwner, 33),
                           OP(IConfiguration, typeOwner, 34),
                           OP(IConfiguration, partCount, 35),
                           OP(IConfiguration, part, 36),
                           OP(IConfiguration, findPart, 37),
                           OP(IConfiguration, contentStorage, 38),
                           OP(IConfiguration, setContentStorage, 39),
                           OP(IConfiguration, rightsTable, 40),
                           OP(IConfiguration, rightsTableView, 41),
                           OP(IConfiguration, nextRoot, 42),
                           OP(IConfiguration, setNextRoot, 43),
                           OP(IConfiguration, builtInLanguageVariant, 44),
                           OP(IConfiguration, defaultStyleId, 45),
                           OP(IConfiguration, defaultLanguageId, 46),
                           OP(IConfiguration, findStyle, 47),
                           END(IConfiguration, 47),
                       }},
        InterfaceTable{"IMDCommonModule",
                       &IMDCommonModule::iid,
                       core::make_guid("{6E9733C0-252C-11D6-A3C7-0050BAE0A776}"),
                       {
                           OP(IMDCommonModule, getClass, 3),
                           OP(IMDCommonModule, setComment, 37),
                           OP(IMDCommonModule, subsystems, 38),
                           OP(IMDCommonModule, setSubsystems, 39),
                           OP(IMDCommonModule, loadContent, 40),
                           OP(IMDCommonModule, saveContent, 41),
                           OP(IMDCommonModule, client, 42),
                           OP(IMDCommonModule, setClient, 43),
                           OP(IMDCommonModule, server, 44),
                           OP(IMDCommonModule, setServer, 45),
                           OP(IMDCommonModule, externalConnection, 46),
                           OP(IMDCommonModule, setExternalConnection, 47),
                           END(IMDCommonModule, 47),
                       }},
        InterfaceTable{"IMDTemplateObject",
                       &IMDTemplateObject::iid,
                       core::make_guid("{A89A2BF1-F23F-486C-B22C-D7511CCA96B8}"),
                       {
                           OP(IMDTemplateObject, getClass, 3),
                           OP(IMDTemplateObject, templateType, 38),
                           OP(IMDTemplateObject, loadContent, 39),
                           OP(IMDTemplateObject, loadContentUncached, 40),
                           OP(IMDTemplateObject, saveContent, 41),
                           END(IMDTemplateObject, 41),
                       }},
        InterfaceTable{"ICommonTemplateObject",
                       &ICommonTemplateObject::iid,
                       core::make_guid("{47D2E1E2-2389-11D5-B979-0050BAE0A95D}"),
                       {
                           OP(ICommonTemplateObject, subsystems, 42),
                           OP(ICommonTemplateObject, setSubsystems, 43),
                           END(ICommonTemplateObject, 43),
                       }},
        InterfaceTable{"IInterfaceObject",
                       &IInterfaceObject::iid,
                       core::make_guid("{5F084452-37DD-463B-8F52-DA1ED946DC98}"),
                       {
                           OP(IInterfaceObject, getClass, 3),
                           OP(IInterfaceObject, loadContent, 38),
                           OP(IInterfaceObject, saveContent, 39),
                           OP(IInterfaceObject, nonSwitchable, 40),
                           OP(IInterfaceObject, setNonSwitchable, 41),
                           OP(IInterfaceObject, subsystems, 42),
                           OP(IInterfaceObject, setSubsystems, 43),
                           END(IInterfaceObject, 43),
                       }},
        InterfaceTable{"IStyleElementObject",
                       &IStyleElementObject::iid,
                       core::make_guid("{9E266284-E4AF-4128-917B-8D640BA0EC01}"),
                       {
                           OP(IStyleElementObject, getClass, 3),
                           OP(IStyleElementObject, elementType, 38),
                           OP(IStyleElementObject, setElementType, 39),
                           OP(IStyleElementObject, subsystems, 40),
                           OP(IStyleElementObject, setSubsystems, 41),
                           END(IStyleElementObject, 41),
                       }},
        InterfaceTable{"IStyleObject",
                       &IStyleObject::iid,
                       core::make_guid("{276142B4-9130-4DFD-83DB-C583110CCB91}"),
                       {
                           OP(IStyleObject, getClass, 3),
                           OP(IStyleObject, loadContent, 38),
                           OP(IStyleObject, saveContent, 39),
                           OP(IStyleObject, loadContentUncached, 40),
                           OP(IStyleObject, subsystems, 41),
                           OP(IStyleObject, setSubsystems, 42),
                           END(IStyleObject, 42),
                       }},
        InterfaceTable{"ICommonPictureObject",
                       &ICommonPictureObject::iid,
                       core::make_guid("{7B77F6C8-57FE-4E75-B81F-6E7B13CCAFB5}"),
                       {
                           OP(ICommonPictureObject, getClass, 3),
                           OP(ICommonPictureObject, loadContent, 38),
                           OP(ICommonPictureObject, saveContent, 39),
                           OP(ICommonPictureObject, subsystems, 40),
                           OP(ICommonPictureObject, setSubsystems, 41),
                           END(ICommonPictureObject, 41),
                       }},
        InterfaceTable{"IRoleObject",
                       &IRoleObject::iid,
                       core::make_guid("{979A7E45-5C60-4A36-9CD1-3C50B6D3C46C}"),
                       {
                           OP(IRoleObject, getClass, 3),
                           OP(IRoleObject, rights, 38),
                           OP(IRoleObject, saveContent, 39),
                           OP(IRoleObject, subsystems, 40),
                           OP(IRoleObject, setSubsystems, 41),
                           END(IRoleObject, 41),
                       }},
        InterfaceTable{"IFormObject",
                       &IFormObject::iid,
                       core::make_guid("{AAD5326B-08BF-4AC1-B115-4CD314B4A11C}"),
                       {
                           OP(IFormObject, getClass, 3),
                           OP(IFormObject, loadContent, 38),
                           OP(IFormObject, saveContent, 39),
                           END(IFormObject, 39),
                       }},
        // Filter: IMDObject's 35, the twelve typed operations, then its ten.
        InterfaceTable{"IMDTypedObject",
                       &IMDTypedObject::iid,
                       core::make_guid("{752BB41D-05DA-4FD1-A680-78DFB6C6EB1C}"),
                       {
                           OP(IMDTypedObject, getClass, 3),
                           OP(IMDTypedObject, getLength, 38),
                           OP(IMDTypedObject, getAllowedLength, 39),
                           OP(IMDTypedObject, getFractionDigits, 40),
                           OP(IMDTypedObject, getAllowedSign, 41),
                           OP(IMDTypedObject, getDateFractions, 42),
                           OP(IMDTypedObject, getType, 43),
                           OP(IMDTypedObject, setLength, 44),
                           OP(IMDTypedObject, setAllowedLength, 45),
                           OP(IMDTypedObject, setFractionDigits, 46),
                           OP(IMDTypedObject, setAllowedSign, 47),
                           OP(IMDTypedObject, setDateFractions, 48),
                           OP(IMDTypedObject, setType, 49),
                           END(IMDTypedObject, 49),
                       }},
        InterfaceTable{"IFilterObject",
                       &IFilterObject::iid,
                       core::make_guid("{BA0D7B60-067E-11D6-A3C7-0050BAE0A776}"),
                       {
                           OP(IFilterObject, content, 50),
                           OP(IFilterObject, setContent, 51),
                           OP(IFilterObject, subsystems, 52),
                           OP(IFilterObject, setSubsystems, 53),
                           OP(IFilterObject, defaultForm, 54),
                           OP(IFilterObject, setDefaultForm, 55),
                           OP(IFilterObject, typeId0, 56),
                           OP(IFilterObject, typeId1, 57),
                           OP(IFilterObject, typeId2, 58),
                           OP(IFilterObject, typeId3, 59),
                           END(IFilterObject, 59),
                       }},
        InterfaceTable{"IConfigurationMainObject",
                       &IConfigurationMainObject::iid,
                       core::make_guid("{4A0FDF21-A714-4A6B-981F-DA86232C4DBC}"),
                       {
                           OP(IConfigurationMainObject, getClass, 3),
                           OP(IConfigurationMainObject, password, 38),
                           OP(IConfigurationMainObject, builtInLanguageVariant, 39),
                           OP(IConfigurationMainObject, detailedInformation, 40),
                           OP(IConfigurationMainObject, briefInformation, 41),
                           OP(IConfigurationMainObject, logo, 42),
                           OP(IConfigurationMainObject, splash, 43),
                           OP(IConfigurationMainObject, defaultStyle, 44),
                           OP(IConfigurationMainObject, defaultLanguage, 45),
                           OP(IConfigurationMainObject, defaultInerface, 46),
                           OP(IConfigurationMainObject, defaultRole, 47),
                           OP(IConfigurationMainObject, setPassword, 48),
                           OP(IConfigurationMainObject, setBuiltInLanguageVariant, 49),
                           OP(IConfigurationMainObject, setDetailedInformation, 50),
                           OP(IConfigurationMainObject, setBriefInformation, 51),
                           OP(IConfigurationMainObject, setDefaultStyle, 52),
                           OP(IConfigurationMainObject, setDefaultLanguage, 53),
                           OP(IConfigurationMainObject, setDefaultInerface, 54),
                           OP(IConfigurationMainObject, setDefaultRole, 55),
                           OP(IConfigurationMainObject, loadApplicationModule, 56),
                           OP(IConfigurationMainObject, saveApplicationModule, 57),
                           OP(IConfigurationMainObject, loadExternalConnectionModule, 58),
                           OP(IConfigurationMainObject, saveExternalConnectionModule, 59),
                           OP(IConfigurationMainObject, vendor, 60),
                           OP(IConfigurationMainObject, setVendor, 61),
                           OP(IConfigurationMainObject, version, 62),
                           OP(IConfigurationMainObject, setVersion, 63),
                           OP(IConfigurationMainObject, loadParentConfigurations, 64),
                           OP(IConfigurationMainObject, saveParentConfigurations, 65),
                           END(IConfigurationMainObject, 65),
                       }},
        InterfaceTable{"ILanguageObject",
                       &ILanguageObject::iid,
                       core::make_guid("{DE1820E5-1C68-40B7-8706-CDDBD8BF4FEC}"),
                       {
                           OP(ILanguageObject, getClass, 3),
                           OP(ILanguageObject, languageCode, 38),
                           OP(ILanguageObject, setLanguageCode, 39),
                           END(ILanguageObject, 39),
                       }},
        InterfaceTable{"ITabularPartObject",
                       &ITabularPartObject::iid,
                       core::make_guid("{A6303EAA-F60B-49CF-8427-98BE5335B99A}"),
                       {
                           OP(ITabularPartObject, getClass, 3),
                           OP(ITabularPartObject, typeId0, 38),
                           OP(ITabularPartObject, typeId1, 39),
                           OP(ITabularPartObject, typeId2, 40),
                           OP(ITabularPartObject, typeId3, 41),
                           END(ITabularPartObject, 41),
                       }},
    });
}

// Many value-table rows state only chosen slots, because the operations between them are already
// held by the base table. IValueTableBaseRO runs from columnCount at 3 to sortTable at 29. The
// plain table and the tabular-part table then continue separately: slot 30 is prepare in one and
// bindColumns in the other, and slot 31 is addColumn in one and setReadOnly in the other. Each
// repeats a few shared slots, 29 among them, to show that the common part is unbroken.
// IConfigStorage has 59 operations, so an insertion near its top would move dozens of rows.
TEST(InterfaceSlots, MetadataContentAndValueTables) {
    check({
        InterfaceTable{"IMDContent",
                       &IMDContent::iid,
                       core::make_guid("{E80EA0D4-FE4C-446F-9567-9833A72DD396}"),
                       {
                           OP(IMDContent, attach, 3),
                           OP(IMDContent, loadObject, 4),
                           OP(IMDContent, saveObject, 5),
                           OP(IMDContent, readObject, 6),
                           OP(IMDContent, writeObject, 7),
                           OP(IMDContent, removeEntry, 8),
                           OP(IMDContent, openEntry, 9),
                           OP(IMDContent, writeEntry, 10),
                           OP(IMDContent, entryExists, 11),
                           OP(IMDContent, entryVersion, 12),
                           OP(IMDContent, setEntryVersion, 13),
                           OP(IMDContent, url, 14),
                           END(IMDContent, 14),
                       }},
        // The table calls it ILinkedObject.
        InterfaceTable{"IContentOwner",
                       &IContentOwner::iid,
                       core::make_guid("{22D22380-87E3-11D4-9425-008048DA11F9}"),
                       {
                           OP_AS(IContentOwner, "setLinked (header: setOwner)", setOwner, 3),
                           OP_AS(IContentOwner, "linked (header: owner)", owner, 4),
                           END(IContentOwner, 4),
                       }},
        InterfaceTable{"ITextContent",
                       &ITextContent::iid,
                       core::make_guid("{37F3BCA7-C4BF-4BE1-9A9D-1CB0A5615204}"),
                       {
                           OP(ITextContent, text, 3),
                           OP(ITextContent, setText, 4),
                           END(ITextContent, 4),
                       }},
        InterfaceTable{"IFilePersistent",
                       &IFilePersistent::iid,
                       core::make_guid("{39D1961C-1881-4E3F-8453-16AD0A648B05}"),
                       {
                           OP(IFilePersistent, save, 3),
                           OP(IFilePersistent, load, 4),
                           END(IFilePersistent, 4),
                       }},
        // The storage's table ends at upgradeFormat; whether a stored configuration could be read
        // is the module's own IConfigStorageReadable, beside it.
        InterfaceTable{"IConfigStorage",
                       &IConfigStorage::iid,
                       core::make_guid("{DE9DE45C-5440-403A-840F-48AD6D581E35}"),
                       {
                           OP(IConfigStorage, open, 3),
                           OP(IConfigStorage, version, 4),
                           OP(IConfigStorage, writeVersion, 5),
                           OP(IConfigStorage, twoFolders, 6),
                           OP(IConfigStorage, mode, 7),
                           OP(IConfigStorage, setKeepReadCopies, 8),
                           OP(IConfigStorage, keepReadCopies, 9),
                           OP(IConfigStorage, isEmpty, 10),
                           OP(IConfigStorage, setBaseUrl, 11),
                           OP(IConfigStorage, baseUrl, 12),
                           OP(IConfigStorage, configUrl, 13),
                           OP(IConfigStorage, saveUrl, 14),
                           OP(IConfigStorage, loadObject, 15),
                           OP(IConfigStorage, saveObject, 16),
                           OP(IConfigStorage, readObject, 17),
                           OP(IConfigStorage, writeObject, 18),
                           OP(IConfigStorage, removeEntry, 19),
                           OP(IConfigStorage, entryExists, 20),
                           OP(IConfigStorage, findObjectFiles, 21),
                           OP(IConfigStorage, openEntry, 22),
                           OP(IConfigStorage, writeEntry, 23),
                           OP(IConfigStorage, removeStream, 24),
                           OP(IConfigStorage, streamExists, 25),
                           OP(IConfigStorage, openStream, 26),
                           OP(IConfigStorage, writeStream, 27),
                           OP(IConfigStorage, configurationId, 28),
                           OP(IConfigStorage, setConfigurationId, 29),
                           OP(IConfigStorage, setRootClass, 30),
                           OP(IConfigStorage, metadata, 31),
                           OP(IConfigStorage, reload, 32),
                           OP(IConfigStorage, releaseMetadata, 33),
                           OP(IConfigStorage, saveAll, 34),
                           OP(IConfigStorage, commitNew, 35),
                           OP(IConfigStorage, discardNew, 36),
                           OP(IConfigStorage, setCommitMarker, 37),
                           OP(IConfigStorage, noCommitMarker, 38),
                           OP(IConfigStorage, hasSavedEntries, 39),
                           OP(IConfigStorage, copySavedToConfig, 40),
                           OP(IConfigStorage, commitSaved, 41),
                           OP(IConfigStorage, cleanConfigNew, 42),
                           OP(IConfigStorage, setConfigCommitMarker, 43),
                           OP(IConfigStorage, noConfigCommitMarker, 44),
                           OP(IConfigStorage, setConvertPhaseMarker, 45),
                           OP(IConfigStorage, noConvertPhaseMarker, 46),
                           OP(IConfigStorage, copyTo, 47),
                           OP(IConfigStorage, copyFrom, 48),
                           OP(IConfigStorage, reset, 49),
                           OP(IConfigStorage, eraseSave, 50),
                           OP(IConfigStorage, noEraseSaveMarker, 51),
                           OP(IConfigStorage, entryVersion, 52),
                           OP(IConfigStorage, setEntryVersion, 53),
                           OP(IConfigStorage, entryVersions, 54),
                           OP(IConfigStorage, setEntryVersions, 55),
                           OP(IConfigStorage, streamVersion, 56),
                           OP(IConfigStorage, setStreamVersion, 57),
                           OP(IConfigStorage, streamVersions, 58),
                           OP(IConfigStorage, setStreamVersions, 59),
                           OP(IConfigStorage, checkRight, 60),
                           OP(IConfigStorage, upgradeFormat, 61),
                           END(IConfigStorage, 61),
                       }},
        InterfaceTable{"IConfigStorageReadable",
                       &IConfigStorageReadable::iid,
                       std::nullopt,
                       {
                           OP(IConfigStorageReadable, checkReadable, 3),
                           END(IConfigStorageReadable, 3),
                       }},
        // The storage's description of its client defines the table: one operation. The rights
        // tables' description of the same id reads "a second link" at 3 and a destroy at 4; that
        // destroy is the module's own IContentLifetime, beside it.
        InterfaceTable{"IConfigStorageClient",
                       &IConfigStorageClient::iid,
                       core::make_guid("{BC619E47-0E6D-44D6-AC6C-B7B1495FE623}"),
                       {
                           OP(IConfigStorageClient, setSite, 3),
                           END(IConfigStorageClient, 3),
                       }},
        // The end of a content object's part: the module's own, beside the storage's client.
        InterfaceTable{"IContentLifetime",
                       &IContentLifetime::iid,
                       std::nullopt,
                       {
                           OP(IContentLifetime, destroy, 3),
                           END(IContentLifetime, 3),
                       }},
        InterfaceTable{"IConfigStorageSite",
                       &IConfigStorageSite::iid,
                       core::make_guid("{3B925A57-D458-40A0-9D60-71CF63092D29}"),
                       {
                           OP(IConfigStorageSite, detach, 3),
                           END(IConfigStorageSite, 3),
                       }},
        // One table under both row ids.
        InterfaceTable{"core::IVTRowRO",
                       &core::IVTRowRO::iid,
                       core::make_guid("{F72AB106-96DB-4CE0-80B0-50D6DE1BEEA3}"),
                       {
                           OP(core::IVTRowRO, index, 3),
                           OP(core::IVTRowRO, columnCount, 4),
                           OP(core::IVTRowRO, getValue, 5),
                           OP(core::IVTRowRO, getValueAt, 6),
                           OP(core::IVTRowRO, bookmark, 7),
                           OP(core::IVTRowRO, table, 8),
                           OP(core::IVTRowRO, setValue, 9),
                           OP(core::IVTRowRO, setValueAt, 10),
                           OP(core::IVTRowRO, copyValues, 11),
                           END(core::IVTRowRO, 11),
                       }},
        InterfaceTable{"core::IValueTableRow",
                       &core::IValueTableRow::iid,
                       core::make_guid("{68F3330B-9CDB-4DFD-8702-FF38F90C10EE}"),
                       {
                           OP(core::IValueTableRow, index, 3),
                           // The nested record set's description calls it setCell.
                           OP_AS(core::IValueTableRow, "setCell (header: setValueAt)", setValueAt, 10),
                           OP(core::IValueTableRow, copyValues, 11),
                           END(core::IValueTableRow, 11),
                       }},
        InterfaceTable{"core::IVTColumnRO",
                       &core::IVTColumnRO::iid,
                       core::make_guid("{90D6BA06-6962-4EFC-ABAF-7F010DF91864}"),
                       {
                           OP(core::IVTColumnRO, id, 3),
                           OP(core::IVTColumnRO, index, 4),
                           OP(core::IVTColumnRO, name, 5),
                           OP(core::IVTColumnRO, valueType, 6),
                           OP(core::IVTColumnRO, title, 7),
                           OP(core::IVTColumnRO, width, 8),
                           OP(core::IVTColumnRO, info, 9),
                           OP(core::IVTColumnRO, table, 10),
                           END(core::IVTColumnRO, 10),
                       }},
        // The table operations every value table answers under the read and the read-write ids;
        // a table's own operations follow them.
        InterfaceTable{"core::IValueTableBaseRO",
                       &core::IValueTableBaseRO::iid,
                       core::make_guid("{7920ABFF-B178-4575-9263-4B9BA79ABADF}"),
                       {
                           OP(core::IValueTableBaseRO, columnCount, 3),
                           OP(core::IValueTableBaseRO, columnByID, 4),
                           OP(core::IValueTableBaseRO, columnAt, 5),
                           OP(core::IValueTableBaseRO, columnInfo, 6),
                           OP(core::IValueTableBaseRO, isColumnWritable, 7),
                           OP(core::IValueTableBaseRO, columnIndex, 8),
                           OP(core::IValueTableBaseRO, columnIDByName, 9),
                           OP(core::IValueTableBaseRO, columnID, 10),
                           OP(core::IValueTableBaseRO, columnCode, 11),
                           OP(core::IValueTableBaseRO, rowCount, 12),
                           OP(core::IValueTableBaseRO, row, 13),
                           OP(core::IValueTableBaseRO, getValue, 14),
                           OP(core::IValueTableBaseRO, getValueAt, 15),
                           OP(core::IValueTableBaseRO, rowBookmarkAt, 16),
                           OP(core::IValueTableBaseRO, findValue, 17),
                           OP(core::IValueTableBaseRO, findRows, 18),
                           OP(core::IValueTableBaseRO, columnTotal, 19),
                           OP(core::IValueTableBaseRO, setRowCount, 20),
                           OP(core::IValueTableBaseRO, add, 21),
                           OP(core::IValueTableBaseRO, insert, 22),
                           OP(core::IValueTableBaseRO, deleteRow, 23),
                           OP(core::IValueTableBaseRO, clear, 24),
                           OP(core::IValueTableBaseRO, moveRow, 25),
                           OP(core::IValueTableBaseRO, setValue, 26),
                           OP(core::IValueTableBaseRO, setValueAt, 27),
                           OP(core::IValueTableBaseRO, loadFrom, 28),
                           OP(core::IValueTableBaseRO, sortTable, 29),
                           END(core::IValueTableBaseRO, 29),
                       }},
        // The plain value table's own interface: the table operations (columnCount to sortTable,
        // which the tabular-part table shares), then prepare and addColumn. The nested record
        // set's description reads it as IValueTableReader (cell at 15) and, under the writing id,
        // IValueTableWriter (addRow at 21, row at 13, each with an out argument where this table
        // gives a result).
        InterfaceTable{"core::IValueTableBase",
                       &core::IValueTableBase::iid,
                       core::make_guid("{B7C66F56-E802-4B6C-BE2E-733E40AC6A3C}"),
                       {
                           OP(core::IValueTableBase, columnCount, 3),
                           OP(core::IValueTableBase, rowCount, 12),
                           OP(core::IValueTableBase, row, 13),
                           OP_AS(core::IValueTableBase, "cell (header: getValueAt)", getValueAt, 15),
                           OP(core::IValueTableBase, setRowCount, 20),
                           OP_AS(core::IValueTableBase, "addRow (header: add)", add, 21),
                           OP(core::IValueTableBase, sortTable, 29),
                           OP(core::IValueTableBase, prepare, 30),
                           OP(core::IValueTableBase, addColumn, 31),
                           END(core::IValueTableBase, 31),
                       }},
        // The tabular-part table: one operation table under the read, the read-write and the
        // writing ids; the table operations, then the module's four.
        InterfaceTable{"ITabularPartValueTable",
                       &ITabularPartValueTable::iid,
                       core::make_guid("{C88757EB-5CE0-4DEB-87D7-5EBF00E18EB3}"),
                       {
                           OP(ITabularPartValueTable, columnCount, 3),
                           OP(ITabularPartValueTable, rowCount, 12),
                           OP(ITabularPartValueTable, row, 13),
                           OP(ITabularPartValueTable, getValueAt, 15),
                           OP(ITabularPartValueTable, sortTable, 29),
                           OP(ITabularPartValueTable, bindColumns, 30),
                           OP(ITabularPartValueTable, setReadOnly, 31),
                           OP(ITabularPartValueTable, isReadOnly, 32),
                           OP(ITabularPartValueTable, groupBy, 33),
                           END(ITabularPartValueTable, 33),
                       }},
    });
}

// The service and the navigator both run from 3 to 14, twelve operations each, but have nothing in
// common beyond that; what is createObject at 11 in one is createScriptObject at 11 in the other.
// IMDTypeProvider and IEnumValue both have a typeId, at 5 and at 3, and the two differ in
// arguments as well, as the assertions further down show. For an owner with its own reference type
// the table gives only an operation number, so the label says operation 3 and the header's
// referenceTypeId is what is checked.
TEST(InterfaceSlots, MetadataServiceAndNavigation) {
    check({
        InterfaceTable{"IMDService",
                       &IMDService::iid,
                       core::make_guid("{5BB3A551-35F7-11D4-940F-008048DA11F9}"),
                       {
                           OP(IMDService, registerProperty, 3),
                           OP(IMDService, findProperty, 4),
                           OP(IMDService, registerEnum, 5),
                           OP(IMDService, findEnum, 6),
                           OP(IMDService, registerClass, 7),
                           OP(IMDService, findClass, 8),
                           OP(IMDService, classes, 9),
                           OP(IMDService, enumIds, 10),
                           OP(IMDService, createObject, 11),
                           OP(IMDService, addConfigurationPart, 12),
                           OP(IMDService, classesOfCategory, 13),
                           OP(IMDService, hasContent, 14),
                           END(IMDService, 14),
                       }},
        InterfaceTable{"IMDNavigator",
                       &IMDNavigator::iid,
                       core::make_guid("{B1C6A8A5-BC9F-11D4-9437-004095E12FC7}"),
                       {
                           OP(IMDNavigator, fullName, 3),
                           OP(IMDNavigator, fullNameById, 4),
                           OP(IMDNavigator, childByName, 5),
                           OP(IMDNavigator, rootOf, 6),
                           OP_AS(IMDNavigator, "indexOfChild (header: childPosition)", childPosition, 7),
                           OP(IMDNavigator, objectById, 8),
                           OP(IMDNavigator, inSubsystems, 9),
                           OP(IMDNavigator, collectReferrers, 10),
                           OP(IMDNavigator, createScriptObject, 11),
                           OP(IMDNavigator, kindText, 12),
                           OP(IMDNavigator, objectsOfClass, 13),
                           OP(IMDNavigator, presentationIn, 14),
                           END(IMDNavigator, 14),
                       }},
        // An owner with a reference type of its own.
        InterfaceTable{"IMDReferenceOwner",
                       &IMDReferenceOwner::iid,
                       core::make_guid("{3C5E4FFB-1494-4D88-AF62-90288ED95151}"),
                       {
                           OP_AS(IMDReferenceOwner, "operation 3 (header: referenceTypeId)", referenceTypeId, 3),
                           END(IMDReferenceOwner, 3),
                       }},
        InterfaceTable{"IEnumValue",
                       &IEnumValue::iid,
                       core::make_guid("{9CD510D8-ABFC-11D4-9434-004095E12FC7}"),
                       {
                           OP(IEnumValue, typeId, 3),
                           OP(IEnumValue, ordinal, 4),
                           OP(IEnumValue, valueInfo, 5),
                           END(IEnumValue, 5),
                       }},
        InterfaceTable{"IMDObjectRefValue",
                       &IMDObjectRefValue::iid,
                       core::make_guid("{18DFB3D0-4CFA-11D4-9415-008048DA11F9}"),
                       {
                           OP(IMDObjectRefValue, getId, 3),
                           END(IMDObjectRefValue, 3),
                       }},
        InterfaceTable{"IMDTypeProvider",
                       &IMDTypeProvider::iid,
                       core::make_guid("{97AF18E0-53EC-11D4-9416-008048DA11F9}"),
                       {
                           OP(IMDTypeProvider, typeIds, 3),
                           OP(IMDTypeProvider, indexOfTypeId, 4),
                           OP(IMDTypeProvider, typeId, 5),
                           OP(IMDTypeProvider, regenerateTypeIds, 6),
                           END(IMDTypeProvider, 6),
                       }},
    });
}

// The query object's table.
TEST(InterfaceSlots, QueryObject) {
    // Ten operations, 3 to 12. The order isn't that of use: setText is 4 and setParameter 7, while
    // execute, at 6, comes between them, and compile is 8. Grouping the preparing operations
    // together in the header would therefore change slots. The last, setOption at 12, is the one
    // new operations would have to follow, and the closing row would then need a new number.
    check({
        InterfaceTable{"IQuery",
                       &IQuery::iid,
                       core::make_guid("{390547E0-E1CB-498F-9258-2291F336F0B0}"),
                       {
                           OP(IQuery, setContext, 3),
                           OP(IQuery, setText, 4),
                           OP(IQuery, getText, 5),
                           OP(IQuery, execute, 6),
                           OP(IQuery, setParameter, 7),
                           OP(IQuery, compile, 8),
                           OP(IQuery, compileExpression, 9),
                           OP(IQuery, parseParameters, 10),
                           OP(IQuery, sourceParameter, 11),
                           OP(IQuery, setOption, 12),
                           END(IQuery, 12),
                       }},
    });
}

// Interfaces whose table is given in a line or two: a file, the persistence storages and their
// attach interface, sinks of custom fields, a described query's source, reference values, the
// type-domain service and holder, and a data source's bookmark (an id without operations).
TEST(InterfaceSlots, FilesPersistenceAndSmallTables) {
    // A table with no rows at all holds only the id. The two persistence storages and the bookmark
    // are listed this way since they are recognised by id and no operation is described for them.
    // The file's second id has an empty table for another reason: it belongs to the same
    // interface, core::IFile, whose slots are stated just above. IRefValue starts with operation
    // 5, so nothing is said about 3 and 4 except that two slots come before reference. In the
    // file's table the label truncate is the table's name for the header's setEndOfFile.
    check({
        InterfaceTable{"core::IFile",
                       &core::IFile::iid,
                       core::make_guid("{BC354E75-3C37-11D4-985C-008048DA1252}"),
                       {
                           OP(core::IFile, url, 3),
                           OP(core::IFile, read, 4),
                           OP(core::IFile, write, 5),
                           OP(core::IFile, flush, 6),
                           OP(core::IFile, seek, 7),
                           OP_AS(core::IFile, "truncate (header: setEndOfFile)", setEndOfFile, 8),
                           END(core::IFile, 8),
                       }},
        InterfaceTable{"core::IFile (second id)",
                       &core::IFile::iid_alias,
                       core::make_guid("{F85A2E9A-37AB-11D4-985A-008048DA1252}"),
                       {}},
        InterfaceTable{"core::IOutPersistenceStorage",
                       &core::IOutPersistenceStorage::iid,
                       core::make_guid("{24865123-AB36-11D4-B9A4-008048DA0334}"),
                       {}},
        InterfaceTable{"core::IInPersistenceStorage",
                       &core::IInPersistenceStorage::iid,
                       core::make_guid("{24865124-AB36-11D4-B9A4-008048DA0334}"),
                       {}},
        InterfaceTable{"core::IPersistenceStorageAttach",
                       &core::IPersistenceStorageAttach::iid,
                       core::make_guid("{86EB9CD0-FFA0-4E4C-8134-05DCF57C253C}"),
                       {
                           OP(core::IPersistenceStorageAttach, attach, 3),
                           END(core::IPersistenceStorageAttach, 3),
                       }},
        InterfaceTable{"ICustomFieldSink",
                       &ICustomFieldSink::iid,
                       core::make_guid("{D6318FA5-5CED-4F49-ABEE-E4F6A4B14D51}"),
                       {
                           OP_AS(ICustomFieldSink, "operation 3 (header: fieldChanged)", fieldChanged, 3),
                           END(ICustomFieldSink, 3),
                       }},
        InterfaceTable{"ICustomFieldsSink",
                       &ICustomFieldsSink::iid,
                       core::make_guid("{11E04EBE-88B6-4AA7-8A02-D32D4268A119}"),
                       {
                           OP(ICustomFieldsSink, fieldsChanged, 3),
                           END(ICustomFieldsSink, 3),
                       }},
        InterfaceTable{"IQuerySourceInfo",
                       &IQuerySourceInfo::iid,
                       core::make_guid("{2DF29E92-24CE-40FC-863D-117DBFE8DEB2}"),
                       {
                           OP(IQuerySourceInfo, aliasOrName, 3),
                           OP(IQuerySourceInfo, aliasGiven, 4),
                           OP(IQuerySourceInfo, table, 5),
                           OP(IQuerySourceInfo, storageTable, 6),
                           OP(IQuerySourceInfo, parameterTexts, 7),
                           OP(IQuerySourceInfo, parameterValues, 8),
                           OP(IQuerySourceInfo, sectionId, 9),
                           END(IQuerySourceInfo, 9),
                       }},
        // A source's argument sections: the module's own, beside the source's table.
        InterfaceTable{"IQuerySourceSections",
                       &IQuerySourceSections::iid,
                       std::nullopt,
                       {
                           OP(IQuerySourceSections, sectionTexts, 3),
                           END(IQuerySourceSections, 3),
                       }},
        InterfaceTable{"IRefValue",
                       &IRefValue::iid,
                       core::make_guid("{A8980ABB-1C1C-4114-8E10-A3225DAA5FF8}"),
                       {
                           OP_AS(IRefValue, "operation 5 (header: reference)", reference, 5),
                           END(IRefValue, 5),
                       }},
        InterfaceTable{"ITypeDomainService",
                       &ITypeDomainService::iid,
                       core::make_guid("{AC4B403F-D4EC-4A62-829D-28751CEE083E}"),
                       {
                           OP(ITypeDomainService, notifyServices, 3),
                           OP(ITypeDomainService, isEmptyValue, 4),
                           END(ITypeDomainService, 4),
                       }},
        // The table calls it ITypeDomainHolder.
        InterfaceTable{"ITypeDomainSource",
                       &ITypeDomainSource::iid,
                       core::make_guid("{B02D79FD-E43E-4880-917A-B9EB1392353D}"),
                       {
                           OP_AS(ITypeDomainSource, "typeDomain (header: pattern)", pattern, 3),
                           END(ITypeDomainSource, 3),
                       }},
        InterfaceTable{"core::IK5Bookmark",
                       &core::IK5Bookmark::iid,
                       core::make_guid("{379295BF-7FC0-4B26-9B8B-B14505719EDC}"),
                       {}},
    });
}

// A slot row says where an operation sits, not how it is called, and this adds the call: a buffer,
// a 32-bit length and a 32-bit result. If the length became 64 bits wide, read would still be slot
// 4 and its row would pass, while outside callers would go on passing the old arguments. The
// assertion stops the build instead, before the tests run. Since the result is a number, a reader
// can be told how much was read when less than the asked length is left.
static_assert(std::is_same_v<decltype(&core::IFile::read), uint32_t (core::IFile::*)(void*, uint32_t)>);
// Writing returns nothing, unlike reading, so a short write can't be reported through a count. The
// buffer is a pointer to const, and dropping that const would be a different type and fail here.
// One call takes at most 4294967295 bytes, the largest 32-bit length; larger data needs several
// calls.
static_assert(std::is_same_v<decltype(&core::IFile::write), void (core::IFile::*)(const void*, uint32_t)>);
// The offset is signed, so a caller can move backwards as well as forwards, and the returned
// position is unsigned. Both are 64 bits wide, which keeps files past 4294967295 bytes reachable
// although one read or write is limited to a 32-bit length. The second argument is a plain int32_t
// rather than an enumeration type, so a wrong value for it is not caught at compile time.
static_assert(std::is_same_v<decltype(&core::IFile::seek), uint64_t (core::IFile::*)(int64_t, int32_t)>);
// The file is passed as a plain interface pointer, not as a smart pointer or a reference to one.
// Replacing it with core::InterfacePtr in the header would look harmless inside the module but
// would change what an outside caller has to pass. The type says nothing about how long the file
// is kept, so that has to be read from the implementer.
static_assert(std::is_same_v<decltype(&core::IPersistenceStorageAttach::attach),
                             void (core::IPersistenceStorageAttach::*)(core::IFile*)>);
// The reference is returned as a value, with no out argument and no pointer to stored data. A
// caller gets its own TableRecordRef and doesn't depend on the life of the object afterwards.
// Changing the result to a const reference would read the same in most source code but would be
// another calling form, which the slot row for operation 5 would not notice.
static_assert(std::is_same_v<decltype(&IRefValue::reference), TableRecordRef (IRefValue::*)()>);
// The value to be tested is taken by const reference and the answer is a plain bool. The operation
// is declared without const on itself, and that is part of the type too: marking it const in the
// header would make this assertion fail, so implementers and header have to be changed together.
static_assert(
    std::is_same_v<decltype(&ITypeDomainService::isEmptyValue), bool (ITypeDomainService::*)(const core::TypedValue&)>);
// A section is identified by a signed 32-bit number here, whereas typeId and getId just below
// return pointers to GUIDs. The name ends the same way, but a caller that treated this result as a
// pointer would read memory at a small address. Because the type is signed, negative numbers are
// possible values as far as the declaration goes.
static_assert(std::is_same_v<decltype(&IQuerySourceInfo::sectionId), int32_t (IQuerySourceInfo::*)()>);

// The metadata tables' out arguments and pointer results.
static_assert(
    std::is_same_v<decltype(&core::ISerializableObject::classId), const core::GUID* (core::ISerializableObject::*)()>);
// The id is returned as a pointer to a const GUID, so the caller reads it through the pointer and
// can't change it. An implementer must point at something that outlives the call, such as a
// member; the address of a local variable would be dead as soon as typeId returned. A GUID by
// value would need no such care, but it would be another result form.
static_assert(std::is_same_v<decltype(&IEnumValue::typeId), const core::GUID* (IEnumValue::*)()>);
// The reference value answers with a pointer to the id, in the same form as getId of a metadata
// object. Code that already handles one can treat the other alike: read through the pointer, and
// copy the GUID if it is needed after the object may have been released or changed.
static_assert(std::is_same_v<decltype(&IMDObjectRefValue::getId), const core::GUID* (IMDObjectRefValue::*)()>);
// The new object comes back through the first argument, a reference to a smart pointer, and the
// class id follows as the input. The function itself returns nothing, which sets it apart from
// findObject and typeOwner of the configuration, where the out argument is also the result.
// Putting the id first in the header would keep slot 11 and break callers.
static_assert(std::is_same_v<decltype(&IMDService::createObject),
                             void (IMDService::*)(core::InterfacePtr<IMDObject>&, const core::GUID&)>);
// The GUID is both filled in and returned: the first argument is a reference that the caller
// supplies, and the result has the same reference type. The second is the index. IEnumValue has an
// operation of the same name that takes nothing and returns a pointer, so the two can't be
// exchanged even though both are called typeId.
static_assert(
    std::is_same_v<decltype(&IMDTypeProvider::typeId), core::GUID& (IMDTypeProvider::*)(core::GUID&, int32_t)>);
// Content is asked for with an out argument that is also the type of the result. The caller
// supplies the holder, and the reference that comes back allows the call to be used directly in an
// expression. A header that returned the content by value would look alike at the place of use but
// would not match this form.
static_assert(std::is_same_v<decltype(&IConfigurationMainObject::logo),
                             MDContentOut& (IConfigurationMainObject::*)(MDContentOut&)>);
// A filter's content is a list and uses MDListOut, while the logo just above uses MDContentOut.
// The two names content and loadContent suggest the same kind of thing, so the out type is worth
// holding: content here means the list at slot 50, not a stored body that is loaded.
static_assert(std::is_same_v<decltype(&IFilterObject::content), MDListOut& (IFilterObject::*)(MDListOut&)>);
// After the out argument come an id by const reference and a flag by pointer. The flag is the one
// argument that goes through a pointer to non-const data, so the callee is able to write to it.
// Turning it into a bool passed by value would still let callers pass something, but nothing could
// come back through it.
static_assert(std::is_same_v<decltype(&IStyleObject::loadContent),
                             MDContentOut& (IStyleObject::*)(MDContentOut&, const core::GUID&, bool*)>);
// Either of two types is accepted because the type of a member pointer names the class that
// declares the member, not the class written before the operator. If subsystems is declared in
// IMDCommonModule, the type says IMDCommonModule; if it were moved up to IMDObject, the same
// expression would give a pointer to a member of IMDObject. The signature has to be the same in
// both cases, and the slot row for 38 settles the position separately.
static_assert(std::is_same_v<decltype(&IMDCommonModule::subsystems), MDListOut& (IMDObject::*)(MDListOut&)> ||
              std::is_same_v<decltype(&IMDCommonModule::subsystems), MDListOut& (IMDCommonModule::*)(MDListOut&)>);
// Opening an entry takes only the out pointer for the file; no name or id of the entry is passed.
// The entry has to be known to the content object already, so the object must have been told about
// its place before this call makes sense. The reference to the smart pointer comes back as the
// result too.
static_assert(std::is_same_v<decltype(&IMDContent::openEntry),
                             core::InterfacePtr<core::IFile>& (IMDContent::*)(core::InterfacePtr<core::IFile>&)>);
// The owner is returned as a plain pointer to the base interface. A caller that needs more has to
// ask it for a particular interface by id, and one that wants to keep it must decide about holding
// a reference, because a plain pointer type doesn't show whether one was added for the caller.
static_assert(std::is_same_v<decltype(&IContentOwner::owner), core::IUnknown* (IContentOwner::*)()>);
// The client is given a plain pointer to its site. The site's own table has one operation, detach
// at slot 3, so the two interfaces face each other: the storage hands over the site here, and the
// client can call back through it. The pointer type leaves open whether a reference is held.
static_assert(
    std::is_same_v<decltype(&IConfigStorageClient::setSite), void (IConfigStorageClient::*)(IConfigStorageSite*)>);
// The text comes back as a pointer to a string object, not as a pointer to characters. The
// difference matters to a caller that would otherwise read until a zero character. As the string
// is const, changes go through setText, and as it is pointed to rather than copied, the text
// should be copied before such a change if the old one is still wanted.
static_assert(std::is_same_v<decltype(&ITextContent::text), const core::wstring* (ITextContent::*)()>);
// Loading takes the file by plain pointer and returns nothing, so a failure can't be signalled by
// a result. The same form is used for attach of the persistence storages, which makes the two look
// interchangeable in type; only the interface and the slot, 4 here against 3 there, tell them
// apart.
static_assert(std::is_same_v<decltype(&IFilePersistent::load), void (IFilePersistent::*)(core::IFile*)>);
// An object is looked up by id, and the answer is written to the out argument, which is also
// returned. There is no separate success flag in the type, so a missing object has to be
// recognised from the out argument itself.
static_assert(std::is_same_v<decltype(&IConfiguration::findObject),
                             MDObjectOut& (IConfiguration::*)(MDObjectOut&, const core::GUID&)>);
// This has the same arguments and result as findObject, apart from the operation's name. The types
// therefore can't reveal a mix-up of the two; what keeps them apart is their slots, 31 for
// findObject and 34 for typeOwner. One looks up an id registered for an object, the other an id
// registered for a type.
static_assert(std::is_same_v<decltype(&IConfiguration::typeOwner),
                             MDObjectOut& (IConfiguration::*)(MDObjectOut&, const core::GUID&)>);
// The form resembles the two look-ups above but answers with MDContentOut, not MDObjectOut. A
// style is therefore returned as content, and code that expects the metadata object has to go
// another way. Giving all three the same out type in the header would be caught here.
static_assert(std::is_same_v<decltype(&IConfiguration::findStyle),
                             MDContentOut& (IConfiguration::*)(MDContentOut&, const core::GUID&)>);
// Three class interfaces are sampled as derived from IMDObject, and the root is required not to
// be, although its slots 3 to 28 match. If the root did derive from it, its own operations would
// start at 38 instead of 29. It also means an IConfiguration pointer doesn't convert to an
// IMDObject pointer by itself; the compiler rejects it, and that protects callers, because the two
// tables differ from slot 29 on.
static_assert(std::is_base_of_v<IMDObject, IMDCommonModule> && std::is_base_of_v<IMDObject, IRoleObject> &&
              std::is_base_of_v<IMDObject, IFilterObject> && !std::is_base_of_v<IMDObject, IConfiguration>);

// Argument and result shapes where the tables give the types: the member pointer's type is the one
// the table describes (a wide string pointer is `const char16_t*`, a 32-bit value `int32_t` or
// `uint32_t`, an out argument a reference).
template <class Member, class Expected>
constexpr bool shaped = std::is_same_v<Member, Expected>;

// The type comes in as the variable arguments, so a type with a comma outside brackets still
// arrives whole and shaped gets its two parameters. The message is joined from the names:
// SHAPE(core::IFile, url, ...) fails with core::IFile::url. The semicolon is left to the place of
// use. An overloaded operation can't be given here, since taking its address without naming a type
// is ambiguous. As the member type names the declaring class, moving an operation into a base
// class fails as well, even with the same signature.
#define SHAPE(I, op, ...) static_assert(shaped<decltype(&I::op), __VA_ARGS__>, #I "::" #op)

// The text is a pointer to 16-bit characters with no length beside it, so its end has to be found
// from the characters themselves. The second argument is a signed 32-bit number. Replacing the
// pointer by a string object would leave message at slot 3 and would be seen only here.
SHAPE(IMessageOutput, message, void (IMessageOutput::*)(const char16_t*, int32_t));
// Every result of the module loader comes through an out pointer that receives one reference.
SHAPE(IModuleLoader, getOrCreateModule,
      void (IModuleLoader::*)(core::InterfacePtr<host::ICompiledModule>&, IModuleRef*, const core::wstring&,
                              host::IScriptEngine*, const std::vector<core::IContextDefBase*>&, bool));
// The result is held through the general base interface, where getOrCreateModule returns an
// ICompiledModule. The list of contexts differs too: this one takes contexts, which have values
// and can be called, while the other takes only their definitions. That is the easiest mistake to
// make between the two, as the remaining arguments are the same in type and order.
SHAPE(IModuleLoader, createModuleInstance,
      void (IModuleLoader::*)(core::InterfacePtr<core::IUnknown>&, IModuleRef*, const core::wstring&,
                              host::IScriptEngine*, const std::vector<core::IContext*>&, bool));
// The list forms replace one module reference and one string by two vectors, and they have no list
// of contexts or definitions. The types don't tie the vectors to the same length, so a caller has
// to see to it that they match in the way the implementer expects. The out argument is a module
// set, not a single module.
SHAPE(IModuleLoader, initializeModules,
      void (IModuleLoader::*)(core::InterfacePtr<host::ICompiledModuleSet>&, const std::vector<IModuleRef*>&,
                              const std::vector<core::wstring>&, host::IScriptEngine*, bool));
// This takes the same inputs in the same order as initializeModules and differs in the out
// argument only, which is a general interface pointer instead of a module set. With the out type
// in the assertion, the two can't be confused in the header, even though they are neighbours at
// slots 5 and 6.
SHAPE(IModuleLoader, createModulesInstance,
      void (IModuleLoader::*)(core::InterfacePtr<core::IUnknown>&, const std::vector<IModuleRef*>&,
                              const std::vector<core::wstring>&, host::IScriptEngine*, bool));
// The host's side takes exactly what the module's output takes, a text and a number, so a message
// can be handed on without being converted. If one of the two changes, the other has to follow, or
// the output would have to translate between them. Their ids remain the only difference that a
// caller can test at run time.
SHAPE(IMessageHost, message, void (IMessageHost::*)(const char16_t*, int32_t));
// The value is taken by const reference, so setting it can't change the caller's copy. The key is
// a composite id, not a single GUID or an index. Nothing is returned, so the type has no room for
// saying that the id is unknown to the item.
SHAPE(ISelectionItemValues, setValueById,
      void (ISelectionItemValues::*)(const core::CompositeID&, const core::GenericValue&));
// Only the const on the second argument is missing compared with setValueById, and that turns the
// value from an input into an output. If the header gained a const there, both operations would
// have one signature and the getter would have no way to deliver its value. The rows at slots 3
// and 4 would still pass.
SHAPE(ISelectionItemValues, getValueById,
      void (ISelectionItemValues::*)(const core::CompositeID&, core::GenericValue&));
// The position is given with each read and comes first, before the buffer. The handle therefore
// needs no seek operation, and its table has none, unlike core::IFile. The offset has 64 bits and
// the length 32, as in the file's read, and the result is a 32-bit number as well.
SHAPE(IStorageFileHandle, readAt, uint32_t (IStorageFileHandle::*)(uint64_t, void*, uint32_t));
// The order is offset, buffer, length, the same as in readAt, with a pointer to const data.
// Nothing is returned. Because each call names its own position, two writes in turn don't depend
// on where the first one ended: a write of 100 bytes at 0 has to be followed by one at 100 if the
// data are to join up.
SHAPE(IStorageFileHandle, writeAt, void (IStorageFileHandle::*)(uint64_t, const void*, uint32_t));
// The new size is a 64-bit count, so a file can be set to 4294967296 bytes or more, which a 32-bit
// argument would have turned into a small number. The operation returns nothing. Slot 6 is
// directly before size at 7, and the two can't be mistaken in type, since one takes the number and
// the other returns it.
SHAPE(IStorageFileHandle, setSize, void (IStorageFileHandle::*)(uint64_t));
// The size has the same type that setSize takes and that offsets have in readAt and writeAt. A
// caller can pass the result straight on as the offset for writing at the end, without a
// conversion that might cut it off.
SHAPE(IStorageFileHandle, size, uint64_t (IStorageFileHandle::*)());
// The key is returned as a string by value. The caller owns what it gets and can keep it after the
// storage has been released, which a pointer to a member string, as ITextContent::text returns it,
// would not allow.
SHAPE(IMountedStorage, key, core::wstring (IMountedStorage::*)());
// The file is named by its path in each call, because the setter belongs to the storage and not to
// one open file. The answer is a bool, so the caller can be told that the time was not set. The
// same path-first form is used for the attributes.
SHAPE(IStorageAttributeSetter, setCreationTime,
      bool (IStorageAttributeSetter::*)(const core::wstring&, const core::Date&));
// The attributes are an unsigned 32-bit number, the type that the file iterator uses to report
// them, so a value read from a listed file can be set on another without a conversion. The path
// comes first and the answer is a bool, as in setCreationTime.
SHAPE(IStorageAttributeSetter, setAttributes, bool (IStorageAttributeSetter::*)(const core::wstring&, uint32_t));
// The URL is the result itself and is returned by value, with no out argument. This is the reading
// that holds for the event log streams too, where another description has getURL fill an argument.
// A caller written for the out form would pass something this function doesn't take, although both
// forms would sit at slot 3.
SHAPE(core::IFile, url, core::URL (core::IFile::*)());
// The iterator gives its URL in the same way as an open file does, by value and at slot 3. A URL
// taken from a listed file stays valid after next has moved on, because the caller holds a copy
// rather than a view into the iterator.
SHAPE(core::IFileIterator, url, core::URL (core::IFileIterator::*)());
// The date is returned by value. IStorageAttributeSetter and the iterator's own setter take the
// same type by const reference, so a time read here can be given to either of them unchanged.
SHAPE(core::IFileIterator, creationTime, core::Date (core::IFileIterator::*)());
// The size is 64 bits wide, like the size of an open storage file. A listing can therefore report
// files of 4294967296 bytes and more correctly; with a 32-bit result such a file would appear as
// empty.
SHAPE(core::IFileIterator, size, uint64_t (core::IFileIterator::*)());
// The attributes are returned as a plain unsigned number, not as an enumeration. Its bits have to
// be interpreted by the caller, and the compiler gives no help if a number from elsewhere is mixed
// in.
SHAPE(core::IFileIterator, attributes, uint32_t (core::IFileIterator::*)());
// There is no path here, unlike in IStorageAttributeSetter, because the iterator already stands at
// a file. It follows that the call has to be made before next moves on; afterwards the same call
// would concern another file. The bool lets the iterator say that the time was not set.
SHAPE(core::IFileIterator, setCreationTime, bool (core::IFileIterator::*)(const core::Date&));
// This takes the number in the form that attributes returns it. To change one bit, a caller reads
// the value first, alters it and sets the whole number again; the type offers no way to name a
// single attribute.
SHAPE(core::IFileIterator, setAttributes, bool (core::IFileIterator::*)(uint32_t));
// Moving on is answered with a bool, and the operation hands out no data of its own; the
// properties are read through the other operations afterwards. A result that carried the file
// itself would make the loop look different, so the form is held here as well as the slot.
SHAPE(core::IFileIterator, next, bool (core::IFileIterator::*)());
// This is the same form as reading from a mounted storage's handle: 64-bit offset, buffer, 32-bit
// length, 32-bit result. The shared file takes its position from the caller, so users of one
// shared file don't have to agree on a common position between calls.
SHAPE(ISharedAliasFile, readAt, uint32_t (ISharedAliasFile::*)(uint64_t, void*, uint32_t));
// The 64-bit result matches the offsets of readAt and the argument of setSize. As the file is
// shared, the number describes it at the time of the call; another user may change the size before
// the caller acts on it.
SHAPE(ISharedAliasFile, size, uint64_t (ISharedAliasFile::*)());
// The time is returned by value as a date. The shared file interfaces have only this reader; the
// alias side has no operation for setting the time, while the engine side has one in a separate
// interface.
SHAPE(ISharedAliasFile, modificationTime, core::Date (ISharedAliasFile::*)());
// The form is that of a storage handle's setSize. The order in the table differs, though: here
// setSize is the last operation, at 9, and there it is 6, before size. Code moved from one kind of
// file to the other can keep its arguments but not its slot.
SHAPE(ISharedAliasFile, setSize, void (ISharedAliasFile::*)(uint64_t));
// The engine's shared file reads in the same form as the alias storage's. They are separate
// interfaces, so each needs its own assertion: a change to one would leave the other intact and go
// unnoticed if only one were held.
SHAPE(ISharedEngineFile, readAt, uint32_t (ISharedEngineFile::*)(uint64_t, void*, uint32_t));
// This matches the alias side, with 64 bits and no arguments. The engine's readAt takes its offset
// in the same width, so the size and an offset can be compared without mixing types.
SHAPE(ISharedEngineFile, size, uint64_t (ISharedEngineFile::*)());
// The result is a date by value, in the form the alias side uses. Setting the time is not part of
// this interface; it is in ISharedEngineFileTimes, which a caller has to ask for by its own id.
SHAPE(ISharedEngineFile, modificationTime, core::Date (ISharedEngineFile::*)());
// The count is signed, so it can be compared with row positions that may be negative without a
// conversion. It also limits a record set to 2147483647 rows as far as this operation can report
// them.
SHAPE(IRecordReader, rowCount, int32_t (IRecordReader::*)());
// The count of columns has the same signed type as the column argument of typeKind, so a loop from
// 0 to columnCount can pass its index on directly. An unsigned count would lead to mixed
// comparisons in such loops.
SHAPE(IRecordReader, columnCount, int32_t (IRecordReader::*)());
// Stepping to the next row is answered by a bool and takes no argument. A reader is therefore used
// as a loop condition, with the values fetched by column number inside the loop; reset, at slot 8,
// is a separate operation for starting over.
SHAPE(IRecordReader, next, bool (IRecordReader::*)());
// The kind is asked for by column number and returned as a plain number, so a caller has to
// compare it with the known kinds itself. Both are int32_t, and a column number and a kind can
// thus be confused without a word from the compiler.
SHAPE(IRecordReader, typeKind, int32_t (IRecordReader::*)(int32_t));
// The node returns its id by value, which is unlike the metadata objects, where getId returns a
// pointer to the stored GUID. The caller holds a copy and can use it after the node is gone.
// Making this match the metadata form would look like a tidy change, but it would break this
// contract.
SHAPE(IRightsNode, id, core::GUID (IRightsNode::*)());
// The graph is returned as a plain pointer, while findGroup hands one out through a smart pointer.
// The plain form doesn't show whether a reference was added, so a caller that keeps the graph
// longer than the node has to look at the implementer first.
SHAPE(IRightsNode, graph, IRightsGraph* (IRightsNode::*)());
// The graph is delivered through the first argument and the group's id follows. Since nothing is
// returned, a caller can learn that there is no such group only from the out pointer. The
// interface has no expected id, so this shape and its slot are what the tests hold about it.
SHAPE(IRightsGroups, findGroup, void (IRightsGroups::*)(core::InterfacePtr<IRightsGraph>&, const core::GUID&));
// Three ids of one type follow the out pointer. The compiler can't tell them apart, so passing
// them in the wrong order compiles and goes unnoticed here too; their order has to be taken from
// the header and the implementer. What the assertion does hold is their number and that each is
// passed by const reference.
SHAPE(IRightsGroups, enterEntry,
      void (IRightsGroups::*)(core::InterfacePtr<IRightsNode>&, const core::GUID&, const core::GUID&,
                              const core::GUID&));
// The class descriptor is returned as a plain pointer, without arguments. It is the single
// operation of this interface, which lets a graph be asked for its class without an addition to
// the graph's own table.
SHAPE(IRightsGroupClass, groupClass, IMDClass* (IRightsGroupClass::*)());
// The key is a signed 32-bit number and not a GUID or a text. It shares this type with the index
// of an extra column, so a mistaken use of one for the other would compile.
SHAPE(IResultGrouping, groupingKey, int32_t (IResultGrouping::*)());
// One index goes in and another comes out: the position among the extra columns is turned into a
// column index, both as int32_t. The two count different things, so the result should not be fed
// back into the extra-column operations.
SHAPE(IResultGrouping, extraColumnIndex, int32_t (IResultGrouping::*)(int32_t));
// The operation has neither an argument nor a result. The table describes the same slot as
// maintenance with the number 1, so an argument might be expected here; the header has it built
// into the choice of the function instead. Findings can't come back through a result.
SHAPE(IInfoBaseMaintenance, check, void (IInfoBaseMaintenance::*)());
// Compaction has the same empty form as the check. Because the two types are equal except for the
// name, only the rows for slots 3 and 4 can notice if their declarations change places.
SHAPE(IInfoBaseMaintenance, compact, void (IInfoBaseMaintenance::*)());
// An enumeration value is asked for by its number and returned as a script value by copy. The
// argument is signed, so a number outside the enumeration, a negative one included, can be passed
// as far as the type goes, and the factory has to deal with it.
SHAPE(core::IEnumValFactory, getValue, core::Value (core::IEnumValFactory::*)(int32_t));
// The values go into a vector that the caller supplies by reference. The type doesn't show whether
// the vector is emptied first or added to, so a caller that reuses one should clear it unless the
// factory is known to do so.
SHAPE(core::IEnumValFactory, getValues, void (core::IEnumValFactory::*)(std::vector<core::Value>&));
// The text is written to the first argument, and the second is a number. Query result columns read
// this slot as a copy of the name, so the form has to serve both readings. The operation returns
// nothing, and the out string is the only result.
SHAPE(IColumn, presentation, void (IColumn::*)(core::wstring&, int32_t));
// The name in storage needs the register of object numbers, given as a plain pointer, because it
// is formed with numbers from there. That is the difference from presentation, which also fills a
// string but takes a number. The two can't be swapped without one of the assertions failing.
SHAPE(IColumn, physicalName, void (IColumn::*)(core::wstring&, IObjectNumbers*));
// The form is the same as for a column's physical name, so tables and columns can be named with
// one register in the same way. The slots differ: 11 here and 8 there. As the member types name
// their classes, each is held by its own assertion.
SHAPE(ITableNames, physicalName, void (ITableNames::*)(core::wstring&, IObjectNumbers*));
// The found objects are added to a vector of smart pointers, so the caller holds a reference to
// each as long as the vector lives. The object asked about is a plain pointer. Replacing the
// elements by plain pointers would leave the slot at 5 but would change who keeps the objects
// alive.
SHAPE(IMDLinkIndex, basedOnThis, void (IMDLinkIndex::*)(IMDObject*, std::vector<core::InterfacePtr<IMDObject>>&));
// The common getId, the root's included, and the main part's default ids point to the stored GUID.
SHAPE(IMDObject, getId, const core::GUID* (IMDObject::*)());
// The root has its own declaration of getId, because it doesn't derive from IMDObject, so the
// common assertion doesn't cover it. The result is the same pointer to a const GUID, and the slot
// is 5 in both tables.
SHAPE(IConfiguration, getId, const core::GUID* (IConfiguration::*)());
// The answer is the id of the default style, not the style itself. To get from it to the content,
// a caller can go on to findStyle of the configuration, which takes a GUID by const reference; the
// pointer has to be followed first.
SHAPE(IConfigurationMainObject, defaultStyle, const core::GUID* (IConfigurationMainObject::*)());
// The default language is given by id as well. Outside callers read the GUID through the pointer,
// so returning it by value would make them take part of an id for an address, although slot 45
// would be unchanged.
SHAPE(IConfigurationMainObject, defaultLanguage, const core::GUID* (IConfigurationMainObject::*)());
// The spelling of the name is that of the header, and both this assertion and the rows at 46 and
// 54 depend on it. Renaming the operation changes no slot and no type, but each of these places
// has to be renamed with it or the build stops.
SHAPE(IConfigurationMainObject, defaultInerface, const core::GUID* (IConfigurationMainObject::*)());
// This is the fourth of the default ids and the last getter before the setters begin with
// setPassword at 48. The const in the result means that a caller can't change the role through the
// pointer; setDefaultRole at 55 is the way to do that.
SHAPE(IConfigurationMainObject, defaultRole, const core::GUID* (IConfigurationMainObject::*)());
// The same for the filter's default form and the generated type ids of filters and tabular parts,
// for the check's error list and for the held value of a bound.
SHAPE(IFilterObject, defaultForm, const core::GUID* (IFilterObject::*)());
// Each generated type id has an operation of its own instead of one operation with an index. In a
// filter the four follow the default form's setter and take slots 56 to 59. A pointer result
// requires the ids to be stored in the object rather than put together during the call.
SHAPE(IFilterObject, typeId0, const core::GUID* (IFilterObject::*)());
// The second generated id has the same type as the first, so a swap between the four would
// compile. The slot rows keep them in order: typeId0 at 56, typeId1 at 57, and so on.
SHAPE(IFilterObject, typeId1, const core::GUID* (IFilterObject::*)());
// The number in the name is the place in the row of four and corresponds to slot 56 + 2 = 58. Code
// that goes through them by slot number relies on there being no gap between them.
SHAPE(IFilterObject, typeId2, const core::GUID* (IFilterObject::*)());
// The fourth id is also the end of the filter's table, slot 59. Something added to the filter goes
// after it; a fifth id would do the same and would need a new closing row.
SHAPE(IFilterObject, typeId3, const core::GUID* (IFilterObject::*)());
// A tabular part has the same four operations as a filter but at 38 to 41, right after the common
// part, since it has no typed operations before them. Here typeId0 is 38, where a filter has
// getLength. The numbers from one can't be used on the other.
SHAPE(ITabularPartObject, typeId0, const core::GUID* (ITabularPartObject::*)());
// The member type names ITabularPartObject, so the four operations have to be declared in this
// interface. Moving them, for tabular parts and filters together, into a common base would change
// that type and, for filters, might change the slots too.
SHAPE(ITabularPartObject, typeId1, const core::GUID* (ITabularPartObject::*)());
// This is slot 38 + 2 = 40. The pointer and the const are the same as for a filter, so a helper
// that reads an id through the pointer works for both once it has the right interface.
SHAPE(ITabularPartObject, typeId2, const core::GUID* (ITabularPartObject::*)());
// The table ends with this operation at 41. As with the filter, the result points to stored data,
// so a caller that keeps the id past the life of the tabular part copies the GUID and not the
// pointer.
SHAPE(ITabularPartObject, typeId3, const core::GUID* (ITabularPartObject::*)());
// The list of errors stays with the checker and is only pointed to. It belongs to the last check,
// so a new check can replace what the pointer shows; a caller that wants to compare two runs has
// to copy the first list before it starts the second.
SHAPE(IConfigurationCheck, errors, const CheckErrorList* (IConfigurationCheck::*)());
// A bound lets its value be read through a pointer to a const script value. Changing it goes
// through init at slot 3 instead. The pointer refers to the value held in the bound, so it should
// not be kept longer than the bound itself.
SHAPE(IBound, value, const core::Value* (IBound::*)());

// The manager and the class registry share five operations at the same slots, classes at 3 to
// tableNumberByMetadataId at 7, under different ids; a change to these should be made to both.
// IStoredObject is stated only at 3, 7, 8, 12 and 15, and those fixed points still hold the
// operations between them in number: one more before load would move it from 8 to 9. The two
// subscriber interfaces have no id in the table, hence std::nullopt, and only their slots count.
// The set-up interfaces are apart, so the working ones can begin with their own operations at 3.
TEST(InterfaceSlots, DataAccessSchemaAndObjects) {
    check({
        // Change set.
        InterfaceTable{"IChangeSet",
                       &IChangeSet::iid,
                       core::make_guid("{1D6769AD-ABB4-45F5-96B5-3E150DB16D2C}"),
                       {
                           OP(IChangeSet, addAdded, 3),
                           OP(IChangeSet, addChanged, 4),
                           OP(IChangeSet, addDeleted, 5),
                           OP(IChangeSet, addTable, 6),
                           OP(IChangeSet, added, 7),
                           OP(IChangeSet, changed, 8),
                           OP(IChangeSet, deleted, 9),
                           OP(IChangeSet, tables, 10),
                           OP(IChangeSet, clear, 11),
                           OP(IChangeSet, isEmpty, 12),
                           END(IChangeSet, 12),
                       }},
        // Physical schema model.
        InterfaceTable{"IDBSchema",
                       &IDBSchema::iid,
                       core::make_guid("{CEB95907-40D3-412D-A390-579AF427D1B5}"),
                       {
                           OP(IDBSchema, tables, 3),
                           OP(IDBSchema, tableByNumber, 4),
                           OP(IDBSchema, tableByName, 5),
                           END(IDBSchema, 5),
                       }},
        // Physical schema model.
        InterfaceTable{"IDBTable",
                       &IDBTable::iid,
                       core::make_guid("{2A45295C-D3FD-4CE0-81EF-C9F06A654CF2}"),
                       {
                           OP(IDBTable, name, 3),
                           OP(IDBTable, nested, 4),
                           OP(IDBTable, tableNumber, 5),
                           OP(IDBTable, fields, 6),
                           OP(IDBTable, fieldByName, 7),
                           OP(IDBTable, tables, 8),
                           OP(IDBTable, tableByName, 9),
                           OP(IDBTable, indexes, 10),
                           OP(IDBTable, indexByName, 11),
                           OP(IDBTable, parent, 12),
                           END(IDBTable, 12),
                       }},
        // Physical schema model.
        InterfaceTable{"IDBField",
                       &IDBField::iid,
                       core::make_guid("{E9A390A5-7374-427B-9547-CFF39C61FB64}"),
                       {
                           OP(IDBField, name, 3),
                           OP(IDBField, type, 4),
                           OP(IDBField, isSelfRef, 5),
                           OP(IDBField, nullable, 6),
                           END(IDBField, 6),
                       }},
        // Physical schema model.
        InterfaceTable{"IDBIndex",
                       &IDBIndex::iid,
                       core::make_guid("{3177747D-3F8E-4688-B567-77422AD51C9E}"),
                       {
                           OP(IDBIndex, name, 3),
                           OP(IDBIndex, unique, 4),
                           OP(IDBIndex, fields, 5),
                           OP(IDBIndex, fieldByName, 6),
                           END(IDBIndex, 6),
                       }},
        // Database errors and their texts.
        InterfaceTable{"IDBErrorText",
                       &IDBErrorText::iid,
                       core::make_guid("{76931759-1046-4B69-BF5E-2F2635E79A34}"),
                       {
                           OP(IDBErrorText, errorText, 3),
                           END(IDBErrorText, 3),
                       }},
        // Database component entry operations: the position text (the table names no operation).
        InterfaceTable{"IStatementPosition",
                       &IStatementPosition::iid,
                       core::make_guid("{1C32FA38-E6D4-4E7E-BFBB-93EE32430042}"),
                       {
                           OP(IStatementPosition, positionText, 3),
                           END(IStatementPosition, 3),
                       }},
        // Object cache: what an entry answers.
        InterfaceTable{"ICacheEntry",
                       &ICacheEntry::iid,
                       core::make_guid("{FB662CA8-6A7B-4EF1-8A0A-2A0AA480A0E7}"),
                       {
                           OP(ICacheEntry, reference, 3),
                           END(ICacheEntry, 3),
                       }},
        // Object cache.
        InterfaceTable{"IObjectCacheSetup",
                       &IObjectCacheSetup::iid,
                       core::make_guid("{DEA321AA-E48A-4406-ABEF-01B3EEF04CF3}"),
                       {
                           OP(IObjectCacheSetup, init, 3),
                           END(IObjectCacheSetup, 3),
                       }},
        // Object cache.
        InterfaceTable{"IObjectCache",
                       &IObjectCache::iid,
                       core::make_guid("{A6D14BE2-7EC1-4406-A18F-B20CB775C377}"),
                       {
                           OP(IObjectCache, entries, 3),
                           OP(IObjectCache, find, 4),
                           OP(IObjectCache, putAll, 5),
                           OP(IObjectCache, put, 6),
                           OP(IObjectCache, remove, 7),
                           OP(IObjectCache, invalidate, 8),
                           OP(IObjectCache, clear, 9),
                           END(IObjectCache, 9),
                       }},
        // Object manager.
        InterfaceTable{"IObjectManagerSetup",
                       &IObjectManagerSetup::iid,
                       core::make_guid("{6D01D59C-B716-4DE7-AE66-10207F90A08C}"),
                       {
                           OP(IObjectManagerSetup, init, 3),
                           OP(IObjectManagerSetup, clear, 4),
                           END(IObjectManagerSetup, 4),
                       }},
        // Stored objects, made by the classes the registry names (the table gives slots 3, 7, 8, 12 and
        // 15; the others are the object's own).
        InterfaceTable{"IStoredObject",
                       &IStoredObject::iid,
                       core::make_guid("{AFC2475A-B0A5-44B4-A9C9-86E5645BD083}"),
                       {
                           OP(IStoredObject, setReference, 3),
                           OP(IStoredObject, presentation, 7),
                           OP(IStoredObject, load, 8),
                           OP(IStoredObject, remove, 12),
                           OP(IStoredObject, exists, 15),
                           END(IStoredObject, 15),
                       }},
        // Object manager (slot 16: the same effect as 15 by the table; the implementer's removal here).
        InterfaceTable{"IObjectManager",
                       &IObjectManager::iid,
                       core::make_guid("{4C999BC7-BB46-4F46-A51E-D4B9F7032CC4}"),
                       {
                           OP(IObjectManager, classes, 3),
                           OP(IObjectManager, classByMetadata, 4),
                           OP(IObjectManager, classByName, 5),
                           OP(IObjectManager, classByTableNumber, 6),
                           OP(IObjectManager, tableNumberByMetadataId, 7),
                           OP(IObjectManager, createObject, 8),
                           OP(IObjectManager, object, 9),
                           OP(IObjectManager, presentation, 10),
                           OP(IObjectManager, columnToValue, 11),
                           OP(IObjectManager, valueToColumn, 12),
                           OP(IObjectManager, addSubscriber, 13),
                           OP(IObjectManager, removeSubscriber, 14),
                           OP(IObjectManager, addChangeSubscriber, 15),
                           OP(IObjectManager, removeChangeSubscriber, 16),
                           OP(IObjectManager, acquireCodeLock, 17),
                           END(IObjectManager, 17),
                       }},
        // Object manager: transaction subscribers (the table gives no id).
        InterfaceTable{"ITransactionSubscriber",
                       &ITransactionSubscriber::iid,
                       std::nullopt,
                       {
                           OP(ITransactionSubscriber, begun, 3),
                           OP(ITransactionSubscriber, committed, 4),
                           OP(ITransactionSubscriber, rolledBack, 5),
                           END(ITransactionSubscriber, 5),
                       }},
        // Object manager: change subscribers (the table gives no id).
        InterfaceTable{"IChangeSubscriber",
                       &IChangeSubscriber::iid,
                       std::nullopt,
                       {
                           OP(IChangeSubscriber, changed, 3),
                           END(IChangeSubscriber, 3),
                       }},
        // Object manager: code lock objects.
        InterfaceTable{"ICodeLock",
                       &ICodeLock::iid,
                       core::make_guid("{9D4F2C92-43D0-411F-BB93-95CD2B13CD2C}"),
                       {
                           OP(ICodeLock, id, 3),
                           OP(ICodeLock, name, 4),
                           END(ICodeLock, 4),
                       }},
        // Object class registry.
        InterfaceTable{"IObjectClassRegistrySetup",
                       &IObjectClassRegistrySetup::iid,
                       core::make_guid("{FBF0F4B8-6BBA-47B8-8935-AC19190FCBF9}"),
                       {
                           OP(IObjectClassRegistrySetup, init, 3),
                           END(IObjectClassRegistrySetup, 3),
                       }},
        // Object class registry.
        InterfaceTable{"IObjectClassRegistry",
                       &IObjectClassRegistry::iid,
                       core::make_guid("{E296D79A-07EF-4119-9ED3-5BAC9C819B75}"),
                       {
                           OP(IObjectClassRegistry, classes, 3),
                           OP(IObjectClassRegistry, classByMetadata, 4),
                           OP(IObjectClassRegistry, classByName, 5),
                           OP(IObjectClassRegistry, classByTableNumber, 6),
                           OP(IObjectClassRegistry, tableNumberByMetadataId, 7),
                           END(IObjectClassRegistry, 7),
                       }},
        // Reference presentations.
        InterfaceTable{"IPresentationEntry",
                       &IPresentationEntry::iid,
                       core::make_guid("{213CD0EA-984E-4F93-A4F3-C72D1F2DA276}"),
                       {
                           OP(IPresentationEntry, load, 3),
                           OP(IPresentationEntry, found, 4),
                           OP(IPresentationEntry, text, 5),
                           END(IPresentationEntry, 5),
                       }},
    });
}

// The two interfaces of the result data overlap in names but not in slots: columnCount is 9 in
// IQueryResultData and 5 in IQueryResultSource, and groupingAt is 8 in one and 10 in the other.
// The source's rows are written two to a line and read across. Its reserved15 and reserved17 to
// reserved21 have to be declared although they do nothing or answer false; without reserved15,
// overallTotal would move from 16 to 15. Indexed values and items by key both have count at 3 and
// item at 4, so only the id tells a caller which kind of key the item takes.
TEST(InterfaceSlots, ResultDataSelectionsAndCollections) {
    check({
        // Query result data: nine operations.
        InterfaceTable{"IQueryResultData",
                       &IQueryResultData::iid,
                       core::make_guid("{4C3E197D-1739-49A9-8A09-E816ADBF62AC}"),
                       {
                           OP(IQueryResultData, unload, 3),
                           OP(IQueryResultData, choose, 4),
                           OP(IQueryResultData, chooseByNames, 5),
                           OP(IQueryResultData, chooseAll, 6),
                           OP(IQueryResultData, groupingCount, 7),
                           OP(IQueryResultData, groupingAt, 8),
                           OP(IQueryResultData, columnCount, 9),
                           OP(IQueryResultData, columnIndex, 10),
                           OP(IQueryResultData, columnInfo, 11),
                           END(IQueryResultData, 11),
                       }},
        // Query result data: nineteen operations (15, 17-21 those that do nothing or answer false).
        InterfaceTable{"IQueryResultSource",
                       &IQueryResultSource::iid,
                       core::make_guid("{A6D97CC4-EADD-4FC9-8AE1-3B4A570FD34F}"),
                       {
                           OP(IQueryResultSource, createSelection, 3),    OP(IQueryResultSource, hasNoGroupings, 4),
                           OP(IQueryResultSource, columnCount, 5),        OP(IQueryResultSource, columnIndex, 6),
                           OP(IQueryResultSource, columnInfo, 7),         OP(IQueryResultSource, groupingCount, 8),
                           OP(IQueryResultSource, groupingIndex, 9),      OP(IQueryResultSource, groupingAt, 10),
                           OP(IQueryResultSource, groupingByName, 11),    OP(IQueryResultSource, pairWord, 12),
                           OP(IQueryResultSource, totalsColumnIndex, 13), OP(IQueryResultSource, totalsColumnInfo, 14),
                           OP(IQueryResultSource, reserved15, 15),        OP(IQueryResultSource, overallTotal, 16),
                           OP(IQueryResultSource, reserved17, 17),        OP(IQueryResultSource, reserved18, 18),
                           OP(IQueryResultSource, reserved19, 19),        OP(IQueryResultSource, reserved20, 20),
                           OP(IQueryResultSource, reserved21, 21),        END(IQueryResultSource, 21),
                       }},
        // Selection: eleven operations.
        InterfaceTable{"IResultSelection",
                       &IResultSelection::iid,
                       core::make_guid("{61F582E3-9F89-48C4-A0EF-03C38512E04A}"),
                       {
                           OP(IResultSelection, valueAt, 3),
                           OP(IResultSelection, next, 4),
                           OP(IResultSelection, choose, 5),
                           OP(IResultSelection, chooseByNames, 6),
                           OP(IResultSelection, chooseAll, 7),
                           OP(IResultSelection, currentGrouping, 8),
                           OP(IResultSelection, recordType, 9),
                           OP(IResultSelection, currentLevel, 10),
                           OP(IResultSelection, reset, 11),
                           OP(IResultSelection, recordCount, 12),
                           OP(IResultSelection, groupValues, 13),
                           END(IResultSelection, 13),
                       }},
        // Selection: three operations.
        InterfaceTable{"ISelectionTotals",
                       &ISelectionTotals::iid,
                       core::make_guid("{EA847779-9A41-4499-ACCD-78A5F1FAB35D}"),
                       {
                           OP(ISelectionTotals, childHandles, 3),
                           OP(ISelectionTotals, totalAt, 4),
                           OP(ISelectionTotals, selectionTotal, 5),
                           END(ISelectionTotals, 5),
                       }},
        // Indexed values: 3 count, 4 the value at an index (the platform's name: core::IValueList is the ValueList
        // type's).
        InterfaceTable{"core::IIndexedValues (the tables' IValueList)",
                       &core::IIndexedValues::iid,
                       core::make_guid("{920E4923-2CAF-4E62-9618-C80B9C3D75EC}"),
                       {
                           OP(core::IIndexedValues, count, 3),
                           OP(core::IIndexedValues, item, 4),
                           END(core::IIndexedValues, 4),
                       }},
        // Collections that scripts walk with For Each: 3 makes the enumerator.
        InterfaceTable{"core::IValueEnumerable",
                       &core::IValueEnumerable::iid,
                       core::make_guid("{487A8C70-62D4-11D4-941D-008048DA11F9}"),
                       {
                           OP(core::IValueEnumerable, createEnumerator, 3),
                           END(core::IValueEnumerable, 3),
                       }},
        // Items by key: 3 count, 4 the item of a key.
        InterfaceTable{"core::IItemByKey",
                       &core::IItemByKey::iid,
                       core::make_guid("{5A92A1F0-3320-48EC-8F1C-A9EF9DCBE8A3}"),
                       {
                           OP(core::IItemByKey, count, 3),
                           OP(core::IItemByKey, item, 4),
                           END(core::IItemByKey, 4),
                       }},
    });
}

// These tables are short, two or three slots at most, so an inserted operation would touch few
// rows, but the ids carry more weight. IMDRefList answers for the list and a separate factory
// creates it, with create at 3. Binding a wrapper comes before asking for its object, bind at 3
// and boundObject at 4, and the custom field value has the same pair of setter and getter. In
// IMDRefList count and item allow reading one by one, and getItems at 5 follows them.
TEST(InterfaceSlots, MetadataOwnersValuesAndTexts) {
    check({
        // Owner interface that a parent hands its children.
        InterfaceTable{"IMDOwner",
                       &IMDOwner::iid,
                       core::make_guid("{6F00D0F0-4DAD-11D4-9415-008048DA11F9}"),
                       {
                           OP(IMDOwner, owner, 3),
                           OP(IMDOwner, validateChildProperty, 4),
                           END(IMDOwner, 4),
                       }},
        // Metadata object wrappers.
        InterfaceTable{"IMDScriptObject",
                       &IMDScriptObject::iid,
                       core::make_guid("{4238B4F0-41C1-45D5-BBAB-3535365041B7}"),
                       {
                           OP(IMDScriptObject, bind, 3),
                           OP(IMDScriptObject, boundObject, 4),
                           END(IMDScriptObject, 4),
                       }},
        // Reference list value.
        InterfaceTable{"IMDRefList",
                       &IMDRefList::iid,
                       core::make_guid("{9CD510D5-ABFC-11D4-9434-004095E12FC7}"),
                       {
                           OP(IMDRefList, count, 3),
                           OP(IMDRefList, item, 4),
                           OP(IMDRefList, getItems, 5),
                           END(IMDRefList, 5),
                       }},
        // Reference list factory (the table's IMDRefListFactory).
        InterfaceTable{"IMDObjectRefListFactory (IMDRefListFactory)",
                       &IMDObjectRefListFactory::iid,
                       core::make_guid("{4EA8A96C-5B95-403F-848C-12DD1BDBD303}"),
                       {
                           OP(IMDObjectRefListFactory, create, 3),
                           END(IMDObjectRefListFactory, 3),
                       }},
        // Custom field values.
        InterfaceTable{"ICustomFieldValue",
                       &ICustomFieldValue::iid,
                       core::make_guid("{B1D2C4A1-C626-431E-92C5-F2D28D477E40}"),
                       {
                           OP(ICustomFieldValue, setField, 3),
                           OP(ICustomFieldValue, getField, 4),
                           END(ICustomFieldValue, 4),
                       }},
        // User manager error texts.
        InterfaceTable{"IUserMngrErrorText",
                       &IUserMngrErrorText::iid,
                       core::make_guid("{31A9071B-AC37-43A7-B7D9-BF6AB5E35DDE}"),
                       {
                           OP(IUserMngrErrorText, errorText, 3),
                           END(IUserMngrErrorText, 3),
                       }},
    });
}

// IMDIdSetSource is the one table in this test without a closing row. Only collectIds at 5 is
// stated, so operations may be added after it without a failure, but not before it, as that would
// move it to 6. The two factories both have create at 3 and differ in their ids, one for plain
// references and one for extended ones. For a comparison two interfaces work together: the
// reference offers compareWith, and the caller's comparer, passed along, offers compare; both are
// slot 3 and neither can be taken for the other.
TEST(InterfaceSlots, MetadataReferenceValuesAndFactories) {
    check({
        // Extended reference value: 3 the id, name and list together.
        InterfaceTable{"IMDObjectRefEx",
                       &IMDObjectRefEx::iid,
                       core::make_guid("{7886AF20-4CC1-11D6-A3C9-0050BAE0A776}"),
                       {
                           OP(IMDObjectRefEx, getAll, 3),
                           END(IMDObjectRefEx, 3),
                       }},
        // Comparison of two references through the caller's comparer.
        InterfaceTable{"IMDRefComparable",
                       &IMDRefComparable::iid,
                       core::make_guid("{7BAD40D3-C47F-41A2-B08C-0452AB1752CC}"),
                       {
                           OP(IMDRefComparable, compareWith, 3),
                           END(IMDRefComparable, 3),
                       }},
        InterfaceTable{"IMDRefComparer",
                       &IMDRefComparer::iid,
                       core::make_guid("{3692DB1D-0816-463F-A7F0-EB9B18BE52C7}"),
                       {
                           OP(IMDRefComparer, compare, 3),
                           END(IMDRefComparer, 3),
                       }},
        // The ids an object uses: collectIds is the third operation after the basic three; the
        // object's other operations are its own, so the table names no end.
        InterfaceTable{"IMDIdSetSource",
                       &IMDIdSetSource::iid,
                       core::make_guid("{BA3C9210-01B2-4165-964B-186C5B5B4685}"),
                       {
                           OP(IMDIdSetSource, collectIds, 5),
                       }},
        // The two reference factories: 3 create.
        InterfaceTable{"IMDObjectRefFactory",
                       &IMDObjectRefFactory::iid,
                       core::make_guid("{36D0C450-55E9-44F3-B70A-67358313940B}"),
                       {
                           OP(IMDObjectRefFactory, create, 3),
                           END(IMDObjectRefFactory, 3),
                       }},
        InterfaceTable{"IMDObjectRefExFactory",
                       &IMDObjectRefExFactory::iid,
                       core::make_guid("{223CB25F-BA2F-4820-B83D-5235CB213212}"),
                       {
                           OP(IMDObjectRefExFactory, create, 3),
                           END(IMDObjectRefExFactory, 3),
                       }},
        // Column source notifications: 3 the change (kind, id).
        InterfaceTable{"IMDColumnSourceEvents",
                       &IMDColumnSourceEvents::iid,
                       core::make_guid("{D415600F-175F-42B1-B010-624D25F9A72F}"),
                       {
                           OP(IMDColumnSourceEvents, onColumnsChanged, 3),
                           END(IMDColumnSourceEvents, 3),
                       }},
    });
}

// All but one of these interfaces have a single operation at 3, which is how an object can offer
// several small services without a common table: a caller asks for the id it needs and calls the
// first slot. setObjectId and bindObject look alike for that reason, and a wrong id would send the
// argument of one to the other. The filter list is the exception, with refresh at 4 after
// setSelectValue. Adding to an interface of one operation means slot 4 and a new closing row.
TEST(InterfaceSlots, DefinitionBindingAndFilterLists) {
    check({
        // Script-object definitions: the child context of an id, and binding to a criterion and a configuration.
        InterfaceTable{"core::IChildContextLookup",
                       &core::IChildContextLookup::iid,
                       core::make_guid("{091CE740-CE5B-4CE6-9ED9-FE2E75BFE686}"),
                       {
                           OP(core::IChildContextLookup, childContext, 3),
                           END(core::IChildContextLookup, 3),
                       }},
        InterfaceTable{"core::IBindObjectId",
                       &core::IBindObjectId::iid,
                       core::make_guid("{6DCB2A20-9030-4052-A395-ACFB8C1258EC}"),
                       {
                           OP(core::IBindObjectId, setObjectId, 3),
                           END(core::IBindObjectId, 3),
                       }},
        InterfaceTable{"core::IBindConfiguration",
                       &core::IBindConfiguration::iid,
                       core::make_guid("{3D66048F-819E-4BD0-B50B-F963E0F0B668}"),
                       {
                           OP(core::IBindConfiguration, bindObject, 3),
                           END(core::IBindConfiguration, 3),
                       }},
        // Filter list: 3 the select value, 4 refresh.
        InterfaceTable{"IFilterListControl",
                       &IFilterListControl::iid,
                       core::make_guid("{D7E28FA0-1A55-11D6-A3C7-0050BAE0A776}"),
                       {
                           OP(IFilterListControl, setSelectValue, 3),
                           OP(IFilterListControl, refresh, 4),
                           END(IFilterListControl, 4),
                       }},
        // Copies of values and schemas: 3 clone.
        InterfaceTable{"core::ICloneable",
                       &core::ICloneable::iid,
                       core::make_guid("{099EDA64-C2A5-11D4-9438-004095E12FC7}"),
                       {
                           OP(core::ICloneable, clone, 3),
                           END(core::ICloneable, 3),
                       }},
    });
}

// Three kinds, between, subquery and list, have a closing row of 8 and nothing else. That states
// something: they add no operation to IQueryExpression and serve only to recognise the kind by id.
// An empty table would have left this open. For the others slot 9 differs by kind, for example
// code for a binary expression, value for a constant and name for a parameter, so the kind has to
// be known before it is called. IExprNodeAccess doesn't continue the expression, so its node is at
// 3 and a caller has to ask for that interface first.
TEST(InterfaceSlots, QueryExpressionKinds) {
    check({
        // Kind interfaces of the expression wrappers: their own operations follow IQueryExpression's last (8).
        InterfaceTable{"IQueryBinaryExpression",
                       &IQueryBinaryExpression::iid,
                       core::make_guid("{DBEB55AA-2E4B-4B57-A6EC-47FCD0C00DDF}"),
                       {
                           OP(IQueryBinaryExpression, code, 9),
                           END(IQueryBinaryExpression, 9),
                       }},
        InterfaceTable{"IQueryAggregateExpression",
                       &IQueryAggregateExpression::iid,
                       core::make_guid("{8B258081-D5AE-454E-9BC1-D8E18D6D2AE6}"),
                       {
                           OP(IQueryAggregateExpression, code, 9),
                           END(IQueryAggregateExpression, 9),
                       }},
        InterfaceTable{"IQueryBetweenExpression",
                       &IQueryBetweenExpression::iid,
                       core::make_guid("{3B49C438-AB58-492A-A343-66FBECD615E5}"),
                       {
                           END(IQueryBetweenExpression, 8),
                       }},
        InterfaceTable{"IQueryConstantExpression",
                       &IQueryConstantExpression::iid,
                       core::make_guid("{874F513C-5DCD-4E43-9B08-B9DBDF13819B}"),
                       {
                           OP(IQueryConstantExpression, value, 9),
                           END(IQueryConstantExpression, 9),
                       }},
        InterfaceTable{"IQueryParameterExpression",
                       &IQueryParameterExpression::iid,
                       core::make_guid("{C2EC96D2-F719-401E-8B41-1A6355068785}"),
                       {
                           OP(IQueryParameterExpression, name, 9),
                           END(IQueryParameterExpression, 9),
                       }},
        InterfaceTable{"IQuerySubqueryExpression",
                       &IQuerySubqueryExpression::iid,
                       core::make_guid("{9469E7F4-2451-4134-9AC1-4725596698C7}"),
                       {
                           END(IQuerySubqueryExpression, 8),
                       }},
        InterfaceTable{"query::IQueryListExpression",
                       &query::IQueryListExpression::iid,
                       core::make_guid("{39576DFD-189D-40B4-845E-B5FE69E38236}"),
                       {
                           END(query::IQueryListExpression, 8),
                       }},
        InterfaceTable{"query::IFieldRefExpression",
                       &query::IFieldRefExpression::iid,
                       core::make_guid("{646D87CC-2C33-4266-BE8F-CECF5258F586}"),
                       {
                           OP(query::IFieldRefExpression, source, 9),
                           OP(query::IFieldRefExpression, nestedTable, 10),
                           OP(query::IFieldRefExpression, storageField, 11),
                           OP(query::IFieldRefExpression, path, 12),
                           OP(query::IFieldRefExpression, sameFieldAs, 13),
                           END(query::IFieldRefExpression, 13),
                       }},
        InterfaceTable{"query::IColumnSetExpression",
                       &query::IColumnSetExpression::iid,
                       core::make_guid("{52C1DE16-7581-4B8E-AE4D-B18A63CA9523}"),
                       {
                           OP(query::IColumnSetExpression, baseValue, 9),
                           OP(query::IColumnSetExpression, columnName, 10),
                           OP(query::IColumnSetExpression, hasExplicitName, 11),
                           OP(query::IColumnSetExpression, isEmptyTable, 12),
                           END(query::IColumnSetExpression, 12),
                       }},
        // The wrapper's second interface: 3 the held node.
        InterfaceTable{"IExprNodeAccess",
                       &IExprNodeAccess::iid,
                       core::make_guid("{33872D4C-B2D9-4604-AA70-6E98A3315990}"),
                       {
                           OP(IExprNodeAccess, node, 3),
                           END(IExprNodeAccess, 3),
                       }},
    });
}

// A closing row of 2 for IGroupValueList says that the table ends with the three basic operations,
// slots 0, 1 and 2; the interface marks an object and has nothing to call. Adding an operation to
// it would make the last slot 3 and fail. IItemText has the two getText overloads, manager first
// and string second, at 3 and 4; in IItemStorage the same pair is at 5 and 6. The iterator's next
// is 4, after clone, so a loop that starts from slot 3 would make copies instead of moving on.
TEST(InterfaceSlots, ItemsIteratorsTablesAndTotals) {
    check({
        // Iterators: 3 clone, 4 next, 5 reset, 6 skip.
        InterfaceTable{"core::IValueIterator",
                       &core::IValueIterator::iid,
                       core::make_guid("{A4DE49F0-62BE-11D4-941D-008048DA11F9}"),
                       {
                           OP(core::IValueIterator, clone, 3),
                           OP(core::IValueIterator, next, 4),
                           OP(core::IValueIterator, reset, 5),
                           OP(core::IValueIterator, skip, 6),
                           END(core::IValueIterator, 6),
                       }},
        // Storage items: 3 the path inside the storage.
        InterfaceTable{"IStorageItem",
                       &IStorageItem::iid,
                       core::make_guid("{8BD28374-E8BA-4EB8-8B8A-D9459E627B07}"),
                       {
                           OP(IStorageItem, path, 3),
                           END(IStorageItem, 3),
                       }},
        // Stored items: the text in two forms, the picture.
        InterfaceTable{
            "IItemText",
            &IItemText::iid,
            core::make_guid("{652D2A86-FD85-4156-9DFD-DA569944C400}"),
            {
                OP_CAST(IItemText, "getText (text manager)", bool(IItemText::*)(core::TextManager&), getText, 3),
                OP_CAST(IItemText, "getText (string)", bool(IItemText::*)(core::wstring&), getText, 4),
                END(IItemText, 4),
            }},
        InterfaceTable{"IItemPicture",
                       &IItemPicture::iid,
                       core::make_guid("{7D25AA58-50CA-41E1-ABAF-FDBBEF1713A6}"),
                       {
                           OP(IItemPicture, getPicture, 3),
                           END(IItemPicture, 3),
                       }},
        // Group value lists: no operation past the three of IUnknown.
        InterfaceTable{"IGroupValueList",
                       &IGroupValueList::iid,
                       core::make_guid("{2ADFF4FA-DA00-4519-8DEB-8432914D1F73}"),
                       {
                           END(IGroupValueList, 2),
                       }},
        // Table wrappers: 3 the table the object stands for.
        InterfaceTable{"ITableWrapper",
                       &ITableWrapper::iid,
                       core::make_guid("{AAEB2D30-860E-474D-863A-8777E44EC97A}"),
                       {
                           OP(ITableWrapper, table, 3),
                           END(ITableWrapper, 3),
                       }},
        // Period totals: 3 calculate.
        InterfaceTable{"IPeriodTotals",
                       &IPeriodTotals::iid,
                       core::make_guid("{515F2B02-FBF9-4F40-A96D-E15E7C510C62}"),
                       {
                           OP(IPeriodTotals, calculate, 3),
                           END(IPeriodTotals, 3),
                       }},
    });
}

// IK5DataSource has five operations at 3 to 7, and they are the first five of IK5DataSourceEdit,
// whose editing starts at 8; an addition here would push the editing operations along.
// IFilterCriterionIndex has a second id with an empty table, since the slots are the same ones
// stated above it. The infobase lock ends at 2 because releasing the reference is what ends the
// lock, so there is no unlock to call. The row and the key binder differ in the last digit of the
// first group of their ids, 90 and 91, and both have bind at 3.
TEST(InterfaceSlots, DataSourcesServicesAndBinders) {
    check({
        // Data-bound views: row and cell access (the editing operations follow in IK5DataSourceEdit).
        InterfaceTable{"core::IK5DataSource",
                       &core::IK5DataSource::iid,
                       core::make_guid("{8E7D2FE9-E045-4032-8CF3-3AAC9071AD01}"),
                       {
                           OP(core::IK5DataSource, getSourceType, 3),
                           OP(core::IK5DataSource, getLineInfo, 4),
                           OP(core::IK5DataSource, getCellValue, 5),
                           OP(core::IK5DataSource, getLinkedBookmark, 6),
                           OP(core::IK5DataSource, setPageSize, 7),
                           END(core::IK5DataSource, 7),
                       }},
        InterfaceTable{"core::IK5ScrollInfo",
                       &core::IK5ScrollInfo::iid,
                       core::make_guid("{8DEA7B8B-8C64-4E2C-8F79-EBA4E478C40C}"),
                       {
                           OP(core::IK5ScrollInfo, getApproxLinesCnt, 3),
                           OP(core::IK5ScrollInfo, getLineByScrollPos, 4),
                           OP(core::IK5ScrollInfo, getScrollPos, 5),
                           END(core::IK5ScrollInfo, 5),
                       }},
        InterfaceTable{"core::IK5RangeDataSource",
                       &core::IK5RangeDataSource::iid,
                       core::make_guid("{458929A9-BEDD-48DB-98D3-7AE6A0A21DCE}"),
                       {
                           OP(core::IK5RangeDataSource, getBookmarkRange, 3),
                           END(core::IK5RangeDataSource, 3),
                       }},
        InterfaceTable{"core::IK5DSColumnInfo",
                       &core::IK5DSColumnInfo::iid,
                       core::make_guid("{537EDCA2-E9ED-4595-AB03-A677AE55578D}"),
                       {
                           OP(core::IK5DSColumnInfo, getColumnCount, 3),
                           OP(core::IK5DSColumnInfo, getColumnId, 4),
                           OP(core::IK5DSColumnInfo, getColumnInfo, 5),
                           END(core::IK5DSColumnInfo, 5),
                       }},
        // Module references: 3 init (URL, object id, property id, content id).
        InterfaceTable{"IModuleRefInit",
                       &IModuleRefInit::iid,
                       core::make_guid("{58E72C3C-324B-42BE-81BC-AF14508710E5}"),
                       {
                           OP(IModuleRefInit, init, 3),
                           END(IModuleRefInit, 3),
                       }},
        // Filter-criterion index: one interface under two ids.
        InterfaceTable{"IFilterCriterionIndex",
                       &IFilterCriterionIndex::iid,
                       core::make_guid("{CA88BEC9-2D6F-45C9-B35B-70F5EC457A4B}"),
                       {
                           OP_AS(IFilterCriterionIndex, "notification", notify, 3),
                           OP(IFilterCriterionIndex, buildQueryText, 4),
                           OP(IFilterCriterionIndex, findByCriterion, 5),
                           END(IFilterCriterionIndex, 5),
                       }},
        InterfaceTable{"IFilterCriterionIndex (its second id)",
                       &IFilterCriterionIndex::iid_alias,
                       core::make_guid("{AC07FA73-3EA3-4097-9713-657F56073ED7}"),
                       {}},
        // Infobase lock: the three basic operations only (holding a reference holds the lock).
        InterfaceTable{"IInfoBaseLock",
                       &IInfoBaseLock::iid,
                       core::make_guid("{F0DBD9F9-61C3-4E6C-9D78-B406EC3BFA15}"),
                       {
                           END(IInfoBaseLock, 2),
                       }},
        // Random numbers: 3 a 32-bit value.
        InterfaceTable{"core::IRandom",
                       &core::IRandom::iid,
                       core::make_guid("{A6F7133E-7E6C-481E-9D43-3FE3AA9A2D15}"),
                       {
                           OP(core::IRandom, random, 3),
                           END(core::IRandom, 3),
                       }},
        // Digest: 3 update (text), 4 result (16 bytes).
        InterfaceTable{"core::IDigest",
                       &core::IDigest::iid,
                       core::make_guid("{0BAB5781-51AA-4BDB-A109-3E5673BFEA2F}"),
                       {
                           OP(core::IDigest, update, 3),
                           OP(core::IDigest, result, 4),
                           END(core::IDigest, 4),
                       }},
        // Row and key binders the engine calls on each move, seek and post: 3 bind.
        InterfaceTable{"lodrix::IRowBinder",
                       &lodrix::IRowBinder::iid,
                       core::make_guid("{21519C90-F8D7-11D3-B969-008048DA0334}"),
                       {
                           OP(lodrix::IRowBinder, bind, 3),
                           END(lodrix::IRowBinder, 3),
                       }},
        InterfaceTable{"lodrix::IKeyBinder",
                       &lodrix::IKeyBinder::iid,
                       core::make_guid("{21519C91-F8D7-11D3-B969-008048DA0334}"),
                       {
                           OP(lodrix::IKeyBinder, bind, 3),
                           END(lodrix::IKeyBinder, 3),
                       }},
        // Enumeration values by type id: 3 create.
        InterfaceTable{"IEnumValueFactory",
                       &IEnumValueFactory::iid,
                       core::make_guid("{1F386730-9D91-4F9C-8AFA-FA4DA6A23B00}"),
                       {
                           OP(IEnumValueFactory, create, 3),
                           END(IEnumValueFactory, 3),
                       }},
        // Event recipients: 3 onEvent.
        InterfaceTable{"core::IEventRecipient",
                       &core::IEventRecipient::iid,
                       core::make_guid("{D15F2BB0-BD08-11D3-B950-008048DA0334}"),
                       {
                           OP(core::IEventRecipient, onEvent, 3),
                           END(core::IEventRecipient, 3),
                       }},
    });
}

// In core::IChildContexts slot 5 is kept by noChildId, so that childInfo stays at 6; the row's
// label says only that it is reserved. Attaching to an infobase exists in two forms:
// host::IInfoBaseAttach has attach and detach, while host::IGlobalContextInit has attach alone, so
// a caller holding the second has nothing to detach with. For ITableParts the labels give what the
// operations mean to a field list, and object and items are the header's names. In the
// configuration check the errors at 4 refer to the last check, so check at 3 has to be called
// first.
TEST(InterfaceSlots, ChildContextsAttachingAndChecks) {
    check({
        // Child contexts of a definition: 3 count, 4 the id at an index, 5 reserved (-1), 6 the child's record.
        InterfaceTable{"core::IChildContexts",
                       &core::IChildContexts::iid,
                       core::make_guid("{174FD971-DF4E-4B5E-9EC6-A05527338A45}"),
                       {
                           OP(core::IChildContexts, count, 3),
                           OP(core::IChildContexts, childId, 4),
                           OP_AS(core::IChildContexts, "(reserved)", noChildId, 5),
                           OP(core::IChildContexts, childInfo, 6),
                           END(core::IChildContexts, 6),
                       }},
        // Listeners of a definition: 3 childContextChanged (id, change).
        InterfaceTable{"IContextChangeSink",
                       &IContextChangeSink::iid,
                       core::make_guid("{14A8665C-C007-4BE8-BA7D-FF3BAB6FD300}"),
                       {
                           OP(IContextChangeSink, childContextChanged, 3),
                           END(IContextChangeSink, 3),
                       }},
        // Services attached to an infobase: 3 attach, 4 detach.
        InterfaceTable{"host::IInfoBaseAttach",
                       &host::IInfoBaseAttach::iid,
                       core::make_guid("{0E0EB33E-882A-41D5-9E6E-92933663468F}"),
                       {
                           OP(host::IInfoBaseAttach, attach, 3),
                           OP(host::IInfoBaseAttach, detach, 4),
                           END(host::IInfoBaseAttach, 4),
                       }},
        // Global contexts: 3 attach (the infobase).
        InterfaceTable{"host::IGlobalContextInit",
                       &host::IGlobalContextInit::iid,
                       core::make_guid("{845491E6-70AF-4495-B4E2-D77AC794E797}"),
                       {
                           OP(host::IGlobalContextInit, attach, 3),
                           END(host::IGlobalContextInit, 3),
                       }},
        // A table's field list (the tables' IFieldListSource): 3 the field a reference to the object stands for,
        // 4 the field list.
        InterfaceTable{"ITableParts (IFieldListSource)",
                       &ITableParts::iid,
                       core::make_guid("{4FBF97F0-35E5-4799-ABC0-11A0979B74BE}"),
                       {
                           OP_AS(ITableParts, "the field a reference stands for", object, 3),
                           OP_AS(ITableParts, "fieldList", items, 4),
                           END(ITableParts, 4),
                       }},
        // Configuration check: 3 check, 4 the errors of the last check, 5 the full name of an id.
        InterfaceTable{"IConfigurationCheck",
                       &IConfigurationCheck::iid,
                       core::make_guid("{A95A8D7B-3BC8-4CF3-877C-DC0ADE7525D5}"),
                       {
                           OP(IConfigurationCheck, check, 3),
                           OP(IConfigurationCheck, errors, 4),
                           OP(IConfigurationCheck, fullName, 5),
                           END(IConfigurationCheck, 5),
                       }},
    });
}

}  // namespace
