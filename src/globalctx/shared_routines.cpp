// Shared routines of the global context: error triage, blank test, service accessor, enum records.
#include "globalctx/shared_routines.h"

#include "interfaces/md_service.h"
#include "interfaces/message_output.h"
#include "platform/core/scom_process.h"
#include "platform/core/text.h"

namespace korvane {

bool is_context_error(int32_t kind) {
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 5:
        case 6:
        case 7: return true;
        default: return false;
    }
}

bool is_blank(core::wstring_view text) { return core::is_blank(text); }

core::IFileSystem* current_file_system() {
    core::InterfacePtr<core::IFileSystem> service = core::current_service<core::IFileSystem>();
    // The process keeps its service alive: the caller gets the pointer without a reference.
    return service.get();
}

IMessageOutput* current_message_output() {
    core::InterfacePtr<IMessageOutput> service = core::current_service<IMessageOutput>();
    return service.get();  // kept alive by the process, as above
}

core::Value& create_value_by_type_id(core::Value& out, const core::GUID& typeId, const void* data) {
    out = core::Value();
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return out;
    // A new factory for each call, released before returning; errors of the factory pass on.
    core::InterfacePtr<IEnumValueFactory> factory = process->createObject<IEnumValueFactory>(CLSID_EnumValueFactory);
    if (!factory) return out;
    // The value's data is the 32-bit ordinal the factory reads.
    factory->create(out, typeId, static_cast<const int32_t*>(data));
    return out;
}

void MDEnumValue::release() {
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

MDEnumInfo& MDEnumInfo::operator=(const MDEnumInfo& other) {
    if (this == &other) return *this;
    for (MDEnumValue* v : other.values) v->addRef();  // before the release: other may share them
    for (MDEnumValue* v : values) v->release();
    typeId = other.typeId;
    names[0] = other.names[0];
    names[1] = other.names[1];
    presentation = other.presentation;
    values = other.values;
    return *this;
}

MDEnumInfo::~MDEnumInfo() {
    for (MDEnumValue* v : values) v->release();
}

}  // namespace korvane
