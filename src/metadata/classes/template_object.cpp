// The Template class: descriptor values (TemplateType listed before Template, with the ordinals the
// other way round), the properties and the class block (version 2, unsigned:
// {2, template type, common block}; version 0 has no type, versions below 2 a discarded list
// before the common block).
#include "metadata/classes/template_object.h"

#include "globalctx/shared_routines.h"
#include "metadata/core/common_template.h"

namespace korvane {

TemplateClass::TemplateClass() {
    info_.classId = CLSID_MDTemplate;
    info_.addProperty(template_property::template_type, 4);
    info_.addProperty(template_property::document, 3);
    info_.setNames({u"Template", u"Макет"}, 50, {u"Templates", u"Макеты"}, 56);
    info_.addCategory(md_category::stored_separately);
}

MDObjectOut& TemplateClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new TemplateObject())->asMDObject());
    return out;
}

TemplateObject::TemplateObject() : MDObjectWith(CLSID_MDTemplate, CLSID_TemplateObjectClass, content_part) {}

void* TemplateObject::findInterface(const core::GUID& riid) {
    if (riid == IMDTemplateObject::iid) return static_cast<IMDTemplateObject*>(this);
    return MDObject::findInterface(riid);
}

bool TemplateObject::getClassProperty(int32_t ordinal, core::Value& out) {
    switch (ordinal) {
        case 3: out = contentValue(); return true;
        case 4: create_value_by_type_id(out, TemplateTypeTypeId, &templateType_); return true;
        default: return false;
    }
}

bool TemplateObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    switch (ordinal) {
        case 3: accepted = true; return true;  // the document changes through the content operations
        case 4: accepted = store_enum_ordinal(value, templateType_); return true;
        default: return false;
    }
}

void TemplateObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    out.put(2u);
    out.put(templateType_);
    saveCommonBlock(storage);
    out.putEndOfList();
}

void TemplateObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const unsigned version = in.getUnsigned();
    if (version != 0) templateType_ = in.getInt();
    if (version < 2) skip_nested_list(in);
    loadCommonBlock(storage);
    in.getEndOfList();
}

}  // namespace korvane
