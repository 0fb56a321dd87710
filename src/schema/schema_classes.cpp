// The class records of the schema folder: the schema, the record set, the database error's
// exception object, the database error text service, the restructuring driver and the writer of
// new-generation definitions.
#include "module/class_registrar.h"
#include "platform/core/exception_object.h"
#include "schema/database_exception.h"
#include "schema/db_error_text_service.h"
#include "schema/db_schema.h"
#include "schema/generation_writer.h"
#include "schema/record_buffer.h"
#include "schema/restructurer.h"

namespace korvane {

namespace {
using core::make_class_record;

const ClassRegistrar schema_record{make_class_record(CLSID_DBSchema, &core::create_instance<DBSchema>)};
const ClassRegistrar record_buffer_record{make_class_record(CLSID_RecordBuffer, &core::create_instance<RecordBuffer>)};
const ClassRegistrar database_exception_record{
    make_class_record(DataBaseException::kind_id, &core::exception_object_creator<DataBaseException::kind_id>)};
// A service exists only as the process's aggregate.
const ClassRegistrar error_text_record{make_class_record(
    CLSID_DBErrorText, &core::create_aggregate_only<DBErrorTextService>, core::class_kind_service, &IDBErrorText::iid)};
const ClassRegistrar restructurer_record{make_class_record(CLSID_Restructurer, &core::create_instance<Restructurer>)};
const ClassRegistrar generation_writer_record{
    make_class_record(CLSID_GenerationWriter, &core::create_instance<GenerationWriter>)};
}  // namespace

}  // namespace korvane
