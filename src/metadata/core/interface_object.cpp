// The Interface class: descriptor values, the right Use, the properties and the class block
// (version 3, an unsigned version: {3, nonSwitchable, common block, Subsytems}; versions below 3
// carry a list right after the version, which is discarded; version 0 has no flag, versions 0 and
// 1 no Subsytems).
#include "metadata/core/interface_object.h"

#include "interfaces/rights.h"

namespace korvane {

InterfaceClass::InterfaceClass() {
    info_.classId = CLSID_MDInterface;
    // The base record already holds ordinals 0 to 2. The numbers 3, 4 and 5 must stay in step with
    // the cases of getClassProperty() and setClassProperty().
    info_.addProperty(interface_property::description, 3);
    info_.addProperty(interface_property::switchable, 4);
    info_.addProperty(md_property::subsystems, 5);
    info_.setNames({u"Interface", u"Интерфейс"}, 172, {u"Interfaces", u"Интерфейсы"}, 173);
    info_.addCategory(md_category::interface_like);
    info_.addCategory(md_category::rights_object);
    info_.addCategory(md_category::stored_separately);
}

void* InterfaceClass::findInterface(const core::GUID& riid) {
    // The result travels as void*, so the cast must pick the IMDRightsProvider base here; a plain
    // `this` would point at the wrong part of the object.
    if (riid == IMDRightsProvider::iid) return static_cast<IMDRightsProvider*>(this);
    return MDClass::findInterface(riid);
}

MDObjectOut& InterfaceClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new InterfaceObject())->asMDObject());
    return out;
}

void InterfaceClass::registerRights(IRightsCatalogue* table, const core::GUID& parentClassId) {
    declare_class_right(table, info_.classId, parentClassId, right_ids::use);
}

InterfaceObject::InterfaceObject()
    : MDObjectWith(CLSID_MDInterface, CLSID_InterfaceObjectClass, content_part | subsystems_list) {}

void* InterfaceObject::findInterface(const core::GUID& riid) {
    if (riid == IInterfaceObject::iid) return static_cast<IInterfaceObject*>(this);
    return MDObject::findInterface(riid);
}

void InterfaceObject::setNonSwitchable(uint8_t value) {
    // The byte is kept as given, but saving tests it only against zero: a 2 is written as true and
    // loads back as 1.
    nonSwitchable_ = value;
    data_.modified = true;
}

bool InterfaceObject::getClassProperty(int32_t ordinal, core::Value& out) {
    switch (ordinal) {
        case 3: out = contentValue(); return true;
        // The property is the inverse of the field: a stored 1 reads as false.
        case 4: out = core::Value(nonSwitchable_ == 0); return true;
        case 5: out = subsystemsValue(); return true;
        default: return false;
    }
}

// The return value tells whether the ordinal belongs to this class; `accepted` tells whether the
// value was taken.
bool InterfaceObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    switch (ordinal) {
        case 3: accepted = true; return true;  // the description changes through the content operations
        case 4: {
            const std::optional<bool> switchable = value.getBoolean();
            // A value that yields no boolean is refused through `accepted` and leaves the flag as
            // it was, yet the ordinal still counts as handled.
            accepted = switchable.has_value();
            if (switchable) nonSwitchable_ = *switchable ? 0 : 1;
            return true;
        }
        case 5: accepted = acceptSubsystems(value); return true;
        default: return false;
    }
}

void InterfaceObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    // The order of the writes below is the stored format, so any change needs a new version number
    // and a matching branch in loadClassBlock().
    out.putBeginOfList();
    out.put(3u);
    out.put(nonSwitchable_ != 0);
    saveCommonBlock(storage);
    saveSubsystems(storage);
    out.putEndOfList();
}

void InterfaceObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const unsigned version = in.getUnsigned();
    // The old list stands before the flag and must be passed over first, or getBool() would meet
    // the list instead.
    if (version < 3) skip_nested_list(in);
    // A version 0 block leaves the field at its present value, which is 0 in a new object.
    if (version != 0) nonSwitchable_ = in.getBool() ? 1 : 0;
    loadCommonBlock(storage);
    // Called for every version, with the argument telling whether the block carries the list:
    // false for 0 and 1, true from 2 on.
    loadSubsystems(storage, version > 1);
    in.getEndOfList();
}

}  // namespace korvane
