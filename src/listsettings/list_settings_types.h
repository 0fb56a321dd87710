// The type objects of the list-settings script classes: one family, each member told by a table.
#pragma once

#include <cstdint>

#include "platform/core/class_record.h"
#include "platform/core/context_def_core.h"
#include "platform/core/context_def_ext_core.h"
#include "platform/core/context_tables.h"
#include "platform/core/object.h"
#include "platform/core/object_type_core.h"

namespace korvane {

// One member of the family: its class id (= type id of its values), names, presentation message (0:
// the platform's default), definition (null: the simple form, IType alone, whose values carry
// their own definitions), element type of a collection, fixed types of properties and method
// results, and the maker of a new empty value.
struct ListSettingsTypeDef {
    const core::GUID* classId;
    const core::TermPair* names;
    unsigned presentationMessage;
    const core::ContextTables* tables;
    const core::GUID* elementType;  // null: no collection
    bool (*propType)(int32_t prop, core::TypeDomainPattern& out);
    bool (*methodType)(int32_t method, core::TypeDomainPattern& out);
    // The new value: `type` is the member's type object, `definition` its definition (null in the
    // simple form).
    core::InterfacePtr<core::IValue> (*createValue)(core::IType* type, core::IContextDefBase* definition);
};

// The full form: core::IType, the cached definition and IContextDefExt.
class ListSettingsType final
    : public core::Implements<core::ObjectTypeCore, core::ContextDefCore, core::ContextDefExtCore> {
public:
    explicit ListSettingsType(const ListSettingsTypeDef& def);
    core::HRESULT finalConstruct() override { return fillNameCaches(); }

    bool getString(core::wstring& out) override;
    core::InterfacePtr<core::IValue> createIValue() override;

    bool isCollection() override { return def_.elementType != nullptr; }
    bool getPropType(int32_t prop, core::TypeDomainPattern& out) override;
    bool getMethodReturnType(int32_t method, core::TypeDomainPattern& out) override;

protected:
    core::TypeDomainPattern elementType() override;

private:
    const ListSettingsTypeDef& def_;
};

// The simple form: core::IType alone.
class ListSettingsSimpleType final : public core::Implements<core::ObjectTypeCore> {
public:
    explicit ListSettingsSimpleType(const ListSettingsTypeDef& def);
    bool getString(core::wstring& out) override;
    core::InterfacePtr<core::IValue> createIValue() override;

private:
    const ListSettingsTypeDef& def_;
};

// The creator protocol for a member (full form when it has tables, else the simple form).
core::HRESULT create_list_settings_type(const ListSettingsTypeDef& def, core::IUnknown* outer, const core::GUID& riid,
                                        void** out);
// The class-record creator of a member of static storage.
template <const ListSettingsTypeDef& Def>
core::HRESULT list_settings_type_creator(core::IUnknown* outer, const core::GUID& riid, void** out) {
    return create_list_settings_type(Def, outer, riid, out);
}
// The class record of a member: flag 1, its names, the type category.
core::SCOM_ClassRecord list_settings_type_record(const ListSettingsTypeDef& def, core::InstanceCreator creator,
                                                 core::ClassNameFunction names);
// The definition of a member's values: its type object created through the process by class id.
core::InterfacePtr<core::IContextDefBase> list_settings_definition(const core::GUID& classId);

}  // namespace korvane
