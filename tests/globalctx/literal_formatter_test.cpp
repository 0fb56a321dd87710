// The literal formatter over a fake value-literal codec.
#include "globalctx/literal_formatter.h"

#include <gtest/gtest.h>

#include <functional>

#include "fakes/fake_value_literal_codec.h"
#include "platform/core/scom_process.h"

namespace {

using namespace core;

// The process starts with no codec class registered, so a test decides whether the formatter can
// find a codec by calling registerCodec or leaving it out.
class LiteralFormatterTest : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = SCOM_Process::create();
        set_current_process(process_.get());
    }
    // TearDown runs before the fixture's members are destroyed, so the current-process pointer is
    // cleared while process_ still holds the object.
    void TearDown() override { set_current_process(nullptr); }
    void registerCodec() {
        // Static, so the record's address stays valid for as long as a process object may refer to
        // it.
        static const SCOM_ClassRecord record =
            make_class_record(korvane::CLSID_ValueLiteralCodec, &create_instance<fakes::FakeValueLiteralCodec>);
        // A failed ASSERT returns from this helper only; the test that called it goes on.
        ASSERT_EQ(process_->registerClass(record), S_OK);
    }
    InterfacePtr<SCOM_Process> process_;
};

TEST_F(LiteralFormatterTest, TextAndLiteralsInOrder) {
    registerCodec();
    korvane::LiteralFormatter f;
    EXPECT_FALSE(f.hasText());
    f.appendText(u"");
    EXPECT_TRUE(f.hasText()) << "the first append makes the text, an empty one too";
    EXPECT_EQ(f.text(), u"");
    f.appendText(u" SELECT ");
    f.appendLiteral(Value(12));
    f.appendText(u", ");
    f.appendLiteral(Value(u"say \"hi\""));
    f.appendText(u", ");
    f.appendStringLiteral(u"x");
    EXPECT_TRUE(f.hasText());
    // Text pieces go in unchanged, the leading space included; the number stands bare, and a
    // string gets outer quotes with each inner quote doubled.
    EXPECT_EQ(f.text(), u" SELECT 12, \"say \"\"hi\"\"\", \"x\"");
}

// The codec takes a string's length as an int: a longer text is refused whole rather than cut to
// its length modulo 2^32. (The view is never read: its length alone is refused.)
TEST_F(LiteralFormatterTest, AStringLiteralBeyondTheCodecsLengthIsRefused) {
    registerCodec();
    // As a 32-bit int the first length would turn negative, and the second would be cut to 1 and
    // pass as the plain text x.
    const size_t lengths[] = {(size_t(1) << 31), (size_t(1) << 32) + 1};
    for (size_t length : lengths) {
        korvane::LiteralFormatter f;
        f.appendText(u"SELECT ");
        EXPECT_THROW(f.appendStringLiteral(core::wstring_view(u"x", length)), Exception) << length;
        EXPECT_EQ(f.text(), u"SELECT ") << length;
    }
}

TEST_F(LiteralFormatterTest, WithoutACodecTextAppendsAndEveryValueAppendIsRefused) {
    struct Case {
        const char* what;
        std::function<void(korvane::LiteralFormatter&)> append;
    };
    const Case cases[] = {
        {"appendLiteral", [](korvane::LiteralFormatter& f) { f.appendLiteral(Value(12)); }},
        {"appendRefLiteral", [](korvane::LiteralFormatter& f) { f.appendRefLiteral(korvane::TableRecordRef{}); }},
        {"appendInt32", [](korvane::LiteralFormatter& f) { f.appendInt32(7); }},
        {"appendBoolLiteral", [](korvane::LiteralFormatter& f) { f.appendBoolLiteral(true); }},
        {"appendStringLiteral", [](korvane::LiteralFormatter& f) { f.appendStringLiteral(u"x"); }},
    };
    // A fresh formatter for each row, so that text left by one refused append cannot hide what the
    // next one does.
    for (const Case& c : cases) {
        korvane::LiteralFormatter f;
        f.appendText(u"SELECT 1");
        EXPECT_THROW(c.append(f), Exception) << c.what;
        EXPECT_EQ(f.text(), u"SELECT 1") << c.what;
    }
}

}  // namespace
