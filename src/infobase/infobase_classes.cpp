// The class records of the infobase folder: the infobase service and list, the file and server
// infobases, the infobase error's exception object, the object lock table, and the error texts of
// codes and of the external connection.
#include "infobase/alias_file_storage.h"
#include "infobase/engine_file_storage.h"
#include "infobase/error_message.h"
#include "infobase/external_connection_exception.h"
#include "infobase/external_connection_messages.h"
#include "infobase/file_infobase.h"
#include "infobase/infobase_exception.h"
#include "infobase/infobase_list.h"
#include "infobase/infobase_service.h"
#include "infobase/object_lock_table.h"
#include "infobase/server_infobase.h"
#include "infobase/url_file_storage.h"
#include "infobase/url_file_storage_aliases.h"
#include "infobase/url_scheme.h"
#include "infobase/url_scheme_file.h"
#include "infobase/url_scheme_iterator.h"
#include "module/class_registrar.h"
#include "platform/core/exception_object.h"

namespace korvane {

namespace {
constexpr core::TermPair file_infobase_names{FileInfoBase::class_name, nullptr};
constexpr core::TermPair server_infobase_names{ServerInfoBase::class_name, nullptr};

// The infobase classes that the service creates by name.
const ClassRegistrar file_infobase_record{core::make_class_record(
    FileInfoBase::clsid, &core::create_instance<FileInfoBase>, 0, nullptr, &core::class_names_of<file_infobase_names>)};
const ClassRegistrar server_infobase_record{core::make_class_record(ServerInfoBase::clsid,
                                                                    &core::create_instance<ServerInfoBase>, 0, nullptr,
                                                                    &core::class_names_of<server_infobase_names>)};
// A process-wide service: the process creates its single instance when asked for its category.
const ClassRegistrar infobase_service_record{core::make_class_record(CLSID_InfoBaseService,
                                                                     &core::create_aggregate_only<InfoBaseService>,
                                                                     core::class_kind_service, &IInfoBaseService::iid)};
const ClassRegistrar infobase_exception_record{
    core::make_class_record(InfoBaseException::kind_id, &core::exception_object_creator<InfoBaseException::kind_id>)};
const ClassRegistrar object_lock_table_record{
    core::make_class_record(CLSID_ObjectLockTable, &core::create_instance<ObjectLockTable>)};
const ClassRegistrar infobase_list_record{core::make_class_record(
    CLSID_InfoBaseList, &core::create_aggregate_only<InfoBaseList>, core::class_kind_service, &IInfoBaseList::iid)};
// The "k5srvr" scheme and the storages of data files mounted into it.
const ClassRegistrar url_scheme_record{core::make_class_record(UrlScheme::clsid, &core::create_instance<UrlScheme>)};
const ClassRegistrar engine_file_storage_record{
    core::make_class_record(EngineFileStorage::clsid, &core::create_instance<EngineFileStorage>)};
// The registry of open files of the data files' storages: a process-wide service.
const ClassRegistrar url_file_storage_record{core::make_class_record(UrlFileStorage::clsid,
                                                                     &core::create_aggregate_only<UrlFileStorage>,
                                                                     core::class_kind_service, &IUrlFileStorage::iid)};
const ClassRegistrar url_scheme_file_record{
    core::make_class_record(UrlSchemeFile::clsid, &core::create_instance<UrlSchemeFile>)};
const ClassRegistrar url_scheme_iterator_record{
    core::make_class_record(UrlSchemeIterator::clsid, &core::create_instance<UrlSchemeIterator>)};
const ClassRegistrar alias_file_storage_record{
    core::make_class_record(AliasFileStorage::clsid, &core::create_instance<AliasFileStorage>)};
// The registry of alias storages and their open files: a process-wide service.
const ClassRegistrar url_file_storage_aliases_record{
    core::make_class_record(UrlFileStorageAliases::clsid, &core::create_aggregate_only<UrlFileStorageAliases>,
                            core::class_kind_service, &IUrlFileStorageAliases::iid)};
const ClassRegistrar error_message_record{
    core::make_class_record(CLSID_ErrorMessage, &core::create_instance<ErrorMessage>, 1)};
const ClassRegistrar external_connection_messages_record{
    core::make_class_record(CLSID_ExternalConnectionMessages, &core::create_instance<ExternalConnectionMessages>, 1)};
const ClassRegistrar external_connection_exception_record{core::make_class_record(
    ExternalConnectionException::kind_id, &core::exception_object_creator<ExternalConnectionException::kind_id>)};
}  // namespace

}  // namespace korvane
