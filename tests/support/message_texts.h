// The host's texts of a list of messages, compared whole with what a test expects of them in both
// languages: a changed, missing or extra text of any row fails with the whole table shown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/host/message_table.h"

namespace test_support {

struct MessageTexts {
    unsigned id;
    const char16_t* english;
    const char16_t* russian;
};

template <size_t N>
void expect_message_texts(const MessageTexts (&rows)[N]) {
    using Row = std::tuple<unsigned, std::u16string, std::u16string>;
    std::vector<Row> expected, actual;
    for (const MessageTexts& m : rows) {
        expected.emplace_back(m.id, m.english, m.russian);
        const char16_t* english = host::message_text(m.id, 0);
        const char16_t* russian = host::message_text(m.id, 1);
        actual.emplace_back(m.id, english ? english : u"(none)", russian ? russian : u"(none)");
    }
    EXPECT_EQ(actual, expected);
}

}  // namespace test_support
