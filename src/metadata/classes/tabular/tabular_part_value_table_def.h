// korvane::TabularPartValueTableDef: the script definition of tabular-part value tables: the
// platform value table's methods 0-13, then GroupBy (14), Load (15) and Unload (16).
#pragma once

#include "platform/core/context_def_core.h"
#include "platform/core/context_def_ext_core.h"
#include "platform/core/context_tables.h"
#include "platform/core/object.h"

namespace korvane {

// The method numbers the table adds after the platform's.
enum TabularPartMethod : int32_t { tp_group_by = 14, tp_load = 15, tp_unload = 16, tp_method_count = 17 };

// The seventeen methods (the platform's fourteen, then the table's three).
const core::ContextTables& tabular_part_table_methods();

class TabularPartValueTableDef final : public core::Implements<core::ContextDefCore, core::ContextDefExtCore> {
public:
    TabularPartValueTableDef();
    core::HRESULT finalConstruct() override { return fillNameCaches(); }

    // Names in English (0) and Russian (1) only.
    const char16_t* getMethodName(int32_t method, int32_t lang) override;
    // Unload answers a value table.
    bool getMethodReturnType(int32_t method, core::TypeDomainPattern& out) override;
};

}  // namespace korvane
