// The rights graph: items in order and parent-to-child edges by item index.
#include "users/rights_graph.h"

#include <algorithm>
#include <set>

#include "interfaces/md_service.h"
#include "platform/core/scom_process.h"

namespace korvane {

core::InterfacePtr<RightsGraph> RightsGraph::create(const core::GUID& key) {
    core::InterfacePtr<RightsGraph> graph(new RightsGraph());
    graph->key_ = key;
    return graph;
}

core::GUID RightsGraph::item(int index) {
    if (index < 0 || index >= count()) return core::null_guid;
    return items_[static_cast<size_t>(index)];
}

int RightsGraph::indexOf(const core::GUID& right) {
    auto found = std::find(items_.begin(), items_.end(), right);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

int RightsGraph::lastIndexOf(const core::GUID& right) const {
    for (size_t i = items_.size(); i-- > 0;) {
        if (items_[i] == right) return static_cast<int>(i);
    }
    return -1;
}

void RightsGraph::add(const core::GUID& parent, const core::GUID& right) {
    // The parent's index is taken before the item joins, so an item never becomes its own parent
    // by being added under itself for the first time.
    int parentIndex = core::is_null(parent) ? -1 : lastIndexOf(parent);
    items_.push_back(right);
    if (!core::is_null(parent)) edges_.emplace(parentIndex, count() - 1);
}

void RightsGraph::roots(std::vector<core::GUID>& out) {
    std::set<int> children;
    for (const auto& [parent, child] : edges_) {
        if (parent >= 0) children.insert(child);
    }
    for (int i = 0; i < count(); ++i) {
        if (children.count(i) == 0) out.push_back(items_[static_cast<size_t>(i)]);
    }
}

void RightsGraph::children(const core::GUID& right, std::vector<core::GUID>& out) {
    int index = indexOf(right);
    if (index < 0) return;
    auto [first, last] = edges_.equal_range(index);
    for (auto edge = first; edge != last; ++edge) out.push_back(item(edge->second));
}

void RightsGraph::parents(const core::GUID& right, std::vector<core::GUID>& out) {
    int index = indexOf(right);
    if (index < 0) return;
    std::set<int> seen;
    for (const auto& [parent, child] : edges_) {
        // An edge from -1 comes from a parent that was never an item: no right to name.
        if (child != index || parent < 0 || !seen.insert(parent).second) continue;
        out.push_back(item(parent));
    }
}

void RightsGraph::assign(const std::vector<core::GUID>& items, const RightsEdges& edges) {
    items_ = items;
    edges_ = edges;
}

IMDClass* RightsGraph::groupClass() {
    // The metadata service keeps its classes for the life of the process.
    auto service = core::current_service<IMDService>();
    return service ? service->findClass(key_) : nullptr;
}

}  // namespace korvane
