// EngineStructureTarget: the physical-structure target of the schema model over an engine
// connection, so that schema changes create, drop and rename tables in the storage.
#pragma once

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

  private:
    IEngineConnection* engine_;  // not owned
};

}  // namespace korvane
