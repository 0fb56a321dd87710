// Enumeration types and values. The texts come from the metadata service's record at each call,
// so a value made before its record was registered shows it once it is.
#include "metadata/core/enum_values.h"

#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"
#include "platform/core/scom_process.h"

namespace korvane {

namespace {
// Null means either that no metadata service is current or that it knows no such enumeration, so
// each caller tests the result before use.
MDEnumInfo* enum_record(const core::GUID& typeId) {
    IMDService* service = current_metadata_registry();
    return service != nullptr ? service->findEnum(typeId) : nullptr;
}

// Without a current process the answer is 0, so names can still be picked.
int process_language() {
    core::SCOM_Process* process = core::current_process();
    return process != nullptr ? process->currentLanguage() : 0;
}
}  // namespace

core::HRESULT EnumTypeFactory::createInstance(core::IUnknown* outer, const core::GUID& riid, void** out) {
    if (out == nullptr) return core::E_POINTER;
    *out = nullptr;
    // The out pointer is already null here, so a refused creation leaves the caller no stale
    // pointer.
    if (outer != nullptr) return core::CLASS_E_NOAGGREGATION;
    core::InterfacePtr<core::IType> type(new EnumType(typeId_));
    return type->queryInterface(riid, out);
}

EnumType::EnumType(const core::GUID& typeId) { setType(typeId, core::TermPair{nullptr, nullptr}); }

const char16_t* EnumType::getTypeString(int language) {
    MDEnumInfo* info = enum_record(*getTypeID());
    // Only 0 and 1 may index the names; a language of 2 or -1 gives null, just as a missing record
    // does.
    if (info == nullptr || (language != 0 && language != 1)) return nullptr;
    // No copy is made: the pointer reaches into the service's record and is good only while that
    // string stays unchanged.
    return info->names[language].c_str();
}

bool EnumType::getString(core::wstring& out) {
    MDEnumInfo* info = enum_record(*getTypeID());
    if (info == nullptr) return false;
    out = info->presentation;
    return true;
}

core::InterfacePtr<core::IValue> EnumType::createIValue() {
    return core::InterfacePtr<core::IValue>(new EnumValue(this, 0));
}

// A value built without a type answers the null GUID's address, so valueInfo() and isEqual() can
// dereference the result.
const core::GUID* EnumValue::typeId() { return type_ ? type_->getTypeID() : &core::null_guid; }

MDEnumValue* EnumValue::valueInfo() {
    MDEnumInfo* info = enum_record(*typeId());
    if (info == nullptr) return nullptr;
    // Matches the stored ordinal, not the position in the list, so gaps in the numbering do no
    // harm.
    for (MDEnumValue* value : info->values)
        if (value->ordinal == ordinal_) return value;
    return nullptr;
}

bool EnumValue::getString(core::wstring& out) {
    MDEnumValue* info = valueInfo();
    if (info == nullptr) return false;
    // Any process language other than 1 takes name 0, whereas getTypeString() refuses such a
    // language.
    out = info->names[process_language() == 1 ? 1 : 0];
    return true;
}

// Equality goes by type id and ordinal, not by object identity, because the factory makes a new
// instance per use.
bool EnumValue::isEqual(core::IValue* other) {
    auto value = core::query_interface<IEnumValue>(other);
    return value && *value->typeId() == *typeId() && value->ordinal() == ordinal_;
}

void EnumValueFactory::create(core::Value& out, const core::GUID& typeId, const int32_t* ordinal) {
    out = core::Value();
    core::InterfacePtr<core::IType> type = core::Type(typeId).getIType();
    if (!type) return;
    // The ordinal is not checked against the record: one that no record carries still makes a
    // value, whose getString() returns false.
    core::InterfacePtr<core::IValue> value(new EnumValue(type.get(), ordinal != nullptr ? *ordinal : 0));
    out = core::Value(value);
}

}  // namespace korvane
