// The rights table of a role: object maps made on demand, binding to the catalogue, list form.
#include "users/role_rights.h"

#include "platform/core/persistence_storage.h"

namespace korvane {

// Answers the role content id with the IRoleRights face of this same object; the base class
// resolves all other ids.
void* RoleRights::findInterface(const core::GUID& riid) {
    if (riid == IRoleRights::role_content_iid) return static_cast<IRoleRights*>(this);
    return ContentObject::findInterface(riid);
}

// A new role id drops the binding, so the next bind() syncs again even for the same catalogue. The
// maps stay, but until then rightsFor() finds only objects already in the table.
void RoleRights::setRoleId(const core::GUID& roleId) {
    roleId_ = roleId;
    catalogue_ = nullptr;
    catalogueId_ = core::null_guid;
}

// A stored map is returned even while unbound. Otherwise the catalogue must know the object, and a
// lookup alone then adds an empty map, which objectIds() and saveTo() include from then on. The
// pointer is lent by the table and must not be relied on after sync() drops the entry or destroy()
// clears the table.
IObjectRights* RoleRights::rightsFor(const core::GUID& objectId) {
    auto found = objects_.find(objectId);
    if (found != objects_.end()) return found->second.get();
    if (catalogue_ == nullptr) return nullptr;
    core::InterfacePtr<IRightsNode> node = catalogue_->node(objectId);
    if (!node) return nullptr;
    core::InterfacePtr<ObjectRights> rights = ObjectRights::create();
    rights->bindGraph(node->graph(), nullptr);
    objects_.emplace(objectId, rights);
    return rights.get();  // the table keeps the reference
}

void RoleRights::bind(IRightsCatalogue* catalogue) {
    if (catalogue == nullptr) return;
    // The pointer alone is not enough: the same catalogue under a changed id means its graphs may
    // differ, so the maps are bound again.
    if (catalogue == catalogue_ && catalogue->id() == catalogueId_) return;
    catalogue_ = catalogue;
    sync(catalogue);
    catalogueId_ = catalogue->id();
}

// Leaves the remembered catalogue and id alone, so a direct call does not count as a binding and a
// later bind() may repeat the work.
void RoleRights::sync(IRightsCatalogue* catalogue) {
    if (catalogue == nullptr) return;
    for (auto entry = objects_.begin(); entry != objects_.end();) {
        core::InterfacePtr<IRightsNode> node = catalogue->node(entry->first);
        if (!node) {
            // erase() gives the next entry, so the loop must not advance again here.
            entry = objects_.erase(entry);
            continue;
        }
        entry->second->bindGraph(node->graph(), nullptr);
        ++entry;
    }
}

void RoleRights::objectIds(std::vector<core::GUID>& out) {
    out.clear();
    out.reserve(objects_.size());
    for (const auto& entry : objects_) out.push_back(entry.first);
}

void RoleRights::saveTo(core::ListOutStream& out) const {
    out.putBeginOfList();
    out.put(table_version);
    out.putBeginOfList();
    out.put(static_cast<unsigned>(objects_.size()));
    for (const auto& [objectId, rights] : objects_) {
        out.putBeginOfList();
        out.put(objectId);
        rights->saveTo(out);
        out.putEndOfList();
    }
    out.putEndOfList();
    out.putEndOfList();
}

void RoleRights::loadFrom(core::ListInStream& in) {
    in.getBeginOfList();
    // Version 0 has no table list after it; any other number is read in the one known layout.
    if (in.getUnsigned() != 0) {
        in.getBeginOfList();
        in.getUnsigned();  // the count; the entries that follow are what counts
        while (in.hasMoreItems()) {
            in.getBeginOfList();
            core::GUID objectId = in.getGUID();
            core::InterfacePtr<ObjectRights> rights = ObjectRights::create();
            rights->loadFrom(in);
            objects_.emplace(objectId, rights);  // a repeated object keeps its first map
            in.getEndOfList();
        }
        in.getEndOfList();
    }
    in.getEndOfList();
}

void RoleRights::save(core::IOutPersistenceStorage* storage) { saveTo(storage->stream()); }

void RoleRights::load(core::IInPersistenceStorage* storage) { loadFrom(storage->stream()); }

void RoleRights::destroy() {
    // The owner and the link may hold this object in turn; letting go of them ends the cycle.
    ContentObject::destroy();
    objects_.clear();
    // The old id may stay: a null link never equals the catalogue given to bind(), so the next
    // binding syncs.
    catalogue_ = nullptr;
}

void RoleRights::reportReferences(core::IUnknown* visitor, const core::GUID& kind) {
    if (kind != IReferenceVisitor::iid) return;
    auto target = core::query_interface<IReferenceVisitor>(visitor);
    if (!target) return;
    for (const auto& entry : objects_) target->reference(entry.first, 0);
}

void RoleRights::renameReferences(core::IUnknown* visitor, const core::GUID& kind) {
    if (kind != IReferenceVisitor::iid) return;
    auto target = core::query_interface<IReferenceVisitor>(visitor);
    if (!target) return;
    // Map keys cannot be changed in place, so the table is rebuilt under the new ids.
    std::map<core::GUID, core::InterfacePtr<ObjectRights>> renamed;
    for (auto& [objectId, rights] : objects_) {
        core::GUID newId = objectId;
        // A refused rename may still have altered newId, so the old id is restored.
        if (!target->rename(newId)) newId = objectId;
        renamed[newId] = std::move(rights);  // of two maps under one id the later stays
    }
    objects_ = std::move(renamed);
}

}  // namespace korvane
