// The text manager: texts pass through UTF-8 streams and strings unchanged, and read or write
// failures answer false without touching the held text.
#include "platform/core/text_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "memory_file_support.h"
#include "platform/core/exception.h"
#include "platform/core/file.h"
#include "platform/core/object.h"
#include "platform/core/utf8_input_file_stream.h"
#include "platform/core/utf8_output_file_stream.h"

namespace {

using core::wstring;

using core_test::file_bytes;
using core_test::file_with;

// A file that refuses every write, as a read-only open does.
class ReadOnlyFile : public core::Implements<core::IFile> {
public:
    core::URL url() override { return core::URL(); }
    uint32_t read(void*, uint32_t) override { return 0; }
    void write(const void*, uint32_t) override { throw core::FileException(4, u""); }
    void flush() override {}
    uint64_t seek(int64_t, int) override { return 0; }
    void setEndOfFile() override {}
};

TEST(TextManagerTest, TextPassesThroughStreamsUnchanged) {
    // Line ends, a zero unit and text longer than one read block all stay as they are.
    std::string body = "first\r\nвторая\n\tthird";
    body.push_back('\0');
    body += std::string(3000, 'x') + "\xF0\x9F\x98\x80";
    core::TextManager manager;
    {
        auto source = file_with("\xEF\xBB\xBF" + body);
        core::UTF8_InputFileStream in(source.get());
        ASSERT_TRUE(manager.load(in));
    }
    EXPECT_EQ(core::to_utf8(manager.text()), body);

    auto target = core::create_memory_file();
    core::UTF8_OutputFileStream out(target.get());
    ASSERT_TRUE(manager.save(out));
    EXPECT_EQ(file_bytes(target.get()), body);

    wstring copy;
    ASSERT_TRUE(manager.save(copy));
    core::TextManager other;
    ASSERT_TRUE(other.load(copy));
    EXPECT_EQ(other.text(), manager.text());
    other.clearText();
    EXPECT_TRUE(other.text().empty());
}

TEST(TextManagerTest, FailuresAnswerFalseAndKeepTheText) {
    core::TextManager manager(u"kept");
    auto broken = file_with("valid start \xC3 then not a continuation");
    core::UTF8_InputFileStream in(broken.get());
    EXPECT_FALSE(manager.load(in));
    EXPECT_EQ(manager.text(), u"kept");

    auto readOnly = core::make_object<ReadOnlyFile, core::IFile>();
    core::UTF8_OutputFileStream out(readOnly.get());
    EXPECT_FALSE(manager.save(out));
    EXPECT_EQ(manager.text(), u"kept");
}

}  // namespace
