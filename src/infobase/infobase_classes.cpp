// The class records of the infobase folder: the infobase error's exception object.
#include "infobase/infobase_exception.h"
#include "module/class_registrar.h"
#include "platform/core/exception_object.h"

namespace korvane {

namespace {
const ClassRegistrar infobase_exception_record{core::make_class_record(
    InfoBaseException::kind_id, &core::exception_object_creator<InfoBaseException::kind_id>)};
}  // namespace

}  // namespace korvane
