// The rights of the top-level classes on the real rights catalogue: Interface declares Use and its
// objects enter the catalogue while attached; a Role hands out its rights table from the content
// store, shared or a copy, stamped with its current id.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "interfaces/rights.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/class_record.h"
#include "platform/core/guid_text.h"
#include "platform/core/text.h"

using namespace korvane;

namespace {

// Adds nothing to ValuesTest. It only gives these tests their own suite name; the root builders,
// the content store, the service and process_ are inherited.
class TopLevelRightsTest : public metadata_test::ValuesTest {};

TEST_F(TopLevelRightsTest, InterfaceDeclaresUseUnderTheConfiguration) {
    auto root = storedRoot();
    IRightsCatalogue* catalogue = root->rightsTable();
    ASSERT_NE(nullptr, catalogue);
    // A class has a node of its own, entered under its class id, so it is looked up the same way
    // as the node of an object further down.
    auto classNode = catalogue->node(CLSID_MDInterface);
    ASSERT_TRUE(classNode);
    std::vector<core::GUID> rights;
    classNode->graph()->items(rights);
    // Declared once: a second declaration would have added Use again.
    EXPECT_EQ(std::vector<core::GUID>{right_ids::use}, rights);
    // The graph of rights is keyed by the class id too, which lets the objects of the class share
    // it.
    EXPECT_EQ(CLSID_MDInterface, classNode->graph()->key());
    EXPECT_EQ(CLSID_MDConfiguration, catalogue->parentNode(CLSID_MDInterface));

    // The object's node hangs under the node of its class, not directly under the configuration,
    // so it shows up among the children of CLSID_MDInterface.
    IMDObject* object = metadata_test::ValuesTest::add(korvane::md_object_of(root.get()), CLSID_MDInterface);
    std::vector<core::GUID> children;
    catalogue->childNodes(CLSID_MDInterface, children);
    EXPECT_EQ(std::vector<core::GUID>{object->id()}, children);
    object->detach();
    // Emptied first, so that the id found above cannot be mistaken for a result of the second
    // call.
    children.clear();
    catalogue->childNodes(CLSID_MDInterface, children);
    EXPECT_TRUE(children.empty());
    EXPECT_FALSE(catalogue->node(object->id()));
}

TEST_F(TopLevelRightsTest, RoleHandsOutItsTableStampedWithItsId) {
    auto root = storedRoot();
    IMDObject* role = add(korvane::md_object_of(root.get()), CLSID_MDRole);
    auto rights = core::query_interface<IRoleObject>(role);
    ASSERT_TRUE(rights);
    // The store names a role's table by the role's id as text followed by ".0". The call log holds
    // UTF-8, hence the conversion.
    const std::string key = core::to_utf8(core::to_string(role->id())) + ".0";
    const std::string tableClass = core::to_utf8(core::to_string(CLSID_RoleRights));

    // False asks for the shared table, which is given even though the store has no entry for it
    // yet; true asks for a separate copy.
    auto shared = rights->rightsTable(false);
    ASSERT_TRUE(shared);
    EXPECT_EQ(role->id(), shared->roleId());
    // The same object comes back, yet the store is asked again: this call is the second "load" in
    // the list below.
    EXPECT_EQ(shared.get(), rights->rightsTable(false).get());
    // No entry yet: no copy of its own.
    EXPECT_FALSE(rights->rightsTable(true));
    // Writes the entry that a copy is read from. Before it rightsTable(true) gives null, after it
    // a table.
    EXPECT_TRUE(rights->saveContent());
    auto copy = rights->rightsTable(true);
    ASSERT_TRUE(copy);
    EXPECT_NE(shared.get(), copy.get());
    EXPECT_EQ(role->id(), copy->roleId());
    // In order: the two shared requests load, the copy without an entry reads and finds nothing,
    // saveContent saves, and the second copy reads again. An extra or missing store access breaks
    // the comparison.
    const std::vector<std::string> expected = {"load " + key + " " + tableClass, "load " + key + " " + tableClass,
                                               "read " + key + " " + tableClass, "save " + key,
                                               "read " + key + " " + tableClass};
    EXPECT_EQ(expected, store().calls);

    // Every table follows the role's current id.
    const core::GUID renamed = core::make_guid("{00000000-0000-0000-0000-0000000000C1}");
    role->setId(renamed);
    // The key follows the id, so the saved content must also stand under the new key. It was saved
    // while the role had its former id, so the new id seen below is stamped when the table is
    // handed out.
    store().entries[u"{00000000-0000-0000-0000-0000000000C1}.0"] = store().entries.begin()->second;
    EXPECT_EQ(renamed, rights->rightsTable(false)->roleId());
    EXPECT_EQ(renamed, rights->rightsTable(true)->roleId());
}

TEST_F(TopLevelRightsTest, RoleWithoutAStoreHasNoTable) {
    auto root = newRoot();  // no content store
    IMDObject* role = add(korvane::md_object_of(root.get()), CLSID_MDRole);
    auto rights = core::query_interface<IRoleObject>(role);
    EXPECT_FALSE(rights->rightsTable(false));
    EXPECT_FALSE(rights->rightsTable(true));
    // An object created through the service alone belongs to no configuration, so there is no
    // store to reach; the answer is null, as for a root without a store.
    auto lone = md_create_object(service(), CLSID_MDRole);  // no root
    EXPECT_FALSE(core::query_interface<IRoleObject>(lone.get())->rightsTable(false));
}

// A rights catalogue with the catalogue's operations and nothing more (no access check, none of the
// module's own interfaces beside it), which records what the metadata asks of it, and its graphs
// and nodes with their own operations only.
struct CatalogueCall {
    const char* operation;
    // Ids an operation does not use stay default, so {"removeNode", id} equals a recorded call
    // with one argument.
    core::GUID first{}, second{}, third{};
    // The operation is compared as text: equal string literals need not share one address, so
    // comparing the pointers would not do.
    bool operator==(const CatalogueCall& other) const {
        return std::string(operation) == other.operation && first == other.first && second == other.second &&
               third == other.third;
    }
};

// Lets a failed expectation print the call in words; it must stay in the namespace of
// CatalogueCall for gtest to find it.
std::ostream& operator<<(std::ostream& out, const CatalogueCall& call) {
    return out << call.operation << " " << core::to_utf8(core::to_string(call.first)) << " "
               << core::to_utf8(core::to_string(call.second)) << " " << core::to_utf8(core::to_string(call.third));
}

// A flat graph: rights are kept in the order added and no edges are stored, so every right is a
// root, and children and parents leave their output as it was.
class TableOnlyGraph final : public core::Implements<IRightsGraph> {
public:
    // The log is held by reference, so the additions of every graph fall into one sequence with
    // the catalogue's own calls. It must outlive the graph.
    TableOnlyGraph(const core::GUID& key, std::vector<CatalogueCall>& calls) : key_(key), calls_(calls) {}
    core::GUID key() override { return key_; }
    int count() override { return static_cast<int>(items_.size()); }
    core::GUID item(int index) override {
        // An index outside 0 to count() - 1 gives a default GUID instead of reading past the
        // vector.
        return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : core::GUID{};
    }
    int indexOf(const core::GUID& right) override {
        for (int i = 0; i < count(); ++i)
            if (items_[static_cast<size_t>(i)] == right) return i;
        return -1;
    }
    void items(std::vector<core::GUID>& out) override { out = items_; }
    // The parent is only recorded. Duplicates are not filtered, so a right declared twice would be
    // listed twice.
    void add(const core::GUID& parent, const core::GUID& right) override {
        calls_.push_back({"add", key_, parent, right});
        items_.push_back(right);
    }
    // Appends to the caller's vector, whereas items() replaces it.
    void roots(std::vector<core::GUID>& out) override { out.insert(out.end(), items_.begin(), items_.end()); }
    void children(const core::GUID&, std::vector<core::GUID>&) override {}
    void parents(const core::GUID&, std::vector<core::GUID>&) override {}
    void assign(const std::vector<core::GUID>& items, const RightsEdges&) override { items_ = items; }

private:
    core::GUID key_;
    std::vector<CatalogueCall>& calls_;
    std::vector<core::GUID> items_;
};

// Ties an object's id to a graph and holds a reference to it. Nodes added with the same graph key
// share one graph, and graph() lends a plain pointer that the node keeps alive.
class TableOnlyNode final : public core::Implements<IRightsNode> {
public:
    TableOnlyNode(const core::GUID& id, core::InterfacePtr<IRightsGraph> graph) : id_(id), graph_(std::move(graph)) {}
    core::GUID id() override { return id_; }
    IRightsGraph* graph() override { return graph_.get(); }
    core::InterfacePtr<IObjectRights> rightsIn(IRoleRights*) override { return nullptr; }

private:
    core::GUID id_;
    core::InterfacePtr<IRightsGraph> graph_;
};

class TableOnlyCatalogue final : public core::Implements<IRightsCatalogue> {
public:
    // Static because the instance is made through the class record and the test never holds it. It
    // outlives each instance, so a test clears it before use.
    static std::vector<CatalogueCall> calls;

    void attach(core::IUnknown*) override { calls.push_back({"attach"}); }
    void detach() override { calls.push_back({"detach"}); }
    void addRight(const RightDescriptor& right) override { rights_[right.id] = right; }
    void addRights(const RightDescriptor* rights, int count) override {
        for (int i = 0; i < count; ++i) addRight(rights[i]);
    }
    // An unknown id gives a default descriptor, not an error.
    RightDescriptor getRight(const core::GUID& id) override {
        auto found = rights_.find(id);
        return found == rights_.end() ? RightDescriptor() : found->second;
    }
    void rightIds(std::vector<core::GUID>& out) override {
        out.clear();
        for (const auto& entry : rights_) out.push_back(entry.first);
    }
    // Asking again for a key returns the graph already made, with its rights, but the call is
    // recorded each time.
    core::InterfacePtr<IRightsGraph> createGraph(const core::GUID& key) override {
        calls.push_back({"createGraph", key});
        auto& graph = graphs_[key];
        if (!graph) graph = core::InterfacePtr<IRightsGraph>(new TableOnlyGraph(key, calls));
        return graph;
    }
    void attachRoleTable(IRoleRights*) override {}
    core::InterfacePtr<IRoleRights> roleTable(const core::GUID&) override { return nullptr; }
    // The call is recorded before the lookup, so a refused one shows too. Without an earlier
    // createGraph for the key the result is null; for an object already entered the existing node
    // is returned with its first graph.
    core::InterfacePtr<IRightsNode> addNode(const core::GUID& objectId, const core::GUID& parentId,
                                            const core::GUID& graphKey) override {
        calls.push_back({"addNode", objectId, parentId, graphKey});
        auto graph = graphs_.find(graphKey);
        if (graph == graphs_.end()) return nullptr;
        auto& node = nodes_[objectId];
        if (!node) node = core::InterfacePtr<IRightsNode>(new TableOnlyNode(objectId, graph->second));
        return node;
    }
    void removeNode(const core::GUID& objectId) override {
        calls.push_back({"removeNode", objectId});
        nodes_.erase(objectId);
    }
    core::InterfacePtr<IRightsNode> node(const core::GUID& objectId) override {
        auto found = nodes_.find(objectId);
        return found == nodes_.end() ? nullptr : found->second;
    }
    void rootNodes(std::vector<core::GUID>&) override {}
    // The hierarchy is not kept; the parent of a node can be read only from the recorded addNode
    // call.
    void childNodes(const core::GUID&, std::vector<core::GUID>&) override {}
    core::GUID parentNode(const core::GUID&) override { return {}; }
    void nodeIds(std::vector<core::GUID>& out) override {
        for (const auto& entry : nodes_) out.push_back(entry.first);
    }
    core::GUID id() override { return {}; }
    void newId() override {}

private:
    std::map<core::GUID, RightDescriptor> rights_;
    std::map<core::GUID, core::InterfacePtr<IRightsGraph>> graphs_;
    std::map<core::GUID, core::InterfacePtr<IRightsNode>> nodes_;
};
std::vector<CatalogueCall> TableOnlyCatalogue::calls;

// Carries the class id of the real catalogue, so whoever creates that class by id gets this one.
const core::SCOM_ClassRecord table_only_catalogue_record =
    core::make_class_record(CLSID_RightsCatalogue, &core::create_instance<TableOnlyCatalogue>);

// A catalogue built to the catalogue's table alone serves the configuration: the classes declare
// their rights and the objects enter and leave it through those operations; with no access check
// beside it the configuration gives none.
TEST_F(TopLevelRightsTest, ACatalogueOfTheTableAloneServesTheConfiguration) {
    // The class id can be taken over only after the registered class is revoked, and both steps
    // come before storedRoot() so that the new root picks up this catalogue.
    ASSERT_EQ(core::S_OK, process_->revokeClass(CLSID_RightsCatalogue));
    ASSERT_EQ(core::S_OK, process_->registerClass(table_only_catalogue_record));
    TableOnlyCatalogue::calls.clear();
    auto root = storedRoot();
    ASSERT_NE(nullptr, root->rightsTable());
    // TableOnlyCatalogue implements IRightsCatalogue and nothing beside it, so the root has no
    // view to give.
    EXPECT_EQ(nullptr, root->rightsTableView());
    // A reference to the static log: the clear() and the calls made further down are seen through
    // it.
    const std::vector<CatalogueCall>& calls = TableOnlyCatalogue::calls;
    const CatalogueCall declared[] = {
        {"createGraph", CLSID_MDInterface},
        {"add", CLSID_MDInterface, core::GUID{}, right_ids::use},
        {"addNode", CLSID_MDInterface, CLSID_MDConfiguration, CLSID_MDInterface},
    };
    // Looks for each call anywhere in the log, because calls made for other classes may stand
    // between them.
    for (const CatalogueCall& call : declared)
        EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;

    TableOnlyCatalogue::calls.clear();
    IMDObject* object = add(korvane::md_object_of(root.get()), CLSID_MDInterface);
    ASSERT_EQ(1u, calls.size());
    // Copied by value: detach() adds to the log, and a reference into the vector could be left
    // dangling when it grows.
    const core::GUID entered = calls[0].first;
    EXPECT_EQ((CatalogueCall{"addNode", entered, CLSID_MDInterface, CLSID_MDInterface}), calls[0]);
    object->detach();
    // The whole log is compared, so entering and leaving cost exactly one call each.
    EXPECT_EQ((std::vector<CatalogueCall>{{"addNode", entered, CLSID_MDInterface, CLSID_MDInterface},
                                          {"removeNode", entered}}),
              calls);
}

}  // namespace
