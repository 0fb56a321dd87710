// The names a batch of statements makes: column aliases "f_1", "f_2", ... and temporary tables
// "#K5TmpTable1", ...; both counters start again with every batch.
#pragma once

#include <cstdint>

#include "platform/core/wstring.h"

namespace korvane {

// The key table of an UPDATE or DELETE through keys (no number).
inline constexpr char16_t key_temp_table_name[] = u"#K5TmpTable";

class StatementNames {
public:
    // Called at the start of every batch.
    void reset();
    core::wstring newColumnAlias();
    void appendColumnAlias(core::wstring& out);
    core::wstring newTempTableName();

private:
    uint32_t aliases_ = 0;
    uint32_t tempTables_ = 0;
};

}  // namespace korvane
