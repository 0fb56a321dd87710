// The columns of UNION parts: a column whose value takes another number of storage columns than
// the first part's column at its position is refused.
#include <gtest/gtest.h>

#include "database/parser/parse_support.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

TEST(SqlUnionColumns, StorageColumnCountsMustAgree) {
    const struct {
        const char16_t* text;
        int32_t message;
    } cases[] = {
        {u"SELECT R FROM T UNION ALL SELECT RA FROM T", 355},
        {u"SELECT RC FROM T UNION ALL SELECT B FROM T", 355},
        {u"SELECT R FROM T UNION ALL SELECT R FROM T", 0},
        {u"SELECT A FROM T UNION ALL SELECT B FROM T", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        EXPECT_EQ(select_error(c.text), c.message);
    }
}

}  // namespace
