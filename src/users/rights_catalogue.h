// korvane::RightsCatalogue: the rights of one configuration, their graphs, the nodes of the
// objects that have rights, and the access check over the roles' rights tables.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "interfaces/config_storage.h"
#include "interfaces/rights.h"
#include "platform/core/lock_rank.h"
#include "platform/core/object.h"
#include "users/rights_graph.h"
#include "users/rights_node.h"

namespace korvane {

// Maps are ordered by GUID so that listings do not vary between runs; a key is entered once.
// The catalogue id changes whenever the set of nodes changes; role tables compare it to know
// when their binding is stale.
class RightsCatalogue : public core::Implements<IRightsCatalogue, IRightsCheck, IRightsGroups> {
public:
    // The 13 object rights every catalogue knows from its construction, in their order.
    static std::vector<RightDescriptor> builtinRights();

    RightsCatalogue();
    ~RightsCatalogue() override;

    // IRightsCatalogue
    void attach(core::IUnknown* configuration) override {
        const std::lock_guard<core::RankedMutex> hold(lock_);
        configuration_ = configuration;
    }
    void detach() override {
        const std::lock_guard<core::RankedMutex> hold(lock_);
        configuration_ = nullptr;
    }
    void addRight(const RightDescriptor& right) override;
    void addRights(const RightDescriptor* rights, int count) override;
    RightDescriptor getRight(const core::GUID& id) override;
    void rightIds(std::vector<core::GUID>& out) override;
    core::InterfacePtr<IRightsGraph> createGraph(const core::GUID& key) override;
    void attachRoleTable(IRoleRights* table) override;
    core::InterfacePtr<IRoleRights> roleTable(const core::GUID& roleId) override;
    core::InterfacePtr<IRightsNode> addNode(const core::GUID& objectId, const core::GUID& parentId,
                                            const core::GUID& graphKey) override;
    void removeNode(const core::GUID& objectId) override;
    core::InterfacePtr<IRightsNode> node(const core::GUID& objectId) override;
    void rootNodes(std::vector<core::GUID>& out) override;
    void childNodes(const core::GUID& objectId, std::vector<core::GUID>& out) override;
    core::GUID parentNode(const core::GUID& objectId) override;
    void nodeIds(std::vector<core::GUID>& out) override;
    core::GUID id() override {
        const std::lock_guard<core::RankedMutex> hold(lock_);
        return id_;
    }
    void newId() override;

    // IRightsGroups
    void findGroup(core::InterfacePtr<IRightsGraph>& out, const core::GUID& classId) override;
    void enterEntry(core::InterfacePtr<IRightsNode>& out, const core::GUID& id, const core::GUID& parentId,
                    const core::GUID& classId) override {
        out = addNode(id, parentId, classId);
    }

    // IRightsCheck
    void clearRoleTables() override;
    bool isAllowed(const core::GUID& objectId, const core::GUID& rightId,
                   const std::vector<core::GUID>& roleIds) override;

    // The life token of the catalogue (core::LifeLink): expires when the catalogue goes.
    std::weak_ptr<const void> life() const { return life_; }

protected:
    void finalRelease() override;

private:
    // roleTable with the storage's lock and this one held.
    core::InterfacePtr<IRoleRights> heldRoleTable(const core::GUID& roleId);

    // The configuration storage's lock (IConfigStorageLock) for an operation that reads role
    // tables from the storage: held from before the catalogue's own lock until after it.
    class StorageHold {
    public:
        explicit StorageHold(RightsCatalogue& catalogue);
        ~StorageHold();
        StorageHold(const StorageHold&) = delete;
        StorageHold& operator=(const StorageHold&) = delete;

    private:
        core::InterfacePtr<IConfigStorageLock> lock_;
    };

    // Every operation runs under this lock: an object whose id changes moves its node on the
    // thread that edits the configuration while checks read the nodes on others. Re-entrant: a
    // check's role tables read the catalogue back. It comes after the configuration storage's
    // lock in the lock order: an operation that reads role tables takes the storage's first, and
    // a role table let go (whose last release takes the storage's lock) goes after this one.
    core::RankedMutex lock_{core::LockRank::rights_catalogue};
    core::IUnknown* configuration_ = nullptr;  // not counted: the configuration owns the catalogue
    std::map<core::GUID, RightDescriptor> rights_;
    std::map<core::GUID, core::InterfacePtr<IRoleRights>> roleTables_;
    std::map<core::GUID, core::InterfacePtr<IRightsGraph>> graphs_;
    std::map<core::GUID, core::InterfacePtr<RightsNode>> nodes_;
    core::GUID id_{};
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

// The life token of a catalogue of this folder; an empty one (a plain link) for any other.
std::weak_ptr<const void> life_of(IRightsCatalogue* catalogue);

}  // namespace korvane
