// UTF-8 file streams: every code point through a memory file, byte-order marks, invalid input,
// and units that straddle write calls, read blocks and byte blocks.
#include <gtest/gtest.h>

#include <string>

#include "memory_file_support.h"
#include "platform/core/exception.h"
#include "platform/core/file.h"
#include "platform/core/utf8_input_file_stream.h"
#include "platform/core/utf8_output_file_stream.h"

namespace {

using core::wstring;

using core_test::file_bytes;
using core_test::file_with;

// A read that gives less than a full block is taken as the end, so the stream must fill the block
// whenever more text follows. A text that is an exact multiple of the block size takes one more
// read, which gives 0.
wstring read_in_blocks(core::IFile* file, size_t blockSize) {
    core::UTF8_InputFileStream in(file);
    wstring text;
    std::u16string block(blockSize, u'\0');
    for (;;) {
        size_t n = in.read(block.data(), blockSize);
        text.append(block.data(), n);
        if (n < blockSize) break;
    }
    return text;
}

// Covers U+0001 to U+FFFF without the surrogate range, and above that takes steps of 97 to keep
// the text at a manageable size.
wstring every_scalar_value() {
    wstring text;
    for (uint32_t c = 1; c <= 0x10FFFF; c += (c < 0x10000 ? 1 : 97)) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (c < 0x10000) {
            text.push_back(static_cast<char16_t>(c));
        } else {
            // The 20 bits above 0x10000 are split into two halves of ten. 0x10061, the second
            // value past the boundary, gives D800 and DC61.
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return text;
}

TEST(Utf8FileStreams, EveryCodePointRoundTripsAcrossBlockSizes) {
    // The text begins with U+0001, so the U+FEFF further on is ordinary content and must come back
    // instead of being dropped as a mark.
    const wstring text = every_scalar_value();
    auto file = core::create_memory_file();
    {
        core::UTF8_OutputFileStream out(file.get(), 1);
        // Odd write sizes split surrogate pairs between calls.
        for (size_t at = 0; at < text.size(); at += 333) out.write(core::wstring_view(text).substr(at, 333));
        out.setFile(nullptr);
    }
    EXPECT_EQ(file_bytes(file.get()), core::to_utf8(text));
    for (size_t blockSize : {size_t(1), size_t(2), size_t(1023), size_t(1024), size_t(5000)}) {
        // Each round reads the same file again from its start; without the seek the second round
        // would begin at the end.
        file->seek(0, core::seek_begin);
        EXPECT_TRUE(read_in_blocks(file.get(), blockSize) == text) << blockSize;
    }
}

TEST(Utf8FileStreams, InputSkipsOneLeadingByteOrderMark) {
    // One mark at the very start is dropped; a second one, or one after other text, is kept as
    // U+FEFF. The literals are split after the mark because a hex escape runs on as long as hex
    // digits follow and would take in "abc".
    const std::pair<std::string, wstring> cases[] = {
        {"\xEF\xBB\xBF"
         "abc",
         u"abc"},
        {"\xEF\xBB\xBF", u""},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         u"\xFEFF"
         u"a"},
        {"a\xEF\xBB\xBF", u"a\xFEFF"},
        {"ab", u"ab"},
        {"", u""},
    };
    for (const auto& [bytes, expected] : cases) {
        auto file = file_with(bytes);
        EXPECT_TRUE(read_in_blocks(file.get(), 1024) == expected) << bytes;
    }
}

TEST(Utf8FileStreams, ByteOrderMarkAcrossTinyReads) {
    // A base file that gives one byte per read still has its mark recognised.
    struct Trickle : core::IFile {
        std::string bytes = "\xEF\xBB\xBFxy";
        size_t at = 0;
        core::HRESULT queryInterface(const core::GUID&, void**) override { return core::E_FAIL; }
        uint32_t addRef() override { return 1; }
        // The object lives on the stack, so counting references must not destroy it; both counters
        // simply answer 1.
        uint32_t release() override { return 1; }
        core::URL url() override { return core::URL(); }
        uint32_t read(void* b, uint32_t n) override {
            // A result of 0 means the end of the file. Since a read of one byte is not the end,
            // the stream has to gather three reads before it can recognise the mark.
            if (n == 0 || at >= bytes.size()) return 0;
            static_cast<char*>(b)[0] = bytes[at++];
            return 1;
        }
        void write(const void*, uint32_t) override {}
        void flush() override {}
        uint64_t seek(int64_t, int) override { return at; }
        void setEndOfFile() override {}
    } trickle;
    core::UTF8_InputFileStream in(&trickle);
    EXPECT_EQ(in.get(), u'x');
    EXPECT_EQ(in.get(), u'y');
    EXPECT_EQ(in.get(), -1);
}

TEST(Utf8FileStreams, InvalidInputRaisesWithTheOffset) {
    // The error names the byte where the bad sequence begins, not where it was noticed: the
    // cut-off C3 is reported at byte 1. Also refused are the overlong form C0 80, an encoded
    // surrogate, and a value above U+10FFFF. The offset counts the mark, so after its three bytes
    // and "a" the stray 80 is byte 4.
    const std::pair<std::string, const char*> cases[] = {
        {"ab\xFF", "byte 2"},
        {"a\xC3", "byte 1"},
        {"\xC0\x80", "byte 0"},
        {"\xED\xA0\x80", "byte 0"},
        {"\xF4\x90\x80\x80", "byte 0"},
        {"\xEF\xBB\xBF"
         "a\x80",
         "byte 4"},
    };
    for (const auto& [bytes, where] : cases) {
        auto file = file_with(bytes);
        try {
            read_in_blocks(file.get(), 1024);
            ADD_FAILURE() << "no error for " << bytes;
        } catch (const core::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
        }
    }
}

TEST(Utf8FileStreams, OutputWritesLoneSurrogatesAsReplacement) {
    auto file = core::create_memory_file();
    core::UTF8_OutputFileStream out(file.get());
    out.write(u"a\xDC00");
    // A high surrogate at the end of a call may be the first half of a pair, so it cannot be
    // judged before the next call. Here "b" follows and the surrogate becomes U+FFFD ahead of it.
    // The last one has no successor, and closing the stream must settle it.
    out.write(u"\xD800");
    out.write(u"b\xD800");
    out.close();
    EXPECT_EQ(file_bytes(file.get()),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

TEST(Utf8FileStreams, OutputWithoutFileRaises) {
    core::UTF8_OutputFileStream out;
    EXPECT_THROW(out.write(u"x"), core::Exception);
}

TEST(Utf8FileStreams, ReadsFromTheCurrentPosition) {
    auto file = file_with("skip\xEF\xBB\xBFtext");
    // The stream starts at byte 4, right where the mark stands, so "leading" means the first bytes
    // this stream reads and not the first bytes of the file.
    file->seek(4, core::seek_begin);
    EXPECT_TRUE(read_in_blocks(file.get(), 1024) == u"text");
}

}  // namespace
