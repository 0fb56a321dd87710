// Operation rows and shapes of further interfaces: the script call guard's faces, the attribute
// object, the file engine's database, cursor and bookmark, class factories, the client-server
// services, list columns and list-settings sinks, column setup, error texts, the database structure
// manager, the edit controller and the enumeration value interfaces. Each table gives the slots its
// description places; an END row only where the description gives the whole list.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "interfaces/data_error_texts.h"
#include "interfaces/db_structure_manager.h"
#include "interfaces/interface_rows.h"
#include "interfaces/list_settings.h"
#include "interfaces/md_object.h"
#include "interfaces/script_modules.h"
#include "interfaces/table_source.h"
#include "platform/core/binary_data.h"
#include "platform/core/class_factory.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/value_table_interfaces.h"
#include "platform/engine/interfaces.h"
#include "platform/host/host_services.h"
#include "query/compiler/result_columns.h"

namespace rows_engine_services {

using namespace korvane;
using interface_rows::check;
using interface_rows::InterfaceTable;

TEST(InterfaceSlots, ScriptCallGuardAndAttributeObject) {
    check({
        // The script call guard's depth-and-delegate face: 3 transactionDepth, 4 setDelegate, 5 getDelegate.
        InterfaceTable{"IApplicationModuleObject",
                       &IApplicationModuleObject::iid,
                       core::make_guid("{E6592396-CADA-4A94-9286-13A1D553EA26}"),
                       {
                           OP(IApplicationModuleObject, transactionDepth, 3),
                           OP(IApplicationModuleObject, setDelegate, 4),
                           OP(IApplicationModuleObject, getDelegate, 5),
                           END(IApplicationModuleObject, 5),
                       }},
        // Its attach face: 3 setInfoBase.
        InterfaceTable{"IApplicationModuleBind",
                       &IApplicationModuleBind::iid,
                       core::make_guid("{176DDF9C-1A61-4C4F-895B-C52532441B37}"),
                       {
                           OP(IApplicationModuleBind, setInfoBase, 3),
                           END(IApplicationModuleBind, 3),
                       }},
        // An attribute: the 35 common operations, the twelve typed-object ones (38-49), then 50
        // setIndexing and 51 indexing, the last.
        InterfaceTable{"IAttributeObject",
                       &IAttributeObject::iid,
                       core::make_guid("{528BB65A-482E-4684-ACE0-5599813D2573}"),
                       {
                           OP(IAttributeObject, getLength, 38),
                           OP(IAttributeObject, getAllowedLength, 39),
                           OP(IAttributeObject, getFractionDigits, 40),
                           OP(IAttributeObject, getAllowedSign, 41),
                           OP(IAttributeObject, getDateFractions, 42),
                           OP(IAttributeObject, getType, 43),
                           OP(IAttributeObject, setLength, 44),
                           OP(IAttributeObject, setAllowedLength, 45),
                           OP(IAttributeObject, setFractionDigits, 46),
                           OP(IAttributeObject, setAllowedSign, 47),
                           OP(IAttributeObject, setDateFractions, 48),
                           OP(IAttributeObject, setType, 49),
                           OP(IAttributeObject, setIndexing, 50),
                           OP(IAttributeObject, indexing, 51),
                           END(IAttributeObject, 51),
                       }},
    });
}

// IApplicationModuleObject: transactionDepth → signed 32-bit; setDelegate (interface, held);
// getDelegate → the delegate with a reference.
OPERATION_TYPE(IApplicationModuleObject, transactionDepth, int32_t (IApplicationModuleObject::*)());
OPERATION_TYPE(IApplicationModuleObject, setDelegate, void (IApplicationModuleObject::*)(core::IUnknown*));
OPERATION_TYPE(IApplicationModuleObject, getDelegate,
               core::InterfacePtr<core::IUnknown> (IApplicationModuleObject::*)());
// IApplicationModuleBind: setInfoBase (infobase), kept without a reference.
OPERATION_TYPE(IApplicationModuleBind, setInfoBase, void (IApplicationModuleBind::*)(core::IUnknown*));
// IAttributeObject: setIndexing (signed 32-bit); indexing → the stored ordinal.
OPERATION_TYPE(IAttributeObject, setIndexing, void (IAttributeObject::*)(int32_t));
OPERATION_TYPE(IAttributeObject, indexing, int32_t (IAttributeObject::*)());

TEST(InterfaceSlots, FileEngineDatabaseCursorAndBookmark) {
    check({
        // The file engine's database: the operations its callers use (others lie between them).
        InterfaceTable{"lodrix::IDatabase",
                       &lodrix::IDatabase::iid,
                       core::make_guid("{21519C83-F8D7-11D3-B969-008048DA0334}"),
                       {
                           OP(lodrix::IDatabase, open, 3),
                           OP_CAST(lodrix::IDatabase, "create",
                                   void(lodrix::IDatabase::*)(const core::wstring&, const core::Locale&), create, 5),
                           OP(lodrix::IDatabase, close, 7),
                           OP(lodrix::IDatabase, maintenance, 8),
                           OP(lodrix::IDatabase, accessLevel, 9),
                           OP(lodrix::IDatabase, setAccessLevel, 10),
                           OP(lodrix::IDatabase, isOpen, 11),
                           OP_AS(lodrix::IDatabase, "(called once with 20 after binding)", configure, 12),
                           OP(lodrix::IDatabase, locale, 15),
                           OP(lodrix::IDatabase, setLocale, 16),
                           OP(lodrix::IDatabase, openTable, 18),
                           OP(lodrix::IDatabase, createTable, 20),
                           OP(lodrix::IDatabase, dropTable, 21),
                           OP(lodrix::IDatabase, renameTable, 22),
                           OP(lodrix::IDatabase, begin, 23),
                           OP(lodrix::IDatabase, pendingChanges, 25),
                           OP(lodrix::IDatabase, commit, 26),
                           OP(lodrix::IDatabase, rollback, 27),
                           OP_CAST(lodrix::IDatabase, "execute (with parameters)",
                                   void(lodrix::IDatabase::*)(core::InterfacePtr<lodrix::ITable>&, const core::wstring&,
                                                              const std::vector<lodrix::IDatabase*>&,
                                                              const std::vector<lodrix::Parameter>&),
                                   execute, 30),
                           OP_CAST(lodrix::IDatabase, "execute (without parameters)",
                                   void(lodrix::IDatabase::*)(core::InterfacePtr<lodrix::ITable>&, const core::wstring&,
                                                              const std::vector<lodrix::IDatabase*>&),
                                   execute, 32),
                       }},
        // A cursor: the operations its callers use.
        InterfaceTable{"lodrix::ICursor",
                       &lodrix::ICursor::iid,
                       core::make_guid("{21519C87-F8D7-11D3-B969-008048DA0334}"),
                       {
                           OP(lodrix::ICursor, table, 3),
                           OP(lodrix::ICursor, setOrder, 4),
                           OP(lodrix::ICursor, setRange, 5),
                           OP(lodrix::ICursor, seek, 8),
                           OP(lodrix::ICursor, go, 9),
                           OP(lodrix::ICursor, first, 10),
                           OP(lodrix::ICursor, last, 11),
                           OP(lodrix::ICursor, next, 12),
                           OP(lodrix::ICursor, isValid, 16),
                           OP(lodrix::ICursor, bookmark, 18),
                           OP(lodrix::ICursor, addNew, 19),
                           OP(lodrix::ICursor, post, 21),
                           OP(lodrix::ICursor, remove, 23),
                           OP(lodrix::ICursor, setBinder, 26),
                       }},
        // A bookmark: 3 whether the record is gone, 4 lock.
        InterfaceTable{"lodrix::IBookmark",
                       &lodrix::IBookmark::iid,
                       core::make_guid("{21519C88-F8D7-11D3-B969-008048DA0334}"),
                       {
                           OP_AS(lodrix::IBookmark, "(3 -> bool)", isEmpty, 3),
                           OP(lodrix::IBookmark, lock, 4),
                       }},
    });
}

// lodrix::IDatabase: locale (out core::Locale); commit → bool; openTable and createTable (out
// table, name or definition text).
OPERATION_TYPE(lodrix::IDatabase, locale, void (lodrix::IDatabase::*)(core::Locale&));
OPERATION_TYPE(lodrix::IDatabase, commit, bool (lodrix::IDatabase::*)());
OPERATION_TYPE(lodrix::IDatabase, openTable,
               void (lodrix::IDatabase::*)(core::InterfacePtr<lodrix::ITable>&, const core::wstring&));
OPERATION_TYPE(lodrix::IDatabase, createTable,
               void (lodrix::IDatabase::*)(core::InterfacePtr<lodrix::ITable>&, const core::wstring&));
// lodrix::ICursor: table (out); setOrder (index); setRange (from key, inclusive, to key,
// inclusive); bookmark (out); setBinder (row binder).
OPERATION_TYPE(lodrix::ICursor, table, void (lodrix::ICursor::*)(core::InterfacePtr<lodrix::ITable>&));
OPERATION_TYPE(lodrix::ICursor, setOrder, void (lodrix::ICursor::*)(lodrix::IIndex*));
OPERATION_TYPE(lodrix::ICursor, setRange, void (lodrix::ICursor::*)(lodrix::IKey*, bool, lodrix::IKey*, bool));
OPERATION_TYPE(lodrix::ICursor, bookmark, void (lodrix::ICursor::*)(core::InterfacePtr<lodrix::IBookmark>&));
OPERATION_TYPE(lodrix::ICursor, setBinder, void (lodrix::ICursor::*)(lodrix::IRowBinder*));
// lodrix::IBookmark: 3 → bool; 4 lock (out handle).
OPERATION_TYPE(lodrix::IBookmark, isEmpty, bool (lodrix::IBookmark::*)());
OPERATION_TYPE(lodrix::IBookmark, lock, void (lodrix::IBookmark::*)(core::InterfacePtr<lodrix::ILockHandle>&));

TEST(InterfaceSlots, FactoriesServicesAndBinaryData) {
    check({
        // The class factory: CreateInstance, LockServer, in that order and no more.
        InterfaceTable{"core::IClassFactory",
                       &core::IClassFactory::iid,
                       core::make_guid("{00000001-0000-0000-C000-000000000046}"),
                       {
                           OP_AS(core::IClassFactory, "CreateInstance", createInstance, 3),
                           OP_AS(core::IClassFactory, "LockServer", lockServer, 4),
                           END(core::IClassFactory, 4),
                       }},
        // The client component of server infobases: 3 open (other operations are the component's).
        InterfaceTable{"host::IClientComponent",
                       &host::IClientComponent::iid,
                       core::make_guid("{AB4C3C2F-E87C-44C6-A292-3A7060D2FD89}"),
                       {
                           OP(host::IClientComponent, open, 3),
                       }},
        // The host's client-server service: 5 the change counter.
        InterfaceTable{"host::IClientServerService",
                       &host::IClientServerService::iid,
                       core::make_guid("{85B915B8-77FB-41E5-9BBD-B09086BE99D3}"),
                       {
                           OP(host::IClientServerService, changeCounter, 5),
                       }},
        // A binary value: 5 writes its bytes into a file, 6 fills it from a file.
        InterfaceTable{"core::IBinaryData",
                       &core::IBinaryData::iid,
                       core::make_guid("{CAE98E5F-6CD0-4A0C-8AE5-625635B60AD1}"),
                       {
                           OP(core::IBinaryData, saveToFile, 5),
                           OP(core::IBinaryData, loadFromFile, 6),
                       }},
    });
}

// core::IClassFactory: CreateInstance (outer, interface id, out object) and LockServer (lock),
// each answering a result code.
OPERATION_TYPE(core::IClassFactory, createInstance,
               core::HRESULT (core::IClassFactory::*)(core::IUnknown*, const core::GUID&, void**));
OPERATION_TYPE(core::IClassFactory, lockServer, core::HRESULT (core::IClassFactory::*)(bool));
// host::IClientComponent: open (connection string, open mode, application id), as the file
// infobase's open.
OPERATION_TYPE(host::IClientComponent, open,
               void (host::IClientComponent::*)(const core::wstring&, int32_t, const core::wstring&));
// host::IClientServerService: slot 5 → a 64-bit change counter.
OPERATION_TYPE(host::IClientServerService, changeCounter, uint64_t (host::IClientServerService::*)());

TEST(InterfaceSlots, ListColumnsAndListSettingsSinks) {
    check({
        // How the host attaches its column source: 3 sets it, 4 clears it.
        InterfaceTable{"IColumnSourceHolder",
                       &IColumnSourceHolder::iid,
                       core::make_guid("{AA84579B-4F7A-4D00-9269-4C1FD168B14E}"),
                       {
                           OP(IColumnSourceHolder, setColumnSource, 3),
                           OP(IColumnSourceHolder, clearColumnSource, 4),
                           END(IColumnSourceHolder, 4),
                       }},
        // The column source's AutoDelete flags: 10 set, 11 read (the source's other operations are its own).
        InterfaceTable{"IColumnAutoDelete",
                       &IColumnAutoDelete::iid,
                       core::make_guid("{AEDA25B0-AB1D-42ED-B2C5-9C74CA754469}"),
                       {
                           OP(IColumnAutoDelete, setAutoDelete, 10),
                           OP(IColumnAutoDelete, autoDelete, 11),
                       }},
        // A filter's change sink: its one operation, filterChanged.
        InterfaceTable{"IFilterChangeSink",
                       &IFilterChangeSink::iid,
                       core::make_guid("{67465A45-0D1F-4118-B545-547C189DBEBB}"),
                       {
                           OP_AS(IFilterChangeSink, "filterChanged", changed, 3),
                           END(IFilterChangeSink, 3),
                       }},
        // Items added to or removed from a filter (the definitions' child-context change sink): 3 only.
        InterfaceTable{"IFilterItemsSink",
                       &IFilterItemsSink::iid,
                       core::make_guid("{14A8665C-C007-4BE8-BA7D-FF3BAB6FD300}"),
                       {
                           OP_AS(IFilterItemsSink, "childContextChanged", itemsChanged, 3),
                           END(IFilterItemsSink, 3),
                       }},
        // A filter item's property change: 3 with the property id.
        InterfaceTable{"IFilterItemSink",
                       &IFilterItemSink::iid,
                       core::make_guid("{876ACDD1-D1A3-48DC-8F87-3A9C5DB9BC41}"),
                       {
                           OP(IFilterItemSink, propertyChanged, 3),
                       }},
        // A filter's item by data id (the platform's child-context lookup): 3 only.
        InterfaceTable{"IFilterItemById",
                       &IFilterItemById::iid,
                       core::make_guid("{091CE740-CE5B-4CE6-9ED9-FE2E75BFE686}"),
                       {
                           OP_AS(IFilterItemById, "(the item with a given data id)", childContext, 3),
                           END(IFilterItemById, 3),
                       }},
        // The filter settings' change sink: 3 notifies.
        InterfaceTable{"IFilterSettingsSink",
                       &IFilterSettingsSink::iid,
                       core::make_guid("{666B8A1B-11F9-454A-AF79-9BDC5EAB8FD1}"),
                       {
                           OP_AS(IFilterSettingsSink, "(notify)", settingsChanged, 3),
                       }},
        // The filter settings' entry sink: 3 makes the collection notify.
        InterfaceTable{"IFilterControlSink",
                       &IFilterControlSink::iid,
                       core::make_guid("{CA49C215-E30C-4C46-BE8D-8B94F3BBF78E}"),
                       {
                           OP_AS(IFilterControlSink, "(entry changed)", controlChanged, 3),
                       }},
    });
}

// IColumnSourceHolder: 3 sets the column source (kept without a reference), 4 clears it.
OPERATION_TYPE(IColumnSourceHolder, setColumnSource, void (IColumnSourceHolder::*)(core::IUnknown*));
OPERATION_TYPE(IColumnSourceHolder, clearColumnSource, void (IColumnSourceHolder::*)());
// IColumnAutoDelete: 10 (key, flag); 11 (key) → the flag. Column keys are 32-bit integers.
OPERATION_TYPE(IColumnAutoDelete, setAutoDelete, void (IColumnAutoDelete::*)(int32_t, bool));
OPERATION_TYPE(IColumnAutoDelete, autoDelete, bool (IColumnAutoDelete::*)(int32_t));
// IFilterChangeSink: 3 without arguments.
OPERATION_TYPE(IFilterChangeSink, changed, void (IFilterChangeSink::*)());
// IFilterItemsSink: 3 (the item's data id, 0 added or 1 removed).
OPERATION_TYPE(IFilterItemsSink, itemsChanged, void (IFilterItemsSink::*)(const core::CompositeID&, int32_t));
// IFilterItemSink: 3 (property id).
OPERATION_TYPE(IFilterItemSink, propertyChanged, void (IFilterItemSink::*)(const core::CompositeID&));

TEST(InterfaceSlots, ColumnSetupErrorTextsAndStructureManager) {
    check({
        // Column setup: slot 3 fills the column core and then the class's own data.
        InterfaceTable{"IDataColumnSetup",
                       &IDataColumnSetup::iid,
                       core::make_guid("{DA9EEB68-195D-4013-A17C-BC61108E974F}"),
                       {
                           OP(IDataColumnSetup, setup, 3),
                       }},
        InterfaceTable{"ICompositeColumnSetup",
                       &ICompositeColumnSetup::iid,
                       core::make_guid("{8ECCC327-0412-4396-942D-663D725546ED}"),
                       {
                           OP(ICompositeColumnSetup, setup, 3),
                       }},
        // The second face of a simple result column: 3 copies its field traits out (the rest is open).
        InterfaceTable{"query::IFieldTraitsSource",
                       &query::IFieldTraitsSource::iid,
                       core::make_guid("{E6C437D1-8BC4-4B78-9194-7B26F836B330}"),
                       {
                           OP(query::IFieldTraitsSource, traits, 3),
                       }},
        // Error texts of the database exceptions: one operation, 3 text.
        InterfaceTable{"IDBDataErrorTexts",
                       &IDBDataErrorTexts::iid,
                       core::make_guid("{435B04A5-43D5-4916-8D66-2A55BD8A7205}"),
                       {
                           OP(IDBDataErrorTexts, text, 3),
                           END(IDBDataErrorTexts, 3),
                       }},
        InterfaceTable{"IDBObjectErrorTexts",
                       &IDBObjectErrorTexts::iid,
                       core::make_guid("{3DC0B6B7-AB29-4934-B50B-96F356E86824}"),
                       {
                           OP(IDBObjectErrorTexts, text, 3),
                           END(IDBObjectErrorTexts, 3),
                       }},
        // The schema structure manager service, operations in the order of the interface.
        InterfaceTable{"IDBStructureManager",
                       &IDBStructureManager::iid,
                       core::make_guid("{BB20124A-7D79-4672-886B-2EAFF29B9009}"),
                       {
                           OP(IDBStructureManager, storedSchema, 3),
                           OP(IDBStructureManager, currentSchema, 4),
                           OP(IDBStructureManager, storedNewSchema, 5),
                           OP(IDBStructureManager, newSchema, 6),
                           OP(IDBStructureManager, changeList, 7),
                           OP(IDBStructureManager, attach, 8),
                           OP(IDBStructureManager, refreshCopies, 9),
                           OP(IDBStructureManager, save, 10),
                           OP(IDBStructureManager, markCurrentModified, 11),
                           OP(IDBStructureManager, markNewModified, 12),
                           OP(IDBStructureManager, mode, 13),
                           OP(IDBStructureManager, removeNewGeneration, 14),
                           OP(IDBStructureManager, removeOldGeneration, 15),
                           OP(IDBStructureManager, createNewGeneration, 16),
                           OP(IDBStructureManager, setCommitted, 17),
                           OP(IDBStructureManager, commitNewGeneration, 18),
                           OP(IDBStructureManager, reset, 19),
                           OP(IDBStructureManager, addClient, 20),
                           OP(IDBStructureManager, releaseClient, 21),
                           END(IDBStructureManager, 21),
                       }},
        // The manager's own state face beside the table: 3 its lock, 4 its change count.
        InterfaceTable{"IDBStructureManagerState",
                       &IDBStructureManagerState::iid,
                       std::nullopt,
                       {
                           OP(IDBStructureManagerState, lock, 3),
                           OP(IDBStructureManagerState, version, 4),
                           END(IDBStructureManagerState, 4),
                       }},
    });
}

// IDataColumnSetup: the column core, then the flag byte, the record of six ids and flag, and the
// second compound id.
OPERATION_TYPE(IDataColumnSetup, setup,
               void (IDataColumnSetup::*)(const ColumnSetup&, uint8_t, const DataColumnIds&, const core::CompositeID&));
// ICompositeColumnSetup: the column core, then the sub-columns.
OPERATION_TYPE(ICompositeColumnSetup, setup, void (ICompositeColumnSetup::*)(const ColumnSetup&, const ColumnList&));
// query::IFieldTraitsSource: 3 (out field traits: the flags word and six compound ids).
OPERATION_TYPE(query::IFieldTraitsSource, traits, void (query::IFieldTraitsSource::*)(DataColumnIds&));
// IDBDataErrorTexts, IDBObjectErrorTexts: text (out wstring, int code, const wstring& detail).
OPERATION_TYPE(IDBDataErrorTexts, text, void (IDBDataErrorTexts::*)(core::wstring&, int32_t, const core::wstring&));
OPERATION_TYPE(IDBObjectErrorTexts, text, void (IDBObjectErrorTexts::*)(core::wstring&, int32_t, const core::wstring&));
// IDBStructureManager: the arguments and results of its table (the component is handed as the
// part that reports its errors).
OPERATION_TYPE(IDBStructureManager, attach,
               void (IDBStructureManager::*)(IStatementPosition*, IEngineConnection*, int32_t));
OPERATION_TYPE(IDBStructureManager, refreshCopies, void (IDBStructureManager::*)());
OPERATION_TYPE(IDBStructureManager, save, void (IDBStructureManager::*)(IEngineConnection*));
OPERATION_TYPE(IDBStructureManager, markCurrentModified, void (IDBStructureManager::*)());
OPERATION_TYPE(IDBStructureManager, markNewModified, void (IDBStructureManager::*)());
OPERATION_TYPE(IDBStructureManager, mode, int32_t (IDBStructureManager::*)());
OPERATION_TYPE(IDBStructureManager, removeNewGeneration,
               void (IDBStructureManager::*)(IStatementPosition*, IEngineConnection*));
OPERATION_TYPE(IDBStructureManager, removeOldGeneration,
               void (IDBStructureManager::*)(IStatementPosition*, IEngineConnection*));
OPERATION_TYPE(IDBStructureManager, createNewGeneration, void (IDBStructureManager::*)());
OPERATION_TYPE(IDBStructureManager, setCommitted, void (IDBStructureManager::*)());
OPERATION_TYPE(IDBStructureManager, commitNewGeneration,
               void (IDBStructureManager::*)(IStatementPosition*, IEngineConnection*));
OPERATION_TYPE(IDBStructureManager, reset, void (IDBStructureManager::*)(IDBSchema*));
OPERATION_TYPE(IDBStructureManager, addClient, void (IDBStructureManager::*)());
OPERATION_TYPE(IDBStructureManager, releaseClient, int32_t (IDBStructureManager::*)());
OPERATION_TYPE(IDBStructureManagerState, lock, std::recursive_mutex& (IDBStructureManagerState::*)());
OPERATION_TYPE(IDBStructureManagerState, version, uint64_t (IDBStructureManagerState::*)());

TEST(InterfaceSlots, EditControllerAndEnumerationValues) {
    check({
        // A table's edit controller: its one operation (out message text) decides.
        InterfaceTable{"core::IEditController",
                       &core::IEditController::iid,
                       core::make_guid("{48CE1DC7-8592-46D6-9242-6981C16BF910}"),
                       {
                           OP(core::IEditController, mayEdit, 3),
                           END(core::IEditController, 3),
                       }},
        // An enumeration's value type: 3 reads a value back (persistence), 3 gives the factory.
        InterfaceTable{"core::IEnumValReader",
                       &core::IEnumValReader::iid,
                       core::make_guid("{DDC6DDF5-4996-4922-BB27-DB01305608D0}"),
                       {
                           OP(core::IEnumValReader, deserialize, 3),
                       }},
        InterfaceTable{"core::IEnumValTypeFactory",
                       &core::IEnumValTypeFactory::iid,
                       core::make_guid("{53E74331-6764-4F49-A1FC-A007732F6F6E}"),
                       {
                           OP(core::IEnumValTypeFactory, enumValFactory, 3),
                       }},
        // An enumeration value: 3 writes it.
        InterfaceTable{"core::IEnumValWriter",
                       &core::IEnumValWriter::iid,
                       core::make_guid("{2EEB0B49-B2E0-4525-BB46-993E6267AAF2}"),
                       {
                           OP(core::IEnumValWriter, serialize, 3),
                       }},
    });
}

// core::IEditController: (out message text) → the decision.
OPERATION_TYPE(core::IEditController, mayEdit, bool (core::IEditController::*)(core::wstring&));
// core::IEnumValReader: 3 reads from an input persistence storage; core::IEnumValWriter: 3 writes to
// an output persistence storage.
OPERATION_TYPE(core::IEnumValReader, deserialize, core::Value (core::IEnumValReader::*)(core::IInPersistenceStorage*));
OPERATION_TYPE(core::IEnumValWriter, serialize, void (core::IEnumValWriter::*)(core::IOutPersistenceStorage*));

}  // namespace rows_engine_services
