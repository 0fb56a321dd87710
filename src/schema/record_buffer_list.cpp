// The list form of record sets: every cell as its kind letter and value items, binary payloads and
// stream contents as binary objects of the storage, nested tables in place.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "interfaces/value_literal_codec.h"
#include "module/module_instance.h"
#include "platform/core/date.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/numeric.h"
#include "platform/core/temp_file.h"
#include "schema/kind_letters.h"
#include "schema/record_buffer.h"
#include "schema/record_ref_list.h"

namespace korvane {

namespace {
// Nested tables are read by recursion; hostile text must not exhaust the stack.
constexpr int max_table_depth = record_table_depth_limit;

// Rewinds first, so the caller's position does not matter, then reads 4096-byte pieces until read
// returns 0. The file is left at its end; read_whole puts the position back where that matters.
std::vector<uint8_t> read_file(core::IFile* file) {
    file->seek(0, core::seek_begin);
    std::vector<uint8_t> bytes;
    uint8_t piece[4096];
    while (uint32_t got = file->read(piece, sizeof piece)) bytes.insert(bytes.end(), piece, piece + got);
    return bytes;
}

// The binary object is made even for an empty payload, because the reader takes one object for
// each binary or stream cell. Skipping it would shift every later payload by one.
void write_bytes(core::IOutPersistenceStorage* storage, const uint8_t* data, size_t size) {
    auto object = storage->newBinaryObject();
    if (size != 0) object->write(data, static_cast<uint32_t>(size));
}

// The rows of a loaded table without columns: they carry nothing, so only their count, which
// alone would size the memory, is bounded.
constexpr long max_rows_without_columns = 1L << 20;

// Being [[noreturn]], it can end a function that must return a value, as the digit lambda of
// readRowVersion does.
[[noreturn]] void malformed(const char16_t* what, int64_t at) { throw core::ListStreamException(what, at); }

// A binary-data value is kept as the codec keeps a statement: one parameter holding its bytes.
constexpr const char16_t* binary_data_parameter = u"P00000000000000000000000000000000";

// Used by both directions. A codec that cannot be created stops the save or load here, before any
// item of the value is written or read.
core::InterfacePtr<IValueLiteralCodec> binary_data_codec() {
    auto codec = create_module_instance<IValueLiteralCodec>(CLSID_ValueLiteralCodec);
    if (!codec) throw core::Exception(u"record set: the value-literal codec is not available");
    return codec;
}

// Walks a table depth first. Letters and value items go to out_, the stream of storage_, while
// payloads become binary objects of storage_ in the same order. CellReader takes items and objects
// back in exactly this order, so a change to one case here needs its counterpart there.
class CellWriter {
public:
    explicit CellWriter(core::IOutPersistenceStorage* storage) : storage_(storage), out_(storage->stream()) {}

    // Writes the letter, both counts and then the cells row by row. The row count includes the
    // header row: a header and two data rows of three columns give T, 3, 3 and nine cells.
    void writeTable(const TableData* table) {
        out_.put(u"T");
        out_.put(static_cast<long>(table->rowCount()));
        out_.put(static_cast<long>(table->columnCount));
        for (const Cell* row : table->rows)
            for (int32_t c = 0; row != nullptr && c < table->columnCount; ++c) writeCell(row[c]);
    }

private:
    void writeCell(const Cell& cell) {
        // A nested table goes before the letter is put, since writeTable writes its own T; going
        // on from here would write a second letter.
        if (cell.kind == cell_table) return writeTable(table_of(cell));
        core::wstring letter;
        valueKindLetter(cell.kind, letter);
        // The C after the kind letter tells the reader that a declared length stands before the
        // value. A string of 5 units with a declared length of 12 is written as its letter with C,
        // then 12, then the text.
        if (cell.trimmed) letter += u'C';
        out_.put(letter);
        const auto* bytes = static_cast<const uint8_t*>(cell.block);
        switch (cell.kind) {
            case cell_boolean: out_.put(cell.value != 0); return;
            case cell_numeric: out_.put(numeric_of(cell)); return;
            case cell_datetime: out_.putRaw(date_of(cell).toString()); return;
            // The cell keeps the number as unsigned bits, so it is cast back to signed first:
            // 0xFFFFFFFF is written as -1, not 4294967295.
            case cell_int32: out_.put(static_cast<long>(static_cast<int32_t>(cell.value))); return;
            case cell_string: {
                if (cell.trimmed) out_.put(static_cast<unsigned>(declared_of(cell)));
                // For a string cell.value counts char16_t units, not bytes, and the text is taken
                // by that count rather than up to a terminator.
                core::wstring text(static_cast<const char16_t*>(cell.block), cell.value);
                out_.put(text);
                return;
            }
            case cell_binary:
                if (cell.trimmed) out_.put(static_cast<unsigned>(declared_of(cell)));
                write_bytes(storage_, bytes, cell.value);
                return;
            case cell_stream: {
                auto content = read_whole(stream_of(cell));
                write_bytes(storage_, content.data(), content.size());
                return;
            }
            // Two digits for each byte with nothing between them, in stored order, because
            // readRowVersion accepts exactly 16 digits. Bytes ending in 0x12 0x34 give text ending
            // in 1234.
            case cell_rowversion: {
                core::wstring hex;
                for (size_t i = 0; i < 8; ++i) hex += core::hex(bytes[i], 2);
                out_.putRaw(hex);
                return;
            }
            case cell_guid: {
                // The payload is copied into a local array because put_uuid takes a reference to
                // an array of 16 bytes, which an untyped block cannot give.
                uint8_t id[16];
                std::memcpy(id, bytes, 16);
                put_uuid(out_, id);
                return;
            }
            case cell_reference: {
                TableRecordRef ref;
                std::memcpy(&ref, bytes, sizeof ref);
                write_record_ref(out_, ref);
                return;
            }
            // Both kinds share one value form; the letter already written tells them apart on
            // loading. Bytes 00 00 01 02 are written as 258.
            case cell_bytes4k:
            case cell_bytes4a: {
                uint8_t four[4];
                std::memcpy(four, bytes, 4);
                put_be_uint32(out_, four);
                return;
            }
            // This kind keeps its number in the block, unlike cell_int32, which keeps it in
            // cell.value.
            case cell_int4c: {
                int32_t value;
                std::memcpy(&value, bytes, 4);
                out_.put(static_cast<int>(value));
                return;
            }
            // The value is itself a type, so a second letter item follows the cell's own letter.
            case cell_type_code: {
                core::wstring code;
                typeKindLetter(static_cast<int32_t>(cell.value), code);
                out_.put(code);
                return;
            }
            // The content is either in memory (kind 0) or in a stream. Both are gathered into the
            // bytes of one statement parameter, so the list does not show which it was. A null
            // data pointer or a null stream gives an empty value.
            case cell_binary_data: {
                const auto* ref = binary_of(cell);
                StatementParameter parameter;
                if (ref->kind == 0) {
                    parameter.bytes = std::make_shared<const std::vector<uint8_t>>(
                        ref->data, ref->data + (ref->data != nullptr ? ref->size : 0));
                } else {
                    parameter.bytes = std::make_shared<const std::vector<uint8_t>>(
                        ref->stream ? read_whole(ref->stream.get()) : std::vector<uint8_t>());
                }
                LiteralTextBuffer statement;
                statement.parameters[binary_data_parameter] = std::move(parameter);
                // The codec writes into the same storage, so its items and objects fall in place
                // between the neighbouring cells. readBinaryData must call the codec's load at the
                // same point.
                binary_data_codec()->save(statement, storage_);
                return;
            }
            default: return;  // Null, Undefined: the letter alone
        }
    }

    // Reads the content from its start and then returns the stream to where it stood, so that
    // saving a record set does not move a stream someone is still reading.
    static std::vector<uint8_t> read_whole(core::IFile* stream) {
        const uint64_t here = stream->position();
        auto bytes = read_file(stream);
        stream->seek(static_cast<int64_t>(here), core::seek_begin);
        return bytes;
    }

    core::IOutPersistenceStorage* storage_;
    core::ListOutStream& out_;
};

// The mirror of CellWriter: readRoot reads one cell, readCell picks the value form by the letter,
// and readTable calls readCell again for nested cells. Whatever the cells point to is allocated in
// arena_, so the arena must outlive the table that readRoot returns.
class CellReader {
public:
    CellReader(core::IInPersistenceStorage* storage, BlockArena& arena)
        : storage_(storage), in_(storage->stream()), arena_(arena) {}

    // The root cell: a table, or null for a record set that was never begun.
    TableData* readRoot() {
        Cell root;
        readCell(root, 0);
        if (root.kind == cell_table) return table_of(root);
        if (root.kind != cell_null) malformed(u"a record set is a table or nothing", in_.position());
        return nullptr;
    }

private:
    // The cell is reset before its kind is set, so fields a case does not fill keep their
    // defaults. The position is taken before the letter, so an error about a string or binary
    // points at the start of the cell.
    void readCell(Cell& cell, int depth) {
        const int64_t at = in_.position();
        const core::wstring letter = in_.getString();
        cell = Cell();
        cell.kind = static_cast<uint8_t>(valueKindFromLetter(letter));
        cell.trimmed = letter.size() > 1 && letter[1] == u'C';
        switch (cell.kind) {
            case cell_boolean: cell.value = in_.getBool() ? 1 : 0; return;
            // The number is parsed and printed again, so the cell holds the text core::Numeric
            // itself produces, whatever spelling the list had.
            case cell_numeric: return keepAscii(cell, core::to_utf8(in_.getNumeric().toString()));
            case cell_datetime: {
                const int64_t dateAt = in_.position();
                const core::wstring text = in_.getRawToken();
                // The length is checked before the text is parsed, and the error carries the
                // position of the date, not of the cell's letter.
                if (text.size() != 14) malformed(u"a date of 14 digits was expected", dateAt);
                return keepAscii(cell, core::to_utf8(core::Date::fromString(text).toString()));
            }
            // The reverse of the writer's cast: -1 in the list becomes 0xFFFFFFFF in the cell.
            case cell_int32: cell.value = static_cast<uint32_t>(static_cast<int32_t>(in_.getLong())); return;
            case cell_string: return readString(cell, at);
            case cell_binary: return readBinary(cell, at);
            case cell_stream: return readStream(cell);
            case cell_rowversion: return readRowVersion(cell);
            case cell_guid: {
                uint8_t id[16];
                get_uuid(in_, id);
                return keepBlock(cell, id, 16);
            }
            case cell_reference: {
                TableRecordRef ref;
                read_record_ref(in_, ref);
                return keepBlock(cell, &ref, sizeof ref);
            }
            case cell_bytes4k:
            case cell_bytes4a: {
                uint8_t four[4];
                get_be_uint32(in_, four);
                return keepBlock(cell, four, 4);
            }
            case cell_int4c: {
                int32_t value = in_.getInt();
                return keepBlock(cell, &value, 4);
            }
            case cell_type_code: {
                int32_t code = typeKindFromLetter(in_.getString());
                // A letter for which typeKindFromLetter returns 0 does not fail the load: the cell
                // becomes Null with the value 0.
                if (code == 0) cell.kind = cell_null;
                cell.value = static_cast<uint32_t>(code);
                return;
            }
            case cell_binary_data: return readBinaryData(cell);
            case cell_table: return readTable(cell, depth);
            default: return;
        }
    }

    // Keeps a number's or date's text in the arena. One byte beyond the text is reserved and not
    // counted in cell.value: for "-12.5" six bytes are allocated and the value is 5.
    void keepAscii(Cell& cell, const std::string& text) {
        char* block = static_cast<char*>(arena_.allocate(text.size() + 1));
        std::memcpy(block, text.data(), text.size());
        cell.block = block;
        cell.value = static_cast<uint32_t>(text.size());
    }

    // The callers pass addresses of their own local variables, so the bytes must be copied into
    // the arena before the cell can point at them.
    void keepBlock(Cell& cell, const void* data, size_t size) {
        void* block = arena_.allocate(size);
        std::memcpy(block, data, size);
        cell.block = block;
        cell.value = static_cast<uint32_t>(size);
    }

    uint32_t declaredLength(size_t stored, int64_t at) {
        const long declared = in_.getLong();
        if (declared < 0 || static_cast<size_t>(declared) < stored)
            malformed(u"a declared length shorter than the value", at);
        if (declared > std::numeric_limits<int32_t>::max()) malformed(u"a declared length beyond a record set's", at);
        return static_cast<uint32_t>(declared);
    }

    void readString(Cell& cell, int64_t at) {
        // The declared length comes before the text and must be read first. The -1 for an
        // untrimmed string means that none was given, and it passes the upper bound check below.
        const long declared = cell.trimmed ? in_.getLong() : -1;
        const core::wstring text = in_.getString();
        if (cell.trimmed && (declared < 0 || static_cast<size_t>(declared) < text.size()))
            malformed(u"a declared length shorter than the value", at);
        if (declared > std::numeric_limits<int32_t>::max()) malformed(u"a declared length beyond a record set's", at);
        const auto stored = static_cast<uint32_t>(text.size());
        // The block has room for one unit more than the text: 5 units take (5 + 1) * 2 = 12 bytes.
        // The cell is handed to allocateUnits with both lengths, the stored and the declared one;
        // for an untrimmed string they are equal.
        auto* block =
            static_cast<char16_t*>(arena_.allocateUnits(cell, (text.size() + 1) * sizeof(char16_t), stored,
                                                        cell.trimmed ? static_cast<uint32_t>(declared) : stored));
        std::memcpy(block, text.data(), text.size() * sizeof(char16_t));
    }

    // The declared length is a list item but the bytes are the storage's next binary object. With
    // 5 bytes stored, a declared length of 12 is accepted and one of 3 is refused.
    void readBinary(Cell& cell, int64_t at) {
        const long declared = cell.trimmed ? in_.getLong() : -1;
        const std::vector<uint8_t> bytes = read_file(storage_->nextBinaryObject().get());
        if (cell.trimmed && (declared < 0 || static_cast<size_t>(declared) < bytes.size()))
            malformed(u"a declared length shorter than the value", at);
        if (declared > std::numeric_limits<int32_t>::max()) malformed(u"a declared length beyond a record set's", at);
        const auto stored = static_cast<uint32_t>(bytes.size());
        auto* block = static_cast<uint8_t*>(arena_.allocateUnits(
            cell, bytes.size() + 1, stored, cell.trimmed ? static_cast<uint32_t>(declared) : stored));
        // The data pointer of an empty vector may be null, which memcpy must not be given even for
        // a size of 0.
        if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    }

    // The content goes into a temporary file of its own, rewound after writing so that the first
    // read starts at byte 0. The position the stream had when it was saved is not part of the
    // list.
    void readStream(Cell& cell) {
        const std::vector<uint8_t> bytes = read_file(storage_->nextBinaryObject().get());
        auto file = core::create_temp_file();
        if (!bytes.empty()) file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        file->seek(0, core::seek_begin);
        cell.block = arena_.holdStream(file.get());
    }

    void readRowVersion(Cell& cell) {
        const int64_t at = in_.position();
        const core::wstring hex = in_.getRawToken();
        uint8_t bytes[8];
        auto digit = [&](char16_t c) -> int {
            if (c >= u'0' && c <= u'9') return c - u'0';
            if (c >= u'A' && c <= u'F') return c - u'A' + 10;
            if (c >= u'a' && c <= u'f') return c - u'a' + 10;
            malformed(u"16 hexadecimal digits were expected", at);
        };
        // The size is checked before the loop, which reads hex[0] to hex[15] without further
        // checks.
        if (hex.size() != 16) malformed(u"16 hexadecimal digits were expected", at);
        // Two digits make one byte, the high one first: "1F" gives 1 * 16 + 15 = 31.
        for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(digit(hex[2 * i]) * 16 + digit(hex[2 * i + 1]));
        keepBlock(cell, bytes, 8);
    }

    void readBinaryData(Cell& cell) {
        LiteralTextBuffer statement;
        binary_data_codec()->load(statement, storage_);
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        // The first parameter is taken whatever its name, so loading does not depend on the name
        // the writer used.
        if (!statement.parameters.empty()) bytes = statement.parameters.begin()->second.bytes;
        // A parameter without content is an empty block.
        if (!bytes) bytes = std::make_shared<const std::vector<uint8_t>>();
        BinaryDataRef ref;
        ref.data = bytes->data();
        ref.size = static_cast<uint32_t>(bytes->size());
        // The pointer and the size are taken before this move, which leaves bytes null. The
        // pointer stays valid because the vector's ownership is moved, not its content.
        ref.buffer = std::move(bytes);
        cell.block = arena_.keepBinary(std::move(ref));
    }

    void readTable(Cell& cell, int depth) {
        const int64_t at = in_.position();
        // The root table has depth 0, so with a limit of 64 the depths 0 to 63 are read and a 65th
        // level is refused before its counts are read.
        if (depth >= max_table_depth) malformed(u"tables nested too deeply", at);
        const long rows = in_.getLong();
        const long columns = in_.getLong();
        // A begun table always has its header row of names.
        if (rows < 1 || columns < 0) malformed(u"a table needs its header row", at);
        // The counts are the list's word alone: memory follows the cells read, never the counts.
        // A row's cells are read before its row is made, and rows without cells, which read
        // nothing, are bounded.
        if (columns > std::numeric_limits<int32_t>::max() || rows > std::numeric_limits<int32_t>::max())
            malformed(u"more rows or columns than a record set holds", at);
        // Without columns the loop below reads nothing from the list for a row, so a huge count
        // would not run into the end of the input.
        if (columns == 0 && rows > max_rows_without_columns)
            malformed(u"more rows than a table without columns is loaded with", at);
        TableData* table = arena_.newTable(static_cast<int32_t>(columns));
        std::vector<Cell> cells;
        for (long r = 0; r < rows; ++r) {
            cells.clear();
            // readCell fills the element in place through a reference. That reference stays valid
            // during the call because a nested table collects its cells in a vector of its own.
            for (long c = 0; c < columns; ++c) readCell(cells.emplace_back(), depth + 1);
            Cell* row = arena_.allocateRow(table->columnCount);
            std::copy(cells.begin(), cells.end(), row);
            table->rows.push_back(row);
        }
        cell.block = table;
    }

    core::IInPersistenceStorage* storage_;
    core::ListInStream& in_;
    BlockArena& arena_;
};
}  // namespace

void RecordBuffer::save(core::IOutPersistenceStorage* storage) {
    if (storage == nullptr) throw core::Exception(u"record set: no storage to save into");
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    // A record set that was never begun is written as this letter alone, which readRoot must read
    // back as a null cell.
    if (table_ == nullptr) out.put(u"U");
    else CellWriter(storage).writeTable(table_);
    out.putEndOfList();
}

void RecordBuffer::load(core::IInPersistenceStorage* storage) {
    if (storage == nullptr) throw core::Exception(u"record set: no storage to load from");
    core::ListInStream& in = storage->stream();
    // The load fills a new arena, so an exception at any point frees what was read so far and
    // leaves the old table and its memory untouched.
    auto arena = std::make_shared<BlockArena>();
    in.getBeginOfList();
    TableData* table = CellReader(storage, *arena).readRoot();
    // The closing brace is read before attachTable, so a list that fails here does not replace the
    // old table either.
    in.getEndOfList();
    // Only a complete load replaces what the record set held.
    attachTable(table, std::move(arena));
}

}  // namespace korvane
