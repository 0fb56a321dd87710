// korvane::ObjectRights: the values of the rights of one metadata object in one role's table.
#pragma once

#include <map>

#include "interfaces/rights.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/object.h"
#include "platform/core/serializable_object.h"

namespace korvane {

// Values are 1 (granted) or -1 (denied); a right without a value reads as -1: a role grants only
// what its table stores (fail closed). Setting a value walks
// the object's rights graph: a grant reaches the rights it depends on, a denial the rights that
// depend on it. Each walk visits a right once, so a cyclic graph ends too. Without a graph (a map
// loaded but not yet bound) a value is stored alone.
class ObjectRights : public core::Implements<IObjectRights, core::ISerializableObject> {
public:
    static core::InterfacePtr<ObjectRights> create();

    // IObjectRights
    core::InterfacePtr<IRightsGraph> graph() override { return graph_; }
    void set(const core::GUID& rightId, int value) override;
    int get(const core::GUID& rightId) override;

    // ISerializableObject: the block is only ever written inside its table, so no class id.
    const core::GUID* classId() override { return &core::null_guid; }
    void save(core::IOutPersistenceStorage* storage) override;
    void load(core::IInPersistenceStorage* storage) override;

    // Binds the map to a graph: a map with values keeps those of the graph's rights (rights that
    // left the graph go, rights new to it stay without a value, so denied); an empty map takes the
    // values of the graph's rights from `source`, or stays empty without one.
    void bindGraph(IRightsGraph* graph, IObjectRights* source);

    // The block {0, right, value, right, value, ...}: every right of the graph (when bound), -1 for
    // those without a value, and the values held beside them.
    void saveTo(core::ListOutStream& out) const;
    // Adds the values of a block (a repeated right takes its last value); skips later items.
    void loadFrom(core::ListInStream& in);

    const std::map<core::GUID, int32_t>& values() const { return values_; }

private:
    static constexpr unsigned block_version = 0;

    core::InterfacePtr<IRightsGraph> graph_;
    std::map<core::GUID, int32_t> values_;  // ordered, so that saved blocks do not vary
};

}  // namespace korvane
