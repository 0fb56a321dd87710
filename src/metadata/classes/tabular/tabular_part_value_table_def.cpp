// The script definition of tabular-part value tables.
#include "metadata/classes/tabular/tabular_part_value_table_def.h"

#include <vector>

#include "platform/core/type_ids.h"
#include "platform/core/vt_context_def_base.h"

namespace korvane {

// Builds the method table on the first call by copying the platform's entries and appending three;
// the constructor hands its address to the base class, and name lookups go through that base after
// a language check. The vector and the descriptor pointing into it are function statics, so the
// pointer given to setTables stays valid after the constructor returns.
const core::ContextTables& tabular_part_table_methods() {
    static const std::vector<core::ContextMethodDef> methods = [] {
        const core::ContextTables& platform = core::vt_context_tables;
        std::vector<core::ContextMethodDef> all(platform.methods, platform.methods + platform.methodCount);
        // Position is the method number: after fourteen platform entries, GroupBy lands at 14,
        // matching tp_group_by, so the order here must follow TabularPartMethod.
        all.push_back({{u"GroupBy", u"Свернуть"}, 2, false});
        all.push_back({{u"Load", u"Загрузить"}, 1, false});
        all.push_back({{u"Unload", u"Выгрузить"}, 0, true});
        return all;
    }();
    static const core::ContextTables tables{nullptr, 0, methods.data(), static_cast<int32_t>(methods.size())};
    return tables;
}

TabularPartValueTableDef::TabularPartValueTableDef() { setTables(&tabular_part_table_methods()); }

const char16_t* TabularPartValueTableDef::getMethodName(int32_t method, int32_t lang) {
    if (lang != 0 && lang != 1) return nullptr;
    return ContextDefCore::getMethodName(method, lang);
}

bool TabularPartValueTableDef::getMethodReturnType(int32_t method, core::TypeDomainPattern& out) {
    // Any other method returns false and leaves out untouched.
    if (method != tp_unload) return false;
    out = core::TypeDomainPattern(core::type_id_value_table);
    return true;
}

}  // namespace korvane
