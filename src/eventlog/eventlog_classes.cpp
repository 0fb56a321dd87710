// The class records of the event log folder, in the order the classes are registered.
#include "eventlog/event_log.h"
#include "eventlog/event_log_dictionary.h"
#include "eventlog/event_log_file.h"
#include "eventlog/log_mngr.h"
#include "eventlog/log_mngr_exception.h"
#include "module/class_registrar.h"
#include "platform/core/exception_object.h"

namespace korvane {

namespace {
// Namespace-scope registrars are built during static initialization, before anything asks for
// these classes, and each pairs a class id with the function that creates the object. Within one
// source file construction runs top to bottom, so moving a declaration changes the registration
// order.
const ClassRegistrar event_log_record{core::make_class_record(CLSID_EventLog, &core::create_instance<EventLog>)};
// The creator is instantiated with the same kind id that serves as the class id, so the two cannot
// drift apart.
const ClassRegistrar log_mngr_exception_record{
    core::make_class_record(LogMngrException::kind_id, &core::exception_object_creator<LogMngrException::kind_id>)};
const ClassRegistrar event_log_file_record{
    core::make_class_record(CLSID_EventLogFile, &core::create_instance<EventLogFile>)};
const ClassRegistrar event_log_dictionary_record{
    core::make_class_record(CLSID_EventLogDictionary, &core::create_instance<EventLogDictionary>)};
// Registered as a service under ILogMngr::iid, the interface through which the log error code asks
// for its texts.
const ClassRegistrar log_mngr_record{core::make_class_record(CLSID_LogMngr, &core::create_aggregate_only<LogMngr>,
                                                             core::class_kind_service, &ILogMngr::iid)};
}  // namespace

}  // namespace korvane
