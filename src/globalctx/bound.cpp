// Bound: its type object (definition, constructor), its values, and the BoundType enumeration.
#include "globalctx/bound.h"

#include "globalctx/script_type_categories.h"
#include "module/class_registrar.h"
#include "platform/core/context_def_core.h"
#include "platform/core/context_def_ext_core.h"
#include "platform/core/context_def_extern_base.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/enumeration.h"
#include "platform/core/generic_value.h"
#include "platform/core/messages.h"
#include "platform/core/object.h"
#include "platform/core/object_type_core.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/scom_process.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

namespace {

// Implements a script value that pairs any value with a kind, including or excluding, and the type
// object that constructs it. The type object checks the constructor arguments, creates the value,
// binds itself as the definition that supplies the property names, and then sets the contents.
// Property reads come back to the value by index, and the kind is turned into an enumeration value
// through a factory. Registrars at the end make the type, the enumeration's value type, its
// factory and its factory type creatable by class id.
constexpr core::TermPair bound_names{u"Bound", u"Граница"};
constexpr core::EnumValItem bound_type_items[] = {
    {bound_including, {u"Including", u"Включая"}},
    {bound_excluding, {u"Excluding", u"Исключая"}},
};
constexpr unsigned bound_description_message = 5095;

// The position in this table is the property number that getPropVal and getPropType test: 0 is
// Value, 1 is BoundType. Reordering the rows means changing both methods.
constexpr core::ContextPropDef bound_props[] = {
    {{u"Value", u"Значение"}},
    {{u"BoundType", u"ВидГраницы"}},
};
constexpr core::ContextTables bound_tables{bound_props, 2, nullptr, 0};

class BoundValue final : public core::Implements<core::ValueImplBase, core::ContextDefExternBase, IBound> {
public:
    BoundValue() { setTypeId(type_id_bound); }
    // The definition is the Bound type object's.
    void bindDefinition(core::IContextDefBase* definition) { attachDefinition(definition); }

    // Stores the kind unchecked; the constructor path has already converted it from an enumeration
    // value.
    void init(const core::Value& value, int32_t kind) override {
        value_ = value;
        kind_ = kind;
    }
    const core::Value* value() override { return &value_; }
    int32_t kind() override { return kind_; }

    // A yes from the base comparison is final. Otherwise the other object is compared through
    // IBound, and both parts must match: 5 including differs from 5 excluding.
    bool isEqual(core::IValue* other) override {
        if (other == nullptr) return false;
        if (core::ObjectValueCore::isEqual(other)) return true;
        core::InterfacePtr<IBound> bound = core::query_interface<IBound>(other);
        if (!bound) return false;
        return *bound->value() == value_ && bound->kind() == kind_;
    }

    bool getPropVal(int32_t prop, core::GenericValue& out) override {
        if (prop == 0) {
            out = value_;
            return true;
        }
        if (prop != 1) return false;
        // The process is asked for the factory first. With no process, or when it yields no
        // factory, one is created directly from the enumeration definition, so the property can
        // still be read.
        core::InterfacePtr<core::IEnumValFactory> factory;
        if (core::SCOM_Process* process = core::current_process())
            process->createObject(bound_type_enumeration.factoryClassId, nullptr, core::IEnumValFactory::iid,
                                  factory.putVoid());
        if (!factory)
            create_enum_factory(bound_type_enumeration, nullptr, core::IEnumValFactory::iid, factory.putVoid());
        // Even with no factory the property counts as read and gives an empty value.
        out = factory ? factory->getValue(kind_) : core::Value();
        return true;
    }

private:
    core::Value value_;
    int32_t kind_ = bound_including;
};

// The type object doubles as the definition of every value it makes, so the property tables exist
// once and not per value.
class BoundTypeObject final
    : public core::Implements<core::ObjectTypeCore, core::ContextDefCore, core::ContextDefExtCore> {
public:
    BoundTypeObject() {
        setType(type_id_bound, bound_names);
        setTables(&bound_tables);
    }
    core::HRESULT finalConstruct() override { return fillNameCaches(); }

    bool getString(core::wstring& out) override {
        out = core::load_message(bound_description_message);
        return true;
    }
    core::InterfacePtr<core::IValue> createIValue() override { return make(core::Value(), bound_including); }
    bool hasCtor(int count) override { return count == 1 || count == 2; }
    // One argument gives an including bound; a second one must be a value of the BoundType
    // enumeration. A wrong count or null parameters yield a null result, not an error.
    core::InterfacePtr<core::IValue> ctor(const core::Value* params, int count) override {
        if (!hasCtor(count) || params == nullptr) return nullptr;
        int32_t kind = bound_including;
        if (count == 2) {
            std::optional<int32_t> ordinal = core::enum_ordinal(params[1], bound_type_enumeration.valueTypeId);
            // The parameter is reported by its zero-based index, so 1 means the second argument.
            // The dereference below relies on this call not returning.
            if (!ordinal) core::ctor_parameter_type_mismatch(1, u"");
            kind = *ordinal;
        }
        return make(params[0], kind);
    }

    // Only BoundType has a fixed type. Value answers false because a bound accepts any value.
    bool getPropType(int32_t prop, core::TypeDomainPattern& out) override {
        if (prop != 1) return false;
        out = core::TypeDomainPattern(bound_type_enumeration.valueTypeId);
        return true;
    }

private:
    core::InterfacePtr<core::IValue> make(const core::Value& value, int32_t kind) {
        auto bound = core::make_object<BoundValue, core::IValue>();
        if (!bound) return nullptr;
        // The cast down is valid only because the object was created as a BoundValue just above;
        // it steps through ValueImplBase to reach the class from its IValue pointer.
        auto* impl = static_cast<BoundValue*>(static_cast<core::ValueImplBase*>(bound.get()));
        impl->bindDefinition(static_cast<core::ContextDefCore*>(this));
        impl->init(value, kind);
        return bound;
    }
};

// The list ends with a null pointer in place of a count, and is static so that the returned
// pointer stays valid.
const char16_t* const* bound_class_names() {
    static const char16_t* const list[] = {bound_names.english, bound_names.russian, nullptr};
    return list;
}

}  // namespace

// Stands above the registrars that read its ids, because objects in one source file are
// initialized in order of definition. The final 2 is the number of rows in bound_type_items and
// must change with them.
const core::EnumerationDef bound_type_enumeration{core::make_guid("{54482F42-E2B1-4CA7-8223-9959AB20C1F4}"),
                                                  core::make_guid("{BE0E91BE-9984-4E23-8588-977D20C9CFF0}"),
                                                  core::make_guid("{4287E854-C53E-4716-ABE4-33C1E08A2B6E}"),
                                                  bound_names,
                                                  bound_type_items,
                                                  2};

namespace {

// In this order: the Bound type, the BoundType value type, its factory, its factory type.
const ClassRegistrar bound_type_record{core::make_class_record(CLSID_BoundTypeObject,
                                                               &core::create_instance<BoundTypeObject>, 1, nullptr,
                                                               &bound_class_names, &script_type_category_map)};
// The creators take the enumeration definition as a template argument, so no separate class is
// written for these three records.
const ClassRegistrar bound_value_type_record{
    core::make_class_record(bound_type_enumeration.valueTypeId, &core::enum_value_type_creator<bound_type_enumeration>,
                            1, nullptr, &bound_class_names)};
const ClassRegistrar bound_factory_record{core::make_class_record(
    bound_type_enumeration.factoryClassId, &core::enum_factory_creator<bound_type_enumeration>, 1)};
const ClassRegistrar bound_factory_type_record{core::make_class_record(
    bound_type_enumeration.factoryTypeId, &core::enum_factory_type_creator<bound_type_enumeration>, 1)};

}  // namespace

}  // namespace korvane
