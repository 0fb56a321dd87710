// The rights catalogue: rights, graphs, nodes, role tables and the access check.
#include "users/rights_catalogue.h"

#include <algorithm>
#include <map>
#include <utility>

#include "interfaces/config_storage.h"
#include "interfaces/md_object.h"
#include "platform/core/uuid.h"

namespace korvane {

namespace {

struct BuiltinRight {
    const core::GUID& id;
    core::TermPair names;
    unsigned message;
};

const BuiltinRight builtin_rights[] = {
    {right_ids::read, {u"Read", u"Чтение"}, 517},
    {right_ids::addition, {u"Addition", u"Добавление"}, 527},
    {right_ids::update, {u"Update", u"Изменение"}, 520},
    {right_ids::remove, {u"Delete", u"Удаление"}, 531},
    {right_ids::use, {u"Use", u"Использование"}, 525},
    {right_ids::view, {u"View", u"Просмотр"}, 5046},
    {right_ids::interactive_insert, {u"InteractiveInsert", u"ИнтерактивноеДобавление"}, 5048},
    {right_ids::edit, {u"Edit", u"Редактирование"}, 5047},
    {right_ids::interactive_delete, {u"InteractiveDelete", u"ИнтерактивноеУдаление"}, 5049},
    {right_ids::interactive_set_deletion_mark, {u"InteractiveSetDeletionMark", u"ИнтерактивнаяПометкаУдаления"}, 190},
    {right_ids::interactive_clear_deletion_mark,
     {u"InteractiveClearDeletionMark", u"ИнтерактивноеСнятиеПометкиУдаления"},
     191},
    {right_ids::interactive_delete_marked, {u"InteractiveDeleteMarked", u"ИнтерактивноеУдалениеПомеченных"}, 5050},
    {right_ids::input_by_string, {u"InputByString", u"ВводПоСтроке"}, 5065},
};

}  // namespace

std::vector<RightDescriptor> RightsCatalogue::builtinRights() {
    // Built on each call: the texts follow the process language, which may change.
    std::vector<RightDescriptor> rights;
    for (const BuiltinRight& right : builtin_rights) {
        rights.emplace_back(right.id, right.names, right.message);
    }
    return rights;
}

RightsCatalogue::RightsCatalogue() {
    const std::vector<RightDescriptor> rights = builtinRights();
    addRights(rights.data(), static_cast<int>(rights.size()));
    newId();
}

RightsCatalogue::~RightsCatalogue() = default;

std::weak_ptr<const void> life_of(IRightsCatalogue* catalogue) {
    auto* own = dynamic_cast<RightsCatalogue*>(catalogue);
    return own != nullptr ? own->life() : std::weak_ptr<const void>();
}

void RightsCatalogue::finalRelease() {
    // Parents and children hold each other; the links go first so that every node is freed.
    for (auto& entry : nodes_) {
        entry.second->setParent(nullptr);
        entry.second->children().clear();
    }
    nodes_.clear();
    clearRoleTables();
    life_.reset();  // every table bound to it learns here that the catalogue is gone
}

void RightsCatalogue::addRight(const RightDescriptor& right) {
    const std::lock_guard<core::RankedMutex> hold(lock_);
    rights_.emplace(right.id, right);
}

void RightsCatalogue::addRights(const RightDescriptor* rights, int count) {
    for (int i = 0; i < count; ++i) addRight(rights[i]);
}

RightDescriptor RightsCatalogue::getRight(const core::GUID& id) {
    const std::lock_guard<core::RankedMutex> hold(lock_);
    auto found = rights_.find(id);
    return found == rights_.end() ? RightDescriptor() : found->second;
}

void RightsCatalogue::rightIds(std::vector<core::GUID>& out) {
    const std::lock_guard<core::RankedMutex> hold(lock_);
    out.clear();
    for (const auto& entry : rights_) out.push_back(entry.first);
}

core::InterfacePtr<IRightsGraph> RightsCatalogue::createGraph(const core::GUID& key) {
    const std::lock_guard<core::RankedMutex> hold(lock_);
    core::InterfacePtr<IRightsGraph> graph = RightsGraph::create(key);
    graphs_.emplace(key, graph);
    return graph;
}

void RightsCatalogue::findGroup(core::InterfacePtr<IRightsGraph>& out, const core::GUID& classId) {
    const std::lock_guard<core::RankedMutex> hold(lock_);
    auto entered = graphs_.find(classId);
    out = entered != graphs_.end() ? entered->second : nullptr;
}

void RightsCatalogue::attachRoleTable(IRoleRights* table) {
    // A table replaced goes after the lock: its last release detaches it from the storage, under
    // the storage's lock.
    core::InterfacePtr<IRoleRights> replaced(table);
    const std::lock_guard<core::RankedMutex> hold(lock_);
    if (table == nullptr) return;
    table->bind(this);
    std::swap(roleTables_[table->roleId()], replaced);
}

core::InterfacePtr<IRoleRights> RightsCatalogue::roleTable(const core::GUID& roleId) {
    const StorageHold storage(*this);
    const std::lock_guard<core::RankedMutex> hold(lock_);
    return heldRoleTable(roleId);
}

core::InterfacePtr<IRoleRights> RightsCatalogue::heldRoleTable(const core::GUID& roleId) {
    auto entered = roleTables_.find(roleId);
    if (entered != roleTables_.end()) return entered->second;
    auto root = core::query_interface<IMDObject>(configuration_);
    if (!root) return nullptr;
    core::InterfacePtr<IMDObject> roleObject(root->findChild(CLSID_MDRole, roleId));
    auto role = core::query_interface<IRoleObject>(roleObject.get());
    if (!role) return nullptr;
    core::InterfacePtr<IRoleRights> rights;
    return role->rights(rights, false);
}

RightsCatalogue::StorageHold::StorageHold(RightsCatalogue& catalogue) {
    {
        const std::lock_guard<core::RankedMutex> hold(catalogue.lock_);
        auto configuration = core::query_interface<IConfiguration>(catalogue.configuration_);
        if (configuration) lock_ = core::query_interface<IConfigStorageLock>(configuration->contentStorage());
    }
    if (lock_) lock_->lockStorage();
}

RightsCatalogue::StorageHold::~StorageHold() {
    if (lock_) lock_->unlockStorage();
}

core::InterfacePtr<IRightsNode> RightsCatalogue::addNode(const core::GUID& objectId, const core::GUID& parentId,
                                                         const core::GUID& graphKey) {
    const std::lock_guard<core::RankedMutex> hold(lock_);
    auto graph = graphs_.find(graphKey);
    if (graph == graphs_.end()) return nullptr;

    core::InterfacePtr<RightsNode> node = RightsNode::create(objectId, graph->second);
    // A present object keeps its node and its place; the new node is handed back all the same,
    // but no parent lists it among its children (it would sit there beside the node the catalogue
    // knows, a second child of one id).
    if (nodes_.emplace(objectId, node).second && !core::is_null(parentId)) {
        auto parent = nodes_.find(parentId);
        if (parent != nodes_.end() && parent->second != node) {
            parent->second->children().push_back(node);
            node->setParent(parent->second);
        }
    }
    newId();
    return node;
}

void RightsCatalogue::removeNode(const core::GUID& objectId) {
    const std::lock_guard<core::RankedMutex> hold(lock_);
    auto found = nodes_.find(objectId);
    if (found == nodes_.end()) return;
    core::InterfacePtr<RightsNode> node = found->second;
    core::InterfacePtr<RightsNode> parent = node->parent();
    for (core::InterfacePtr<RightsNode>& child : node->children()) child->setParent(parent);
    if (parent) {
        auto& siblings = parent->children();
        siblings.insert(siblings.end(), node->children().begin(), node->children().end());
        auto self = std::find(siblings.begin(), siblings.end(), node);
        if (self != siblings.end()) siblings.erase(self);
    }
    node->children().clear();
    node->setParent(nullptr);
    nodes_.erase(found);
    newId();
}

core::InterfacePtr<IRightsNode> RightsCatalogue::node(const core::GUID& objectId) {
    const std::lock_guard<core::RankedMutex> hold(lock_);
    auto found = nodes_.find(objectId);
    if (found == nodes_.end()) return nullptr;
    return found->second;
}

void RightsCatalogue::rootNodes(std::vector<core::GUID>& out) {
    const std::lock_guard<core::RankedMutex> hold(lock_);
    for (const auto& entry : nodes_) {
        if (!entry.second->parent()) out.push_back(entry.first);
    }
}

void RightsCatalogue::childNodes(const core::GUID& objectId, std::vector<core::GUID>& out) {
    const std::lock_guard<core::RankedMutex> hold(lock_);
    auto found = nodes_.find(objectId);
    if (found == nodes_.end()) return;
    for (const auto& child : found->second->children()) out.push_back(child->id());
}

core::GUID RightsCatalogue::parentNode(const core::GUID& objectId) {
    const std::lock_guard<core::RankedMutex> hold(lock_);
    auto found = nodes_.find(objectId);
    if (found == nodes_.end() || !found->second->parent()) return core::null_guid;
    return found->second->parent()->id();
}

void RightsCatalogue::nodeIds(std::vector<core::GUID>& out) {
    const std::lock_guard<core::RankedMutex> hold(lock_);
    for (const auto& entry : nodes_) out.push_back(entry.first);
}

void RightsCatalogue::newId() {
    const std::lock_guard<core::RankedMutex> hold(lock_);
    id_ = core::create_UUID();
}

void RightsCatalogue::clearRoleTables() {
    // The tables go after the lock: the last release of one detaches it from the storage, under
    // the storage's lock, which comes first in the lock order.
    std::map<core::GUID, core::InterfacePtr<IRoleRights>> tables;
    const std::lock_guard<core::RankedMutex> hold(lock_);
    tables.swap(roleTables_);
}

bool RightsCatalogue::isAllowed(const core::GUID& objectId, const core::GUID& rightId,
                                const std::vector<core::GUID>& roleIds) {
    // The role tables are read from the configuration storage under its lock: that lock is taken
    // first, so that a check asked of the catalogue directly and one through the storage (which
    // holds the storage's lock when it asks) take the two in one order.
    const StorageHold storage(*this);
    const std::lock_guard<core::RankedMutex> hold(lock_);
    // Objects the catalogue does not know are not restricted.
    if (nodes_.find(objectId) == nodes_.end()) return true;
    for (const core::GUID& roleId : roleIds) {
        core::InterfacePtr<IRoleRights> table = heldRoleTable(roleId);
        if (!table) continue;
        attachRoleTable(table.get());
        IObjectRights* rights = table->rightsFor(objectId);
        if (rights && rights->get(rightId) == 1) return true;
    }
    return false;
}

}  // namespace korvane
