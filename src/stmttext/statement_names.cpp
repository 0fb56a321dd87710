// Per-batch names of column aliases and temporary tables.
#include "stmttext/statement_names.h"

#include <string>

namespace korvane {

// Hands out names from two independent counters, one for aliases and one for temporary tables.
// Each call raises its counter before writing it, so right after reset() the names are f_1 and
// #K5TmpTable1, never the unnumbered key table.
void StatementNames::reset() {
    aliases_ = 0;
    tempTables_ = 0;
}

core::wstring StatementNames::newColumnAlias() {
    core::wstring out;
    appendColumnAlias(out);
    return out;
}

void StatementNames::appendColumnAlias(core::wstring& out) {
    out.append(u"f_");
    out.append(core::ascii_to_wide(std::to_string(++aliases_)));
}

core::wstring StatementNames::newTempTableName() {
    core::wstring out = key_temp_table_name;
    out.append(core::ascii_to_wide(std::to_string(++tempTables_)));
    return out;
}

}  // namespace korvane
