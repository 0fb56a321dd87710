// The CommonTemplate class: descriptor values (TemplateType listed before Template, with the
// ordinals the other way round), the properties and the class block (version 3:
// {3, common block, template type, Subsytems}; versions below 2 carry no type, versions below 3 a
// list after Subsytems, which is discarded).
#include "metadata/core/common_template.h"

#include "globalctx/shared_routines.h"
#include "interfaces/md_service.h"

namespace korvane {

bool store_enum_ordinal(const core::Value& value, int32_t& ordinal) {
    auto enumValue = value.getObject<IEnumValue>();
    if (!enumValue) return false;
    ordinal = enumValue->ordinal();
    return true;
}

CommonTemplateClass::CommonTemplateClass() {
    info_.classId = CLSID_MDCommonTemplate;
    info_.addProperty(md_property::subsystems, 3);
    info_.addProperty(template_property::template_type, 5);
    info_.addProperty(template_property::document, 4);
    info_.setNames({u"CommonTemplate", u"ОбщийМакет"}, 529, {u"CommonTemplates", u"ОбщиеМакеты"}, 530);
    info_.addCategory(md_category::stored_separately);
}

MDObjectOut& CommonTemplateClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new CommonTemplateObject())->asMDObject());
    return out;
}

CommonTemplateObject::CommonTemplateObject()
    : MDObjectWith(CLSID_MDCommonTemplate, CLSID_CommonTemplateObjectClass, content_part | subsystems_list) {}

void* CommonTemplateObject::findInterface(const core::GUID& riid) {
    if (riid == ICommonTemplateObject::iid) return static_cast<ICommonTemplateObject*>(this);
    if (riid == IMDTemplateObject::iid) return static_cast<IMDTemplateObject*>(this);
    return MDObject::findInterface(riid);
}

bool CommonTemplateObject::getClassProperty(int32_t ordinal, core::Value& out) {
    switch (ordinal) {
        case 3: out = subsystemsValue(); return true;
        case 4: out = contentValue(); return true;
        case 5: create_value_by_type_id(out, TemplateTypeTypeId, &templateType_); return true;
        default: return false;
    }
}

bool CommonTemplateObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    switch (ordinal) {
        case 3: accepted = acceptSubsystems(value); return true;
        case 4: accepted = true; return true;  // the document changes through the content operations
        case 5: accepted = store_enum_ordinal(value, templateType_); return true;
        default: return false;
    }
}

void CommonTemplateObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    out.put(3);
    saveCommonBlock(storage);
    out.put(templateType_);
    saveSubsystems(storage);
    out.putEndOfList();
}

void CommonTemplateObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const int version = in.getInt();
    loadCommonBlock(storage);
    if (version > 1) templateType_ = in.getInt();
    loadSubsystems(storage, true);
    if (version < 3) skip_nested_list(in);
    in.getEndOfList();
}

}  // namespace korvane
