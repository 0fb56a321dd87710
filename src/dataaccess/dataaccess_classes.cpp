// The class records of the data access folder: the change set, the object-number registry, the
// keyset cursor and its position, the exception objects of the data-access errors, the two
// error-text classes, the object cache, the object manager, the object class registry and the
// table and column descriptors, and the table-source provider of filter criteria.
#include "dataaccess/change_set.h"
#include "dataaccess/composite_column.h"
#include "dataaccess/cursor_position.h"
#include "dataaccess/data_column.h"
#include "dataaccess/db_data_error_texts.h"
#include "dataaccess/db_data_exception.h"
#include "dataaccess/db_object_error_texts.h"
#include "dataaccess/db_object_exception.h"
#include "dataaccess/db_view_select_exception.h"
#include "dataaccess/filter_table_source_provider.h"
#include "dataaccess/keyset_cursor.h"
#include "dataaccess/object_cache.h"
#include "dataaccess/object_class_registry.h"
#include "dataaccess/object_manager.h"
#include "dataaccess/object_number_registry.h"
#include "dataaccess/query_source.h"
#include "dataaccess/ref_column.h"
#include "dataaccess/table_source.h"
#include "module/class_registrar.h"
#include "platform/core/exception_object.h"

namespace korvane {

namespace {
using core::make_class_record;

// The filter provider takes part in both categories whose classes the restructuring and the
// object class registry list.
const core::CategoryMapEntry filter_provider_categories[] = {
    {core::category_implemented, &ITableSourceProvider::iid},
    {core::category_implemented, &IIndexedAttributeCollector::iid},
    {0, nullptr}};
// The class record takes the address of a function that returns the map, not the array itself. No
// length goes with the pointer, so the {0, nullptr} entry has to stay last in the array.
const core::CategoryMapEntry* filter_provider_category_map() { return filter_provider_categories; }

// The registrars work through their constructors, which run when these namespace-scope objects are
// initialised, so no other code has to name them. Each record pairs a class id with the address of
// a creator function; no instance of the class is made here. A new class of this folder that is to
// be created by its id needs a record of its own.
const ClassRegistrar change_set_record{make_class_record(CLSID_ChangeSet, &core::create_instance<ChangeSet>)};
const ClassRegistrar object_number_registry_record{
    make_class_record(CLSID_ObjectNumberRegistry, &core::create_instance<ObjectNumberRegistry>)};
const ClassRegistrar keyset_cursor_record{make_class_record(CLSID_KeysetCursor, &core::create_instance<KeysetCursor>)};
const ClassRegistrar cursor_position_record{
    make_class_record(CLSID_CursorPosition, &core::create_instance<CursorPosition>)};
// For the exceptions the kind id doubles as the class id, and the creator makes the platform's
// exception object for that kind, not the C++ exception. The C++ class is registered apart from
// this, under the same id, by the ExceptionKindRegistrar in its own source file.
const ClassRegistrar data_exception_record{
    make_class_record(DBDataException::kind_id, &core::exception_object_creator<DBDataException::kind_id>)};
// DBObjectException declares a kind_id that hides the one it inherits from DBDataException.
// Without that declaration this line would register the id of the record above a second time.
const ClassRegistrar object_exception_record{
    make_class_record(DBObjectException::kind_id, &core::exception_object_creator<DBObjectException::kind_id>)};
const ClassRegistrar view_select_exception_record{
    make_class_record(DBViewSelectException::kind_id, &core::exception_object_creator<DBViewSelectException::kind_id>)};
// The two error-text classes share data_error_text() but answer separate ranges, codes 1 to 3 here
// and 4 to 6 in the next record, so each has its own class id.
const ClassRegistrar data_error_texts_record{
    make_class_record(CLSID_DBDataErrorTexts, &core::create_instance<DBDataErrorTexts>, 1)};
const ClassRegistrar object_error_texts_record{
    make_class_record(CLSID_DBObjectErrorTexts, &core::create_instance<DBObjectErrorTexts>, 1)};
const ClassRegistrar object_cache_record{
    core::make_class_record(CLSID_ObjectCache, &core::create_instance<ObjectCache>)};
const ClassRegistrar object_manager_record{
    core::make_class_record(CLSID_ObjectManager, &core::create_instance<ObjectManager>)};
const ClassRegistrar object_class_registry_record{
    core::make_class_record(CLSID_ObjectClassRegistry, &core::create_instance<ObjectClassRegistry>)};
// The creator passes no column data, so a new data column is blank until its setup() is called.
const ClassRegistrar data_column_record{core::make_class_record(CLSID_DataColumn, &core::create_instance<DataColumn>)};
const ClassRegistrar ref_column_record{core::make_class_record(CLSID_RefColumn, &core::create_instance<RefColumn>)};
// Until setup() fills its index, a new composite column has no sub-columns and finds none by name
// or id.
const ClassRegistrar composite_column_record{
    core::make_class_record(CLSID_CompositeColumn, &core::create_instance<CompositeColumn>)};
const ClassRegistrar table_source_record{
    core::make_class_record(CLSID_TableSource, &core::create_instance<TableSource>)};
const ClassRegistrar query_source_record{
    core::make_class_record(CLSID_QuerySource, &core::create_instance<QuerySource>)};
// The only record here with a category map. Objects of one source file are initialised in the
// order of their definition, so the array must stay above this line to be ready when the registrar
// is constructed.
const ClassRegistrar filter_provider_record{
    core::make_class_record(CLSID_FilterTableSourceProvider, &core::create_instance<FilterTableSourceProvider>, 1,
                            nullptr, nullptr, &filter_provider_category_map)};
}  // namespace

}  // namespace korvane
