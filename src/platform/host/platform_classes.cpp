// The platform's class records, registered in this order with every process the host creates.
#include "platform/host/platform_classes.h"

#include "interfaces/table_condition.h"
#include "interfaces/table_source.h"
#include "platform/core/binary_data.h"
#include "platform/core/cipher_stream.h"
#include "platform/core/collection_types.h"
#include "platform/core/container_file.h"
#include "platform/core/container_scheme.h"
#include "platform/core/context_exception.h"
#include "platform/core/digest.h"
#include "platform/core/enumerator.h"
#include "platform/core/exception_object.h"
#include "platform/core/file.h"
#include "platform/core/file_system.h"
#include "platform/core/key_and_value.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/local_string.h"
#include "platform/core/locale_exception.h"
#include "platform/core/numeric.h"
#include "platform/core/packing_filter.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/picture.h"
#include "platform/core/random_service.h"
#include "platform/core/rows_collection.h"
#include "platform/core/settings.h"
#include "platform/core/sort_direction.h"
#include "platform/core/storage_exception.h"
#include "platform/core/structure.h"
#include "platform/core/temp_file.h"
#include "platform/core/value_array.h"
#include "platform/core/value_class.h"
#include "platform/core/value_list.h"
#include "platform/core/value_table_ds.h"
#include "platform/core/value_tree.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/interfaces.h"
#include "platform/host/condition_object.h"
#include "platform/host/recording_stand_ins.h"
#include "platform/host/schema_table_sources.h"

namespace host {

namespace {

// The memory file cannot be part of an aggregate: it answers only for itself.
core::HRESULT create_memory_file_object(core::IUnknown* outer, const core::GUID& riid, void** out) {
    // A null `out` leaves nowhere to put a result, so this check comes first. The pointer is then
    // cleared before the other checks, so a caller that is refused or runs out of memory finds
    // null there and not an old value.
    if (out == nullptr) return core::E_POINTER;
    *out = nullptr;
    // Refused before the file is made, so a request with an outer object costs no allocation.
    if (outer != nullptr) return core::CLASS_E_NOAGGREGATION;
    // The local pointer owns the new file while the caller's interface is asked for. If
    // queryInterface succeeds, the reference it hands out keeps the file alive after this function
    // returns; if it fails, the file goes away with the local pointer.
    core::InterfacePtr<core::IFile> file = core::create_memory_file();
    if (!file) return core::E_OUTOFMEMORY;
    // An interface the file does not have is reported by this result, passed on as it is.
    return file->queryInterface(riid, out);
}

// The list of names ends with a null pointer, since readers get only its address and no count. A
// further name goes before that null. The array stands at namespace scope, so the address stays
// valid for as long as the program runs.
const char16_t* const memory_file_names[] = {u"MemoryFile", nullptr};
// The class record takes the address of a function that returns the list, not the list itself,
// hence this small accessor; the temporary file, binary data and local string below follow the
// same pattern.
const char16_t* const* memory_file_class_names() { return memory_file_names; }

const char16_t* const temp_file_names[] = {u"TempFile", nullptr};
const char16_t* const* temp_file_class_names() { return temp_file_names; }

const char16_t* const binary_data_names[] = {u"BinaryData", nullptr};
const char16_t* const* binary_data_class_names() { return binary_data_names; }

// A class record holds a plain creation function with the parameters `outer`, `riid` and `out`,
// which leaves no room for the exception's kind. The kind is therefore a template argument, and
// each kind gets a function of its own: create_exception_object<core::FileException::kind_id>
// passes that id on as `Kind`. The argument is a reference, so it must name an object with static
// storage, not a temporary or a local copy.
template <const core::GUID& Kind>
core::HRESULT create_exception_object(core::IUnknown* outer, const core::GUID& riid, void** out) {
    // No check of `outer` or `out` is made here: both go on unchanged, and the result of the
    // shared function is the answer for each kind.
    return core::create_exception_object_instance(Kind, outer, riid, out);
}

const char16_t* const local_string_names[] = {u"LocalString", nullptr};
const char16_t* const* local_string_class_names() { return local_string_names; }

// Tells which categories the schema's table provider belongs to: it is entered as implementing the
// one identified by the interface id of korvane::ITableSourceProvider. Only the record of
// CLSID_SchemaTableSourceProvider uses this list.
const core::CategoryMapEntry* table_provider_categories() {
    // Static because the caller gets a pointer to the entries: an ordinary local array would be
    // gone when the function returns. The entry with 0 and a null id ends the list, so new entries
    // go before it.
    static const core::CategoryMapEntry entries[] = {{core::category_implemented, &korvane::ITableSourceProvider::iid},
                                                     {0, nullptr}};
    return entries;
}

// Each record ties a class id to the function that creates its objects. The arguments after these
// two are optional and positional: the class kind, a service's interface id, the function giving
// the names, and the function giving the categories. A class that needs only a later one fills the
// places before it with 0 and nullptr, as the value list does to reach its categories. The records
// marked class_kind_service each give the interface id of their service as well.
const core::SCOM_ClassRecord platform_records[] = {
    core::make_class_record(core::CLSID_MemoryFile, &create_memory_file_object, 0, nullptr, &memory_file_class_names),
    core::make_class_record(core::CLSID_TempFile, &core::create_temp_file_instance, 0, nullptr, &temp_file_class_names),
    core::make_class_record(core::CLSID_FileSystem, &core::create_file_system_instance, core::class_kind_service,
                            &core::IFileSystem::iid),
    core::make_class_record(core::CLSID_OutPersistenceStorage, &core::create_out_persistence_storage),
    core::make_class_record(core::CLSID_InPersistenceStorage, &core::create_in_persistence_storage),
    core::make_class_record(core::CLSID_Settings, &core::create_settings_instance, core::class_kind_service,
                            &core::ISettings::iid),
    core::make_class_record(core::CLSID_ContainerFile, &core::create_container_file_instance),
    core::make_class_record(core::CLSID_ContainerScheme, &core::create_container_scheme_instance),
    core::make_class_record(core::CLSID_BinaryData, &core::create_binary_data, 0, nullptr, &binary_data_class_names),
    core::make_class_record(core::CLSID_LocalString, &core::create_local_string_instance, 0, nullptr,
                            &local_string_class_names, &core::value_class_category_map),
    core::make_class_record(core::CLSID_PackingWriter, &core::create_packing_writer),
    core::make_class_record(core::CLSID_UnpackingReader, &core::create_unpacking_reader),
    core::make_class_record(core::CLSID_UnpackingWriter, &core::create_unpacking_writer),
    core::make_class_record(core::CLSID_Digest, &core::create_digest_instance),
    core::make_class_record(core::CLSID_CipherWriter, &core::create_cipher_writer),
    core::make_class_record(core::CLSID_DecipherReader, &core::create_decipher_reader),
    core::make_class_record(core::CLSID_Random, &core::create_random_instance, core::class_kind_service,
                            &core::IRandom::iid),
    core::make_class_record(core::CLSID_Picture, &core::create_picture_instance),
    // The exception objects of the platform's exceptions: class id = kind, so a saved exception is
    // re-created by the class id it was saved under.
    core::make_class_record(core::generic_exception_kind, &create_exception_object<core::generic_exception_kind>),
    core::make_class_record(core::FileException::kind_id, &create_exception_object<core::FileException::kind_id>),
    core::make_class_record(core::ListStreamException::kind_id,
                            &create_exception_object<core::ListStreamException::kind_id>),
    core::make_class_record(core::ContextException::kind_id, &create_exception_object<core::ContextException::kind_id>),
    core::make_class_record(core::ContextException::bad_index_kind,
                            &create_exception_object<core::ContextException::bad_index_kind>),
    core::make_class_record(core::LocaleException::kind_id, &create_exception_object<core::LocaleException::kind_id>),
    core::make_class_record(core::StorageException::kind_id, &create_exception_object<core::StorageException::kind_id>),
    core::make_class_record(core::NumericException::kind_id, &create_exception_object<core::NumericException::kind_id>),
    core::make_class_record(lodrix::DatabaseException8::kind_id,
                            &create_exception_object<lodrix::DatabaseException8::kind_id>),
    core::make_class_record(lodrix::CLSID_Database, &lodrix::create_database_instance),
    core::make_class_record(core::CLSID_SortDirection, &core::create_sort_direction_factory),
    core::make_class_record(core::CLSID_ValueTable, &core::create_value_table_instance),
    core::make_class_record(core::CLSID_ValueTree, &core::create_value_tree_instance),
    core::make_class_record(core::CLSID_ValueList, &core::create_value_list_instance, 0, nullptr, nullptr,
                            &core::value_class_category_map),
    core::make_class_record(core::CLSID_Array, &core::create_array_instance),
    core::make_class_record(core::CLSID_Structure, &core::create_structure_instance),
    core::make_class_record(core::CLSID_KeyAndValue, &core::create_key_and_value_instance),
    core::make_class_record(core::CLSID_Enumerator, &core::create_enumerator_instance),
    core::make_class_record(core::CLSID_RowsCollection, &core::create_rows_collection_instance),
    core::make_class_record(core::CLSID_ContextIterator, &core::create_context_iterator_instance),
    // The condition object that a virtual table's condition parameter is made of.
    core::make_class_record(korvane::CLSID_ConditionObject, &create_condition_object_instance),
    // The physical schema's tables as query sources, and the references into them.
    core::make_class_record(CLSID_SchemaTableSourceProvider, &create_schema_table_source_provider, 0, nullptr, nullptr,
                            &table_provider_categories),
    core::make_class_record(CLSID_SchemaReference, &create_schema_reference),
};

}  // namespace

void register_platform_classes(core::SCOM_Process& process) {
    // The loop takes its bounds from the array, so a new class needs only its record in the table,
    // with no count to keep in step.
    for (const core::SCOM_ClassRecord& record : platform_records) process.registerClass(record);
    // The type objects of the platform's value types, found through core::Type by type id.
    core::register_collection_types(process);
    // Stand-ins for the host's own services (no client-server service: a file-only host).
    register_recording_stand_ins(process, false, false);
}

}  // namespace host
