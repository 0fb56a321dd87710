// The value-literal codec: every literal it writes reads back through the lexer as one token whose
// text gives back the value; long binaries become parameters; save and load keep the parameters.
#include "database/parser/value_literal_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "database/parser/lexer.h"
#include "fakes/marked_messages.h"
#include "platform/core/binary_data.h"
#include "platform/core/object.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"
#include "schema/database_exception.h"

using namespace korvane;

namespace {

// The first token of a text with its value, plus the token total. A literal that reads back
// properly has a count of 1; the end token is not counted.
struct Read {
    int32_t token;
    core::wstring text;
    size_t count;  // tokens in the whole text
};

Read read_back(const core::wstring& text) {
    core::WideStringStream stream(text);
    SqlInputReader reader;
    reader.setSource(&stream);
    SqlLexer lexer(reader);
    lexer.reset();
    // Braced initializers are evaluated left to right, so nextToken() has run before tokenText()
    // is asked for that token's text. With parentheses or separate reordering the text could
    // belong to no token yet.
    Read r{lexer.nextToken(), lexer.tokenText(), 0};
    // Counting starts with the token already read, so an empty text gives 0 and a single literal
    // gives 1.
    for (int32_t t = r.token; t != tok_end; t = lexer.nextToken()) ++r.count;
    return r;
}

// Turns the text of a binary literal back into bytes. It expects valid hex digits after a
// two-character prefix and does not check them; an odd last digit would be dropped.
std::vector<uint8_t> hex_bytes(const core::wstring& text) {
    std::vector<uint8_t> out;
    // Setting bit 32 folds upper case to lower, so both cases work: `B` becomes `b` and gives 11.
    // The pair `AB` is then 10 * 16 + 11 = 171.
    auto digit = [](char16_t c) { return c <= u'9' ? c - u'0' : (c | 32) - u'a' + 10; };
    // Starting at 2 skips the `0x`, and testing i + 1 keeps the second digit of a pair inside the
    // text. A bare `0x` gives no bytes.
    for (size_t i = 2; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
    return out;
}

// The framework builds a new fixture for each test, so every test starts with its own codec and an
// empty buffer. Writes append, so tests that need a second literal on its own use another buffer.
class Codec : public ::testing::Test {
protected:
    core::InterfacePtr<IValueLiteralCodec> codec = core::make_object<ValueLiteralCodec, IValueLiteralCodec>();
    LiteralTextBuffer st;
    core::wstring text() const { return st.str(); }
};

TEST_F(Codec, StringsNumbersAndKeywords) {
    // Each case names a write, the exact text it produces and what the lexer makes of that text.
    // The two texts differ for strings, where quotes are doubled on writing and single again on
    // reading: `it"s` is written `"it""s"`.
    struct Case {
        void (*write)(IValueLiteralCodec*, LiteralTextBuffer&);
        const char16_t* text;
        int32_t token;
        const char16_t* tokenText;
    };
    const Case cases[] = {
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeString(s, u"it\"s"); }, u"\"it\"\"s\"", tok_string,
         u"it\"s"},
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeString(s, u""); }, u"\"\"", tok_string, u""},
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeInt32(s, INT32_MIN); }, u"-2147483648", tok_number,
         u"-2147483648"},
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeInt64(s, INT64_MIN); }, u"-9223372036854775808",
         tok_number, u"-9223372036854775808"},
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeUInt64(s, UINT64_MAX); }, u"18446744073709551615",
         tok_number, u"18446744073709551615"},
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeUInt32(s, 7); }, u"7", tok_number, u"7"},
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) {
             c->writeNumeric(s, core::Numeric::fromString(u"-12345678901234567890123456789.012345678"));
         },
         // The lexer takes a number's fraction digits up to 39 characters of text.
         u"-12345678901234567890123456789.012345678", tok_number, u"-12345678901234567890123456789.01234567"},
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) {
             // Without the sign this number takes 29 + 1 + 9 = 39 characters and keeps its last
             // digit. With the minus it takes 40, so the case above reads back one fraction digit
             // short.
             c->writeNumeric(s, core::Numeric::fromString(u"12345678901234567890123456789.012345678"));
         },
         u"12345678901234567890123456789.012345678", tok_number, u"12345678901234567890123456789.012345678"},
        // The widest numbers the platform holds, 38 digits, of either sign.
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) {
             c->writeNumeric(s, core::Numeric::fromString(u"-99999999999999999999999999999999999999"));
         },
         u"-99999999999999999999999999999999999999", tok_number, u"-99999999999999999999999999999999999999"},
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) {
             c->writeNumeric(s, core::Numeric::fromString(u"99999999999999999999999999999999999999"));
         },
         u"99999999999999999999999999999999999999", tok_number, u"99999999999999999999999999999999999999"},
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeNull(s); }, u"NULL", tok_null, u"NULL"},
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeUndefined(s); }, u"UNDEFINED", tok_undefined,
         u"UNDEFINED"},
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeBoolean(s, true); }, u"TRUE", tok_true, u"TRUE"},
        {[](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeBoolean(s, false); }, u"FALSE", tok_false, u"FALSE"},
    };
    for (const auto& c : cases) {
        LiteralTextBuffer s;
        c.write(codec.get(), s);
        EXPECT_EQ(s.str(), c.text);
        Read r = read_back(s.str());
        EXPECT_EQ(r.token, c.token) << core::to_utf8(c.text);
        EXPECT_EQ(r.text, c.tokenText);
        // A count of one shows that the sign belongs to the number token: a minus read as an
        // operator would give two tokens.
        EXPECT_EQ(r.count, 1u);
    }
}

TEST_F(Codec, StringWithZeroUnitKeepsIt) {
    const char16_t chars[] = {u'a', 0, u'b'};
    // The array has no terminator and holds a zero in the middle, so the length alone decides
    // where the text ends. The expected string is built with the same explicit length, as a
    // conversion from a pointer would stop after the first character.
    codec->writeStringN(st, chars, 3);
    Read r = read_back(text());
    EXPECT_EQ(r.token, tok_string);
    EXPECT_EQ(r.text, core::wstring(chars, 3));
}

// Arguments that name no text or bytes are refused with the database component's own error, and
// the statement is left as it was; a length of zero needs no characters or bytes.
TEST_F(Codec, ArgumentsWithoutTextOrBytesAreRefused) {
    struct Case {
        const char* what;
        void (*write)(IValueLiteralCodec*, LiteralTextBuffer&);
        const char16_t* detail;  // null: accepted, writing `text`
        const char16_t* text;
    };
    // Missing bytes are tried with lengths 1 and 3000 because short binaries are written inline
    // and long ones become parameters; both ways must refuse. INT32_MIN has no positive
    // counterpart in 32 bits, so the message must print it without negating it.
    const Case cases[] = {
        {"negative length", [](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeStringN(s, u"abc", -1); },
         u"A string literal cannot have the negative length -1", nullptr},
        {"minimum length", [](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeStringN(s, u"abc", INT32_MIN); },
         u"A string literal cannot have the negative length -2147483648", nullptr},
        {"length without characters",
         [](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeStringN(s, nullptr, 2); },
         u"A string literal has a length but no characters", nullptr},
        {"no zero-terminated text", [](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeString(s, nullptr); },
         u"A string literal has no characters", nullptr},
        {"short binary without bytes",
         [](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeBinary(s, nullptr, 1); },
         u"A binary literal has a length but no bytes", nullptr},
        {"long binary without bytes",
         [](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeBinary(s, nullptr, 3000); },
         u"A binary literal has a length but no bytes", nullptr},
        {"no stream", [](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeBinaryStream(s, nullptr); },
         u"A binary literal has no stream", nullptr},
        {"empty string", [](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeStringN(s, nullptr, 0); }, nullptr,
         u"SELECT \"\""},
        {"empty binary", [](IValueLiteralCodec* c, LiteralTextBuffer& s) { c->writeBinary(s, nullptr, 0); }, nullptr,
         u"SELECT 0x"},
    };
    for (const Case& c : cases) {
        LiteralTextBuffer s;
        // Text already in the buffer makes both outcomes visible: an accepted literal is added
        // behind it, and a refused one must leave it unchanged, without half a literal or an
        // opening quote.
        s.append(u"SELECT ");
        if (c.detail == nullptr) {
            EXPECT_NO_THROW(c.write(codec.get(), s)) << c.what;
            EXPECT_EQ(s.str(), c.text) << c.what;
            continue;
        }
        try {
            c.write(codec.get(), s);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.code(), db_error_internal) << c.what;
            EXPECT_EQ(e.detail(), c.detail) << c.what;
        }
        EXPECT_EQ(s.str(), u"SELECT ") << c.what;
        // A long binary must not register its parameter before its arguments are checked, or the
        // statement would carry one that its text doesn't mention.
        EXPECT_TRUE(s.parameters.empty()) << c.what;
    }
}

TEST_F(Codec, DatesWithAndWithoutTime) {
    codec->writeDate(st, core::Date(2004, 2, 29));
    // A date at midnight is written with three parts, and a time of a single second is enough to
    // bring out all six. The short form must read back as the same moment, with its time at zero.
    EXPECT_EQ(text(), u"DATETIME(2004,2,29)");
    Read midnight = read_back(text());
    EXPECT_EQ(midnight.token, tok_datetime);
    EXPECT_EQ(core::Date::fromString(midnight.text), core::Date(2004, 2, 29));

    LiteralTextBuffer later;
    codec->writeDate(later, core::Date(2004, 2, 29, 0, 0, 1));
    EXPECT_EQ(later.str(), u"DATETIME(2004,2,29,0,0,1)");
    Read r = read_back(later.str());
    EXPECT_EQ(r.token, tok_datetime);
    EXPECT_EQ(core::Date::fromString(r.text), core::Date(2004, 2, 29, 0, 0, 1));
}

TEST_F(Codec, ReferencesReadBackAsReferenceLiterals) {
    uint8_t id[16];
    // The bytes run from 0xF0 to 0xFF and the table number is the largest unsigned 32-bit value,
    // so a conversion through a signed type on either side would spoil the comparison.
    for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(0xF0 + i);
    codec->writeReference(st, TableRecordRef(4294967295u, id));
    Read r = read_back(text());
    ASSERT_EQ(r.token, tok_reference);
    // parse_record_ref takes the position by reference and starts reading there, so it has to
    // begin at 0.
    size_t pos = 0;
    TableRecordRef back;
    ASSERT_TRUE(parse_record_ref(r.text, pos, back));
    EXPECT_EQ(back, TableRecordRef(4294967295u, id));
}

TEST_F(Codec, BinariesInlineUpTo2048BytesThenParameters) {
    std::vector<uint8_t> bytes(2049);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    codec->writeBinary(st, bytes.data(), 2048);
    // Two characters of prefix and two digits per byte: 2 + 2 * 2048 = 4098. This is the longest
    // inline binary; one byte more makes a parameter.
    EXPECT_EQ(text().size(), 4098u);
    Read r = read_back(text());
    EXPECT_EQ(r.token, tok_binary);
    EXPECT_EQ(hex_bytes(r.text), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2048));
    EXPECT_TRUE(st.parameters.empty());

    // A parameter refers to the caller's bytes; it copies none of them.
    LiteralTextBuffer two;
    codec->writeBinary(two, bytes.data(), 2049);
    two.append(u" ");
    std::vector<uint8_t> other(3000, 0x11);
    codec->writeBinary(two, other.data(), 3000);
    ASSERT_EQ(two.parameters.size(), 2u);
    const core::wstring written = two.str();
    // Each parameter is written as `@` and a 33-character name, 34 in all, and one space separates
    // them: 2 * 34 + 1 = 69.
    ASSERT_EQ(written.size(), 2u * 34u + 1u);
    EXPECT_EQ(written[0], u'@');
    EXPECT_EQ(written[1], u'P');
    std::vector<const uint8_t*> referred;
    for (const auto& [name, p] : two.parameters) {
        EXPECT_EQ(name.size(), 33u);
        EXPECT_NE(written.find(u"@" + name), core::wstring::npos);
        EXPECT_EQ(p.kind, StatementParameter::memory);
        // A null bytes member means that the parameter owns no copy. The caller therefore has to
        // keep its buffer alive and unchanged for as long as the statement's parameters are used.
        EXPECT_EQ(p.bytes, nullptr);
        const StatementParameterBytes memory = statement_parameter_bytes(p);
        // The loop follows the container's order, not the order of writing, so the address tells
        // which of the two buffers this is and with it the size to expect.
        EXPECT_EQ(memory.size, memory.data == other.data() ? 3000u : 2049u);
        referred.push_back(memory.data);
    }
    // Both lists are sorted before they are compared, since the order in which the parameters are
    // visited says nothing about which was written first.
    std::sort(referred.begin(), referred.end());
    std::vector<const uint8_t*> callers{bytes.data(), other.data()};
    std::sort(callers.begin(), callers.end());
    EXPECT_EQ(referred, callers);
    Read param = read_back(written.substr(0, 34));
    EXPECT_EQ(param.token, tok_at);
    // A parameter is no single literal to the lexer: the `@` is one token and the name behind it
    // another.
    EXPECT_EQ(param.count, 2u);
}

TEST_F(Codec, WriteValueByType) {
    codec->writeValue(st, core::Value(core::Numeric(12)));
    st.append(u",");
    codec->writeValue(st, core::Value(u"x"));
    st.append(u",");
    codec->writeValue(st, core::Value::null());
    st.append(u",");
    // A default-constructed value is undefined and distinct from null, so the two are written as
    // different keywords.
    codec->writeValue(st, core::Value());
    st.append(u",");
    codec->writeValue(st, core::Value(true));
    st.append(u",");
    codec->writeValue(st, core::Value(core::make_binary_data({1, 0xAB})));
    EXPECT_EQ(text(), u"12,\"x\",NULL,UNDEFINED,TRUE,0x01AB");
}

// A value of binary data longer than 2048 bytes becomes a stream parameter over a memory file of
// its own bytes: the statement holds them, whatever becomes of the value.
TEST_F(Codec, BinaryDataOver2048BytesIsAStreamOfItsOwn) {
    std::vector<uint8_t> bytes(3000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 5);
    {
        const core::Value value(core::make_binary_data(bytes));
        codec->writeValue(st, value);
    }
    ASSERT_EQ(st.parameters.size(), 1u);
    const StatementParameter& p = st.parameters.begin()->second;
    EXPECT_EQ(text(), u"@" + st.parameters.begin()->first);
    ASSERT_EQ(p.kind, StatementParameter::stream);
    ASSERT_NE(p.file, nullptr);
    // The buffer is larger than the data, so a stream with extra bytes would give a longer result;
    // shrinking it to the count actually read makes a short one visible too.
    std::vector<uint8_t> back(4000);
    p.file->seek(0, core::seek_begin);
    back.resize(p.file->read(back.data(), static_cast<uint32_t>(back.size())));
    EXPECT_EQ(back, bytes);
}

// A value of a type that has no literal (an object that is neither a reference nor binary data)
// writes nothing and raises nothing.
TEST_F(Codec, AValueWithoutALiteralWritesNothing) {
    // The parentheses enclose the place of the literal, so anything written there, even a space,
    // would show in the text.
    st.append(u"(");
    EXPECT_NO_THROW(codec->writeValue(st, core::Value(core::create_memory_file())));
    st.append(u")");
    EXPECT_EQ(text(), u"()");
    EXPECT_TRUE(st.parameters.empty());
}

// Stands in for the allocator of parameter buffers and fails as a real one does when memory runs
// out, which forces load onto its temporary file.
std::vector<uint8_t> refuse_buffer(size_t) { throw std::bad_alloc(); }

// When memory for a parameter's bytes cannot be had, they come back whole in a temporary file.
TEST_F(Codec, SaveAndLoadKeepTextAndParameters) {
    struct Case {
        size_t size;
        bool memoryRefused;
    };
    const Case cases[] = {{3000, false}, {3000, true}, {40000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.memoryRefused ? " refused" : ""));
        LiteralTextBuffer statement;
        std::vector<uint8_t> bytes(c.size);
        // Multiples of 7 alone repeat every 256 bytes; adding i / 251 shifts the pattern. Byte 0
        // is 0, but byte 256 is 1792 + 1, which is 1 modulo 256, so blocks that come back swapped
        // or repeated are noticed.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
        statement.append(u"INSERT INTO T VALUES(");
        codec->writeBinary(statement, bytes.data(), static_cast<uint32_t>(bytes.size()));
        statement.append(u")");
        // A stream parameter without a file is a state of its own: it has to come back as a stream
        // with a null file, not as an empty one and not dropped.
        statement.parameters[u"PEMPTY"] = StatementParameter{StatementParameter::stream, nullptr, {}, {}};

        core::InterfacePtr<core::IFile> file = core::create_memory_file();
        auto out = core::open_out_persistence_storage(file.get());
        codec->save(statement, out.get());
        // The output storage is closed before the file is rewound, so writing is finished when the
        // input storage starts reading the same file from its beginning.
        core::close_persistence_storage(out.get());
        file->seek(0, core::seek_begin);
        auto in = core::open_in_persistence_storage(file.get());
        LiteralTextBuffer loaded;
        // The temporary file is made by its class through the process.
        core::InterfacePtr<core::SCOM_Process> process;
        if (c.memoryRefused) {
            process = host::start_process();
            core::register_message_table(&korvane::testing::marked_message);
        }
        // The refusing allocator is in place just for the load, and the previous one is put back
        // right after it, so later cases don't inherit the failure. Passing null leaves ordinary
        // allocation at work, as the first case shows by getting a memory parameter.
        const ParameterBufferAllocator before =
            set_parameter_buffer_allocator(c.memoryRefused ? &refuse_buffer : nullptr);
        codec->load(loaded, in.get());
        set_parameter_buffer_allocator(before);

        EXPECT_EQ(loaded.str(), statement.str());
        ASSERT_EQ(loaded.parameters.size(), 2u);
        for (const auto& [name, p] : statement.parameters) {
            const auto& back = loaded.parameters.at(name);
            if (name == u"PEMPTY") {
                EXPECT_EQ(back.kind, StatementParameter::stream);
                EXPECT_EQ(back.file, nullptr);
            } else if (!c.memoryRefused) {
                EXPECT_EQ(back.kind, StatementParameter::memory);
                ASSERT_NE(back.bytes, nullptr);
                EXPECT_EQ(*back.bytes, bytes);
            } else {
                EXPECT_EQ(back.kind, StatementParameter::stream);
                ASSERT_NE(back.file, nullptr);
                // One byte more than expected, so that a file that is too long gives a longer
                // result instead of being cut to a matching one.
                std::vector<uint8_t> read(bytes.size() + 1);
                back.file->seek(0, core::seek_begin);
                uint32_t got = 0;
                // A read may return fewer bytes than asked for, so reading goes on until it
                // returns 0. With the right length the last call asks for the one spare byte and
                // gets none.
                while (const uint32_t n = back.file->read(read.data() + got, static_cast<uint32_t>(read.size() - got)))
                    got += n;
                read.resize(got);
                EXPECT_EQ(read, bytes);
            }
        }
        // The parameters may hold a temporary file made through the process, so they are released
        // while it still runs. Left to the end of the scope, they would outlive it.
        loaded.parameters.clear();
        if (process) host::stop_process(*process);
    }
}

}  // namespace
