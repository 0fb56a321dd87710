// Per-batch names: aliases and temporary tables numbered from 1, again from 1 in the next batch.
#include "stmttext/statement_names.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(StatementNames, NumbersRestartWithEveryBatch) {
    StatementNames names;
    EXPECT_EQ(core::to_utf8(names.newTempTableName()), "#K5TmpTable1");
    EXPECT_EQ(core::to_utf8(names.newColumnAlias()), "f_1");
    EXPECT_EQ(core::to_utf8(names.newTempTableName()), "#K5TmpTable2");
    core::wstring out = u"x AS ";
    names.appendColumnAlias(out);
    EXPECT_EQ(core::to_utf8(out), "x AS f_2");
    names.reset();
    EXPECT_EQ(core::to_utf8(names.newTempTableName()), "#K5TmpTable1");
    EXPECT_EQ(core::to_utf8(names.newColumnAlias()), "f_1");
}

}  // namespace
}  // namespace korvane
