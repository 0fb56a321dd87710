// The Role class: descriptor values, the rights table through the content part, the properties and
// the class block (version 2, signed).
#include "metadata/classes/role.h"

#include "interfaces/rights.h"

namespace korvane {

// Describes the role class and implements its object, whose rights table is loaded as separate
// content while the class block holds the common data and the subsystems. The ordinals 3 and 4
// given to the properties here are the ones setClassProperty switches on, so they must change
// together. rights() loads the content, asks it for the rights interface and stamps it with this
// role's id. saveClassBlock and loadClassBlock must keep the same field order, because the stream
// is read by position.
RoleClass::RoleClass() {
    info_.classId = CLSID_MDRole;
    info_.addProperty(role_property::rights, 3);
    info_.addProperty(md_property::subsystems, 4);
    info_.setNames({u"Role", u"Роль"}, 514, {u"Roles", u"Роли"}, 515);
    info_.addCategory(md_category::stored_separately);
}

MDObjectOut& RoleClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new RoleObject())->asMDObject());
    return out;
}

RoleObject::RoleObject() : MDObjectWith(CLSID_MDRole, CLSID_RoleObjectClass, content_part | subsystems_list) {}

void* RoleObject::findInterface(const core::GUID& riid) {
    if (riid == IRoleObject::iid) return static_cast<IRoleObject*>(this);
    return MDObject::findInterface(riid);
}

// The flag chooses between the two content loaders; the steps after that are the same. If nothing
// loads, or the content does not answer the role interface, out is overwritten with an empty
// pointer, so callers must test it.
core::InterfacePtr<IRoleRights>& RoleObject::rights(core::InterfacePtr<IRoleRights>& out, bool uncached) {
    core::InterfacePtr<core::IUnknown> content =
        uncached ? loadPartContentUncached(CLSID_RoleRights) : loadPartContent(CLSID_RoleRights, nullptr);
    core::InterfacePtr<IRoleRights> table;
    if (content) content->queryInterface(IRoleRights::role_content_iid, table.putVoid());
    // Stamped on every call, so the table carries this role's current id whichever loader supplied
    // it.
    if (table) table->setRoleId(data_.id);
    return out = table;
}

bool RoleObject::getClassProperty(int32_t ordinal, core::Value& out) { return getContentOrList(ordinal, out); }

// The return value says whether the ordinal belongs to this class, while accepted says whether the
// value was taken. A refused subsystems value therefore still returns true.
bool RoleObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    switch (ordinal) {
        case 3: accepted = true; return true;  // the table is reached through rights() only
        case 4: accepted = acceptSubsystems(value); return true;
        default: return false;
    }
}

void RoleObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    out.put(2);
    saveCommonBlock(storage);
    saveSubsystems(storage);
    out.putEndOfList();
}

void RoleObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const int version = in.getInt();
    loadCommonBlock(storage);
    // The old list sits between the common block and the subsystems, so it must be consumed here
    // or loadSubsystems would start at the wrong element. Version 1 skips it and then reads
    // subsystems; version 0 skips it and passes false.
    if (version < 2) skip_nested_list(in);
    loadSubsystems(storage, version > 0);
    in.getEndOfList();
}

}  // namespace korvane
