// Values nested deep, written and read on threads of 1 MB and 256 KB (scripts may run on such
// threads): what ValueToFile writes on a thread ValueFromFile reads on that thread, a write the
// read would refuse is refused itself, and each refusal says its reason, the limit or the
// thread's stack, in the same words for writing and reading.
#include <gtest/gtest.h>

#include "globalctx/value_serialization.h"
#include "infobase/infobase_test_support.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/scom_process.h"
#include "platform/core/text.h"
#include "platform/core/value_list.h"
#include "platform/host/process_bootstrap.h"
#include "support/small_stack.h"

namespace {

using namespace core;
using namespace korvane;

const wstring beyond_the_limit = u"the value is nested too deeply (more than 1000 levels)";
const wstring beyond_the_stack = u"the value is nested too deeply for the stack of this thread";

// `levels` value lists, each holding the next; Undefined in the last. Each list is two levels of
// the saved form: the list and its item.
Value nested(int levels) {
    Value value;
    for (int i = 0; i < levels; ++i) {
        InterfacePtr<IValueList> list;
        create_value_list_instance(nullptr, IValueList::iid, list.putVoid());
        list->add(value_list_item(value));
        value = Value(list);
    }
    return value;
}

class NestedValueFilesTest : public ::testing::Test {
protected:
    void SetUp() override { process_ = host::start_process(); }
    void TearDown() override { host::stop_process(*process_); }
    InterfacePtr<SCOM_Process> process_;
    infobase_test::TempDir dir_;
};

TEST_F(NestedValueFilesTest, WhatAThreadWritesItReadsBackAndARefusalSaysWhy) {
    const wstring file = from_utf8(dir_.file("value.txt"));
    for (size_t stack : {size_t(1) << 20, size_t(256) << 10}) {
        std::vector<int> refused;
        for (int lists : {150, 300, 600, value_nesting_limit + 1}) {
            SCOPED_TRACE(std::to_string(lists) + " lists on a stack of " + std::to_string(stack));
            const Value value = nested(lists);
            korvane::testing::run_on_stack(stack, [&] {
                wstring refusal;
                try {
                    if (!value_to_file(file, value)) refusal = u"not written";
                } catch (const Exception& e) {
                    refusal = e.text();
                }
                if (!refusal.empty()) {
                    // Within the limit the thread's stack is the reason; past it, whichever of the
                    // two the write met first.
                    if (refusal != beyond_the_stack) {
                        EXPECT_EQ(refusal, beyond_the_limit);
                        EXPECT_GT(lists, value_nesting_limit);
                    }
                    refused.push_back(lists);
                    return;
                }
                GenericValue back;
                ASSERT_TRUE(value_from_file(file, back)) << "written and not read";
                int depth = 0;
                for (Value at = back; at.isObject(); ++depth) at = at.getObject<IValueList>()->itemAt(0)->value();
                EXPECT_EQ(depth, lists);
            });
        }
        EXPECT_FALSE(refused.empty()) << "past the limit too";
    }
}

// A text written on a large stack and read on a small one: the reader names the thread's stack.
TEST_F(NestedValueFilesTest, AReadThatTheStackCannotHoldSaysSo) {
    wstring text;
    // 950 levels, within the limit (a list is one level); a stack of 128 KB holds far fewer in any
    // build (at 256 KB an optimised build reads 450 levels).
    value_to_string_internal(nested(value_nesting_limit - 50), text);
    korvane::testing::run_on_stack(size_t(128) << 10, [&] {
        GenericValue back;
        try {
            value_from_string_internal(text, back);
            ADD_FAILURE() << "read";
        } catch (const ListStreamException& e) {
            EXPECT_EQ(e.reason(), beyond_the_stack);
        }
    });
}

}  // namespace
