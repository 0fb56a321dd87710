// EngineStructureTarget: the physical-structure target of the schema model over an engine
// connection, so that schema changes create, drop and rename tables in the storage.
#pragma once

#include <functional>

#include "interfaces/engine_connection.h"
#include "schema/physical_structure.h"

namespace korvane {

class EngineStructureTarget final : public PhysicalStructureTarget {
public:
    explicit EngineStructureTarget(IEngineConnection* engine) : engine_(engine) {}
    void createTable(const PhysicalTable& table) override;
    void createIndex(const PhysicalIndex& index) override;
    void dropTable(const core::wstring& physicalName) override;
    void renameTable(const core::wstring& oldName, const core::wstring& newName) override;
    void renameColumn(const core::wstring& tableName, const core::wstring& oldName,
                      const core::wstring& newName) override;
    // Tables that a drop passes over: where only generation copies are dropped, a table of the
    // schema whose stored name merely ends like a copy's is not one.
    void spare(std::function<bool(const core::wstring&)> spared) { spared_ = std::move(spared); }

private:
    IEngineConnection* engine_;  // not owned
    std::function<bool(const core::wstring&)> spared_;
};

}  // namespace korvane
