// korvane::RoleRights: what one role grants, object by object; the content of a Role's Rights.
#pragma once

#include <map>

#include "cfgstore/content_object.h"
#include "interfaces/reference_holder.h"
#include "interfaces/rights.h"
#include "platform/core/life_link.h"
#include "platform/core/object.h"
#include "platform/core/serializable_object.h"
#include "users/object_rights.h"
#include "users/rights_catalogue.h"

namespace korvane {

// A table is consulted once it is bound to the rights catalogue of its configuration: binding
// drops the objects the catalogue no longer has and rebinds the maps of the others to their
// current graphs. The catalogue's id tells when a binding is stale. A table grants only what it
// stores: an object it holds no map for, and a right its map holds no value for, are denied.
class RoleRights : public ContentObject<IRoleRights, core::ISerializableObject, IReferenceHolder> {
public:
    // IRoleRights
    core::GUID roleId() override { return roleId_; }
    void setRoleId(const core::GUID& roleId) override;
    IObjectRights* rightsFor(const core::GUID& objectId) override;
    void bind(IRightsCatalogue* catalogue) override;
    void sync(IRightsCatalogue* catalogue) override;
    void objectIds(std::vector<core::GUID>& out) override;

    // ISerializableObject: {1, {count, {object, {0, right, value, ...}}, ...}}
    const core::GUID* classId() override { return &CLSID_RoleRights; }
    void save(core::IOutPersistenceStorage* storage) override;
    void load(core::IInPersistenceStorage* storage) override;
    void saveTo(core::ListOutStream& out) const;
    // Adds the objects of a saved table (an object already present keeps its map); the maps are
    // bound at the next binding. ListStreamException for malformed text.
    void loadFrom(core::ListInStream& in);

    // IContentLifetime: lets go of both links and of the table.
    void destroy() override;

    // IReferenceHolder
    void reportReferences(core::IUnknown* visitor, const core::GUID& kind) override;
    void renameReferences(core::IUnknown* visitor, const core::GUID& kind) override;

protected:
    void* findInterface(const core::GUID& riid) override;

private:
    static constexpr unsigned table_version = 1;

    core::GUID roleId_{};
    // Not counted (the catalogue counts its tables): null once the catalogue is gone, however the
    // table was bound.
    core::LifeLink<IRightsCatalogue> catalogue_;
    core::GUID catalogueId_{};
    std::map<core::GUID, core::InterfacePtr<ObjectRights>> objects_;  // ordered saves
};

}  // namespace korvane
