// A stand-in for the configuration's metadata as the rights catalogue reads it: a root object
// whose Role children each hand out a stored rights table.
#pragma once

#include <map>

#include "fakes/md_object_stub.h"
#include "interfaces/md_object.h"
#include "interfaces/rights.h"
#include "platform/core/object.h"
#include "users/role_rights.h"

namespace korvane::testing {

class FakeMDRole : public core::Implements<MDObjectStub<IRoleObject>> {
public:
    IMDObject* findChild(const core::GUID&, const core::GUID&) override { return nullptr; }
    // Like the Role object: the stored table (or a new one), stamped with the role's id.
    core::InterfacePtr<IRoleRights>& rights(core::InterfacePtr<IRoleRights>& out, bool uncached) override {
        ++opened;
        core::InterfacePtr<IRoleRights> table = uncached ? makeTable() : stored;
        if (table) table->setRoleId(id);
        return out = table;
    }
    bool saveContent() override { return true; }
    MDListOut& subsystems(MDListOut& out) override { return out = nullptr; }
    void setSubsystems(IMDRefList*) override {}
    core::InterfacePtr<IRoleRights> makeTable() { return core::make_object<RoleRights, IRoleRights>(); }

    core::GUID id{};
    core::InterfacePtr<IRoleRights> stored;
    int opened = 0;
};

// Answers findChild for Role objects only, as the catalogue asks.
class FakeMDConfiguration : public core::Implements<MDObjectStub<IMDObject>> {
public:
    IMDObject* findChild(const core::GUID& classId, const core::GUID& id) override {
        if (classId != CLSID_MDRole) return nullptr;
        auto found = roles.find(id);
        if (found == roles.end()) return nullptr;
        return found->second.get();
    }
    // A role whose stored table is a new empty one.
    FakeMDRole& addRole(const core::GUID& id) {
        core::InterfacePtr<FakeMDRole> role(new FakeMDRole());
        role->id = id;
        role->stored = role->makeTable();
        roles[id] = role;
        return *role;
    }

    std::map<core::GUID, core::InterfacePtr<FakeMDRole>> roles;
};

}  // namespace korvane::testing
