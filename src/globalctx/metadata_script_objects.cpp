// The configuration's script object and its enumerated properties. ConfigurationMetadataObject
// puts its own property 0 (ObjectProperties) before the aggregated root object's properties and
// answers that object's interfaces (IMDScriptObject among them) for it.
#include "globalctx/metadata_script_objects.h"

#include <vector>

#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"
#include "interfaces/config_storage.h"
#include "interfaces/infobase.h"
#include "interfaces/md_script_object.h"
#include "module/class_registrar.h"
#include "platform/core/case_fold.h"
#include "platform/core/context_core.h"
#include "platform/core/generic_value.h"
#include "platform/core/messages.h"
#include "platform/core/object.h"
#include "platform/core/object_type_core.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/scom_process.h"
#include "platform/core/script_args.h"
#include "platform/core/type_value.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

namespace {

// Each pair holds the two spellings of one name. The lookups below pass lang 0 and 1 to
// core::term_string, so a script may use either.
constexpr core::TermPair configuration_metadata_names{u"ConfigurationMetadataObject", u"ОбъектМетаданныхКонфигурация"};
constexpr core::TermPair enumerated_properties_names{u"MetadataObjectEnumeratedProperties",
                                                     u"ПеречислимыеСвойстваОбъектовМетаданных"};
constexpr core::TermPair property_enumed_names{u"MetadataObjectsPropertyEnumed",
                                               u"ПеречислимоеСвойствоОбъектовМетаданных"};
constexpr core::TermPair object_properties_names{u"ObjectProperties", u"СвойстваОбъектов"};
constexpr core::TermPair find_by_type_names{u"FindByType", u"НайтиПоТипу"};

// These ids go to core::load_message in ScriptObjectType::getString and supply the text by which
// each type presents itself, separate from the names above.
constexpr unsigned configuration_metadata_message = 5094;
constexpr unsigned enumerated_properties_message = 5093;
constexpr unsigned property_enumed_message = 5092;

// The index whose name in either language is `name` (letter case ignored), -1 when none.
template <class Names>
int32_t find_name(int32_t count, core::wstring_view name, Names&& nameOf) {
    // Indexes run in the outer loop, so the lowest matching index wins whichever language matched:
    // if entry 0's second name equals entry 1's first name, the answer is 0. A null candidate is
    // skipped, which lets nameOf leave an entry nameless.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t lang = 0; lang < 2; ++lang) {
            const char16_t* candidate = nameOf(i, lang);
            if (candidate != nullptr && core::compare_nocase(candidate, name) == 0) return i;
        }
    return -1;
}

// A script object whose names change with its contents: no name cache, and no methods.
class DynamicContext : public core::ContextCore {
public:
    // Count and names come from the derived class's overrides at each search, so the answer
    // follows the current contents at the price of a linear scan.
    int32_t findProp(core::wstring_view name) override {
        return find_name(getNProps(), name, [this](int32_t i, int32_t lang) { return getPropName(i, lang); });
    }
    int32_t findMethod(core::wstring_view name) override {
        return find_name(getNMethods(), name, [this](int32_t i, int32_t lang) { return getMethodName(i, lang); });
    }
    int32_t getNMethods() override { return 0; }
    const char16_t* getMethodName(int32_t, int32_t) override { return nullptr; }
    bool isPropReadable(int32_t prop) override { return prop >= 0 && prop < getNProps(); }
    bool isPropWritable(int32_t) override { return false; }

protected:
    // Protected, so outside code cannot delete one of these objects through a DynamicContext
    // pointer.
    ~DynamicContext() = default;
};

// One enumeration's values, each property the value of that ordinal.
class MetadataObjectsPropertyEnumed final : public core::Implements<core::ValueImplBase, DynamicContext> {
public:
    MetadataObjectsPropertyEnumed() { setTypeId(TYPE_MetadataObjectsPropertyEnumed); }

    // A copy of the registry's current record of that enumeration.
    void setEnumeration(const MDEnumInfo& info) {
        // The record is looked up again by its type id. The one passed in is used only when there
        // is no registry or it has no such id. Storing a copy means that no pointer to the
        // registry's record is kept.
        IMDService* service = current_metadata_registry();
        const MDEnumInfo* current = service != nullptr ? service->findEnum(info.typeId) : nullptr;
        info_ = current != nullptr ? *current : info;
    }

    int32_t getNProps() override { return static_cast<int32_t>(info_.values.size()); }
    const char16_t* getPropName(int32_t prop, int32_t lang) override {
        // Both indexes are checked before names and values are subscripted. Null tells find_name
        // that there is no name here.
        if (lang < 0 || lang > 1 || prop < 0 || prop >= getNProps()) return nullptr;
        return info_.values[static_cast<size_t>(prop)]->names[lang].c_str();
    }
    bool getPropVal(int32_t prop, core::GenericValue& out) override {
        if (prop < 0 || prop >= getNProps()) return false;
        core::Value value;
        // The value is made from the ordinal stored in its record, not from the property index, so
        // the order of the values need not match their ordinals.
        create_value_by_type_id(value, info_.typeId, &info_.values[static_cast<size_t>(prop)]->ordinal);
        out = value;
        return true;
    }

private:
    MDEnumInfo info_;
};

// The registered enumerations, read once when the object is made.
class MetadataObjectEnumeratedProperties final : public core::Implements<core::ValueImplBase, DynamicContext> {
public:
    MetadataObjectEnumeratedProperties() { setTypeId(TYPE_MetadataObjectEnumeratedProperties); }
    core::HRESULT finalConstruct() override {
        // Only the type ids are kept, which fixes the property indexes for this object's life.
        // Without a registry the list stays empty and construction still succeeds, giving an
        // object with no properties.
        if (IMDService* service = current_metadata_registry()) service->enumIds(enumTypeIds_);
        return core::S_OK;
    }

    int32_t getNProps() override { return static_cast<int32_t>(enumTypeIds_.size()); }
    const char16_t* getPropName(int32_t prop, int32_t lang) override {
        if (lang < 0 || lang > 1) return nullptr;
        // The name is read from the registry's record at each call. If an enumeration is no longer
        // registered, its index stays taken but has a null name, so findProp passes over it and
        // the other indexes do not shift.
        const MDEnumInfo* info = record(prop);
        return info != nullptr ? info->names[lang].c_str() : nullptr;
    }
    bool getPropVal(int32_t prop, core::GenericValue& out) override {
        const MDEnumInfo* info = record(prop);
        if (info == nullptr) return false;
        // Each read makes a new object, and setEnumeration gives it its own copy of the record.
        // The static_cast holds because the concrete class was made on this very line.
        auto value = core::make_object<MetadataObjectsPropertyEnumed, core::IValue>();
        static_cast<MetadataObjectsPropertyEnumed*>(value.get())->setEnumeration(*info);
        out = core::Value(value);
        return true;
    }

private:
    // Turns a property index into the registry's current record, or null for a bad index, a
    // missing registry or an unregistered id. The pointer belongs to the registry, so callers use
    // it at once and do not store it.
    const MDEnumInfo* record(int32_t prop) {
        if (prop < 0 || prop >= getNProps()) return nullptr;
        IMDService* service = current_metadata_registry();
        return service != nullptr ? service->findEnum(enumTypeIds_[static_cast<size_t>(prop)]) : nullptr;
    }
    std::vector<core::GUID> enumTypeIds_;
};

// Construction alone leaves this object empty: until setup succeeds, innerContext_ is null, no
// properties are reported and call returns false. Afterwards property 0 is its own and property n
// + 1 is the inner object's property n.
class ConfigurationMetadataObject final : public core::Implements<core::ValueImplBase, core::ContextCore> {
public:
    ConfigurationMetadataObject() { setTypeId(TYPE_ConfigurationMetadataObject); }

    // Makes the root's script object as a part of this one and binds it.
    void setup(core::IUnknown* infoBase, IMDObject* root) {
        infoBase_ = core::InterfacePtr<core::IUnknown>(infoBase);
        core::SCOM_Process* process = core::current_process();
        if (process == nullptr || root == nullptr) return;
        core::InterfacePtr<core::IUnknown> inner;
        // Passing this object as the outer one makes the inner object part of it. Such a creation
        // has to ask for IUnknown, and the pointer that comes back is the one that controls the
        // inner object's own lifetime.
        process->createObject(CLSID_MetadataObjectWrapper, static_cast<core::IContext*>(this), core::IUnknown::iid,
                              inner.putVoid());
        if (!inner) return;
        core::IUnknown* innerContext = nullptr;
        if (inner->queryInterface(core::IContext::iid, reinterpret_cast<void**>(&innerContext)) < 0 || !innerContext)
            return;
        // Keeping this reference would make the object hold itself alive, and finalRelease would
        // never come. The bare pointer stays usable because inner_ keeps the inner object in
        // being.
        innerContext->release();  // its references count on this object
        core::IUnknown* script = nullptr;
        if (inner->queryInterface(IMDScriptObject::iid, reinterpret_cast<void**>(&script)) >= 0 && script) {
            // During bind inner_ is still empty, so findInterface answers only for this object's
            // own interfaces until the assignment below.
            static_cast<IMDScriptObject*>(script)->bind(infoBase, root);
            script->release();
        }
        inner_ = std::move(inner);
        innerContext_ = static_cast<core::IContext*>(innerContext);
    }

    // An inner object with 5 properties gives 6 here, indexes 0 to 5. Without an inner object even
    // ObjectProperties is not counted.
    int32_t getNProps() override { return innerContext_ != nullptr ? innerContext_->getNProps() + 1 : 0; }
    const char16_t* getPropName(int32_t prop, int32_t lang) override {
        if (innerContext_ == nullptr || prop < 0) return nullptr;
        if (prop > 0) return innerContext_->getPropName(prop - 1, lang);
        return core::term_string(object_properties_names, lang);
    }
    bool isPropReadable(int32_t prop) override {
        if (innerContext_ == nullptr || prop < 0) return false;
        return prop == 0 || innerContext_->isPropReadable(prop - 1);
    }
    bool isPropWritable(int32_t prop) override {
        // Property 0 is excluded, so ObjectProperties is read-only whatever the inner object says.
        return innerContext_ != nullptr && prop > 0 && innerContext_->isPropWritable(prop - 1);
    }
    int32_t findProp(core::wstring_view name) override {
        if (innerContext_ == nullptr) return -1;
        // The own name is tried first, so it hides an inner property of the same name.
        if (find_name(1, name,
                      [](int32_t, int32_t lang) { return core::term_string(object_properties_names, lang); }) == 0)
            return 0;
        const int32_t inner = innerContext_->findProp(name);
        // An inner index 4 becomes 5. The -1 must pass unshifted, since -1 + 1 = 0 would be taken
        // for ObjectProperties.
        return inner >= 0 ? inner + 1 : -1;
    }
    // Methods are not forwarded as properties are: the inner object's own methods are neither
    // counted nor found here.
    int32_t getNMethods() override { return 1; }
    const char16_t* getMethodName(int32_t method, int32_t lang) override {
        return method == 0 ? core::term_string(find_by_type_names, lang) : nullptr;
    }
    int32_t findMethod(core::wstring_view name) override {
        return find_name(1, name, [](int32_t, int32_t lang) { return core::term_string(find_by_type_names, lang); });
    }
    int32_t getNParams(int32_t method) override { return method == 0 ? 1 : 0; }
    // No default is offered, so the argument of FindByType is mandatory.
    bool getParamDefValue(int32_t, int32_t, core::GenericValue*) override { return false; }
    bool hasRetVal(int32_t method) override { return method == 0; }

    bool getPropVal(int32_t prop, core::GenericValue& out) override {
        if (innerContext_ == nullptr || prop < 0) return false;
        if (prop > 0) return innerContext_->getPropVal(prop - 1, out);
        core::SCOM_Process* process = core::current_process();
        // ObjectProperties is made anew at each read, through the class record registered under
        // this id at the end of the file. The enumeration list it shows is therefore the one
        // registered at the time of the read.
        auto properties = process != nullptr
                              ? process->createObject<core::IValue>(CLSID_MetadataObjectEnumeratedProperties)
                              : nullptr;
        if (!properties) return false;
        out = core::Value(properties);
        return true;
    }
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override {
        if (method != 0 || innerContext_ == nullptr) return false;
        // A missing argument is replaced by a default-made value, so it goes through the same type
        // check as a wrong one.
        const core::Value& argument = params.empty() || params[0] == nullptr ? core::Value() : *params[0];
        auto type = argument.getObject<core::ITypeValue>();
        // The next line uses type without a check, so this call is relied on not to return.
        if (!type) core::parameter_type_mismatch(0, u"");
        // An unknown type is not an error: findByType answers Undefined and the call still
        // succeeds.
        core::set_script_result(result, findByType(type->type().getTypeID()));
        return true;
    }

protected:
    // The root object's interfaces (IMDScriptObject among them) are answered for it.
    void* findInterface(const core::GUID& riid) override {
        // Own interfaces must come first. If the inner object were asked for IContext first,
        // callers would get its context and miss ObjectProperties, FindByType and the index shift.
        if (void* own = Implements::findInterface(riid)) return own;
        if (!inner_) return nullptr;
        void* found = nullptr;
        if (inner_->queryInterface(riid, &found) < 0 || found == nullptr) return nullptr;
        static_cast<core::IUnknown*>(found)->release();  // the caller's query adds the reference
        return found;
    }
    void finalRelease() override {
        // Cleared before inner_, because the object it points to goes away with inner_. Anything
        // that reaches this object during that release finds a null context and gets the empty
        // answers.
        innerContext_ = nullptr;
        inner_ = nullptr;
    }

private:
    // Walks from the infobase to its configuration storage, the root, the object owning the type
    // and finally a script object for that owner. A missing link anywhere ends in Undefined. The
    // root is fetched from the storage at each call, not remembered from setup.
    core::Value findByType(const core::GUID& typeId) {
        auto infoBase = core::query_interface<IInfoBase>(infoBase_.get());
        auto storage = infoBase ? infoBase->configStorage() : nullptr;
        auto root = storage ? core::query_interface<IConfiguration>(storage->metadata().get()) : nullptr;
        auto object = root ? root->ownerOfType(typeId) : nullptr;
        if (!object) return core::Value();
        auto navigator = get_metadata_service();
        if (!navigator) return core::Value();
        core::InterfacePtr<core::IUnknown> script;
        navigator->createScriptObject(script, infoBase_.get(), object.get());
        return script ? core::Value(script) : core::Value();
    }

    // Counted, as the wrapper inside counts it: a script may keep Metadata after the infobase let
    // go of the global context.
    core::InterfacePtr<core::IUnknown> infoBase_;
    core::InterfacePtr<core::IUnknown> inner_;  // the non-delegating unknown of the root's object
    core::IContext* innerContext_ = nullptr;    // counted on this object, alive with inner_
};

// The type objects: names, the presentation message, and a new object from createIValue.
template <const core::TermPair& Names, const core::GUID& TypeId, unsigned Message>
class ScriptObjectType : public core::Implements<core::ObjectTypeCore> {
public:
    // Names and TypeId are reference parameters of the template, so each set of arguments is a
    // separate base class tied to one pair of names and one id.
    ScriptObjectType() { setType(TypeId, Names); }
    bool getString(core::wstring& out) override {
        out = core::load_message(Message);
        return true;
    }
};

class ConfigurationMetadataType final
    : public ScriptObjectType<configuration_metadata_names, TYPE_ConfigurationMetadataObject,
                              configuration_metadata_message> {
public:
    core::InterfacePtr<core::IValue> createIValue() override {
        // The new object has not been through setup, so it shows no properties and its FindByType
        // call is refused. A bound one comes from make_configuration_metadata.
        return core::make_object<ConfigurationMetadataObject, core::IValue>();
    }
};

class EnumeratedPropertiesType final
    : public ScriptObjectType<enumerated_properties_names, TYPE_MetadataObjectEnumeratedProperties,
                              enumerated_properties_message> {
public:
    core::InterfacePtr<core::IValue> createIValue() override {
        // No further setup call is needed, as the enumeration ids are read in finalConstruct.
        return core::make_object<MetadataObjectEnumeratedProperties, core::IValue>();
    }
};

class PropertyEnumedType final
    : public ScriptObjectType<property_enumed_names, TYPE_MetadataObjectsPropertyEnumed, property_enumed_message> {
public:
    core::InterfacePtr<core::IValue> createIValue() override {
        // The new object describes no particular enumeration until setEnumeration is called, as
        // MetadataObjectEnumeratedProperties::getPropVal does.
        return core::make_object<MetadataObjectsPropertyEnumed, core::IValue>();
    }
};

// Each class has two records: the one under its TYPE_ id makes the type object and carries the
// script names, the one under its CLSID_ id makes the instance itself. Swapping the ids would hand
// out a type where a value is expected.
const ClassRegistrar configuration_metadata_type_record{
    core::make_class_record(TYPE_ConfigurationMetadataObject, &core::create_instance<ConfigurationMetadataType>, 1,
                            nullptr, &core::class_names_of<configuration_metadata_names>)};
const ClassRegistrar configuration_metadata_record{
    core::make_class_record(CLSID_ConfigurationMetadataObject, &core::create_instance<ConfigurationMetadataObject>)};
const ClassRegistrar enumerated_properties_type_record{
    core::make_class_record(TYPE_MetadataObjectEnumeratedProperties, &core::create_instance<EnumeratedPropertiesType>,
                            1, nullptr, &core::class_names_of<enumerated_properties_names>)};
// ConfigurationMetadataObject::getPropVal creates ObjectProperties by this id, so without this
// record that property cannot be read.
const ClassRegistrar enumerated_properties_record{core::make_class_record(
    CLSID_MetadataObjectEnumeratedProperties, &core::create_instance<MetadataObjectEnumeratedProperties>)};
const ClassRegistrar property_enumed_type_record{
    core::make_class_record(TYPE_MetadataObjectsPropertyEnumed, &core::create_instance<PropertyEnumedType>, 1, nullptr,
                            &core::class_names_of<property_enumed_names>)};
const ClassRegistrar property_enumed_record{core::make_class_record(
    CLSID_MetadataObjectsPropertyEnumed, &core::create_instance<MetadataObjectsPropertyEnumed>)};

}  // namespace

core::Value make_configuration_metadata(core::IUnknown* infoBase, IMDObject* root) {
    auto object = core::make_object<ConfigurationMetadataObject, core::IValue>();
    if (!object) return core::Value();
    // The local pointer holds the reference that setup relies on. Setup reports no result: if the
    // inner object could not be made, the caller still receives an object, but one without
    // properties.
    static_cast<ConfigurationMetadataObject*>(object.get())->setup(infoBase, root);
    return core::Value(object);
}

}  // namespace korvane
