// Object rights: values by right, their propagation over the rights graph, and their block.
#include "users/object_rights.h"

#include <set>
#include <vector>

#include "platform/core/persistence_storage.h"

namespace korvane {

core::InterfacePtr<ObjectRights> ObjectRights::create() { return core::InterfacePtr<ObjectRights>(new ObjectRights()); }

int ObjectRights::get(const core::GUID& rightId) {
    // Fail closed: a right the table never stored is not granted.
    auto found = values_.find(rightId);
    return found == values_.end() ? -1 : found->second;
}

void ObjectRights::set(const core::GUID& rightId, int value) {
    if (value != -1 && value != 0 && value != 1) return;
    const int32_t stored = value == -1 ? -1 : 1;
    const bool towardChildren = stored == -1;
    // Depth first, as the rights were added; `visited` ends the walk on a cycle.
    std::set<core::GUID> visited;
    std::vector<core::GUID> pending{rightId};
    while (!pending.empty()) {
        core::GUID right = pending.back();
        pending.pop_back();
        if (!visited.insert(right).second) continue;
        values_[right] = stored;
        if (!graph_) continue;
        std::vector<core::GUID> next;
        if (towardChildren) {
            graph_->children(right, next);
        } else {
            graph_->parents(right, next);
        }
        pending.insert(pending.end(), next.rbegin(), next.rend());
    }
}

void ObjectRights::bindGraph(IRightsGraph* graph, IObjectRights* source) {
    graph_ = core::InterfacePtr<IRightsGraph>(graph);
    std::vector<core::GUID> items;
    if (graph != nullptr) graph->items(items);
    std::map<core::GUID, int32_t> bound;
    for (const core::GUID& right : items) {
        if (!values_.empty()) {
            // A right the map holds keeps its value; a right new to the graph stays without one,
            // so it is denied until the role grants it.
            auto old = values_.find(right);
            if (old != values_.end()) bound.emplace(right, old->second);
        } else if (source != nullptr) {
            const int32_t value = source->get(right);
            if (value == 1 || value == -1) bound.emplace(right, value);
        }
    }
    values_ = std::move(bound);
}

void ObjectRights::saveTo(core::ListOutStream& out) const {
    // Every right of the object's graph is written, -1 for those not granted: a reader that takes a
    // missing right as granted reads the same denials as this one.
    std::map<core::GUID, int32_t> written = values_;
    if (graph_) {
        std::vector<core::GUID> items;
        graph_->items(items);
        for (const core::GUID& right : items) written.emplace(right, -1);
    }
    out.putBeginOfList();
    out.put(block_version);
    for (const auto& [right, value] : written) {
        out.put(right);
        out.put(static_cast<long>(value));
    }
    out.putEndOfList();
}

void ObjectRights::loadFrom(core::ListInStream& in) {
    in.getBeginOfList();
    in.getUnsigned();  // the version: every version so far holds pairs
    while (in.hasMoreItems()) {
        core::GUID right = in.getGUID();
        values_[right] = in.getInt();
    }
    in.getEndOfList();
}

void ObjectRights::save(core::IOutPersistenceStorage* storage) { saveTo(storage->stream()); }

void ObjectRights::load(core::IInPersistenceStorage* storage) { loadFrom(storage->stream()); }

}  // namespace korvane
