// Temporary-table name slots: made on first need from the batch's counter, kept afterwards.
#include "database/run/temp_table_names.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TEST(TempTableNames, SlotsGetTheBatchsNextNameOnceAndRestartWithTheBatch) {
    StatementNames names;
    names.reset();
    SqlPtr<SqlQueryLevel> level(new SqlQueryLevel());
    EXPECT_EQ(tempTableName(*level, 2, names), u"#K5TmpTable1");
    // Asking for slot 2 first grows the list to three entries, and the empty ones have no name
    // yet.
    EXPECT_EQ(level->tempTableNames, (std::vector<core::wstring>{u"", u"", u"#K5TmpTable1"}));
    EXPECT_EQ(tempTableName(*level, 2, names), u"#K5TmpTable1");
    // Numbers follow the order of first requests, not the slot index.
    EXPECT_EQ(tempTableName(*level, 0, names), u"#K5TmpTable2");
    setTempTableName(*level, u"#K5TmpTable2_L", 4);
    EXPECT_EQ(tempTableName(*level, 4, names), u"#K5TmpTable2_L");
    names.reset();
    // A new level is needed because the old one keeps its names after the reset.
    SqlPtr<SqlQueryLevel> next(new SqlQueryLevel());
    EXPECT_EQ(tempTableName(*next, 0, names), u"#K5TmpTable1");
}

}  // namespace
