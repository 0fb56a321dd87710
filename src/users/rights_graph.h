// korvane::RightsGraph: a set of rights with the edges of their dependencies, under a key.
#pragma once

#include "interfaces/rights.h"
#include "platform/core/object.h"

namespace korvane {

// Items keep their insertion order and may repeat; an item is found by its first index, edges
// are added from the last index of the parent. Graphs are meant to be acyclic, but every walk over
// them (here and in the rights tables) terminates on a cycle as well.
class RightsGraph : public core::Implements<IRightsGraph, IRightsGroupClass> {
public:
    static core::InterfacePtr<RightsGraph> create(const core::GUID& key);

    core::GUID key() override { return key_; }
    int count() override { return static_cast<int>(items_.size()); }
    core::GUID item(int index) override;
    int indexOf(const core::GUID& right) override;
    void items(std::vector<core::GUID>& out) override { out = items_; }
    void add(const core::GUID& parent, const core::GUID& right) override;
    void roots(std::vector<core::GUID>& out) override;
    void children(const core::GUID& right, std::vector<core::GUID>& out) override;
    void parents(const core::GUID& right, std::vector<core::GUID>& out) override;
    void assign(const std::vector<core::GUID>& items, const RightsEdges& edges) override;

    // IRightsGroupClass
    IMDClass* groupClass() override;

private:
    int lastIndexOf(const core::GUID& right) const;

    core::GUID key_{};
    std::vector<core::GUID> items_;
    RightsEdges edges_;
};

}  // namespace korvane
