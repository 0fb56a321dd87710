// The rights catalogue of a configuration, its rights graphs and nodes, and the rights tables of
// roles, with the ids of the built-in rights; beside the catalogue's and the graph's tables, the
// module's own interfaces of the catalogue as the metadata's rights table.
#pragma once

#include <map>
#include <vector>

#include "interfaces/right_descriptor.h"
#include "platform/core/unknown.h"

namespace korvane {

class IMDClass;
class IRoleRights;
class IObjectRights;

// Built-in object rights, known to every catalogue.
namespace right_ids {
inline constexpr core::GUID read = core::make_guid("{1C87578F-9E09-4EC0-A991-5629C87B1588}");
inline constexpr core::GUID addition = core::make_guid("{33200740-82B0-4DE7-8556-D3FB25CA4328}");
inline constexpr core::GUID update = core::make_guid("{287B74B8-3A66-4A76-BA27-4F1F6A93770E}");
inline constexpr core::GUID remove = core::make_guid("{C0028105-4CC1-41CA-AEF1-BFBD8FC8F8C4}");
inline constexpr core::GUID use = core::make_guid("{C6DE80DA-A4F7-4CE9-BBEB-0B00EA564EC1}");
inline constexpr core::GUID view = core::make_guid("{AA6448F2-BE0F-42EA-BA26-1AF7F52B5B65}");
inline constexpr core::GUID interactive_insert = core::make_guid("{FB88C756-91C9-4351-9CDF-E027879886C6}");
inline constexpr core::GUID edit = core::make_guid("{B7BAB52D-C1B1-4BD8-8276-02DB08D42352}");
inline constexpr core::GUID interactive_delete = core::make_guid("{B53DB6ED-6E5B-4035-8D24-F10083D646ED}");
inline constexpr core::GUID interactive_set_deletion_mark = core::make_guid("{D76B72BA-5388-4B7F-AF64-1B351F63A1E1}");
inline constexpr core::GUID interactive_clear_deletion_mark = core::make_guid("{798CF688-AD74-44FE-A464-236B49E910E0}");
inline constexpr core::GUID interactive_delete_marked = core::make_guid("{FA6DBE86-856A-4AC4-B8AC-BCE99F8B8B22}");
inline constexpr core::GUID input_by_string = core::make_guid("{B5F861D3-D9C5-45EC-98BF-0ED4D489A351}");
// The configuration's own right that the built-in user of an infobase without users holds.
inline constexpr core::GUID administration = core::make_guid("{900E3C92-6E18-4874-846A-B28780B5B54C}");
}  // namespace right_ids

// Edges of a rights graph: parent item index → child item index (a child right depends on its
// parent right). A parent index of -1 stands for a parent that is not an item.
using RightsEdges = std::multimap<int, int>;

// The rights of one kind of metadata object and how they depend on one another.
class IRightsGraph : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{DA90A18E-4FF2-4C0F-A532-0DE1E3962088}");
    virtual core::GUID key() = 0;                          // slot 3
    virtual int count() = 0;                               // slot 4
    virtual core::GUID item(int index) = 0;                // slot 5: null GUID out of range
    virtual int indexOf(const core::GUID& right) = 0;      // slot 6: first index, -1 if absent
    virtual void items(std::vector<core::GUID>& out) = 0;  // slot 7: a copy, in order
    // slot 8: appends `right`; with a parent, adds the edge from the parent's last index.
    virtual void add(const core::GUID& parent, const core::GUID& right) = 0;
    virtual void roots(std::vector<core::GUID>& out) = 0;  // slot 9: appends; each index once
    // slot 10: appends the children of the right's first index.
    virtual void children(const core::GUID& right, std::vector<core::GUID>& out) = 0;
    // slot 11: appends the parents of the right's first index, each index once.
    virtual void parents(const core::GUID& right, std::vector<core::GUID>& out) = 0;
    // slot 12: replaces items and edges.
    virtual void assign(const std::vector<core::GUID>& items, const RightsEdges& edges) = 0;
};

// A rights graph as a class's rights group (an interface of this module, answered beside
// IRightsGraph by the catalogue's graphs): the graph is keyed by the class id.
class IRightsGroupClass : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{4EB39CC0-9C0B-471A-BEDE-A4E7B5C3C6D3}");
    // slot 3: the class of the key as the process's metadata service knows it (no reference
    // added), or null.
    virtual IMDClass* groupClass() = 0;
};

// One metadata object that has rights: its id and the graph of rights that applies to it.
class IRightsNode : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{6C5708DF-7ACC-4188-8B27-2AA57A5E1AF4}");
    virtual core::GUID id() = 0;        // slot 3
    virtual IRightsGraph* graph() = 0;  // slot 4: no reference added
    // slot 5: the table's rights of this object (made on demand), or null.
    virtual core::InterfacePtr<IObjectRights> rightsIn(IRoleRights* table) = 0;
};

// Which rights exist, which objects have which rights, and the role tables consulted so far.
class IRightsCatalogue : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{F84D5F92-D514-42EE-91FB-B2AD652BE39D}");
    // slot 3: keeps the configuration's root metadata object (without a reference).
    virtual void attach(core::IUnknown* configuration) = 0;
    virtual void detach() = 0;  // slot 4
    // slot 5: enters the descriptor unless its id is present.
    virtual void addRight(const RightDescriptor& right) = 0;
    virtual void addRights(const RightDescriptor* rights, int count) = 0;  // slot 6
    // slot 7: a copy of the descriptor; an empty one (null id) for an unknown id.
    virtual RightDescriptor getRight(const core::GUID& id) = 0;
    virtual void rightIds(std::vector<core::GUID>& out) = 0;  // slot 8: clears, then fills
    // slot 9: a new empty graph entered under the key (a present key keeps its graph).
    virtual core::InterfacePtr<IRightsGraph> createGraph(const core::GUID& key) = 0;
    // slot 10: binds the table and enters it under its role id (replacing one entered before).
    virtual void attachRoleTable(IRoleRights* table) = 0;
    // slot 11: the entered table of the role, else the role's own table found through the
    // configuration; null when there is none.
    virtual core::InterfacePtr<IRoleRights> roleTable(const core::GUID& roleId) = 0;
    // slot 12: a node for the object over the graph of `graphKey`, under the node `parentId`
    // (null: a root); renews the catalogue id. A present object keeps its node, which is
    // returned; an unknown graph key enters nothing and gives null.
    virtual core::InterfacePtr<IRightsNode> addNode(const core::GUID& objectId, const core::GUID& parentId,
                                                    const core::GUID& graphKey) = 0;
    // slot 13: removes the node, its children moving to its parent; renews the catalogue id.
    virtual void removeNode(const core::GUID& objectId) = 0;
    virtual core::InterfacePtr<IRightsNode> node(const core::GUID& objectId) = 0;  // slot 14
    virtual void rootNodes(std::vector<core::GUID>& out) = 0;                      // slot 15
    // slot 16: appends the node's children in their order (nothing for an unknown id).
    virtual void childNodes(const core::GUID& objectId, std::vector<core::GUID>& out) = 0;
    // slot 17: the parent node's id; null for a root or an unknown id.
    virtual core::GUID parentNode(const core::GUID& objectId) = 0;
    virtual void nodeIds(std::vector<core::GUID>& out) = 0;  // slot 18: appends
    virtual core::GUID id() = 0;                             // slot 19: renewed on node changes
    virtual void newId() = 0;                                // slot 20
};

// The catalogue as the metadata's rights table (an interface of this module, answered beside
// IRightsCatalogue by the catalogue): a rights group is the graph of a class (createGraph with the
// class id), an entry a node.
class IRightsGroups : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{79C21E42-F871-45E1-91B6-CA17F4C76F1A}");
    // slot 3: the graph entered under the class id, or null.
    virtual void findGroup(core::InterfacePtr<IRightsGraph>& out, const core::GUID& classId) = 0;
    // slot 4: addNode (id, parentId, classId) in the out argument.
    virtual void enterEntry(core::InterfacePtr<IRightsNode>& out, const core::GUID& id, const core::GUID& parentId,
                            const core::GUID& classId) = 0;
};

// The access check: whether a list of roles grants a right on an object.
class IRightsCheck : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{6947099F-9B21-4854-A846-C19CB7D9272C}");
    virtual void clearRoleTables() = 0;  // slot 3
    // slot 4: true for an object without a node; else whether one of the roles has the right.
    virtual bool isAllowed(const core::GUID& objectId, const core::GUID& rightId,
                           const std::vector<core::GUID>& roleIds) = 0;
};

// The values of the rights of one object in one role: 1 granted, -1 denied; absent rights read -1
// (a role grants only what its table stores).
class IObjectRights : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{2ECC3465-60C9-4AA2-9253-B3B7F8A5258F}");
    virtual core::InterfacePtr<IRightsGraph> graph() = 0;  // slot 3: null until bound
    // slot 4: 1 or 0 grants the right and the rights it depends on (its parents); -1 denies it
    // and the rights that depend on it (its children); other values change nothing.
    virtual void set(const core::GUID& rightId, int value) = 0;
    virtual int get(const core::GUID& rightId) = 0;  // slot 5
};

// What one role grants, object by object; the content of a Role's Rights property.
class IRoleRights : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{8BB19920-DCC4-49A4-86DE-667973243048}");
    // The id under which the Role object asks for the table; answered by the same interface.
    static constexpr core::GUID role_content_iid = core::make_guid("{EFAA4777-7225-45AD-912B-735F68AAF119}");
    virtual core::GUID roleId() = 0;                       // slot 3
    virtual void setRoleId(const core::GUID& roleId) = 0;  // slot 4: also unbinds the catalogue
    // slot 5: the object's rights, made on demand while bound (empty: nothing granted); null for
    // an object the bound catalogue has no node for, and for a new object while unbound. The table
    // keeps the reference: a caller that keeps the result adds its own.
    virtual IObjectRights* rightsFor(const core::GUID& objectId) = 0;
    // slot 6: binds to the catalogue, resynchronising when it or its id changed.
    virtual void bind(IRightsCatalogue* catalogue) = 0;
    // slot 7: drops the objects the catalogue lost and rebinds the others to their graphs (rights
    // new to a graph stay without a value, so denied).
    virtual void sync(IRightsCatalogue* catalogue) = 0;
    virtual void objectIds(std::vector<core::GUID>& out) = 0;  // slot 8: clears, then fills
};

inline constexpr core::GUID CLSID_RightsCatalogue = core::make_guid("{0CF54644-AD66-4A67-98EF-4B6682E2FFD0}");
inline constexpr core::GUID CLSID_RoleRights = core::make_guid("{F37366FB-3B31-48CB-A7FA-A3D37C554265}");

}  // namespace korvane
