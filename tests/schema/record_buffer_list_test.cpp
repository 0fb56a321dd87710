// The list form of record sets: exact texts, binary objects, every kind round-tripping, and the
// errors of malformed lists.
#include <gtest/gtest.h>

#include <functional>

#include "fakes/marked_messages.h"
#include "platform/core/date.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/numeric.h"
#include "record_buffer_support.h"
#include "schema/record_buffer.h"

using namespace korvane;
using korvane::testing::begun;

namespace {
// Saves record sets in their list form, loads them back and checks both directions. One path goes
// through a memory file: save_to_file writes it and load_from_file reads it into a new buffer. The
// other goes through inspect, whose storage keeps the list text and the separate binary objects so
// that exact output can be compared. Hand-written lists are also fed straight to load, to pin down
// which errors it throws and that the columns of the receiving buffer survive a refused list.
struct Saved {
    core::wstring text;
    // One entry for each binary object the save asked for, in the order it asked, so an index here
    // matches the order of the binary values in the list text.
    std::vector<std::vector<uint8_t>> binaries;
    core::InterfacePtr<core::IFile> file;
};

// Rewinds first, because the writer left the position behind its last byte. The file is left at
// its end. An empty file gives an empty vector without a read, since data() of an empty vector
// need not point anywhere.
std::vector<uint8_t> content(core::IFile* file) {
    file->seek(0, core::seek_begin);
    std::vector<uint8_t> bytes(static_cast<size_t>(file->size()));
    if (!bytes.empty()) file->read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// Saves into a storage over a memory file; the list text is read back from the storage's stream
// by loading, so the test looks at the text through a plain writer as well.
core::InterfacePtr<core::IFile> save_to_file(RecordBuffer* buffer) {
    auto file = core::create_memory_file();
    auto out = core::open_out_persistence_storage(file.get());
    buffer->save(out.get());
    // The storage is closed before the file is rewound, so anything still written at closing
    // reaches the file while the position is at its end.
    core::close_persistence_storage(out.get());
    file->seek(0, core::seek_begin);
    return file;
}

// Rewinds the file itself, so the caller's position does not matter, and loads into a new buffer,
// so no value can come from the one that was saved. The file is needed only during the call, which
// lets tests pass the temporary that save_to_file returns.
core::InterfacePtr<RecordBuffer> load_from_file(core::IFile* file) {
    file->seek(0, core::seek_begin);
    auto in = core::open_in_persistence_storage(file);
    auto buffer = RecordBuffer::create();
    buffer->load(in.get());
    core::close_persistence_storage(in.get());
    return buffer;
}

// A storage that keeps the list text and the binary objects for inspection.
class InspectingStorage : public core::Implements<core::IOutPersistenceStorage> {
public:
    // The same stream is handed out on every call, so text written through separate calls gathers
    // in one list.
    core::ListOutStream& stream() override { return out_; }
    // A second reference stays in objects, so the bytes can still be read after the save has let
    // go of its own.
    core::InterfacePtr<core::IFile> newBinaryObject() override {
        objects.push_back(core::create_memory_file());
        return objects.back();
    }
    const core::wstring& text() const { return out_.text(); }
    std::vector<core::InterfacePtr<core::IFile>> objects;

private:
    core::ListOutStream out_;
};

Saved inspect(RecordBuffer* buffer) {
    auto storage = core::make_object<InspectingStorage, core::IOutPersistenceStorage>();
    buffer->save(storage.get());
    // The cast down holds because the object was made as an InspectingStorage two lines above. The
    // text is then copied into the result, since the storage goes away on return.
    auto* inspecting = static_cast<InspectingStorage*>(storage.get());
    Saved saved{inspecting->text(), {}, {}};
    for (auto& object : inspecting->objects) saved.binaries.push_back(content(object.get()));
    return saved;
}

}  // namespace

TEST(RecordBufferList, ExactTexts) {
    auto plain = begun({u"A", u"B"});
    plain->putNull();
    plain->putString(u"x");
    plain->endRow();
    // The first number counts the header row: one header and one data row give 2, followed by 2
    // columns. The two names come next as strings, then the cells in row order: "U" for the null
    // and "S","x" for the string.
    EXPECT_EQ(u"{\"T\",2,2,\"S\",\"A\",\"S\",\"B\",\"U\",\"S\",\"x\"}", inspect(plain.get()).text);

    auto trimmed = begun({u"S"});
    // Two letters and eight spaces are ten characters. The list keeps "ab" and the declared length
    // 10, from which a load can pad the text again.
    trimmed->putString(u"ab        ");
    trimmed->endRow();
    EXPECT_EQ(u"{\"T\",2,1,\"S\",\"S\",\"SC\",10,\"ab\"}", inspect(trimmed.get()).text);

    auto binary = begun({u"B"});
    // Six bytes with five zeros at the end: the list declares the length 6 and the binary object
    // holds just the byte 7.
    binary->putBinary(std::vector<uint8_t>{7, 0, 0, 0, 0, 0});
    binary->endRow();
    Saved saved = inspect(binary.get());
    EXPECT_EQ(u"{\"T\",2,1,\"S\",\"B\",\"BC\",6}", saved.text);
    ASSERT_EQ(1u, saved.binaries.size());
    EXPECT_EQ(std::vector<uint8_t>{7}, saved.binaries[0]);

    auto fresh = RecordBuffer::create();
    EXPECT_EQ(u"{\"U\"}", inspect(fresh.get()).text);
}

TEST(RecordBufferList, NeverBegunLoadsNotBegun) {
    auto fresh = RecordBuffer::create();
    auto loaded = load_from_file(save_to_file(fresh.get()).get());
    EXPECT_FALSE(loaded->isBegun());
}

// Each kind is put in a row of its own, so a row number is the index of its lambda in puts. The
// seeks near the end rely on this: 11 is the table, 12 the guid, 13 the 4K bytes, 15 the 4C
// integer, 16 the type code and 17 the binary data. A new kind added in the middle shifts those
// numbers.
TEST(RecordBufferList, EveryKindRoundTrips) {
    uint8_t id[16];
    for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(i * 7);
    const uint8_t four[4] = {1, 2, 3, 4};
    auto stream = core::create_memory_file();
    stream->write("stream", 6);
    auto inner = begun({u"X"});
    inner->putString(u"nested");
    inner->endRow();
    auto shared = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{5, 6});
    BinaryDataRef data;
    data.buffer = shared;
    data.data = shared->data();
    data.size = 2;

    auto buffer = begun({u"V"});
    std::vector<std::function<void()>> puts = {
        [&] { buffer->putNull(); },
        [&] { buffer->putUndefined(); },
        [&] { buffer->putBoolean(true); },
        [&] { buffer->putNumeric(core::Numeric::fromString(u"-123.456")); },
        [&] { buffer->putDateTime(core::Date(2004, 3, 5, 7, 8, 9)); },
        [&] { buffer->putString(u"a\"b  "); },
        [&] { buffer->putString(u"trim          "); },
        [&] {
            buffer->putBinary(std::vector<uint8_t>{1, 2, 0});
        },
        [&] {
            buffer->putBinary(std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0});
        },
        [&] { buffer->putRowVersion(0x04030201, 0x08070605); },
        [&] { buffer->putReference(TableRecordRef(5, id)); },
        [&] { buffer->putTable(inner.get()); },
        [&] { buffer->putGuid(core::make_guid("{8182374E-7600-47BF-974E-05F8E0432420}")); },
        [&] { buffer->putBytes4K(four); },
        [&] { buffer->putBytes4A(four); },
        [&] { buffer->putInt4C(-9); },
        [&] { buffer->putTypeCode(5); },
        [&] { buffer->putBinaryData(data); },
        [&] { buffer->putInt32(-7); },
        [&] { buffer->putStream(stream.get()); },
    };
    for (auto& put : puts) {
        put();
        buffer->endRow();
    }
    auto loaded = load_from_file(save_to_file(buffer.get()).get());
    // A fatal check, because the loop below steps both buffers together and would compare
    // unrelated rows if the counts differed.
    ASSERT_EQ(buffer->rowCount(), loaded->rowCount());
    // The saved buffer goes back before its first row. The loaded one has not been moved yet, so
    // its first next() reaches row 0 as well.
    buffer->reset();
    while (buffer->next()) {
        ASSERT_TRUE(loaded->next());
        const Cell& a = buffer->cellAt(0);
        const Cell& b = loaded->cellAt(0);
        EXPECT_EQ(a.kind, b.kind) << buffer->position();
        EXPECT_EQ(a.trimmed, b.trimmed) << buffer->position();
        // The literals compare the values of most kinds in one go. Where a kind has no literal
        // both texts are empty and agree without proving anything, which is why getters follow the
        // loop.
        core::wstring left, right;
        buffer->appendLiteral(0, left);
        loaded->appendLiteral(0, right);
        EXPECT_EQ(left, right) << buffer->position();
        EXPECT_EQ(buffer->length(0), loaded->length(0)) << buffer->position();
    }
    // The kinds without a literal, compared by their getters.
    loaded->seek(11);
    core::InterfacePtr<IRecordReader> nested;
    ASSERT_TRUE(loaded->getTable(0, nested));
    // A reader of a nested table starts before its first row, so it has to be moved before its
    // cell can be read.
    nested->next();
    core::wstring text;
    EXPECT_TRUE(nested->getString(0, text));
    EXPECT_EQ(u"nested", text);
    loaded->seek(12);
    core::GUID guid;
    EXPECT_TRUE(loaded->getGuid(0, guid));
    EXPECT_EQ(core::make_guid("{8182374E-7600-47BF-974E-05F8E0432420}"), guid);
    loaded->seek(13);
    uint8_t back[4];
    EXPECT_TRUE(loaded->getBytes4K(0, back));
    EXPECT_EQ(0, std::memcmp(four, back, 4));
    loaded->seek(15);
    int32_t value = 0;
    EXPECT_TRUE(loaded->getInt4C(0, value));
    EXPECT_EQ(-9, value);
    loaded->seek(16);
    EXPECT_TRUE(loaded->getTypeCode(0, value));
    EXPECT_EQ(5, value);
    loaded->seek(17);
    BinaryDataRef out;
    ASSERT_TRUE(loaded->getBinaryData(0, out));
    EXPECT_EQ((std::vector<uint8_t>{5, 6}), std::vector<uint8_t>(out.data, out.data + out.size));
}

TEST(RecordBufferList, BinaryDataIsKeptByTheValueLiteralCodec) {
    auto shared = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{9, 8, 7});
    BinaryDataRef block;
    block.buffer = shared;
    block.data = shared->data();
    block.size = 3;
    auto stream = core::create_memory_file();
    stream->write("xy", 2);
    // The position is set off the start on purpose: a save that read from here would keep only 'y'
    // and miss the 'x'.
    stream->seek(1, core::seek_begin);
    BinaryDataRef streamed;
    streamed.kind = 1;
    streamed.stream = stream;
    streamed.size = 2;
    auto buffer = begun({u"D"});
    buffer->putBinaryData(block);
    buffer->endRow();
    buffer->putBinaryData(streamed);
    buffer->endRow();
    Saved saved = inspect(buffer.get());
    EXPECT_EQ(
        u"{\"T\",3,1,\"S\",\"D\","
        u"\"P\",\"\",1,\"P00000000000000000000000000000000\",1,"
        u"\"P\",\"\",1,\"P00000000000000000000000000000000\",1}",
        saved.text);
    // The bytes of both forms, memory block and stream, go into binary objects in row order and
    // stay out of the list text, which is why the two rows above read the same.
    EXPECT_EQ(saved.binaries, (std::vector<std::vector<uint8_t>>{{9, 8, 7}, {'x', 'y'}}));
    EXPECT_EQ(stream->position(), 1u) << "the stream's position is kept";

    auto loaded = load_from_file(save_to_file(buffer.get()).get());
    for (const auto& expected : {std::vector<uint8_t>{9, 8, 7}, std::vector<uint8_t>{'x', 'y'}}) {
        ASSERT_TRUE(loaded->next());
        BinaryDataRef out;
        ASSERT_TRUE(loaded->getBinaryData(0, out));
        // After loading, the value that was put as a stream (kind 1) comes back as a block in
        // memory (kind 0), like the other one.
        EXPECT_EQ(out.kind, 0);
        EXPECT_EQ(std::vector<uint8_t>(out.data, out.data + out.size), expected);
    }
}

TEST(RecordBufferList, LoadedTableTakesMoreRows) {
    auto buffer = begun({u"A"});
    buffer->putString(u"one");
    buffer->endRow();
    auto loaded = load_from_file(save_to_file(buffer.get()).get());
    // The loaded row is row 0, so the row written here becomes row 1. A load has to leave the
    // buffer ready for writing, without a new begin.
    loaded->putString(u"two");
    loaded->endRow();
    EXPECT_EQ(2, loaded->rowCount());
    loaded->seek(1);
    core::wstring text;
    EXPECT_TRUE(loaded->getString(0, text));
    EXPECT_EQ(u"two", text);
}

TEST(RecordBufferList, MalformedListsKeepTheTableThatWasThere) {
    // Each list breaks one rule. For example, 2 rows of 1 column need two cells, but the third
    // list ends after the header cell; "abc" has three characters where 1 is declared; and a
    // reference needs 32 digits for its 16 bytes.
    const struct {
        const char* title;
        const char16_t* text;
    } cases[] = {
        {"no header row", u"{\"T\",0,1}"},
        {"negative column count", u"{\"T\",1,-1}"},
        {"too few cells", u"{\"T\",2,1,\"S\",\"A\"}"},
        {"bad date", u"{\"T\",2,1,\"S\",\"A\",\"D\",2004}"},
        {"bad row version", u"{\"T\",2,1,\"S\",\"A\",\"V\",0102}"},
        {"trimmed string longer than declared", u"{\"T\",2,1,\"S\",\"A\",\"SC\",1,\"abc\"}"},
        {"reference with 31 digits", u"{\"T\",2,1,\"S\",\"A\",\"R\",5:000102030405060708090A0B0C0D0E0}"},
        {"not a table", u"{\"S\",\"x\"}"},
    };
    for (const auto& c : cases) {
        auto buffer = begun({u"keep"});
        auto file = core::create_memory_file();
        const std::string utf8 = core::to_utf8(c.text);
        file->write(utf8.data(), static_cast<uint32_t>(utf8.size()));
        file->seek(0, core::seek_begin);
        auto in = core::open_in_persistence_storage(file.get());
        EXPECT_THROW(buffer->load(in.get()), core::ListStreamException) << c.title;
        // The list has to be read to its end before it replaces anything: some of these fail only
        // after their header row was read, and the old column must still be there.
        EXPECT_EQ(std::vector<core::wstring>{u"keep"}, buffer->columnNames()) << c.title;
    }
}

TEST(RecordBufferList, CountsOfAListSizeNothingBeforeItsCellsAreRead) {
    // A few bytes that claim a huge table: refused at the first missing cell, or at once where no
    // cell could ever be read, without the memory or the time the counts ask for.
    const struct {
        const char* title;
        // The declared length 4294967306 is 2^32 + 10. Cut to 32 bits it would be 10, a fitting
        // length for "ab", so it has to be checked before it is narrowed.
        const char16_t* text;
        // The position counts characters from 0. In the first list the closing brace stands at 25,
        // where the next cell should begin; position 4 is the comma after "T", just before the
        // counts.
        const char16_t* error;
    } cases[] = {
        {"two thousand million columns", u"{\"T\",2,2000000000,\"S\",\"A\"}",
         u"Brace list error: another item was expected, the list ends (at position 25)"},
        {"more columns than an int holds", u"{\"T\",2,3000000000,\"S\",\"A\"}",
         u"Brace list error: more rows or columns than a record set holds (at position 4)"},
        {"more rows than an int holds", u"{\"T\",3000000000,1,\"S\",\"A\"}",
         u"Brace list error: more rows or columns than a record set holds (at position 4)"},
        {"rows without columns", u"{\"T\",9000000000000000000,0}",
         u"Brace list error: more rows or columns than a record set holds (at position 4)"},
        {"a million and one rows without columns", u"{\"T\",1048577,0}",
         u"Brace list error: more rows than a table without columns is loaded with (at position 4)"},
        {"a declared length beyond 32 bits", u"{\"T\",2,1,\"S\",\"A\",\"SC\",4294967306,\"ab\"}",
         u"Brace list error: a declared length beyond a record set's (at position 16)"},
        {"a nested table of many columns", u"{\"T\",2,1,\"S\",\"A\",\"T\",1,1500000000,\"S\"}",
         u"Brace list error: another item was expected, the list ends (at position 37)"},
    };
    for (const auto& c : cases) {
        auto buffer = begun({u"keep"});
        auto file = core::create_memory_file();
        const std::string utf8 = core::to_utf8(c.text);
        file->write(utf8.data(), static_cast<uint32_t>(utf8.size()));
        file->seek(0, core::seek_begin);
        auto in = core::open_in_persistence_storage(file.get());
        // Stays empty when load throws nothing, so a list that is wrongly accepted fails the
        // comparison below under its own title.
        core::wstring error;
        try {
            buffer->load(in.get());
        } catch (const core::ListStreamException& e) {
            error = e.text();
        }
        EXPECT_EQ(c.error, error) << c.title;
        EXPECT_EQ(std::vector<core::wstring>{u"keep"}, buffer->columnNames()) << c.title;
    }
    // As many rows without columns as the bound still load.
    auto file = core::create_memory_file();
    const std::string utf8 = "{\"T\",1048576,0}";
    file->write(utf8.data(), static_cast<uint32_t>(utf8.size()));
    file->seek(0, core::seek_begin);
    auto in = core::open_in_persistence_storage(file.get());
    auto buffer = RecordBuffer::create();
    buffer->load(in.get());
    // The count in the list includes the header row, so 1048576 in the text gives 1048575 data
    // rows. One more, 1048577, is refused in the cases above.
    EXPECT_EQ(1048575, buffer->rowCount());
}

TEST(RecordBufferList, DeeplyNestedTablesAreRefused) {
    core::wstring text = u"{";
    // Each round adds a table of a header row and one data row, whose single cell is the table of
    // the next round. The last cell is a null, so the list is complete and only its depth can be
    // the reason for the error.
    for (int i = 0; i < 100; ++i) text += u"\"T\",2,1,\"S\",\"N\",";
    text += u"\"U\"}";
    auto file = core::create_memory_file();
    const std::string utf8 = core::to_utf8(text);
    file->write(utf8.data(), static_cast<uint32_t>(utf8.size()));
    file->seek(0, core::seek_begin);
    auto in = core::open_in_persistence_storage(file.get());
    auto buffer = RecordBuffer::create();
    EXPECT_THROW(buffer->load(in.get()), core::ListStreamException);
}
