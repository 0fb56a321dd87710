// The record set: appending typed cells row by row, reading them at a movable position, trimming
// padded strings and binaries, and writing cells as engine SQL literals.
#include "schema/record_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <typeinfo>

#include "platform/core/date.h"
#include "platform/core/format.h"
#include "platform/core/numeric.h"
#include "platform/core/numeric_units.h"
#include "schema/database_exception.h"
#include "schema/db_error_raise.h"
#include "schema/kind_letters.h"

namespace korvane {

namespace {
// Keeps a table of typed cells whose blocks live in an arena that several record sets may share.
// begin writes the column names as row 0, the put methods append cells from left to right, and
// endRow closes a row; reading then moves readRow_ over the rows behind the header and the getters
// look at the current one. Strings and binaries are stored without long padding and padded again
// on reading. Nested tables are cells that point to another table, so the arena holding that table
// must stay alive with this one.
constexpr int32_t msg_not_begun = 259;
constexpr int32_t msg_no_such_column = 179;

// Padding that a plain cell keeps; beyond it the cell is kept trimmed.
constexpr uint32_t max_kept_blanks = 2;
constexpr uint32_t max_kept_zero_bytes = 4;

// Valid only for numerics and dates kept as text; the inlined form has no block to view. value is
// the length in characters.
std::string_view ascii_of(const Cell& cell) {
    return std::string_view(static_cast<const char*>(cell.block), cell.value);
}

// These blocks hold value units, which for a trimmed cell is fewer than the declared length; the
// padded readers below add the rest.
const char16_t* chars_of(const Cell& cell) { return static_cast<const char16_t*>(cell.block); }
const uint8_t* bytes_of(const Cell& cell) { return static_cast<const uint8_t*>(cell.block); }

// A cell "AB" declared with 10 characters stores two of them and gets its eight blanks back here.
core::wstring padded_string(const Cell& cell) {
    core::wstring text(chars_of(cell), cell.value);
    text.resize(declared_of(cell), u' ');
    return text;
}

std::vector<uint8_t> padded_bytes(const Cell& cell) {
    std::vector<uint8_t> bytes(bytes_of(cell), bytes_of(cell) + cell.value);
    bytes.resize(declared_of(cell), 0);
    return bytes;
}

// Leaves the stream at the position where it was found, so that reading a cell does not disturb
// another user of the same stream.
std::vector<uint8_t> whole_stream(core::IFile* stream) {
    const uint64_t here = stream->position();
    stream->seek(0, core::seek_begin);
    std::vector<uint8_t> bytes;
    uint8_t piece[4096];
    while (uint32_t got = stream->read(piece, sizeof piece)) bytes.insert(bytes.end(), piece, piece + got);
    stream->seek(static_cast<int64_t>(here), core::seek_begin);
    return bytes;
}

void append_hex(const uint8_t* bytes, size_t count, core::wstring& out) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
}

core::InterfacePtr<core::IFile> memory_file_with(const std::vector<uint8_t>& bytes) {
    auto file = core::create_memory_file();
    if (!bytes.empty()) file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing left the position at the end; a reader expects to start at the first byte.
    file->seek(0, core::seek_begin);
    return file;
}

// A kept reference payload against a reference, compared in words (a call of memcmp costs more
// than the comparison for every reference a row copies).
bool same_reference(const void* kept, const TableRecordRef& value) {
    // The comparison covers 4 bytes of table and 16 bytes behind them. A larger structure would
    // have parts that are never compared.
    static_assert(sizeof(TableRecordRef) == 20);
    uint64_t a[2];
    uint64_t b[2];
    uint32_t aTable;
    uint32_t bTable;
    std::memcpy(a, static_cast<const uint8_t*>(kept) + 4, sizeof a);
    std::memcpy(b, reinterpret_cast<const uint8_t*>(&value) + 4, sizeof b);
    std::memcpy(&aTable, kept, sizeof aTable);
    std::memcpy(&bTable, &value, sizeof bTable);
    // Each XOR is zero only for equal words, so the OR of the three is zero only when all 20 bytes
    // match.
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (aTable ^ bTable)) == 0;
}

// How many tables deep `table` is (1 without nested tables). Every table a record set holds was
// built within record_table_depth_limit, so the walk is bounded.
int table_depth(const TableData* table) {
    int deepest = 0;
    for (const Cell* row : table->rows)
        for (int32_t c = 0; row != nullptr && c < table->columnCount; ++c)
            if (row[c].kind == cell_table) deepest = std::max(deepest, table_depth(table_of(row[c])));
    return deepest + 1;
}

[[noreturn]] void raise_nested_too_deeply() {
    throw DataBaseException(db_error_statement, core::format(u"A record set's tables are nested more than %d deep",
                                                             {record_table_depth_limit}));
}

// Compares table addresses, not contents: it asks whether needle itself is reachable from haystack
// through nested cells. Rows of tables without columns are null and are skipped.
bool table_contains(const TableData* haystack, const TableData* needle) {
    if (haystack == needle) return true;
    for (const Cell* row : haystack->rows) {
        for (int32_t c = 0; row != nullptr && c < haystack->columnCount; ++c) {
            if (row[c].kind == cell_table && table_contains(table_of(row[c]), needle)) return true;
        }
    }
    return false;
}
}  // namespace

RecordBuffer::RecordBuffer() : arena_(std::make_shared<BlockArena>()) {}

RecordBuffer::RecordBuffer(std::shared_ptr<BlockArena> arena) : arena_(std::move(arena)) {}

core::InterfacePtr<RecordBuffer> RecordBuffer::create() { return core::InterfacePtr<RecordBuffer>(new RecordBuffer()); }

// The new record set allocates in the donor's arena, so its table can be linked into a cell of the
// donor without being copied. A writer of another class, or one that holds no arena, gives a
// record set with its own memory.
core::InterfacePtr<RecordBuffer> RecordBuffer::create(IRecordWriter* sharing) {
    auto* donor = dynamic_cast<RecordBuffer*>(sharing);
    if (donor == nullptr || donor->arena_ == nullptr) return create();
    return core::InterfacePtr<RecordBuffer>(new RecordBuffer(donor->arena_));
}

void* RecordBuffer::findInterface(const core::GUID& riid) {
    // The cast comes first because each base interface may lie at its own address within the
    // object, and the caller uses the returned pointer as that interface.
    if (riid == IRecordReader::iid_alias) return static_cast<IRecordReader*>(this);
    if (riid == IRecordWriter::iid_alias) return static_cast<IRecordWriter*>(this);
    return Implements::findInterface(riid);
}

void RecordBuffer::attachTable(TableData* table, std::shared_ptr<BlockArena> arena) {
    table_ = table;
    // A record set left without a table makes its memory again when it is begun.
    arena_ = arena != nullptr || table == nullptr ? std::move(arena) : std::make_shared<BlockArena>();
    readRow_ = -1;
    // The remembered reference and the cached names belong to the previous table and its memory;
    // kept, they would point into a released arena or answer with the wrong columns.
    lastReference_ = nullptr;
    names_.clear();
    nameIndex_.clear();
    namesBuilt_ = false;
}

void RecordBuffer::raiseNotBegun() { raise_db_error(nullptr, msg_not_begun); }

// ---- writing ----

void RecordBuffer::shareArena(IRecordWriter* other) {
    auto* donor = dynamic_cast<RecordBuffer*>(other);
    // Nothing to do for another class of writer, for itself or for an arena already shared;
    // adopting its own arena would make the arena keep itself alive.
    if (donor == nullptr || donor == this || donor->arena_ == arena_ || donor->arena_ == nullptr) return;
    // What this record set allocated so far stays alive with the shared arena.
    donor->arena_->adopt(arena_);
    arena_ = donor->arena_;
}

void RecordBuffer::begin(const std::vector<core::wstring>& names) {
    // A second begin is ignored: the existing table, its columns and its rows stay.
    if (table_ != nullptr) return;
    if (arena_ == nullptr) arena_ = std::make_shared<BlockArena>();
    table_ = arena_->newTable(static_cast<int32_t>(names.size()));
    // The header is an ordinary row of string cells, which is why data row n is found at n + 1
    // throughout. Without names, endRow adds a null row, so the header place is filled in that
    // case too.
    for (const core::wstring& name : names) putString(name);
    endRow();
    readRow_ = -1;
}

Cell& RecordBuffer::appendCellToNewRow() {
    requireBegun();
    TableData* table = table_;
    // A row takes at most columnCount values: one more is refused rather than written past the
    // row, and a table without columns takes none.
    if (table->writeAt != nullptr || table->columnCount == 0) raise_db_error(nullptr, msg_no_such_column);
    // The row joins the table with its first cell, not at endRow. In a table of one column writeAt
    // equals writeEnd right away but is not null, so a second value before endRow is refused
    // above.
    Cell* row = arena_->allocateRow(table->columnCount);
    table->rows.push_back(row);
    table->writeAt = row + 1;
    table->writeEnd = row + table->columnCount;
    return *row;
}

void RecordBuffer::putInlined(int32_t kind, uint32_t value) {
    Cell& cell = appendCell();
    cell.kind = static_cast<uint8_t>(kind);
    cell.value = value;
}

Cell& RecordBuffer::putBlock(int32_t kind, const void* data, size_t size) {
    // Taking the cell first means that a full row raises its error before any memory is used.
    Cell& cell = appendCell();
    void* block = arena_->allocate(size);
    // An empty value may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size != 0) std::memcpy(block, data, size);
    cell.kind = static_cast<uint8_t>(kind);
    cell.block = block;
    cell.value = static_cast<uint32_t>(size);
    return cell;
}

void RecordBuffer::putAscii(int32_t kind, std::string_view text) {
    Cell& cell = appendCell();
    char* block = static_cast<char*>(arena_->allocate(text.size() + 1));
    std::memcpy(block, text.data(), text.size());
    // The terminating zero is extra: value counts the characters without it.
    block[text.size()] = 0;
    cell.kind = static_cast<uint8_t>(kind);
    cell.block = block;
    cell.value = static_cast<uint32_t>(text.size());
}

void RecordBuffer::putText(core::wstring_view text, int32_t maxLength) {
    // A positive maxLength fixes the declared length, and longer text is cut to it; otherwise the
    // text declares its own length. "ABCDEF" with 3 becomes "ABC".
    const size_t declared = maxLength > 0 ? static_cast<size_t>(maxLength) : text.size();
    core::wstring_view copied = text.substr(0, std::min(text.size(), declared));
    size_t kept = copied.size();
    while (kept > 0 && copied[kept - 1] == u' ') --kept;
    Cell& cell = appendCell();
    cell.kind = cell_string;
    // Decided by the blanks missing from the declared length, not just those in the text. "AB"
    // with maxLength 4 lacks 2 and is stored whole as four characters; with maxLength 10 it lacks
    // 8 and is stored as two.
    cell.trimmed = declared - kept > max_kept_blanks;
    const size_t stored = cell.trimmed ? kept : declared;
    auto* block = static_cast<char16_t*>(arena_->allocateUnits(
        cell, (stored + 1) * sizeof(char16_t), static_cast<uint32_t>(stored), static_cast<uint32_t>(declared)));
    std::memcpy(block, copied.data(), kept * sizeof(char16_t));
    // Has an effect only for an untrimmed cell; for a trimmed one stored equals kept and the range
    // is empty.
    std::fill(block + kept, block + stored, u' ');
    block[stored] = 0;
}

void RecordBuffer::putBytes(std::span<const uint8_t> bytes, int32_t maxLength) {
    const size_t declared = maxLength > 0 ? static_cast<size_t>(maxLength) : bytes.size();
    std::span<const uint8_t> copied = bytes.first(std::min(bytes.size(), declared));
    size_t kept = copied.size();
    while (kept > 0 && copied[kept - 1] == 0) --kept;
    Cell& cell = appendCell();
    cell.kind = cell_binary;
    // Same rule as for strings, with zero bytes and a wider margin: three bytes declared as 7 keep
    // their 4 zeros, declared as 8 they are trimmed to 3.
    cell.trimmed = declared - kept > max_kept_zero_bytes;
    const size_t stored = cell.trimmed ? kept : declared;
    auto* block = static_cast<uint8_t*>(
        arena_->allocateUnits(cell, stored + 1, static_cast<uint32_t>(stored), static_cast<uint32_t>(declared)));
    if (kept != 0) std::memcpy(block, copied.data(), kept);  // the rest is zeroed already
}

void RecordBuffer::putBinaryData(const BinaryDataRef& value) {
    BinaryDataRef kept;
    kept.kind = value.kind;
    if (value.kind == 1) {
        kept.stream = value.stream;
        // The size comes from the stream itself; the size the caller passed is not used for
        // streams.
        kept.size = value.stream ? static_cast<uint32_t>(value.stream->size()) : 0;
    } else if (value.buffer != nullptr) {
        // Holding the shared buffer keeps the bytes alive without copying them. data may point
        // into the middle of the buffer, so it is taken over when given.
        kept.buffer = value.buffer;
        kept.data = value.data != nullptr ? value.data : value.buffer->data();
        kept.size = value.size;
    } else {
        // A block that nobody keeps alive for us: hold a copy rather than a pointer that may
        // dangle.
        auto copy = std::make_shared<std::vector<uint8_t>>(value.data, value.data + (value.data ? value.size : 0));
        // The pointer is read before the copy is moved away. Moving the shared pointer does not
        // move the vector, so the address stays valid.
        kept.data = copy->data();
        kept.size = static_cast<uint32_t>(copy->size());
        kept.buffer = std::move(copy);
    }
    Cell& cell = appendCell();
    cell.kind = cell_binary_data;
    // The cell holds a plain pointer; the arena owns the record and with it the buffer or stream.
    cell.block = arena_->keepBinary(std::move(kept));
}

void RecordBuffer::putTable(IRecordReader* other) {
    requireBegun();
    auto* donor = dynamic_cast<RecordBuffer*>(other);
    if (donor == nullptr) {
        // Copied before a cell is taken, so an error while reading the other table leaves the
        // current row as it was.
        TableData* copy = copyTable(other, 0);
        Cell& cell = appendCell();
        cell.kind = cell_table;
        cell.block = copy;
        return;
    }
    donor->requireBegun();
    // A table may not end up inside itself.
    if (table_contains(donor->table_, table_)) raise_db_error(nullptr, msg_not_begun);
    if (table_depth(donor->table_) > record_table_depth_limit) raise_nested_too_deeply();
    // The checks above come first for the same reason: a refused table adds no cell and stays with
    // its donor.
    Cell& cell = appendCell();
    cell.kind = cell_table;
    cell.block = donor->table_;
    // The cell now points into the donor's memory, so its arena must be taken over before the
    // donor lets go of it below.
    arena_->adopt(donor->arena_);
    // The donor gives its table away and is left empty, not begun.
    donor->attachTable(nullptr, nullptr);
}

// Rows that follow one another often name the same record (a result ordered or grouped by it): a
// reference equal to the last one written shares its payload.
void RecordBuffer::putReference(const TableRecordRef& value) {
    if (lastReference_ != nullptr && same_reference(lastReference_, value)) {
        Cell cell;
        cell.kind = cell_reference;
        cell.value = sizeof value;
        cell.block = lastReference_;
        // The new cell points to the same payload as the earlier one. Payloads must therefore not
        // be changed in place, or several rows would change at once.
        appendCell() = cell;
        return;
    }
    lastReference_ = putBlock(cell_reference, &value, sizeof value).block;
}

void RecordBuffer::putStream(core::IFile* stream) {
    // No stream is kept as a Null cell, so stream cells have a stream to read.
    if (stream == nullptr) {
        putNull();
        return;
    }
    Cell& cell = appendCell();
    cell.kind = cell_stream;
    cell.block = arena_->holdStream(stream);
}

// A date is kept to the second, as its text of 14 digits keeps it.
void RecordBuffer::putDateTime(const core::Date& value) {
    // Cutting the part below a second makes the inlined form equal to the 14-digit text: a time
    // ending in 45.7 seconds is kept as 45.
    const uint64_t ticks = value.ticks() - value.ticks() % core::Date::ticks_per_second;
    putWide(cell_datetime, static_cast<int64_t>(ticks), 0);
}

// A numeric is kept as its canonical text would read back: with the fewest decimals. Units beyond
// 64 bits are kept as that text.
void RecordBuffer::putNumeric(const core::Numeric& value) {
    int64_t units = 0;
    int scale = 0;
    // 1.50 is kept as 15 units with scale 1. Readers must handle both forms, and the cell's
    // inlined mark tells them apart.
    if (core::canonical_units(value, units, scale)) [[likely]]
        putWide(cell_numeric, units, static_cast<uint32_t>(scale));
    else putNumericText(value);
}

// Out of line, so that the common numeric above saves and restores no more than it needs.
[[gnu::noinline]] void RecordBuffer::putNumericText(const core::Numeric& value) {
    putAscii(cell_numeric, value.toAscii());
}

void RecordBuffer::putTypeCode(int32_t code) {
    // Code 0 is stored as Null, and getTypeCode reports 0 for a Null cell in return.
    if (code == 0) {
        putNull();
        return;
    }
    putInlined(cell_type_code, static_cast<uint32_t>(code));
}

void RecordBuffer::putInt4C(int32_t value) { putBlock(cell_int4c, &value, 4); }

void RecordBuffer::putRowVersion(uint32_t low, uint32_t high) {
    // Low half first; getRowVersion reads them at offsets 0 and 4 in the same order.
    uint32_t halves[2] = {low, high};
    putBlock(cell_rowversion, halves, 8);
}

// Takes a value in its raw memory form. length matters for texts, strings and binaries; the kinds
// of fixed size read their full size regardless, so the caller must supply at least that many
// bytes: 8 for a row version, 16 for a GUID, 4 for the small kinds.
void RecordBuffer::setValue(int32_t kind, const void* data, uint32_t length) {
    if (data == nullptr) {
        putNull();
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (kind) {
        case cell_undefined: putUndefined(); return;
        case cell_boolean: putBoolean(bytes[0] != 0); return;
        case cell_numeric:
        // The text is stored as it comes, without the normalising that putNumeric and putDateTime
        // do.
        case cell_datetime: putAscii(kind, std::string_view(static_cast<const char*>(data), length)); return;
        case cell_string: {
            // length counts bytes, so an odd last byte is dropped. Copying also spares the data
            // from having to be aligned for 16-bit characters.
            core::wstring text(length / 2, u'\0');
            std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
            putText(text, 0);
            return;
        }
        case cell_binary: putBytes(std::span<const uint8_t>(bytes, length), 0); return;
        case cell_rowversion: putBlock(kind, data, 8); return;
        case cell_reference: putBlock(kind, data, sizeof(TableRecordRef)); return;
        case cell_guid: putBlock(kind, data, 16); return;
        case cell_bytes4k:
        case cell_bytes4a:
        case cell_int4c: putBlock(kind, data, 4); return;
        case cell_type_code: putInlined(kind, bytes[0]); return;
        case cell_int32: {
            uint32_t value;
            std::memcpy(&value, data, 4);
            putInlined(kind, value);
            return;
        }
        default: putNull(); return;
    }
}

void RecordBuffer::endRow() {
    requireBegun();
    // Cleared for a row of any length; this is what lets the next value open a new row. With
    // columns but no value written since the last call, endRow adds nothing.
    if (table_->writeAt != nullptr) {
        table_->writeAt = table_->writeEnd = nullptr;
        return;
    }
    // An empty row of a table without columns still counts.
    if (table_->columnCount == 0) table_->rows.push_back(nullptr);
}

bool RecordBuffer::renameColumns(const std::vector<core::wstring>& names) {
    requireBegun();
    TableData* table = table_;
    // A row still open would swallow the new names as its values, so it must be ended first.
    // Refusals happen before anything is written.
    if (names.size() != static_cast<size_t>(table->columnCount) || table->writeAt != nullptr || table->rows.empty() ||
        table->columnCount == 0)
        return false;
    // The new header is written as a row and takes the old one's place.
    for (const core::wstring& name : names) putString(name);
    endRow();
    // Only row pointers move, so the data rows keep their numbers and the read position stays
    // valid.
    table->rows.front() = table->rows.back();
    table->rows.pop_back();
    // The cached names come from the old header and are rebuilt on the next request.
    names_.clear();
    nameIndex_.clear();
    namesBuilt_ = false;
    return true;
}

void RecordBuffer::reverseRows() {
    requireBegun();
    // Starts at the second entry because the first is the header. The position is reset since the
    // same row number now means another row.
    std::reverse(table_->rows.begin() + 1, table_->rows.end());
    reset();
}

// maxLength applies to strings and binaries alone; 0 keeps the declared length of the source.
void RecordBuffer::copyValue(IRecordReader* source, int32_t column, int32_t maxLength) {
    copyValueAt(source, column, maxLength, 0);
}

void RecordBuffer::copyValueAt(IRecordReader* source, int32_t column, int32_t maxLength, int depth) {
    // A record set's own cells. Its exact type is checked first: a dynamic_cast walks the class's
    // bases, which costs more than the copy of a cell.
    auto* buffer = source != nullptr && typeid(*source) == typeid(RecordBuffer) ? static_cast<RecordBuffer*>(source)
                                                                                : dynamic_cast<RecordBuffer*>(source);
    if (buffer != nullptr) {
        // Cells are copied directly, which keeps the inlined or text form of numerics and dates. A
        // column outside the table raises an error in cellAt.
        copyCell(buffer->cellAt(column), maxLength, depth);
        return;
    }
    // Another reader: each kind through its own getter. A getter that does not answer for the
    // kind the reader reported appends Null, as an unknown kind does.
    if (source == nullptr) return putNull();
    const int32_t kind = source->valueKind(column);
    switch (kind) {
        case cell_undefined: putUndefined(); return;
        case cell_boolean: {
            bool value = false;
            if (source->getBoolean(column, value)) return putBoolean(value);
            break;
        }
        case cell_numeric: {
            core::Numeric value;
            if (source->getNumeric(column, value)) return putNumeric(value);
            break;
        }
        case cell_int32: {
            int32_t value = 0;
            if (source->getInt32(column, value)) return putInt32(value);
            break;
        }
        case cell_datetime: {
            core::Date value;
            if (source->getDateTime(column, value)) return putDateTime(value);
            break;
        }
        case cell_string: {
            core::wstring text;
            if (source->getString(column, text)) return putText(text, maxLength);
            break;
        }
        case cell_binary: {
            std::vector<uint8_t> bytes;
            if (source->getBinaryBytes(column, bytes)) return putBytes(bytes, maxLength);
            break;
        }
        case cell_rowversion: {
            uint32_t low = 0, high = 0;
            if (source->getRowVersion(column, low, high)) return putRowVersion(low, high);
            break;
        }
        case cell_reference: {
            TableRecordRef value;
            if (source->getReference(column, value)) return putReference(value);
            break;
        }
        case cell_table: {
            core::InterfacePtr<IRecordReader> nested;
            if (!source->getTable(column, nested) || !nested) break;
            // A deep copy: the nested reader may share the source's memory, which putTable
            // would take over.
            TableData* copy = copyTable(nested.get(), depth);
            // As in putTable, the cell is taken after the copy is complete.
            Cell& target = appendCell();
            target.kind = cell_table;
            target.block = copy;
            return;
        }
        case cell_guid: {
            core::GUID value{};
            if (source->getGuid(column, value)) return putGuid(value);
            break;
        }
        case cell_bytes4k:
        case cell_bytes4a: {
            uint8_t bytes[4] = {};
            // The two 4-byte kinds have the same layout but separate getters, so the reported kind
            // chooses which one is asked.
            if (kind == cell_bytes4k && source->getBytes4K(column, bytes)) return putBytes4K(bytes);
            if (kind == cell_bytes4a && source->getBytes4A(column, bytes)) return putBytes4A(bytes);
            break;
        }
        case cell_int4c: {
            int32_t value = 0;
            if (source->getInt4C(column, value)) return putInt4C(value);
            break;
        }
        case cell_type_code: {
            int32_t value = 0;
            if (source->getTypeCode(column, value)) return putTypeCode(value);
            break;
        }
        case cell_binary_data: {
            BinaryDataRef value;
            if (source->getBinaryData(column, value)) return putBinaryData(value);
            break;
        }
        case cell_stream:
            if (auto stream = source->getBinaryFile(column)) return putStream(stream.get());
            break;
        default: break;
    }
    // Reached whenever a getter declined. One cell is appended in any case, so the following
    // values do not slip one column to the left.
    putNull();
}

void RecordBuffer::copyCell(const Cell& cell, int32_t maxLength, int depth) {
    switch (cell.kind) {
        case cell_undefined: putUndefined(); return;
        case cell_boolean:
        case cell_int32:
        case cell_type_code: putInlined(cell.kind, cell.value); return;
        case cell_numeric:
        case cell_datetime:
            if (cell.inlined) putWide(cell.kind, cell.wide, cell.value);
            else putAscii(cell.kind, ascii_of(cell));
            return;
        // Padding is restored before the new limit is applied, so "AB" declared with 10 and copied
        // with maxLength 5 becomes "AB" declared with 5.
        case cell_string: putText(padded_string(cell), maxLength); return;
        case cell_binary: putBytes(padded_bytes(cell), maxLength); return;
        case cell_reference: {
            TableRecordRef ref;
            std::memcpy(&ref, cell.block, sizeof ref);
            // Goes through putReference and not putBlock, so runs of equal references share one
            // payload in the copy too.
            putReference(ref);
            return;
        }
        case cell_rowversion:
        case cell_guid:
        case cell_bytes4k:
        case cell_bytes4a:
        case cell_int4c: putBlock(cell.kind, cell.block, cell.value); return;
        // Streams and shared buffers are not duplicated: source and copy refer to the same bytes.
        case cell_binary_data: putBinaryData(*binary_of(cell)); return;
        case cell_stream: putStream(stream_of(cell)); return;
        case cell_table: {
            // A temporary reader placed over the nested table. It uses this record set's arena
            // just to avoid creating one; the table remains the source's, and the reader goes away
            // after the copy.
            core::InterfacePtr<RecordBuffer> nested(new RecordBuffer(arena_));
            nested->attachTable(table_of(cell), arena_);
            TableData* copy = copyTable(nested.get(), depth);
            Cell& target = appendCell();
            target.kind = cell_table;
            target.block = copy;
            return;
        }
        default: putNull(); return;
    }
}

TableData* RecordBuffer::copyTable(IRecordReader* nested, int depth) {
    // A table put directly into a record set has depth 0, and tables within it count upward, so
    // depths 0 to one below the limit are allowed. This also stops the mutual recursion with
    // copyValueAt.
    if (depth >= record_table_depth_limit) raise_nested_too_deeply();
    auto copy = RecordBuffer::create(this);
    copy->begin(nested->columnNames());
    // The reader may have been moved already; without the reset its earlier rows would be missing.
    // It is left behind its last row.
    nested->reset();
    const int32_t columns = nested->columnCount();
    while (nested->next()) {
        // The length limit of the outer value does not reach into the table: nested strings and
        // binaries keep their declared lengths.
        for (int32_t c = 0; c < columns; ++c) copy->copyValueAt(nested, c, 0, depth + 1);
        copy->endRow();
    }
    return copy->table_;  // its memory is this record set's arena
}

// ---- reading ----

int32_t RecordBuffer::rowCount() {
    requireBegun();
    // The header is not counted. A row that is still being written is, because it joined the table
    // with its first value.
    return table_->rowCount() - 1;
}

int32_t RecordBuffer::columnCount() {
    requireBegun();
    return table_->columnCount;
}

// Done on first request and kept until the table or its header changes. A header cell that is not
// a string gives an empty name, which is listed but cannot be found by name.
void RecordBuffer::buildNames() {
    if (namesBuilt_) return;
    requireBegun();
    const Cell* header = table_->rows.empty() ? nullptr : table_->rows[0];
    for (int32_t c = 0; c < table_->columnCount; ++c) {
        core::wstring name;
        if (header != nullptr && header[c].kind == cell_string) name = padded_string(header[c]);
        if (!name.empty()) nameIndex_.emplace(name, c);  // the first column of a name wins
        names_.push_back(std::move(name));
    }
    namesBuilt_ = true;
}

const std::vector<core::wstring>& RecordBuffer::columnNames() {
    buildNames();
    return names_;
}

int32_t RecordBuffer::columnIndex(core::wstring_view name) {
    buildNames();
    // An exact match: letter case counts here. An unknown name gives -1.
    auto it = nameIndex_.find(core::wstring(name));
    return it == nameIndex_.end() ? -1 : it->second;
}

bool RecordBuffer::next() {
    requireBegun();
    const int32_t rows = table_->rowCount();
    // From before the first row it steps to entry 1, past the header. With two data rows the
    // position runs -1, 1, 2, 3; 3 lies behind the last row, and further calls stay there.
    readRow_ = readRow_ < 1 ? 1 : std::min(readRow_ + 1, rows);
    if (readRow_ >= rows) {
        readRow_ = rows;
        return false;
    }
    return true;
}

void RecordBuffer::reset() {
    requireBegun();
    readRow_ = -1;
}

bool RecordBuffer::seek(int32_t row) {
    requireBegun();
    // -2 and -1 are the values position answers before the first row and behind the last, so a
    // saved position can be passed back.
    if (row == -2) {
        readRow_ = -1;
        return true;
    }
    if (row == -1) {
        readRow_ = std::max(table_->rowCount(), 1);
        return true;
    }
    // Row numbers start at 0. A number out of range leaves the position unchanged.
    if (row < 0 || row + 1 >= table_->rowCount()) return false;
    readRow_ = row + 1;
    return true;
}

int32_t RecordBuffer::position() {
    requireBegun();
    if (readRow_ < 1) return -2;
    if (readRow_ >= table_->rowCount()) return -1;
    return readRow_ - 1;
}

const Cell& RecordBuffer::cellAt(int32_t column) {
    static const Cell null_cell{};
    requireBegun();
    // Checked before the row, so a wrong column raises an error even when the position is outside
    // the rows.
    if (column < 0 || column >= table_->columnCount) raise_db_error(nullptr, msg_no_such_column);
    const Cell* row = currentRow();
    // Outside the rows there is no value: the cell reads as Null.
    return row != nullptr ? row[column] : null_cell;
}

const Cell* RecordBuffer::cellsOfRow(int32_t row) const {
    // Answers null where cellAt would raise, and does not touch the read position. The row of a
    // table without columns is null as well.
    if (table_ == nullptr || row < 0 || row + 1 >= table_->rowCount()) return nullptr;
    return table_->rows[static_cast<size_t>(row) + 1];
}

void RecordBuffer::prefetchRow(int32_t row) {
    const Cell* cells = cellsOfRow(row);
    if (cells == nullptr) return;
    // A row's cells are one array: its first and last cache lines cover it up to 128 bytes.
    __builtin_prefetch(cells);
    __builtin_prefetch(cells + table_->columnCount - 1);
}

bool RecordBuffer::referenceAt(int32_t row, int32_t column, TableRecordRef& out) {
    const Cell* cells = cellsOfRow(row);
    // Reads any row without moving the position; out is written only on success.
    if (cells == nullptr || column < 0 || column >= table_->columnCount || cells[column].kind != cell_reference)
        return false;
    std::memcpy(&out, cells[column].block, sizeof out);
    return true;
}

int32_t RecordBuffer::valueKind(int32_t column) { return cellAt(column).kind; }

int32_t RecordBuffer::typeKind(int32_t column) { return typeKindOfValueKind(cellAt(column).kind); }

int32_t RecordBuffer::length(int32_t column) {
    const Cell& cell = cellAt(column);
    switch (cell.kind) {
        case cell_numeric: {
            const std::string text = ascii_text_of(cell);
            // Counts digits alone, without sign and decimal point: -12.5 has length 3.
            return static_cast<int32_t>(
                std::count_if(text.begin(), text.end(), [](char c) { return c != '-' && c != '.'; }));
        }
        case cell_string:
        // The declared length, not the stored one, so trimming is invisible to callers.
        case cell_binary: return static_cast<int32_t>(declared_of(cell));
        case cell_binary_data: return static_cast<int32_t>(binary_of(cell)->size);
        case cell_stream: return static_cast<int32_t>(stream_of(cell)->size());
        default: return 0;
    }
}

bool RecordBuffer::getUInt32(int32_t column, uint32_t& out) {
    const Cell& cell = cellAt(column);
    // Reading stops at the first character that is no digit: 12.7 gives 12, and a negative number
    // gives 0 because of its sign.
    if (cell.kind == cell_numeric) out = static_cast<uint32_t>(parseLeadingDigits(ascii_text_of(cell)));
    else if (cell.kind == cell_int32) out = cell.value;
    else return false;
    return true;
}

bool RecordBuffer::getInt32(int32_t column, int32_t& out) {
    const Cell& cell = cellAt(column);
    // The fraction is cut off, not rounded: -12.7 gives -12.
    if (cell.kind == cell_numeric) out = parseLeadingInt(ascii_text_of(cell));
    else if (cell.kind == cell_int32) out = static_cast<int32_t>(cell.value);
    else return false;
    return true;
}

bool RecordBuffer::getBinaryData(int32_t column, BinaryDataRef& out) {
    const Cell& cell = cellAt(column);
    if (cell.kind != cell_binary_data) return false;
    out = *binary_of(cell);
    return true;
}

bool RecordBuffer::getTable(int32_t column, core::InterfacePtr<IRecordReader>& out) {
    const Cell& cell = cellAt(column);
    if (cell.kind != cell_table) return false;
    // Made on this record set's memory: no memory of its own to make and drop.
    core::InterfacePtr<RecordBuffer> nested(new RecordBuffer(arena_));
    // The nested reader sees the stored table itself, not a copy, but has its own position.
    // Sharing the arena keeps the table valid even if this record set is released first.
    nested->attachTable(table_of(cell), arena_);
    out = core::InterfacePtr<IRecordReader>(nested.get());
    return true;
}

bool RecordBuffer::getReference(int32_t column, TableRecordRef& out) {
    const Cell& cell = cellAt(column);
    if (cell.kind != cell_reference) return false;
    std::memcpy(&out, cell.block, sizeof out);
    return true;
}

core::InterfacePtr<core::IFile> RecordBuffer::getBinaryFile(int32_t column) {
    const Cell& cell = cellAt(column);
    if (cell.kind == cell_binary) return memory_file_with(padded_bytes(cell));
    core::IFile* stream = nullptr;
    if (cell.kind == cell_binary_data) {
        const auto* ref = binary_of(cell);
        // Bytes in memory are handed out as a fresh file, so the caller cannot change the cell
        // through it.
        if (ref->kind == 0) return memory_file_with(std::vector<uint8_t>(ref->data, ref->data + ref->size));
        stream = ref->stream.get();
    } else if (cell.kind == cell_stream) {
        stream = stream_of(cell);
    }
    if (stream == nullptr) return {};
    // Here the caller gets the stored stream itself. Rewinding it also moves it for anyone who
    // obtained the same stream earlier.
    stream->seek(0, core::seek_begin);
    return core::InterfacePtr<core::IFile>(stream);
}

bool RecordBuffer::getBinaryBytes(int32_t column, std::vector<uint8_t>& out) {
    const Cell& cell = cellAt(column);
    switch (cell.kind) {
        case cell_binary:
            out.assign(bytes_of(cell), bytes_of(cell) + cell.value);
            out.resize(declared_of(cell), 0);
            return true;
        case cell_rowversion: out.assign(bytes_of(cell), bytes_of(cell) + 8); return true;
        case cell_stream: out = whole_stream(stream_of(cell)); return true;
        default: return false;
    }
}

bool RecordBuffer::writeBinaryTo(int32_t column, core::IFile* target) {
    const Cell& cell = cellAt(column);
    if (target == nullptr || (cell.kind != cell_binary && cell.kind != cell_stream)) return false;
    // The bytes are read completely before the target is touched, so the target may even be the
    // cell's own stream.
    std::vector<uint8_t> bytes = cell.kind == cell_binary ? padded_bytes(cell) : whole_stream(stream_of(cell));
    target->seek(0, core::seek_begin);
    if (!bytes.empty()) target->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Cuts off what a longer earlier content would leave behind the new bytes.
    target->setEndOfFile();
    return true;
}

bool RecordBuffer::getString(int32_t column, core::wstring& out) {
    const Cell& cell = cellAt(column);
    if (cell.kind != cell_string) return false;
    // Into the caller's string, whose memory a caller reading row after row keeps.
    out.assign(chars_of(cell), cell.value);
    out.resize(declared_of(cell), u' ');
    return true;
}

bool RecordBuffer::getDateTime(int32_t column, core::Date& out) {
    const Cell& cell = cellAt(column);
    if (cell.kind != cell_datetime) return false;
    out = date_of(cell);
    return true;
}

bool RecordBuffer::getNumeric(int32_t column, core::Numeric& out) {
    const Cell& cell = cellAt(column);
    // Passing through int32 restores the sign: the stored pattern of -1 would otherwise read as
    // 4294967295.
    if (cell.kind == cell_numeric) out = numeric_of(cell);
    else if (cell.kind == cell_int32) out = core::Numeric(static_cast<int64_t>(static_cast<int32_t>(cell.value)));
    else return false;
    return true;
}

bool RecordBuffer::getBoolean(int32_t column, bool& out) {
    const Cell& cell = cellAt(column);
    if (cell.kind != cell_boolean) return false;
    out = cell.value != 0;
    return true;
}

bool RecordBuffer::getTypeCode(int32_t column, int32_t& out) {
    const Cell& cell = cellAt(column);
    if (cell.kind == cell_null) {
        // The one refusal that also sets out; for other kinds it is left alone.
        out = 0;
        return false;
    }
    if (cell.kind != cell_type_code) return false;
    out = static_cast<int32_t>(cell.value);
    return true;
}

bool RecordBuffer::getInt4C(int32_t column, int32_t& out) {
    const Cell& cell = cellAt(column);
    if (cell.kind != cell_int4c) return false;
    std::memcpy(&out, cell.block, 4);
    return true;
}

bool RecordBuffer::getGuid(int32_t column, core::GUID& out) {
    const Cell& cell = cellAt(column);
    if (cell.kind != cell_guid) return false;
    std::memcpy(&out, cell.block, 16);
    return true;
}

bool RecordBuffer::getBytes4A(int32_t column, uint8_t (&out)[4]) {
    const Cell& cell = cellAt(column);
    if (cell.kind != cell_bytes4a) return false;
    std::memcpy(out, cell.block, 4);
    return true;
}

bool RecordBuffer::getBytes4K(int32_t column, uint8_t (&out)[4]) {
    const Cell& cell = cellAt(column);
    if (cell.kind != cell_bytes4k) return false;
    std::memcpy(out, cell.block, 4);
    return true;
}

bool RecordBuffer::getRowVersion(int32_t column, uint32_t& low, uint32_t& high) {
    const Cell& cell = cellAt(column);
    if (cell.kind != cell_rowversion) return false;
    std::memcpy(&low, bytes_of(cell), 4);
    std::memcpy(&high, bytes_of(cell) + 4, 4);
    return true;
}

void RecordBuffer::appendLiteral(int32_t column, core::wstring& out) {
    const Cell& cell = cellAt(column);
    switch (cell.kind) {
        case cell_null: out += u"NULL"; return;
        case cell_undefined: out += u"UNDEFINED"; return;
        case cell_boolean: out += cell.value ? u"TRUE" : u"FALSE"; return;
        case cell_numeric: out += core::ascii_to_wide(ascii_text_of(cell)); return;
        case cell_int32: out += core::decimal(static_cast<uint64_t>(cell.value)); return;
        case cell_datetime: {
            const std::string text = ascii_text_of(cell);
            const std::string_view t = text;
            // The parts below are cut at fixed places, so a shorter text adds nothing to the
            // literal.
            if (t.size() < 14) return;
            auto part = [&](size_t at, size_t n) {
                // Going through a number drops leading zeros: "20240305093000" becomes
                // DATETIME(2024,3,5,9,30,0).
                return core::decimal(static_cast<int64_t>(parseLeadingDigits(t.substr(at, n))));
            };
            out += u"DATETIME(" + part(0, 4) + u"," + part(4, 2) + u"," + part(6, 2) + u"," + part(8, 2) + u"," +
                   part(10, 2) + u"," + part(12, 2) + u")";
            return;
        }
        case cell_string: {
            out += u'"';
            for (char16_t c : padded_string(cell)) {
                // A quote within the text is doubled so that it does not end the literal: a"b is
                // written as "a""b".
                if (c == u'"') out += u'"';
                out += c;
            }
            out += u'"';
            return;
        }
        case cell_binary:
        case cell_rowversion:
        case cell_stream: {
            std::vector<uint8_t> bytes;
            // Restores the zero bytes of a trimmed binary, so the literal has the declared length.
            // An empty value leaves just "0x".
            getBinaryBytes(column, bytes);
            out += u"0x";
            append_hex(bytes.data(), bytes.size(), out);
            return;
        }
        case cell_reference: {
            TableRecordRef ref;
            std::memcpy(&ref, cell.block, sizeof ref);
            ref.toText(out);
            return;
        }
        // Kinds without a literal form, nested tables among them, add nothing to the text.
        default: return;
    }
}

}  // namespace korvane
