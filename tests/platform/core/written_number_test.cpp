// core::written_number: the value of a number text at the scale it is written with.
#include "platform/core/written_number.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/numeric.h"

namespace {

using core::Numeric;

TEST(WrittenNumberTest, KeepsTheDecimalsAsWritten) {
    const struct {
        std::string text;
        std::string value;  // the canonical text of the value
        int scale;
    } cases[] = {
        {"12.50", "12.5", 2},
        {"-3", "-3", 0},
        {"1.", "1", 0},
        {"0.000", "0", 3},
        {"-0.10", "-0.1", 2},
        {"007.250", "7.25", 3},
        // 36 integer digits leave room for two decimals only: the third is cut, the value stays.
        {std::string(36, '9') + ".500", std::string(36, '9') + ".5", 2},
        {"0." + std::string(40, '0'), "0", 38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Numeric number = core::written_number(core::ascii_to_wide(c.text));
        EXPECT_EQ(number.toAscii(), c.value);
        EXPECT_EQ(number.scale(), c.scale);
    }
}

TEST(WrittenNumberTest, BadTextIsTheNumericError) {
    const std::string texts[] = {"", "1.2.3", "12abc", "1e5", std::string(39, '1')};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_THROW(core::written_number(core::ascii_to_wide(text)), core::NumericException);
    }
}

}  // namespace
