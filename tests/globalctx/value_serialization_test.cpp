// Values to persistent text and back, in memory and in files, through the platform's storages.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "globalctx/value_serialization.h"
#include "infobase/infobase_test_support.h"
#include "platform/core/step_points.h"
#include "platform/core/scom_process.h"
#include "platform/core/text.h"
#include "platform/host/process_bootstrap.h"
#include "support/child_process.h"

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

// The step a child writer kills itself at.
const char* value_kill_step = nullptr;

void kill_value_writer_at(const char* step) {
    if (value_kill_step != nullptr && std::strcmp(step, value_kill_step) == 0) ::raise(SIGKILL);
}

// A writer killed (SIGKILL, in a child process) at each step of ValueToFile leaves the older
// value or the new one, whole and readable, with the file's mode; the next write succeeds.
TEST_F(ValueSerializationTest, AWriterKilledAtEachStepLeavesAWholeValue) {
    infobase_test::TempDir dir;
    const std::string path = dir.file("value.txt");
    const wstring fileName = from_utf8(path);
    const Value older(u"older");
    const Value newer(wstring(200000, u'ж'));
    struct Case {
        const char* step;
        bool newerStays;
    };
    for (const Case& c : {Case{"replace_whole.written", false}, Case{"replace_whole.renamed", true}}) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(value_to_file(fileName, older));
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        {
            test_support::ChildProcess child([&] {
                value_kill_step = c.step;
                core::set_step_observer(&kill_value_writer_at);
                value_to_file(fileName, newer);
                test_support::child_say("finished");
            });
            EXPECT_EQ("", child.readLine()) << "the writer passed the step";
        }
        GenericValue back;
        ASSERT_TRUE(value_from_file(fileName, back));
        EXPECT_EQ(back, c.newerStays ? newer : older);
        struct stat info = {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);

        ASSERT_TRUE(value_to_file(fileName, newer));
        ASSERT_TRUE(value_from_file(fileName, back));
        EXPECT_EQ(back, newer);
    }
}

}  // namespace
