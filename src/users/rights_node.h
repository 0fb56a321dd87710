// korvane::RightsNode: one metadata object with rights in the catalogue's forest of nodes.
#pragma once

#include <vector>

#include "interfaces/rights.h"
#include "platform/core/object.h"

namespace korvane {

// A parent and its children hold references to each other; the catalogue breaks those links
// when it removes a node and when it goes.
class RightsNode : public core::Implements<IRightsNode> {
public:
    static core::InterfacePtr<RightsNode> create(const core::GUID& objectId, core::InterfacePtr<IRightsGraph> graph);

    core::GUID id() override { return id_; }
    IRightsGraph* graph() override { return graph_.get(); }
    core::InterfacePtr<IObjectRights> rightsIn(IRoleRights* table) override;

    const core::InterfacePtr<RightsNode>& parent() const { return parent_; }
    void setParent(core::InterfacePtr<RightsNode> parent) { parent_ = std::move(parent); }
    std::vector<core::InterfacePtr<RightsNode>>& children() { return children_; }

private:
    core::GUID id_{};
    core::InterfacePtr<IRightsGraph> graph_;
    core::InterfacePtr<RightsNode> parent_;
    std::vector<core::InterfacePtr<RightsNode>> children_;
};

}  // namespace korvane
