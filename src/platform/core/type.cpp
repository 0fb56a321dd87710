// core::Type: the mapping between primitive codes and ids, and the type objects of the process.
#include "platform/core/type.h"

#include "platform/core/exception.h"
#include "platform/core/itype.h"
#include "platform/core/ivalue.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_ids.h"

namespace core {

namespace {
const GUID* const primitive_ids[] = {&type_id_undefined, &type_id_null,   &type_id_boolean,
                                     &type_id_number,    &type_id_string, &type_id_date};
}  // namespace

const GUID& primitive_type_id(int code) {
    if (code < 0 || code > Type::Date) return null_guid;
    return *primitive_ids[code];
}

Type::Type(Code code) {
    if (code < Undefined || code > Date) throw Exception(u"a type of this code needs its type id");
    code_ = code;
    id_ = primitive_type_id(code);
}

Type::Type(const GUID& typeId) : code_(Object), id_(typeId) {
    for (int code = Undefined; code <= Date; ++code)
        if (typeId == *primitive_ids[code]) code_ = static_cast<Code>(code);
    // The excluded type of a parameter's result type is the Undefined type under another id.
    if (typeId == type_id_excluded) {
        code_ = Undefined;
        id_ = type_id_undefined;
    }
}

Type::Type(IType* typeObject) {
    if (typeObject == nullptr) return;
    const GUID* id = typeObject->getTypeID();
    if (id != nullptr) *this = Type(*id);
}

InterfacePtr<IType> Type::getIType() const {
    InterfacePtr<IType> result;
    SCOM_Process* process = current_process();
    if (process == nullptr) return result;
    if (process->createTypeObject(id_, IType::iid, result.putVoid()) >= 0 && result) return result;
    // A type class registered by class id (the type class's id is the type id) serves as well.
    if (!isPrimitive() && process->createObject(id_, IType::iid, result.putVoid()) < 0) result = nullptr;
    return result;
}

InterfacePtr<IValue> Type::createIValue() const {
    if (isPrimitive()) return nullptr;
    InterfacePtr<IType> type = getIType();
    if (!type) return nullptr;
    return type->createIValue();
}

}  // namespace core
