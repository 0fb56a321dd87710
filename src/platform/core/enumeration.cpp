// The classes of script enumerations: values, value type, factory type and factory.
#include "platform/core/enumeration.h"

#include "platform/core/enum_val_factory_base.h"
#include "platform/core/enum_val_factory_type_base.h"
#include "platform/core/enum_val_type_base.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/generic_value.h"
#include "platform/core/itype.h"
#include "platform/core/language.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/object_type_core.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/type.h"

namespace core {

namespace {

// Builds the objects of a script enumeration from one EnumerationDef. The factory makes a value
// for each item while it is constructed, gives them all one type object, and keeps them both by
// position and by ordinal. A saved value is just its ordinal in a list; reading it back goes from
// the value type to a factory, which looks the ordinal up and hands out the value it holds.
// Equality rests on type id and ordinal, so values from different factories of one enumeration can
// be equal.
template <class T>
HRESULT create_with_def(const EnumerationDef& def, IUnknown* outer, const GUID& riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // The nothrow form turns a failed allocation of the object into a null pointer, which goes
    // back to the caller as E_OUTOFMEMORY.
    T* object = new (std::nothrow) T(def);
    if (object == nullptr) return E_OUTOFMEMORY;
    return finish_creation(object, outer, riid, out);
}

// The value type object: the process's when registered, else one made here, so that values always
// have their type.
InterfacePtr<IType> value_type_of(const EnumerationDef& def) {
    InterfacePtr<IType> type = Type(def.valueTypeId).getIType();
    if (!type) create_enum_value_type(def, nullptr, IType::iid, type.putVoid());
    return type;
}

}  // namespace

// --- values ---

EnumValValueBase::EnumValValueBase(const EnumerationDef& def, const EnumValItem& item, InterfacePtr<IType> type)
    : def_(def), item_(item), type_(std::move(type)) {
    setTypeId(def.valueTypeId);
}

// Gives the item's name in the current language, not its presentation. Without a name, out is
// still overwritten, with an empty string, and the result is false.
bool EnumValValueBase::getString(wstring& out) {
    const char16_t* name = item_.termString(current_language());
    out = name ? wstring(name) : wstring();
    return name != nullptr;
}

bool EnumValValueBase::isEqual(IValue* other) {
    if (other == nullptr) return false;
    // enum_ordinal is empty for a value of another type, so ordinal 1 here never equals ordinal 1
    // of a different enumeration.
    std::optional<int32_t> ordinal = enum_ordinal(Value(other), def_.valueTypeId);
    return ordinal && *ordinal == item_.ordinal;
}

// Writes a list with the ordinal as its single item; neither type id nor presentation is saved.
// The reader must therefore know the value type already, and EnumValTypeBase::deserialize has to
// read exactly this form.
void EnumValValueBase::serialize(IOutPersistenceStorage* storage) {
    if (storage == nullptr) throw Exception(u"no storage to write an enumeration value into");
    ListOutStream& out = storage->stream();
    out.putBeginOfList();
    out.put(static_cast<int>(item_.ordinal));
    out.putEndOfList();
}

HRESULT EnumValValueBase::clone(IUnknown** out) {
    if (out == nullptr) return E_POINTER;
    // A clone is this same object with one more reference, so a presentation set later shows
    // through the clone too.
    return queryInterface(IUnknown::iid, reinterpret_cast<void**>(out));
}

// Each test guards the next step: the data pointer may be read as an int32_t only once the type id
// matches and the object has answered IEnumValWriter. Any failed test gives nullopt, not an error.
std::optional<int32_t> enum_ordinal(const Value& value, const GUID& typeId) {
    InterfacePtr<IValue> object = value.valueObject();
    if (!object) return std::nullopt;
    InterfacePtr<IType> type = object->getIType();
    if (!type || type->getTypeID() == nullptr || *type->getTypeID() != typeId) return std::nullopt;
    // Only enumeration values answer the writer interface; their data is the ordinal.
    if (!object.query<IEnumValWriter>()) return std::nullopt;
    const void* data = object->getDataPtr();
    if (data == nullptr) return std::nullopt;
    return *static_cast<const int32_t*>(data);
}

wstring enum_presentation(const Value& value) {
    InterfacePtr<IValue> object = value.valueObject();
    // A cast from null gives null, so a value without an object and an object of another class
    // both end in an empty string.
    auto* item = dynamic_cast<EnumValValueBase*>(object.get());
    return item ? item->presentation() : wstring();
}

// --- the value type ---

EnumValTypeBase::EnumValTypeBase(const EnumerationDef& def) : def_(def) { setType(def.valueTypeId, def.names); }

// Returns the value held by the factory for the saved ordinal, rather than building a new one from
// the stream.
Value EnumValTypeBase::deserialize(IInPersistenceStorage* storage) {
    if (storage == nullptr) throw Exception(u"no storage to read an enumeration value from");
    ListInStream& in = storage->stream();
    in.getBeginOfList();
    int ordinal = 0;
    in.get(ordinal);
    in.getEndOfList();
    InterfacePtr<IEnumValFactory> factory = enumValFactory();
    Value value = factory ? factory->getValue(ordinal) : Value();
    // A missing factory and an unknown ordinal both leave the value undefined, so both end in this
    // exception.
    if (value.isUndefined()) throw ListStreamException(u"no enumeration value with this ordinal");
    return value;
}

InterfacePtr<IEnumValFactory> EnumValTypeBase::enumValFactory() {
    // The registered factory class, so that a factory of its own (values with presentations) is
    // the one handed out; the plain factory where the class is not registered.
    InterfacePtr<IEnumValFactory> factory;
    if (SCOM_Process* process = current_process())
        factory = process->createObject<IEnumValFactory>(def_.factoryClassId);
    if (!factory) create_enum_factory(def_, nullptr, IEnumValFactory::iid, factory.putVoid());
    return factory;
}

// --- the factory type ---

EnumValFactoryTypeBase::EnumValFactoryTypeBase(const EnumerationDef& def) : def_(def) {
    setType(def.factoryTypeId, def.names);
}

// prop is a position in def_.items, not an ordinal, and runs from 0 to count - 1; outside that
// range the name is null.
const char16_t* EnumValFactoryTypeBase::getPropName(int32_t prop, int32_t lang) {
    if (prop < 0 || prop >= def_.count) return nullptr;
    return def_.items[prop].termString(lang);
}

// --- the factory ---

EnumValFactoryBase::EnumValFactoryBase(const EnumerationDef& def) : def_(def) {
    setTypeId(def.factoryTypeId);
    // Fetched once before the loop, so all values of this factory share one type object.
    InterfacePtr<IType> type = value_type_of(def);
    values_.reserve(static_cast<size_t>(def.count));
    // Values are added in item order, so position i means the same item in values_ and def_.items;
    // getPropName and getPropVal depend on that.
    for (int32_t i = 0; i < def.count; ++i) {
        auto* item = new EnumValValueBase(def, def.items[i], type);
        InterfacePtr<IValue> held(static_cast<IValue*>(item));
        Value value(held);
        // The map entry has to be made before value is moved from below. With ordinals 0, 1, 1,
        // values_ gets three entries and the map two, and getValue(1) gives the second item.
        byOrdinal_.emplace(def.items[i].ordinal, value);  // the first value of an ordinal stays
        values_.push_back(std::move(value));
    }
}

const char16_t* EnumValFactoryBase::getPropName(int32_t prop, int32_t lang) {
    if (prop < 0 || prop >= def_.count) return nullptr;
    return def_.items[prop].termString(lang);
}

// Looks up by position: with ordinals 10 and 20, prop 1 gives the value of ordinal 20. When prop
// is out of range, out is left untouched.
bool EnumValFactoryBase::getPropVal(int32_t prop, GenericValue& out) {
    if (prop < 0 || prop >= static_cast<int32_t>(values_.size())) return false;
    out = values_[static_cast<size_t>(prop)];
    return true;
}

// An unknown ordinal gives an undefined Value, which deserialize tests for.
Value EnumValFactoryBase::getValue(int32_t ordinal) {
    auto it = byOrdinal_.find(ordinal);
    return it == byOrdinal_.end() ? Value() : it->second;
}

// Replaces what out held with all values in item order, including those whose ordinal repeats an
// earlier one.
void EnumValFactoryBase::getValues(std::vector<Value>& out) {
    out.clear();
    out.reserve(values_.size());
    out.insert(out.end(), values_.begin(), values_.end());
}

// Changes the value object this factory holds, not the definition, so another factory's values
// keep their own text. Where items share an ordinal, only the first one's value is reached.
bool EnumValFactoryBase::setPresentation(int32_t ordinal, wstring text) {
    auto it = byOrdinal_.find(ordinal);
    if (it == byOrdinal_.end()) return false;
    InterfacePtr<IValue> object = it->second.valueObject();
    auto* item = dynamic_cast<EnumValValueBase*>(object.get());
    if (item == nullptr) return false;
    item->setPresentation(std::move(text));
    return true;
}

HRESULT EnumValFactoryBase::clone(IUnknown** out) {
    if (out == nullptr) return E_POINTER;
    return queryInterface(IUnknown::iid, reinterpret_cast<void**>(out));
}

// The name of the enumeration itself, from def_.names, in the current language.
bool EnumValFactoryBase::getString(wstring& out) {
    const char16_t* name = term_string(def_.names, current_language());
    out = name ? wstring(name) : wstring();
    return name != nullptr;
}

// --- creators ---

HRESULT create_enum_factory(const EnumerationDef& def, IUnknown* outer, const GUID& riid, void** out) {
    return create_with_def<EnumValFactoryBase>(def, outer, riid, out);
}

HRESULT create_enum_value_type(const EnumerationDef& def, IUnknown* outer, const GUID& riid, void** out) {
    return create_with_def<EnumValTypeBase>(def, outer, riid, out);
}

HRESULT create_enum_factory_type(const EnumerationDef& def, IUnknown* outer, const GUID& riid, void** out) {
    return create_with_def<EnumValFactoryTypeBase>(def, outer, riid, out);
}

// Once the value type is registered, value_type_of can find it by id instead of making a separate
// type object for each factory.
void register_enumeration_types(SCOM_Process& process, const GUID& valueTypeId, InstanceCreator valueType,
                                const GUID& factoryTypeId, InstanceCreator factoryType) {
    register_type_object(process, valueTypeId, valueType);
    register_type_object(process, factoryTypeId, factoryType);
}

}  // namespace core
