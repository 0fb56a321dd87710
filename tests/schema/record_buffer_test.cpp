// The record set: rows and columns, positions across pages, trimming, copies, nested tables,
// literals and the errors of misuse.
#include "schema/record_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "fakes/marked_messages.h"
#include "interfaces/db_schema.h"
#include "platform/core/date.h"
#include "platform/core/format.h"
#include "platform/core/guid_text.h"
#include "platform/core/numeric.h"
#include "record_buffer_support.h"
#include "schema/database_exception.h"
#include "schema/kind_letters.h"

using namespace korvane;
using korvane::testing::begun;

namespace {
// Fills record sets through begin, the put methods and endRow, moves to a row with next or seek,
// and checks what the getters, literals and lengths answer. Errors are compared by number:
// message_of runs an action and gives the message id of a DataBaseException, or 0 if none came,
// while exceptions of other types pass through. Tests of memory write recognisable values, free or
// move the source, and only then read. Two readers of a foreign class, ForwardingReader and
// DeepReader, make copies go through the reader interface instead of a RecordBuffer's own cells.
int32_t message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const DataBaseException& e) {
        return e.messageId();
    }
    return 0;
}

// Reads the current row, so the buffer must be moved to one first. appendLiteral adds to its
// output, hence the new string for each call.
core::wstring literal(RecordBuffer* buffer, int32_t column) {
    core::wstring out;
    buffer->appendLiteral(column, out);
    return out;
}
}  // namespace

TEST(RecordBuffer, BeginMakesTheHeaderOnce) {
    auto buffer = begun({u"A", u"b", u"A"});
    EXPECT_EQ(0, buffer->rowCount());
    EXPECT_EQ(3, buffer->columnCount());
    // A second begin is ignored without an error: the three columns stay and "X" is not added.
    buffer->begin({u"X"});
    EXPECT_EQ(3, buffer->columnCount());
    EXPECT_EQ((std::vector<core::wstring>{u"A", u"b", u"A"}), buffer->columnNames());
    // Names are found without regard to case, and the first of equal names wins: "a" matches
    // columns 0 and 2 and gives 0. Unknown and empty names give -1.
    EXPECT_EQ(0, buffer->columnIndex(u"a"));
    EXPECT_EQ(1, buffer->columnIndex(u"B"));
    EXPECT_EQ(-1, buffer->columnIndex(u"missing"));
    EXPECT_EQ(-1, buffer->columnIndex(u""));
}

TEST(RecordBuffer, MisuseRaisesErrorsNotCrashes) {
    auto fresh = RecordBuffer::create();
    auto buffer = begun({u"A", u"B"});
    // Two values fill the row but leave it open. The cases below act on this open row, so a third
    // value is one too many until endRow.
    buffer->putInt32(1);
    buffer->putInt32(2);
    const struct {
        const char* title;
        std::function<void()> action;
        int32_t messageId;
    } cases[] = {
        {"put before begin", [&] { fresh->putNull(); }, 259},
        {"read before begin", [&] { fresh->next(); }, 259},
        {"row count before begin", [&] { fresh->rowCount(); }, 259},
        {"a third value in a two-column row", [&] { buffer->putInt32(3); }, 179},
        {"a date before begin", [&] { fresh->putDateTime(core::Date(2003, 1, 1)); }, 259},
        {"a numeric past the row", [&] { buffer->putNumeric(core::Numeric(3)); }, 179},
        {"column past the end", [&] { buffer->valueKind(2); }, 179},
        {"negative column", [&] { buffer->valueKind(-1); }, 179},
    };
    // The cases share the two buffers and run in order, so a refused call must change nothing for
    // the next. 259 is the answer of a set not begun, 179 that of a column or value outside the
    // row.
    for (const auto& c : cases) EXPECT_EQ(c.messageId, message_of(c.action)) << c.title;
    buffer->endRow();
    // The refused third value and numeric left no trace: the row still ends normally and counts
    // once.
    EXPECT_EQ(1, buffer->rowCount());
}

TEST(RecordBuffer, ShortRowReadsNullInMissingColumns) {
    auto buffer = begun({u"A", u"B", u"C"});
    buffer->putInt32(1);
    buffer->putBoolean(true);
    buffer->endRow();
    buffer->endRow();  // nothing written: no row
    ASSERT_TRUE(buffer->next());
    EXPECT_EQ(cell_null, buffer->valueKind(2));
    EXPECT_EQ(1, buffer->rowCount());
    EXPECT_FALSE(buffer->next());
    // Stepping past the last row leaves the position at -1, which differs from the -2 of a reader
    // that has not started.
    EXPECT_EQ(-1, buffer->position());
}

TEST(RecordBuffer, TableWithoutColumnsCountsEmptyRows) {
    auto buffer = begun({});
    // With no columns there is nothing to write, so each endRow counts as a row. In a table that
    // has columns, an endRow with no value written adds none.
    buffer->endRow();
    buffer->endRow();
    EXPECT_EQ(2, buffer->rowCount());
}

TEST(RecordBuffer, SeekReachesRowsAcrossPagesInAnyOrder) {
    auto buffer = begun({u"N"});
    for (int32_t i = 0; i < 4200; ++i) {
        buffer->putInt32(i);
        buffer->endRow();
    }
    // The order jumps forwards and backwards and comes back to rows already visited, so a seek
    // that depended on the previous position would give a wrong value.
    for (int32_t row : {4095, 62, 4094, 63, 0, 4199, 63, 62, 4095, 4094}) {
        ASSERT_TRUE(buffer->seek(row)) << row;
        EXPECT_EQ(row, buffer->position());
        // Starts at -1, which no row holds, so a getter that left it untouched could not pass.
        int32_t value = -1;
        EXPECT_TRUE(buffer->getInt32(0, value));
        EXPECT_EQ(row, value);
    }
    EXPECT_FALSE(buffer->seek(4200));
    EXPECT_FALSE(buffer->seek(-3));
    // Two negative positions are accepted: -1 stands after the last row and -2 before the first,
    // so next() from -2 reaches row 0. Beyond these, -3 is refused, as is 4200, since the rows end
    // at 4199.
    EXPECT_TRUE(buffer->seek(-1));
    EXPECT_EQ(-1, buffer->position());
    EXPECT_TRUE(buffer->seek(-2));
    EXPECT_EQ(-2, buffer->position());
    ASSERT_TRUE(buffer->next());
    EXPECT_EQ(0, buffer->position());
    buffer->seek(62);
    // A step from a row reached by seek must continue from there: 62 is followed by 63.
    ASSERT_TRUE(buffer->next());
    EXPECT_EQ(63, buffer->position());
}

TEST(RecordBuffer, SeekOnEmptyTable) {
    auto buffer = begun({u"A"});
    // The position after the last row exists even without rows, while row 0 does not.
    EXPECT_TRUE(buffer->seek(-1));
    EXPECT_EQ(-1, buffer->position());
    EXPECT_FALSE(buffer->seek(0));
}

TEST(RecordBuffer, TrimmedStringsAndBinariesReadBackPadded) {
    const struct {
        core::wstring text;
        // The length given to copyValue: 0 keeps the text as it is, and otherwise the copy has
        // exactly this many characters. With 3, "abcdef" is cut to "abc" and "a" is padded to "a
        // ".
        int32_t maxLength;
        // Whether the end spaces are left out of the stored text. Two are stored as they are and
        // three are trimmed; "a" padded to 10 has nine and is trimmed too.
        bool trimmed;
        core::wstring readBack;
    } strings[] = {
        {u"ab  ", 0, false, u"ab  "}, {u"ab   ", 0, true, u"ab   "},   {u"abcdef", 3, false, u"abc"},
        {u"a", 3, false, u"a  "},     {u"a", 10, true, u"a         "}, {u"", 0, false, u""},
    };
    for (const auto& c : strings) {
        auto source = begun({u"S"});
        source->putString(c.text);
        source->endRow();
        source->next();
        auto buffer = begun({u"S"});
        // The value goes through copyValue because that is where a length can be given. The source
        // has to stand on its row by then, as the copy reads its current cell.
        buffer->copyValue(source.get(), 0, c.maxLength);
        buffer->endRow();
        buffer->next();
        core::wstring out;
        EXPECT_TRUE(buffer->getString(0, out));
        EXPECT_EQ(c.readBack, out);
        EXPECT_EQ(c.trimmed, buffer->cellAt(0).trimmed) << core::to_utf8(c.text);
        // The length counts the padded text, not what is stored: the trimmed "a" of length 10
        // answers 10.
        EXPECT_EQ(static_cast<int32_t>(c.readBack.size()), buffer->length(0));
    }
    const struct {
        std::vector<uint8_t> bytes;
        // Four zero bytes at the end are stored and five are dropped. A value of zeros alone is
        // trimmed as well and must come back with its six bytes.
        bool trimmed;
    } binaries[] = {
        {{1, 0, 0, 0, 0}, false},
        {{1, 0, 0, 0, 0, 0}, true},
        {{0, 0, 0, 0, 0, 0}, true},
    };
    for (const auto& c : binaries) {
        auto buffer = begun({u"B"});
        buffer->putBinary(c.bytes);
        buffer->endRow();
        buffer->next();
        std::vector<uint8_t> out;
        EXPECT_TRUE(buffer->getBinaryBytes(0, out));
        EXPECT_EQ(c.bytes, out);
        EXPECT_EQ(c.trimmed, buffer->cellAt(0).trimmed);
        auto file = buffer->getBinaryFile(0);
        ASSERT_TRUE(file);
        // The file form is padded too: its size is the full length, not that of the stored part.
        EXPECT_EQ(c.bytes.size(), file->size());
    }
}

TEST(RecordBuffer, GettersAnswerOnlyForTheirKind) {
    auto buffer = begun({u"V"});
    buffer->putTypeCode(0);
    buffer->endRow();
    // The number is given as text with its length, 6 for "-12.50", and is kept in that form.
    buffer->setValue(cell_numeric, "-12.50", 6);
    buffer->endRow();
    buffer->next();
    int32_t code = 7;
    EXPECT_FALSE(buffer->getTypeCode(0, code));
    // A type code of 0 counts as no value: the getter answers false, yet it writes the 0 over the
    // 7. Asking for a string here, a wrong kind, leaves the output as it was.
    EXPECT_EQ(0, code);
    core::wstring text = u"unchanged";
    EXPECT_FALSE(buffer->getString(0, text));
    EXPECT_EQ(u"unchanged", text);
    buffer->next();
    int32_t signedValue = 0;
    uint32_t unsignedValue = 5;
    EXPECT_TRUE(buffer->getInt32(0, signedValue));
    // The fraction is dropped towards zero, so -12.50 gives -12. The unsigned getter turns the
    // same negative number into 0 and still answers true.
    EXPECT_EQ(-12, signedValue);
    EXPECT_TRUE(buffer->getUInt32(0, unsignedValue));
    EXPECT_EQ(0u, unsignedValue);
    // Counts the digits of the kept text "-12.50" without sign and point: 1, 2, 5 and 0. The
    // number read from it below has dropped the last zero.
    EXPECT_EQ(4, buffer->length(0));
    EXPECT_EQ(sql_numeric, buffer->typeKind(0));
    core::Numeric number;
    EXPECT_TRUE(buffer->getNumeric(0, number));
    EXPECT_EQ(u"-12.5", number.toString());
}

// A reference read by row and column: only from a reference cell inside the rows and columns, and
// the position stays where it was.
TEST(RecordBuffer, ReferenceAtReadsACellWithoutMovingThePosition) {
    auto buffer = begun({u"R", u"N"});
    uint8_t id[16] = {1, 2, 3};
    buffer->putReference(TableRecordRef(5, id));
    buffer->setValue(cell_numeric, "7", 1);
    buffer->endRow();
    buffer->putNull();
    buffer->putReference(TableRecordRef(6, id));
    buffer->endRow();
    // The position is put on row 1 first, so reading row 0 through referenceAt would show if it
    // moved the reader.
    ASSERT_TRUE(buffer->seek(1));
    struct Case {
        int32_t row, column;
        int32_t table;  // -1: no reference
    };
    // The first two cells hold references. The next two exist but hold a number and a null, and
    // the last four lie just outside the rows or columns; both groups answer false without an
    // error.
    const Case cases[] = {{0, 0, 5},  {1, 1, 6},   {0, 1, -1}, {1, 0, -1},
                          {2, 0, -1}, {-1, 0, -1}, {0, 2, -1}, {0, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + ", " + std::to_string(c.column));
        TableRecordRef out;
        EXPECT_EQ(buffer->referenceAt(c.row, c.column, out), c.table >= 0);
        if (c.table >= 0) {
            EXPECT_EQ(out, TableRecordRef(c.table, id));
        }
    }
    EXPECT_EQ(buffer->position(), 1);
    TableRecordRef current;
    EXPECT_TRUE(buffer->getReference(1, current));
    EXPECT_EQ(current, TableRecordRef(6, id));
}

TEST(RecordBuffer, Literals) {
    uint8_t id[16];
    for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(i);
    auto buffer = begun({u"V"});
    // One row for each lambda, in the same order as the expected texts below. The two lists are
    // matched by position only.
    std::vector<std::function<void()>> puts = {
        [&] { buffer->putNull(); },
        [&] { buffer->putUndefined(); },
        [&] { buffer->putBoolean(true); },
        [&] { buffer->putBoolean(false); },
        [&] { buffer->putString(u"a\"b"); },
        [&] { buffer->putDateTime(core::Date(2004, 3, 5, 7, 8, 9)); },
        [&] { buffer->putInt32(-1); },
        [&] { buffer->putNumeric(core::Numeric::fromString(u"-3.25")); },
        [&] {
            buffer->putBinary(std::vector<uint8_t>{0xAB, 0x01});
        },
        [&] { buffer->putRowVersion(0x04030201, 0x08070605); },
        [&] { buffer->putReference(TableRecordRef(5, id)); },
        [&] { buffer->putGuid(core::GUID{}); },
    };
    // A quote inside a string is doubled. An int32 is written as unsigned, so -1 becomes 2^32 - 1
    // = 4294967295. In a row version the low half comes first, each half with its lowest byte
    // first: 0x04030201 and 0x08070605 give 0102030405060708. A guid has no literal and adds
    // nothing.
    const char16_t* expected[] = {
        u"NULL",
        u"UNDEFINED",
        u"TRUE",
        u"FALSE",
        u"\"a\"\"b\"",
        u"DATETIME(2004,3,5,7,8,9)",
        u"4294967295",
        u"-3.25",
        u"0xAB01",
        u"0x0102030405060708",
        u"5:000102030405060708090A0B0C0D0E0F",
        u"",
    };
    for (auto& put : puts) {
        put();
        buffer->endRow();
    }
    for (const char16_t* text : expected) {
        ASSERT_TRUE(buffer->next());
        EXPECT_EQ(text, literal(buffer.get(), 0));
    }
}

namespace {

// A record set of one row ("in") given into another, whose one row holds its table.
struct GivenTable {
    core::InterfacePtr<RecordBuffer> donor = begun({u"X"});
    core::InterfacePtr<RecordBuffer> holder = begun({u"T"});
    GivenTable() {
        donor->putString(u"in");
        donor->endRow();
        // From here on the donor's table belongs to the holder, and the donor has to be begun
        // again before it can be used.
        holder->putTable(donor.get());
        holder->endRow();
    }
};

}  // namespace

TEST(RecordBuffer, NestedTablesAreTakenOverAndCopied) {
    GivenTable given;
    auto& inner = given.donor;
    auto& outer = given.holder;
    // The donor gives its table away and is left not begun.
    EXPECT_FALSE(inner->isBegun());
    EXPECT_EQ(259, message_of([&] { inner->rowCount(); }));

    outer->next();
    core::InterfacePtr<IRecordReader> nested;
    ASSERT_TRUE(outer->getTable(0, nested));
    EXPECT_EQ(sql_any_kind, outer->typeKind(0));
    // The reader of the nested table starts before its first row, whatever position the outer
    // reader has.
    EXPECT_EQ(-2, nested->position());
    ASSERT_TRUE(nested->next());
    core::wstring text;
    EXPECT_TRUE(nested->getString(0, text));
    EXPECT_EQ(u"in", text);

    auto copy = begun({u"T"});
    // The table is copied here, not taken over: outer stays usable, and the copy must not depend
    // on it.
    copy->copyValue(outer.get(), 0, 0);
    copy->endRow();
    // Both the holder and the reader of its table are gone before the copy is read, so a copy that
    // only pointed into their memory would show.
    outer.reset();
    nested.reset();
    copy->next();
    core::InterfacePtr<IRecordReader> copied;
    ASSERT_TRUE(copy->getTable(0, copied));
    ASSERT_EQ(1, copied->rowCount());
    copied->next();
    EXPECT_TRUE(copied->getString(0, text));
    EXPECT_EQ(u"in", text);
}

// A donor left without its table is begun again on memory of its own, and a record set made on
// another's memory (from the start, or the emptied donor's: none) keeps its cells after the other goes.
TEST(RecordBuffer, AnEmptiedDonorAndARecordSetOnAnothersMemoryKeepTheirCells) {
    GivenTable given;
    auto& inner = given.donor;
    auto& outer = given.holder;
    // Made on the memory of outer, which is alive and holds a table. The next one is made on the
    // emptied donor, which has no memory to share at this point.
    auto onOuter = RecordBuffer::create(outer.get());
    auto onEmptied = RecordBuffer::create(inner.get());
    for (auto* set : {inner.get(), onOuter.get(), onEmptied.get()}) {
        set->begin({u"Y"});
        set->putString(u"again");
        set->endRow();
    }
    // The donor already has a row in its own memory when it is asked to share another's, so its
    // old cells must stay readable after the change.
    inner->shareArena(outer.get());
    // The record set whose memory is shared goes first; the cells written into it by others must
    // outlive it.
    outer.reset();
    for (auto* set : {inner.get(), onOuter.get(), onEmptied.get()}) {
        set->reset();
        ASSERT_TRUE(set->next());
        core::wstring text;
        EXPECT_TRUE(set->getString(0, text));
        EXPECT_EQ(u"again", text);
        EXPECT_EQ(set->columnNames(), (std::vector<core::wstring>{u"Y"}));
    }
}

// Columns named anew keep the rows and are found by their new names; a list of another length, or
// a row being written, changes nothing.
TEST(RecordBuffer, ColumnsNamedAnewKeepTheirRows) {
    const struct {
        std::vector<core::wstring> names;
        bool rowOpen;
        bool renamed;
    } cases[] = {
        {{u"P", u"Q"}, false, true},
        {{u"P"}, false, false},
        {{u"P", u"Q", u"R"}, false, false},
        {{u"P", u"Q"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        auto buffer = begun({u"A", u"B"});
        buffer->putInt32(1);
        buffer->putString(u"one");
        buffer->endRow();
        EXPECT_EQ(buffer->columnIndex(u"B"), 1);  // the names are read before they change
        // Writing one of two cells leaves a row open, the state in which new names are refused.
        if (c.rowOpen) buffer->putInt32(2);
        EXPECT_EQ(buffer->renameColumns(c.names), c.renamed);
        if (c.rowOpen) {
            // The open row is finished after the refusal, which shows that the attempt neither
            // closed it nor lost its place.
            buffer->putString(u"two");
            buffer->endRow();
        }
        const std::vector<core::wstring> expected = c.renamed ? c.names : std::vector<core::wstring>{u"A", u"B"};
        EXPECT_EQ(buffer->columnNames(), expected);
        EXPECT_EQ(buffer->columnIndex(expected[1]), 1);
        // After a successful change the old name must be gone, even though it was looked up
        // earlier and its index could have been remembered.
        EXPECT_EQ(buffer->columnIndex(u"B"), c.renamed ? -1 : 1);
        EXPECT_EQ(buffer->rowCount(), c.rowOpen ? 2 : 1);
        buffer->reset();
        ASSERT_TRUE(buffer->next());
        core::wstring text;
        EXPECT_TRUE(buffer->getString(1, text));
        EXPECT_EQ(text, u"one");
    }
}

// An arena's pieces never overlap, across its own first block and the blocks after it: pieces
// that fill the own block exactly, one larger than it first, rows and pieces up to the threshold
// of a block of their own.
TEST(BlockArenaPieces, PiecesAcrossTheOwnBlockAndTheNextNeverOverlap) {
    constexpr size_t own = BlockArena::first_block_size;
    // The second list fills the own block to its last byte with its first two pieces and sends the
    // third to the next block. The third list starts with a piece that cannot fit the own block at
    // all. The last one asks for 200 small pieces, 4800 bytes in total.
    const std::vector<size_t> sequences[] = {
        {own},
        {own - 16, 16, 16},
        {own + 16, 16},
        {BlockArena::own_block_threshold, 16, own},
        {BlockArena::own_block_threshold + 1, 16},
        std::vector<size_t>(200, 24),
    };
    for (const auto& sizes : sequences) {
        SCOPED_TRACE(sizes.size());
        auto arena = std::make_shared<BlockArena>();
        std::vector<std::pair<uint8_t*, size_t>> pieces;
        for (size_t size : sizes) {
            auto* piece = static_cast<uint8_t*>(arena->allocate(size));
            ASSERT_NE(piece, nullptr);
            // Memory from the arena must arrive as zeros. The check comes before the fill below,
            // so bytes of an earlier overlapping piece would be caught here.
            for (size_t i = 0; i < size; ++i) ASSERT_EQ(piece[i], 0) << "cleared";
            // The fill is the piece's number modulo 251 plus 1: piece 0 gets 1, piece 250 gets 251
            // and piece 251 gets 1 again. It is never 0, so a piece cleared later is noticed, and
            // neighbours differ.
            std::memset(piece, static_cast<int>(pieces.size() % 251 + 1), size);
            pieces.emplace_back(piece, size);
        }
        // The row is taken and written before the pieces are compared, so a row that overlapped
        // one of them would spoil its fill.
        Cell* row = arena->allocateRow(3);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(row[c].kind, cell_null);
        row[0].value = 7;
        for (size_t n = 0; n < pieces.size(); ++n)
            for (size_t i = 0; i < pieces[n].second; ++i)
                ASSERT_EQ(pieces[n].first[i], static_cast<uint8_t>(n % 251 + 1)) << "piece " << n;
    }
}

// Readers of one nested table, and a copy of the row that holds it, never move one another.
TEST(RecordBuffer, EveryReaderOfANestedTableKeepsItsOwnPosition) {
    auto inner = begun({u"X"});
    for (const char16_t* value : {u"a", u"b", u"c"}) {
        inner->putString(value);
        inner->endRow();
    }
    auto outer = begun({u"T"});
    outer->putTable(inner.get());
    outer->endRow();
    ASSERT_TRUE(outer->next());
    core::InterfacePtr<IRecordReader> first, second;
    ASSERT_TRUE(outer->getTable(0, first));
    ASSERT_TRUE(first->next());
    // This reader is made while the first stands on row 0; it must start before the first row all
    // the same.
    ASSERT_TRUE(outer->getTable(0, second));
    auto copy = begun({u"T"});
    copy->copyValue(outer.get(), 0, 0);
    copy->endRow();
    ASSERT_TRUE(first->next());
    core::wstring text;
    EXPECT_TRUE(first->getString(0, text));
    // The first reader went from "a" to "b". Neither the second reader nor the copy made in
    // between pushed it on or sent it back.
    EXPECT_EQ(text, u"b");
    EXPECT_EQ(second->position(), -2);
}

TEST(RecordBuffer, NestedReaderOutlivesItsParent) {
    auto inner = begun({u"X"});
    inner->putInt32(42);
    inner->endRow();
    auto outer = begun({u"T"});
    outer->putTable(inner.get());
    outer->endRow();
    outer->next();
    core::InterfacePtr<IRecordReader> nested;
    outer->getTable(0, nested);
    // With outer and inner both released, the nested reader alone keeps the table's memory alive.
    outer.reset();
    inner.reset();
    ASSERT_TRUE(nested->next());
    int32_t value = 0;
    EXPECT_TRUE(nested->getInt32(0, value));
    EXPECT_EQ(42, value);
}

TEST(RecordBuffer, TableCannotBePutIntoItself) {
    auto buffer = begun({u"T"});
    // putTable empties the set it takes the table from, so a set given to itself would lose the
    // table it is writing. The error has to come before anything is taken.
    EXPECT_NE(0, message_of([&] { buffer->putTable(buffer.get()); }));
    EXPECT_TRUE(buffer->isBegun());
}

TEST(RecordBuffer, BinaryDataKeepsItsBlockAlive) {
    auto buffer = begun({u"P"});
    {
        std::vector<uint8_t> temporary = {1, 2, 3};
        // No owner is given with these bytes, so the cell has to take a copy of them.
        BinaryDataRef ref;
        ref.data = temporary.data();
        ref.size = 3;
        buffer->putBinaryData(ref);
        buffer->endRow();
        // Clears the caller's bytes after the put, so a cell that still pointed at them would read
        // zeros instead of 1, 2, 3.
        std::fill(temporary.begin(), temporary.end(), 0);
    }
    {
        // The caller's last reference to a shared block goes with this scope.
        auto shared = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{9, 8});
        BinaryDataRef held;
        // Here the block has an owner, and the reference held by the cell is what keeps the bytes
        // valid after the scope ends.
        held.buffer = shared;
        held.data = shared->data();
        held.size = 2;
        buffer->putBinaryData(held);
        buffer->endRow();
    }

    const std::vector<uint8_t> expected[] = {{1, 2, 3}, {9, 8}};
    for (const auto& bytes : expected) {
        ASSERT_TRUE(buffer->next());
        BinaryDataRef out;
        ASSERT_TRUE(buffer->getBinaryData(0, out));
        EXPECT_EQ(bytes, std::vector<uint8_t>(out.data, out.data + out.size));
        EXPECT_EQ(static_cast<int32_t>(bytes.size()), buffer->length(0));
    }
}

TEST(RecordBuffer, StreamsAreHeldAndReadWhole) {
    auto stream = core::create_memory_file();
    const uint8_t content[] = {0xDE, 0xAD, 0xBE, 0xEF};
    stream->write(content, 4);
    // The stream is left at 1, but the literal must show all four bytes, and reading it must put
    // the position back to 1.
    stream->seek(1, core::seek_begin);
    auto buffer = begun({u"H"});
    buffer->putStream(stream.get());
    buffer->endRow();
    buffer->next();
    EXPECT_EQ(u"0xDEADBEEF", literal(buffer.get(), 0));
    EXPECT_EQ(1u, stream->position());
    EXPECT_EQ(4, buffer->length(0));
    auto target = core::create_memory_file();
    const uint8_t longer[] = {1, 1, 1, 1, 1, 1};
    // The target starts out longer than the value. Six bytes must shrink to four, or two old ones
    // would remain at the end.
    target->write(longer, 6);
    EXPECT_TRUE(buffer->writeBinaryTo(0, target.get()));
    EXPECT_EQ(4u, target->size());
}

TEST(RecordBuffer, ReverseRows) {
    auto buffer = begun({u"N"});
    for (int32_t i = 0; i < 5; ++i) {
        buffer->putInt32(i);
        buffer->endRow();
    }
    buffer->reverseRows();
    // Reversing moves the reader back before the first row, so the loop can start with next()
    // without a reset.
    EXPECT_EQ(-2, buffer->position());
    for (int32_t expected = 4; expected >= 0; --expected) {
        ASSERT_TRUE(buffer->next());
        int32_t value = -1;
        buffer->getInt32(0, value);
        EXPECT_EQ(expected, value);
    }
}

TEST(RecordBuffer, AnswersBothInterfaceIds) {
    auto buffer = RecordBuffer::create();
    for (const core::GUID& iid :
         {IRecordReader::iid, IRecordReader::iid_alias, IRecordWriter::iid, IRecordWriter::iid_alias}) {
        void* out = nullptr;
        EXPECT_EQ(core::S_OK, buffer->queryInterface(iid, &out));
        // Each successful query adds a reference, which is given back here so that the buffer is
        // freed at the end of the test.
        static_cast<core::IUnknown*>(out)->release();
    }
}

// Numerics and dates read back as their text form would: a numeric with the fewest decimals, wide
// or not, a date to the second; copies, literals, lengths and the integer getters agree.
TEST(RecordBuffer, NumericsAndDatesReadBackAsTheirTextWould) {
    // Chosen around the limits of plain integers. 9223372036854775807 is the largest signed 64-bit
    // number. Without its last zero, 92233720368547758.080 has the digits 9223372036854775808, one
    // more than that. The last two need far more digits than 64 bits hold.
    const char* numbers[] = {"123.45",
                             "1.50",
                             "-120.0",
                             "0.000",
                             "-0.5",
                             "9223372036854775807",
                             "92233720368547758.080",
                             "-12345678901234567890123.4567890123456",
                             "0.00000000000000000000000000000000000001"};
    auto buffer = begun({u"N", u"D"});
    for (const char* text : numbers) {
        buffer->putNumeric(core::Numeric::fromAscii(text));
        // The added span must be gone when the date is read back: the getter and the literal both
        // give 7:08:09.
        buffer->putDateTime(core::Date(2004, 3, 5, 7, 8, 9) + core::DateSpan(9999));
        buffer->endRow();
    }
    auto copy = begun({u"N", u"D"});
    buffer->reset();
    while (buffer->next()) {
        copy->copyValue(buffer.get(), 0, 0);
        copy->copyValue(buffer.get(), 1, 0);
        copy->endRow();
    }
    for (auto* reader : {buffer.get(), copy.get()}) {
        reader->reset();
        for (const char* text : numbers) {
            ASSERT_TRUE(reader->next());
            // The trip through text gives the form with the fewest decimals: "1.50" becomes 1.5
            // and "-120.0" becomes -120. The scale is compared as well, not only the value.
            const core::Numeric expected = core::Numeric::fromAscii(core::Numeric::fromAscii(text).toAscii());
            core::Numeric number;
            ASSERT_TRUE(reader->getNumeric(0, number)) << text;
            EXPECT_EQ(expected.toAscii(), number.toAscii()) << text;
            EXPECT_EQ(expected.scale(), number.scale()) << text;
            EXPECT_EQ(core::ascii_to_wide(expected.toAscii()), literal(reader, 0)) << text;
            const std::string digits = expected.toAscii();
            // The length is the number of digits without sign and point: 5 for 123.45 and 3 for
            // -120.
            EXPECT_EQ(std::count_if(digits.begin(), digits.end(), [](char c) { return c != '-' && c != '.'; }),
                      reader->length(0))
                << text;
            int32_t whole = 0;
            EXPECT_TRUE(reader->getInt32(0, whole));
            // The integer getter has to agree with reading the start of the text, also for the
            // numbers here that are too large for an int32.
            EXPECT_EQ(parseLeadingInt(digits), whole) << text;
            core::Date date;
            ASSERT_TRUE(reader->getDateTime(1, date));
            EXPECT_EQ(core::Date(2004, 3, 5, 7, 8, 9), date);
            EXPECT_EQ(u"DATETIME(2004,3,5,7,8,9)", literal(reader, 1));
        }
    }
}

// Large record sets take their memory in growing blocks: every cell keeps its own value.
TEST(RecordBuffer, ManyRowsKeepTheirValues) {
    auto buffer = begun({u"S", u"N", u"B"});
    constexpr int32_t rows = 40000;
    for (int32_t i = 0; i < rows; ++i) {
        buffer->putString(u"row " + core::decimal(static_cast<int64_t>(i)));
        buffer->putNumeric(core::Numeric::fromScaled(i, 2));
        // Sizes run from 0 to 1499 and start again, so empty and long binaries alternate with
        // small cells. The bytes follow from the row: row 20000 has 500 bytes of value 32, as
        // 20000 is 78 * 256 + 32.
        buffer->putBinary(std::vector<uint8_t>(static_cast<size_t>(i % 1500), static_cast<uint8_t>(i)));
        buffer->endRow();
    }
    for (int32_t row : {0, 1, 339, 340, 4095, 20000, rows - 1}) {
        ASSERT_TRUE(buffer->seek(row));
        core::wstring text;
        ASSERT_TRUE(buffer->getString(0, text));
        EXPECT_EQ(u"row " + core::decimal(static_cast<int64_t>(row)), text);
        core::Numeric number;
        ASSERT_TRUE(buffer->getNumeric(1, number));
        EXPECT_EQ(core::Numeric::fromScaled(row, 2), number);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(buffer->getBinaryBytes(2, bytes));
        EXPECT_EQ(std::vector<uint8_t>(static_cast<size_t>(row % 1500), static_cast<uint8_t>(row)), bytes) << row;
    }
}

// A large record set freed leaves its pages to the next one: what that one writes reads back as
// written, the zero bytes a binary keeps included, not what the freed one left there.
TEST(RecordBuffer, MemoryOfAFreedRecordSetIsClearedForTheNext) {
    constexpr int32_t rows = 60000;  // some tens of megabytes: blocks of whole pages
    {
        // This set lives only inside the inner scope, so its memory is given back before the
        // second one is begun. It writes bytes of 0xFF throughout its values, which makes any
        // leftover stand out from a zero.
        auto first = begun({u"S", u"B"});
        for (int32_t i = 0; i < rows; ++i) {
            first->putString(core::wstring(40, u'\xFFFF'));
            first->putBinary(std::vector<uint8_t>(600, 0xFF));
            first->endRow();
        }
    }
    auto second = begun({u"S", u"B", u"T"});
    for (int32_t i = 0; i < rows; ++i) {
        second->putString(u"ab  ");
        // Two zeros at the end are too few to be trimmed, so they are part of the stored bytes.
        // They would read as 0xFF if memory were reused without clearing and the zeros were taken
        // for granted.
        second->putBinary(std::vector<uint8_t>{1, 2, 0, 0});
        second->putString(u"x" + core::wstring(30, u' '));  // trimmed: its declared length kept apart
        second->endRow();
    }
    for (int32_t row : {0, 1, rows / 2, rows - 1}) {
        ASSERT_TRUE(second->seek(row));
        core::wstring text;
        ASSERT_TRUE(second->getString(0, text));
        EXPECT_EQ(u"ab  ", text) << row;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(second->getBinaryBytes(1, bytes));
        EXPECT_EQ((std::vector<uint8_t>{1, 2, 0, 0}), bytes) << row;
        ASSERT_TRUE(second->getString(2, text));
        EXPECT_EQ(u"x" + core::wstring(30, u' '), text) << row;
        // One letter and thirty spaces: the declared length is 31, though only the "x" needs
        // storing.
        EXPECT_EQ(31, second->length(2)) << row;
        EXPECT_TRUE(second->cellAt(2).trimmed);
    }
}

// References written one after another, equal or not, and copied between record sets, each read
// back as written.
TEST(RecordBuffer, RepeatedReferencesReadBackAsWritten) {
    auto ref = [](uint32_t table, uint8_t first) {
        // Ids made here differ in their first byte only, with a fixed 9 at the end, so a
        // comparison that looked at the later bytes alone would take two of them for equal.
        uint8_t id[16] = {first, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
        return TableRecordRef(table, id);
    };
    // Neighbours are equal, then differ in the id only, then in the table only, and then return to
    // the first value. A cell that wrongly reused the reference before it would show at one of
    // these steps.
    const TableRecordRef written[] = {ref(3, 1), ref(3, 1), ref(3, 2), ref(4, 2), ref(3, 1), ref(3, 1)};
    auto buffer = begun({u"R"});
    for (const TableRecordRef& r : written) {
        buffer->putReference(r);
        buffer->endRow();
    }
    auto copy = begun({u"R", u"N"});
    buffer->reset();
    while (buffer->next()) {
        copy->copyValue(buffer.get(), 0, 0);
        copy->putReference(ref(3, 1));  // alternating with the copied one
        copy->endRow();
    }
    // Taken over by another record set, the table keeps its references too.
    auto outer = begun({u"T"});
    outer->putTable(copy.get());
    outer->endRow();
    ASSERT_TRUE(outer->seek(0));
    core::InterfacePtr<IRecordReader> nested;
    ASSERT_TRUE(outer->getTable(0, nested));
    for (int32_t row = 0; row < static_cast<int32_t>(std::size(written)); ++row) {
        ASSERT_TRUE(buffer->seek(row));
        ASSERT_TRUE(nested->seek(row));
        TableRecordRef read;
        ASSERT_TRUE(buffer->getReference(0, read));
        // Compares the whole object byte by byte, so the table and all parts of the id have to
        // match.
        EXPECT_EQ(0, std::memcmp(&written[row], &read, sizeof read)) << row;
        ASSERT_TRUE(nested->getReference(0, read));
        EXPECT_EQ(0, std::memcmp(&written[row], &read, sizeof read)) << row;
        const TableRecordRef other = ref(3, 1);
        ASSERT_TRUE(nested->getReference(1, read));
        EXPECT_EQ(0, std::memcmp(&other, &read, sizeof read)) << row;
    }
}

// A list of rows long enough to live in whole pages grows, reverses and reads back like a short one.
TEST(RecordBuffer, LongRowListsKeepTheirRows) {
    auto buffer = begun({u"I"});
    constexpr int32_t rows = 600000;  // the list of row pointers passes 2 MB on its way
    for (int32_t i = 0; i < rows; ++i) {
        buffer->putInt32(i);
        buffer->endRow();
    }
    ASSERT_EQ(rows, buffer->rowCount());
    buffer->reverseRows();
    // With pointers of 8 bytes, 262144 of them fill 2 MB exactly, so rows 262143 and 262144 lie on
    // either side of that mark.
    for (int32_t row : {0, 1, 262143, 262144, 300000, rows - 1}) {
        ASSERT_TRUE(buffer->seek(row));
        int32_t value = -1;
        ASSERT_TRUE(buffer->getInt32(0, value));
        // After the reversal, row r holds the value rows - 1 - r: row 0 gives 599999 and row
        // 262144 gives 337855.
        EXPECT_EQ(rows - 1 - row, value) << row;
    }
}

// Rows of every width, from one cell to rows larger than a block piece, over enough rows to cross
// blocks: each cell reads back as written and the cells a short row left out read as Null.
TEST(RecordBuffer, RowsOfEveryWidthKeepTheirCells) {
    const struct {
        int32_t columns;
        int32_t rows;
    } cases[] = {{1, 5000}, {2, 5000}, {6, 20000}, {63, 600}, {64, 600}, {65, 600}, {200, 300}};
    for (const auto& c : cases) {
        // Every third row stops one cell short (a row of one cell cannot: nothing written is no row).
        auto writtenOf = [&](int32_t row) { return row % 3 == 2 && c.columns > 1 ? c.columns - 1 : c.columns; };
        // The columns all have empty names, which is enough here because the cells are reached by
        // number only.
        auto buffer = begun(std::vector<core::wstring>(static_cast<size_t>(c.columns)));
        for (int32_t row = 0; row < c.rows; ++row) {
            const int32_t written = writtenOf(row);
            // The factor 1000 is larger than the widest row, so no two cells of a table share a
            // value, and the largest, 19999005 for 20000 rows of six cells, still fits an int32.
            for (int32_t column = 0; column < written; ++column) buffer->putInt32(row * 1000 + column);
            buffer->endRow();
        }
        ASSERT_EQ(c.rows, buffer->rowCount()) << c.columns;
        // Row 2 is among those that stop one cell short, so the branch for a missing cell is
        // reached in every table with more than one column.
        for (int32_t row : {0, 1, 2, c.rows / 2, c.rows - 1}) {
            ASSERT_TRUE(buffer->seek(row)) << c.columns;
            const int32_t written = writtenOf(row);
            for (int32_t column = 0; column < c.columns; ++column) {
                int32_t value = -1;
                if (column < written) {
                    ASSERT_TRUE(buffer->getInt32(column, value)) << c.columns << " " << row;
                    EXPECT_EQ(row * 1000 + column, value) << c.columns << " " << row;
                } else {
                    EXPECT_EQ(cell_null, buffer->valueKind(column)) << c.columns << " " << row;
                }
            }
        }
    }
}

// Rows reversed while one is being written: its remaining cells still go to that row, not to the
// row that is last after the reversal.
TEST(RecordBuffer, ReversingRowsWhileARowIsOpenKeepsWritingThatRow) {
    auto buffer = begun({u"A", u"B"});
    buffer->putInt32(1);
    buffer->putInt32(2);
    buffer->endRow();
    buffer->putInt32(3);
    // The open row takes part in the reversal and moves from index 1 to index 0. Writing has to
    // follow the row itself, not the last place in the list.
    buffer->reverseRows();
    buffer->putInt32(4);
    buffer->endRow();
    // The next row must start empty: it takes two values, and only the third is refused. This row
    // is left open and is not read below.
    EXPECT_EQ(179, message_of([&] {
                  buffer->putInt32(5);
                  buffer->putInt32(6);
                  buffer->putInt32(7);
              }));
    const int32_t expected[][2] = {{3, 4}, {1, 2}};
    for (int32_t row = 0; row < 2; ++row) {
        ASSERT_TRUE(buffer->seek(row));
        for (int32_t column = 0; column < 2; ++column) {
            int32_t value = 0;
            ASSERT_TRUE(buffer->getInt32(column, value)) << row;
            EXPECT_EQ(expected[row][column], value) << row << " " << column;
        }
    }
}

// Rows and payloads about the size of a record set's first block of memory (a row of 63 or 64
// cells, a binary of up to the largest piece carved from a block) are written first, before
// anything smaller, and read back as written.
TEST(RecordBuffer, PiecesAboutTheFirstBlocksSizeReadBack) {
    // The widths lie closely around 63 and 64 cells, with a single cell and a much wider row at
    // the ends. The five rows carry values that tell row and column apart.
    for (int32_t columns : {1, 62, 63, 64, 65, 130}) {
        std::vector<core::wstring> names;
        for (int32_t c = 0; c < columns; ++c) names.push_back(u"C" + core::decimal(static_cast<int64_t>(c)));
        auto buffer = begun(names);
        for (int32_t row = 0; row < 5; ++row) {
            for (int32_t c = 0; c < columns; ++c) buffer->putInt32(row * 1000 + c);
            buffer->endRow();
        }
        for (int32_t row = 0; row < 5; ++row) {
            ASSERT_TRUE(buffer->seek(row));
            for (int32_t c = 0; c < columns; ++c) {
                int32_t value = -1;
                ASSERT_TRUE(buffer->getInt32(c, value));
                EXPECT_EQ(row * 1000 + c, value) << columns << " columns, row " << row;
            }
        }
    }
    for (size_t size : {size_t{999}, size_t{1008}, size_t{1009}, size_t{1016}, size_t{1024}, size_t{1025}}) {
        auto buffer = RecordBuffer::create();
        std::vector<core::wstring> names = {u"B", u"I"};
        buffer->begin(names);
        // The large binary is the first payload of a new buffer. Its filling is not zero, so bytes
        // overwritten or cleared by the smaller pieces written after it would be seen.
        const std::vector<uint8_t> first(size, 0xA5);
        buffer->putBinary(first);
        buffer->putInt32(7);
        buffer->endRow();
        buffer->putBinary(std::vector<uint8_t>{1, 2, 3});
        buffer->putInt32(8);
        buffer->endRow();
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(buffer->seek(0));
        ASSERT_TRUE(buffer->getBinaryBytes(0, bytes));
        EXPECT_EQ(first, bytes) << size;
        ASSERT_TRUE(buffer->seek(1));
        ASSERT_TRUE(buffer->getBinaryBytes(0, bytes));
        EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), bytes) << size;
        int32_t value = 0;
        ASSERT_TRUE(buffer->getInt32(1, value));
        EXPECT_EQ(8, value) << size;
    }
}

namespace {
// A reader of another class over a record set: every operation is passed on, so a copy from it
// must go through the getters.
class ForwardingReader : public core::Implements<IRecordReader> {
public:
    // Keeps a reference to the wrapped reader and has no position of its own: moving this reader
    // moves the wrapped one too.
    explicit ForwardingReader(IRecordReader* inner) : inner_(inner) {}
    int32_t rowCount() override { return inner_->rowCount(); }
    int32_t columnCount() override { return inner_->columnCount(); }
    const std::vector<core::wstring>& columnNames() override { return inner_->columnNames(); }
    int32_t columnIndex(core::wstring_view name) override { return inner_->columnIndex(name); }
    bool next() override { return inner_->next(); }
    void reset() override { inner_->reset(); }
    bool seek(int32_t row) override { return inner_->seek(row); }
    int32_t position() override { return inner_->position(); }
    int32_t typeKind(int32_t c) override { return inner_->typeKind(c); }
    int32_t length(int32_t c) override { return inner_->length(c); }
    bool getUInt32(int32_t c, uint32_t& out) override { return inner_->getUInt32(c, out); }
    bool getInt32(int32_t c, int32_t& out) override { return inner_->getInt32(c, out); }
    bool getBinaryData(int32_t c, BinaryDataRef& out) override { return inner_->getBinaryData(c, out); }
    // The nested reader is wrapped as well, so tables inside tables are also copied through the
    // getters. When the cell holds no table the answer is false and the output stays untouched.
    bool getTable(int32_t c, core::InterfacePtr<IRecordReader>& out) override {
        core::InterfacePtr<IRecordReader> nested;
        if (!inner_->getTable(c, nested)) return false;
        out = core::InterfacePtr<IRecordReader>(new ForwardingReader(nested.get()));
        return true;
    }
    bool getReference(int32_t c, TableRecordRef& out) override { return inner_->getReference(c, out); }
    core::InterfacePtr<core::IFile> getBinaryFile(int32_t c) override { return inner_->getBinaryFile(c); }
    bool getBinaryBytes(int32_t c, std::vector<uint8_t>& out) override { return inner_->getBinaryBytes(c, out); }
    bool writeBinaryTo(int32_t c, core::IFile* target) override { return inner_->writeBinaryTo(c, target); }
    bool getString(int32_t c, core::wstring& out) override { return inner_->getString(c, out); }
    bool getDateTime(int32_t c, core::Date& out) override { return inner_->getDateTime(c, out); }
    bool getNumeric(int32_t c, core::Numeric& out) override { return inner_->getNumeric(c, out); }
    bool getBoolean(int32_t c, bool& out) override { return inner_->getBoolean(c, out); }
    void appendLiteral(int32_t c, core::wstring& out) override { inner_->appendLiteral(c, out); }
    int32_t valueKind(int32_t c) override { return inner_->valueKind(c); }
    bool getTypeCode(int32_t c, int32_t& out) override { return inner_->getTypeCode(c, out); }
    bool getInt4C(int32_t c, int32_t& out) override { return inner_->getInt4C(c, out); }
    bool getGuid(int32_t c, core::GUID& out) override { return inner_->getGuid(c, out); }
    bool getBytes4A(int32_t c, uint8_t (&out)[4]) override { return inner_->getBytes4A(c, out); }
    bool getBytes4K(int32_t c, uint8_t (&out)[4]) override { return inner_->getBytes4K(c, out); }
    bool getRowVersion(int32_t c, uint32_t& low, uint32_t& high) override {
        return inner_->getRowVersion(c, low, high);
    }

private:
    core::InterfacePtr<IRecordReader> inner_;
};

// The cell as text: its kind and what its kind's getter reads.
std::string cell_text(IRecordReader* r, int32_t c) {
    std::string out = std::to_string(r->valueKind(c)) + ":";
    core::wstring literal;
    r->appendLiteral(c, literal);
    out += core::to_utf8(literal);
    core::GUID id{};
    if (r->getGuid(c, id)) out += core::to_utf8(core::to_string(id));
    uint8_t four[4] = {};
    if (r->getBytes4A(c, four) || r->getBytes4K(c, four))
        for (uint8_t b : four) out += std::to_string(b) + ".";
    int32_t value = 0;
    if (r->getInt4C(c, value) || r->getTypeCode(c, value)) out += std::to_string(value);
    BinaryDataRef data;
    if (r->getBinaryData(c, data) && data.data != nullptr)
        out += std::string(reinterpret_cast<const char*>(data.data), data.size);
    core::InterfacePtr<IRecordReader> nested;
    if (r->getTable(c, nested)) {
        // The reader has just been made and stands before its first row, so the loop covers the
        // whole table. Each cell is put in brackets by a recursive call, as in
        // "9:[3:1.5][4:DATETIME(2001,1,2,0,0,0)]".
        while (nested->next())
            for (int32_t n = 0; n < nested->columnCount(); ++n) out += "[" + cell_text(nested.get(), n) + "]";
    }
    return out;
}
}  // namespace

TEST(RecordBuffer, CopyFromAnotherReaderKeepsEveryKind) {
    struct Case {
        const char* name;
        std::function<void(RecordBuffer*)> put;
        // Left empty where no text is spelled out; the copy is then only compared with its source.
        std::string expected;
    };
    const core::GUID id = core::make_guid("{01234567-89AB-CDEF-0123-456789ABCDEF}");
    const uint8_t four[4] = {1, 2, 3, 4};
    const std::vector<Case> cases = {
        {"null", [](RecordBuffer* b) { b->putNull(); }, "0:NULL"},
        {"undefined", [](RecordBuffer* b) { b->putUndefined(); }, "1:UNDEFINED"},
        {"boolean", [](RecordBuffer* b) { b->putBoolean(true); }, "2:TRUE"},
        {"number", [](RecordBuffer* b) { b->putNumeric(core::Numeric::fromString(u"12.34")); }, "3:12.34"},
        {"wide number",
         [](RecordBuffer* b) { b->putNumeric(core::Numeric::fromString(u"-123456789012345678901234.5")); },
         "3:-123456789012345678901234.5"},
        {"int32", [](RecordBuffer* b) { b->putInt32(-7); }, "17:4294967289"},
        {"date", [](RecordBuffer* b) { b->putDateTime(core::Date(2024, 2, 29, 13, 14, 15)); },
         "4:DATETIME(2024,2,29,13,14,15)"},
        {"string", [](RecordBuffer* b) { b->putString(u"text  "); }, "5:\"text  \""},
        {"binary",
         [](RecordBuffer* b) {
             b->putBinary(std::vector<uint8_t>{0xAB, 0, 1});
         },
         "6:0xAB0001"},
        {"row version", [](RecordBuffer* b) { b->putRowVersion(1, 2); }, ""},
        {"reference", [&](RecordBuffer* b) { b->putReference(TableRecordRef(12, id)); }, ""},
        {"guid", [&](RecordBuffer* b) { b->putGuid(id); }, ""},
        {"bytes 4K", [&](RecordBuffer* b) { b->putBytes4K(four); }, "11:1.2.3.4."},
        {"bytes 4A", [&](RecordBuffer* b) { b->putBytes4A(four); }, "12:1.2.3.4."},
        {"int 4C", [](RecordBuffer* b) { b->putInt4C(-5); }, "14:-5"},
        {"type code", [](RecordBuffer* b) { b->putTypeCode(9); }, "15:9"},
        {"binary data",
         [](RecordBuffer* b) {
             auto bytes = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{'x', 'y'});
             // The vector is held as the owner and also gives the address of the bytes, so the
             // reference stays valid after this lambda returns.
             b->putBinaryData(BinaryDataRef{0, bytes, bytes->data(), 2, {}});
         },
         "16:xy"},
        {"table",
         [](RecordBuffer* b) {
             auto inner = RecordBuffer::create();
             inner->begin({u"A", u"B"});
             inner->putNumeric(core::Numeric::fromString(u"1.5"));
             inner->putDateTime(core::Date(2001, 1, 2, 0, 0, 0));
             inner->endRow();
             b->putTable(inner.get());
         },
         "9:[3:1.5][4:DATETIME(2001,1,2,0,0,0)]"},
    };
    for (const Case& c : cases) {
        auto source = begun({u"V"});
        c.put(source.get());
        source->endRow();
        source->next();
        // Taken before the copy is made, so a copy that changed its source could not hide it.
        const std::string original = cell_text(source.get(), 0);
        if (!c.expected.empty()) {
            EXPECT_EQ(c.expected, original) << c.name;
        }
        core::InterfacePtr<ForwardingReader> other(new ForwardingReader(source.get()));
        auto copy = begun({u"V"});
        // The source is not a RecordBuffer as far as this call can see, so the value has to be
        // rebuilt from what the getters return, nested tables included.
        copy->copyValue(other.get(), 0, 0);
        copy->endRow();
        copy->next();
        EXPECT_EQ(original, cell_text(copy.get(), 0)) << c.name;
    }
}

namespace {
// A reader of another class whose one cell holds a table `levels` deep: each level one row
// whose cell is the next level's table, the last a Null.
class DeepReader : public ForwardingReader {
public:
    // The base class wraps a real set of one null row, which supplies the row count and the
    // position. Its reference keeps that set alive after the temporary is gone.
    explicit DeepReader(int levels) : ForwardingReader(null_row().get()), levels_(levels) {}
    // While levels remain, the cell claims to be a table; at 0 the null of the wrapped row shows
    // through.
    int32_t typeKind(int32_t c) override { return levels_ > 0 ? cell_table : ForwardingReader::typeKind(c); }
    int32_t valueKind(int32_t c) override { return typeKind(c); }
    bool getTable(int32_t, core::InterfacePtr<IRecordReader>& out) override {
        if (levels_ == 0) return false;
        // The next level is made only when it is asked for, so a reader 100000 levels deep costs
        // nothing until something descends into it.
        out = core::InterfacePtr<IRecordReader>(new DeepReader(levels_ - 1));
        return true;
    }

private:
    // Static, because it is called for the base class's argument, before this object has been
    // built.
    static core::InterfacePtr<RecordBuffer> null_row() {
        auto row = begun({u"T"});
        row->putNull();
        row->endRow();
        return row;
    }
    int levels_;
};

// A record set holding a table `levels` deep, built by putting each level into the next.
core::InterfacePtr<RecordBuffer> deep_record_set(int levels) {
    auto inner = begun({u"T"});
    inner->putNull();
    inner->endRow();
    for (int i = 0; i < levels; ++i) {
        auto outer = begun({u"T"});
        outer->putTable(inner.get());
        outer->endRow();
        inner = outer;
    }
    return inner;
}
}  // namespace

// Nested tables are copied by recursion: a table nested deeper than the bound is refused with an
// error, whatever reader it comes from, and never exhausts the stack.
TEST(RecordBuffer, TablesNestedTooDeeplyAreRefused) {
    const int limit = record_table_depth_limit;
    struct Case {
        const char* what;
        int levels;
        bool refused;
    };
    const Case cases[] = {
        {"at the bound", limit, false}, {"one beyond", limit + 1, true}, {"far beyond", 100000, true}};
    for (const Case& c : cases) {
        const std::function<void(RecordBuffer*)> ways[] = {
            [&](RecordBuffer* b) {
                core::InterfacePtr<IRecordReader> deep(new DeepReader(c.levels));
                // copyValue reads the cell of the current row, so the reader is moved onto it
                // first. putTable in the other way takes a whole table and needs no current row.
                deep->next();
                b->copyValue(deep.get(), 0, 0);
            },
            [&](RecordBuffer* b) {
                // The reader itself becomes the first level here, so it is made one level
                // shallower. Both ways then ask for a table of the same depth.
                core::InterfacePtr<IRecordReader> deep(new DeepReader(c.levels - 1));
                b->putTable(deep.get());
            },
        };
        for (const auto& way : ways) {
            auto target = begun({u"T"});
            bool refused = false;
            try {
                way(target.get());
            } catch (const DataBaseException&) {
                refused = true;
            }
            EXPECT_EQ(refused, c.refused) << c.what;
        }
    }
    // Record sets put into one another stop at the same bound.
    auto deepest = deep_record_set(limit - 1);
    auto outer = begun({u"T"});
    outer->putTable(deepest.get());
    auto beyond = begun({u"T"});
    outer->endRow();
    EXPECT_THROW(beyond->putTable(outer.get()), DataBaseException);
}
