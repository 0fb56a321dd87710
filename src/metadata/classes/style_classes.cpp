// The StyleElement, Style and CommonPicture classes: descriptor values, properties, and the style
// element's class block (version 1, unsigned).
#include "metadata/classes/style_classes.h"

#include "globalctx/shared_routines.h"
#include "metadata/core/common_template.h"

namespace korvane {

// ---- StyleElement ----

StyleElementClass::StyleElementClass() {
    info_.classId = CLSID_MDStyleElement;
    // Ordinals 3 and 4 are the cases of getClassProperty and setClassProperty in
    // StyleElementObject; renumbering one side alone would send a property to the wrong case.
    info_.addProperty(style_property::element_type, 3);
    info_.addProperty(md_property::subsystems, 4);
    info_.setNames({u"StyleElement", u"ЭлементСтиля"}, 39, {u"StyleElements", u"ЭлементыСтиля"}, 58);
    info_.addCategory(md_category::stored_separately);
}

// The new object is handed over through its IMDObject interface, and whatever out held before is
// replaced.
MDObjectOut& StyleElementClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new StyleElementObject())->asMDObject());
    return out;
}

// Passes subsystems_list without content_part, unlike the style and the common picture: the
// element's own data is a single number stored in the class block.
StyleElementObject::StyleElementObject()
    : MDObjectWith(CLSID_MDStyleElement, CLSID_StyleElementObjectClass, subsystems_list) {}

// Answers the class's own interface first and leaves other ids to MDObject. The cast matters
// because the object has several bases, and the void pointer must address the requested one.
void* StyleElementObject::findInterface(const core::GUID& riid) {
    if (riid == IStyleElementObject::iid) return static_cast<IStyleElementObject*>(this);
    return MDObject::findInterface(riid);
}

// Stores the ordinal without a range check and marks the object modified even if it is unchanged.
void StyleElementObject::setElementType(int32_t ordinal) {
    elementType_ = ordinal;
    data_.modified = true;
}

bool StyleElementObject::getClassProperty(int32_t ordinal, core::Value& out) {
    switch (ordinal) {
        // The value is built from the enumeration's type id and the address of the stored ordinal,
        // so the property reads as an enumeration value and not as a plain number.
        case 3: create_value_by_type_id(out, StyleElementTypeTypeId, &elementType_); return true;
        case 4: out = subsystemsValue(); return true;
        default: return false;
    }
}

bool StyleElementObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    switch (ordinal) {
        // The helper receives elementType_ itself to write to, and its result becomes accepted.
        // This path does not go through setElementType, so data_.modified is not set here.
        case 3: accepted = store_enum_ordinal(value, elementType_); return true;
        case 4: accepted = acceptSubsystems(value); return true;
        default: return false;
    }
}

void StyleElementObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    // The u suffix makes the argument unsigned, to pair with getUnsigned in loadClassBlock.
    out.put(1u);
    out.put(static_cast<long>(elementType_));
    // Subsystems come before the common block here, the reverse of the order used for a role. The
    // loader relies on this order.
    saveSubsystems(storage);
    saveCommonBlock(storage);
    out.putEndOfList();
}

void StyleElementObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const unsigned version = in.getUnsigned();
    // Read as long because saveClassBlock writes it as long, then narrowed to the field's type.
    // The number is taken as stored, with no range check.
    elementType_ = static_cast<int32_t>(in.getLong());
    // Version 0 passes false and version 1 passes true. The call is made in both cases and must
    // stay ahead of loadCommonBlock, which reads the next part of the list.
    loadSubsystems(storage, version != 0);
    loadCommonBlock(storage);
    in.getEndOfList();
}

// ---- Style ----

StyleClass::StyleClass() {
    info_.classId = CLSID_MDStyle;
    // Ordinal 3 is the content property and 4 the subsystems, the same layout as in the common
    // picture, which lets both classes read through getContentOrList.
    info_.addProperty(style_property::style, 3);
    info_.addProperty(md_property::subsystems, 4);
    info_.setNames({u"Style", u"Стиль"}, 40, {u"Styles", u"Стили"}, 59);
    info_.addCategory(md_category::stored_separately);
}

MDObjectOut& StyleClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new StyleObject())->asMDObject());
    return out;
}

// Needs content_part as well as subsystems_list, since loadContent and saveContent work on the
// object's content part.
StyleObject::StyleObject() : MDObjectWith(CLSID_MDStyle, CLSID_StyleObjectClass, content_part | subsystems_list) {}

void* StyleObject::findInterface(const core::GUID& riid) {
    if (riid == IStyleObject::iid) return static_cast<IStyleObject*>(this);
    return MDObject::findInterface(riid);
}

bool StyleObject::getClassProperty(int32_t ordinal, core::Value& out) { return getContentOrList(ordinal, out); }

bool StyleObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    switch (ordinal) {
        // The value is ignored, yet reported as accepted, so assigning the property succeeds
        // without changing the style.
        case 3: accepted = true; return true;  // the style changes through the content operations
        case 4: accepted = acceptSubsystems(value); return true;
        default: return false;
    }
}

// ---- CommonPicture ----

CommonPictureClass::CommonPictureClass() {
    info_.classId = CLSID_MDCommonPicture;
    // This ordinal is writable in CommonPictureObject, whereas the style's ordinal 3 ignores what
    // it is given.
    info_.addProperty(style_property::picture, 3);
    info_.addProperty(md_property::subsystems, 4);
    info_.setNames({u"CommonPicture", u"ОбщаяКартинка"}, 52, {u"CommonPictures", u"ОбщиеКартинки"}, 57);
    info_.addCategory(md_category::stored_separately);
}

MDObjectOut& CommonPictureClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new CommonPictureObject())->asMDObject());
    return out;
}

CommonPictureObject::CommonPictureObject()
    : MDObjectWith(CLSID_MDCommonPicture, CLSID_CommonPictureObjectClass, content_part | subsystems_list) {}

void* CommonPictureObject::findInterface(const core::GUID& riid) {
    if (riid == ICommonPictureObject::iid) return static_cast<ICommonPictureObject*>(this);
    return MDObject::findInterface(riid);
}

bool CommonPictureObject::getClassProperty(int32_t ordinal, core::Value& out) { return getContentOrList(ordinal, out); }

bool CommonPictureObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    switch (ordinal) {
        case 3: {
            // Yields an empty pointer when the value holds no IMDContent, and that alone decides
            // whether the value is accepted.
            auto part = value.getObject<IMDContent>();
            accepted = static_cast<bool>(part);
            // Guarded so that a refused value keeps the present picture instead of clearing it.
            // The part itself is stored, not its data.
            if (part) content_ = part;
            // The ordinal was recognised, so this is true even when the value was refused; the
            // refusal travels in accepted.
            return true;
        }
        case 4: accepted = acceptSubsystems(value); return true;
        default: return false;
    }
}

}  // namespace korvane
