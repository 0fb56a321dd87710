// Shared routines of the global context.
#include "globalctx/shared_routines.h"

#include <gtest/gtest.h>

#include "schema/database_exception.h"

namespace {

using namespace korvane;

// Pins three small contracts: which error kinds count as context errors, which texts count as
// blank, and how copies of an enumeration record share reference-counted values.
TEST(SharedRoutinesTest, ContextErrorsAreKindsZeroToTwoAndFiveToSeven) {
    const struct {
        int32_t kind;
        bool context;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false},
                 {5, true}, {6, true}, {7, true}, {8, false}, {-1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(is_context_error(c.kind), c.context) << c.kind;
        // The exception must sort its kinds exactly as the free function does, so a change to one
        // needs the other.
        EXPECT_EQ(DataBaseException(c.kind, u"detail").isForScriptAuthor(), c.context) << c.kind;
    }
}

TEST(SharedRoutinesTest, BlankTexts) {
    const struct {
        const char16_t* text;
        bool blank;
    } cases[] = {{u"", true}, {u" \t ", true}, {u" a ", false}, {u"\n\r", true}, {u"б", false}};
    for (const auto& c : cases) EXPECT_EQ(korvane::is_blank(c.text), c.blank);
}

TEST(SharedRoutinesTest, EnumInfoCopiesShareTheirValues) {
    auto* v = new MDEnumValue();
    v->addRef();
    {
        MDEnumInfo info;
        info.values.push_back(v);  // takes the reference
        v->addRef();
        // The added and released reference cancel out, leaving the count at 1, held by info.
        v->release();
        {
            // The count goes 1, then 2 with copy, then 3 with other; the end of this block drops
            // it back to 1.
            MDEnumInfo copy(info);
            EXPECT_EQ(v->refCount.load(), 2);
            MDEnumInfo other;
            other = copy;
            EXPECT_EQ(v->refCount.load(), 3);
            other = other;  // self-assignment keeps the count
            EXPECT_EQ(v->refCount.load(), 3);
        }
        EXPECT_EQ(v->refCount.load(), 1);
    }
    // The last holder went: the record was deleted (ASan would report a leak otherwise).
}

}  // namespace
