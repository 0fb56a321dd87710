// The class records of the infobase folder: the infobase error's exception object and the object
// lock table.
#include "infobase/infobase_exception.h"
#include "infobase/object_lock_table.h"
#include "module/class_registrar.h"
#include "platform/core/exception_object.h"

namespace korvane {

namespace {
const ClassRegistrar infobase_exception_record{core::make_class_record(
    InfoBaseException::kind_id, &core::exception_object_creator<InfoBaseException::kind_id>)};
const ClassRegistrar object_lock_table_record{
    core::make_class_record(CLSID_ObjectLockTable, &core::create_instance<ObjectLockTable>)};
}  // namespace

}  // namespace korvane
