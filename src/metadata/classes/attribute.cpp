// The Attribute class: descriptor values, the Type and Indexing properties and the class block.
#include "metadata/classes/attribute.h"

#include "globalctx/shared_routines.h"
#include "metadata/core/common_template.h"
#include "platform/core/type_ids.h"

namespace korvane {

namespace {

// A new attribute is a String of variable length 10 (Number 10.0 and a date of the date part when
// the type changes to them).
core::TypeDomainPattern default_attribute_type() {
    core::TypeDomainPattern type(core::type_id_string);
    type.setNumericQualifiers(core::NumericQualifiers(10, 0, false));
    type.setStringQualifiers(core::StringQualifiers(10, true));
    type.setDateQualifiers(core::DateQualifiers(core::DateQualifiers::date));
    return type;
}

}  // namespace

AttributeClass::AttributeClass() {
    // The numbers given here are the ordinals that getClassProperty and setClassProperty switch
    // on: 3 is the type and 4 the indexing. They have to change together.
    info_.addProperty(attribute_property::type, 3);
    info_.classId = CLSID_MDAttribute;
    info_.addProperty(attribute_property::indexing, 4);
    info_.setNames({u"Attribute", u"Реквизит"}, 3, {u"Attributes", u"Реквизиты"}, 61);
    info_.addCategory(md_category::attribute_like);
}

MDObjectOut& AttributeClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new AttributeObject())->asMDObject());
    return out;
}

AttributeObject::AttributeObject()
    : MDObjectWith(CLSID_MDAttribute, CLSID_AttributeObjectClass, 0, default_attribute_type()) {}

void* AttributeObject::findInterface(const core::GUID& riid) {
    // Both ids get the same address, and the caller treats it as the interface it asked for, so
    // IAttributeObject has to begin with IMDTypedObject.
    if (riid == IAttributeObject::iid || riid == IMDTypedObject::iid) return static_cast<IAttributeObject*>(this);
    if (riid == IMDTreePersist::iid) return nullptr;  // always written inline in its owner's block
    return MDObject::findInterface(riid);
}

void AttributeObject::setIndexing(int32_t ordinal) {
    indexing_ = ordinal;
    // Set even when the new ordinal equals the old one.
    data_.modified = true;
}

bool AttributeObject::getClassProperty(int32_t ordinal, core::Value& out) {
    switch (ordinal) {
        case 3: out = typeValue(); return true;
        case 4: create_value_by_type_id(out, IndexingTypeId, &indexing_); return true;
        default: return false;
    }
}

bool AttributeObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    switch (ordinal) {
        // The return value says that the ordinal belongs to this class; whether the value was
        // taken is reported separately in accepted.
        case 3: accepted = acceptType(value); return true;
        case 4: accepted = store_enum_ordinal(value, indexing_); return true;
        default: return false;
    }
}

void AttributeObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    // The outer number governs the indexing and the inner one the type. loadClassBlock tests them
    // independently, so each is raised only for a change in its own list.
    out.put(2);
    out.putBeginOfList();
    out.put(2);
    saveCommonBlock(storage);
    typePattern_.serialize(out);
    out.putEndOfList();
    out.put(static_cast<long>(indexing_));
    out.putEndOfList();
}

void AttributeObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const int version = in.getInt();
    in.getBeginOfList();
    const int dataVersion = in.getInt();
    loadCommonBlock(storage);
    // With an older data block the object keeps the type it already has.
    if (dataVersion >= 2) typePattern_.deserialize(in);
    // Items left over in the data list are passed over, so that the end of the list is met even if
    // more was written than is read here.
    in.skipListContent();
    in.getEndOfList();
    // The value is unused, but it has to be consumed or the next read would start at the wrong
    // item.
    if (version == 0) in.getBool();
    // A block of version 0 or 1 holds no indexing, so it resets the setting to 0 whatever the
    // object had before.
    indexing_ = version >= 2 ? static_cast<int32_t>(in.getLong()) : 0;
    in.skipListContent();
    in.getEndOfList();
}

}  // namespace korvane
