// Values to persistent text and back, in memory and in files, through the platform's storages.
#include <gtest/gtest.h>

#include "globalctx/value_serialization.h"
#include "platform/core/scom_process.h"
#include "platform/core/text.h"
#include "platform/host/process_bootstrap.h"

namespace {

using namespace core;
using namespace korvane;

class ValueSerializationTest : public ::testing::Test {
  protected:
    void SetUp() override { process_ = host::start_process(); }
    void TearDown() override { host::stop_process(*process_); }
    InterfacePtr<SCOM_Process> process_;
};

TEST_F(ValueSerializationTest, TextRoundTrips) {
    for (const Value& value : {Value(u"Привет"), Value(12), Value(true), Value(), Value(u""), Value(Date(2024, 2, 29))}) {
        SCOPED_TRACE(to_utf8(value.toText()));
        wstring text;
        value_to_string_internal(value, text);
        GenericValue back;
        value_from_string_internal(text, back);
        EXPECT_EQ(back, value);
    }
}

TEST_F(ValueSerializationTest, MalformedTextRaises) {
    GenericValue back;
    EXPECT_THROW(value_from_string_internal(u"{no value", back), Exception);
}

}  // namespace
