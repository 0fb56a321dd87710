// A rights node: its object, its graph and its place among the nodes.
#include "users/rights_node.h"

#include <cassert>

namespace korvane {

core::InterfacePtr<RightsNode> RightsNode::create(const core::GUID& objectId, core::InterfacePtr<IRightsGraph> graph) {
    assert(graph);
    core::InterfacePtr<RightsNode> node(new RightsNode());
    node->id_ = objectId;
    node->graph_ = std::move(graph);
    return node;
}

core::InterfacePtr<IObjectRights> RightsNode::rightsIn(IRoleRights* table) {
    if (table == nullptr) return nullptr;
    return core::InterfacePtr<IObjectRights>(table->rightsFor(id_));
}

}  // namespace korvane
