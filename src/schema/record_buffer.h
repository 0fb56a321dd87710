// korvane::RecordBuffer: the module's in-memory record set of typed rows under a header of names.
#pragma once

#include <map>
#include <memory>

#include "interfaces/record_set.h"
#include "platform/core/case_fold.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"
#include "schema/block_arena.h"

namespace korvane {

// How deep a record set's tables may nest: its copies and its list form walk them by recursion,
// so deeper ones are refused rather than let exhaust the stack.
constexpr int record_table_depth_limit = 64;

class RecordBuffer
    : public core::Implements<IRecordReader, IRecordRowAccess, IRecordWriter, core::ISerializableObject> {
public:
    static constexpr core::GUID clsid = CLSID_RecordBuffer;

    RecordBuffer();
    static core::InterfacePtr<RecordBuffer> create();
    // A record set that writes into the memory of `sharing` from the start, as one that called
    // shareArena(sharing) would, without memory of its own (a writer that is not a record set:
    // its own memory).
    static core::InterfacePtr<RecordBuffer> create(IRecordWriter* sharing);

    bool isBegun() const { return table_ != nullptr; }

    // IRecordWriter
    void shareArena(IRecordWriter* other) override;
    void begin(const std::vector<core::wstring>& names) override;
    void putNull() override { appendCell(); }
    void putUndefined() override { appendCell().kind = cell_undefined; }
    void copyValue(IRecordReader* source, int32_t column, int32_t maxLength) override;
    void putUInt32(uint32_t value) override { putInlined(cell_int32, value); }
    void putInt32(int32_t value) override { putInlined(cell_int32, static_cast<uint32_t>(value)); }
    void putBinaryData(const BinaryDataRef& value) override;
    void putTable(IRecordReader* other) override;
    void putReference(const TableRecordRef& value) override;
    void putStream(core::IFile* stream) override;
    void putBinary(std::span<const uint8_t> bytes) override { putBytes(bytes, 0); }
    void putString(core::wstring_view text) override { putText(text, 0); }
    void putDateTime(const core::Date& value) override;
    void putNumeric(const core::Numeric& value) override;
    void putBoolean(bool value) override { putInlined(cell_boolean, value ? 1 : 0); }
    void endRow() override;
    void reverseRows() override;
    void setValue(int32_t kind, const void* data, uint32_t length) override;
    void putTypeCode(int32_t code) override;
    void putInt4C(int32_t value) override;
    void putBytes4A(const uint8_t (&bytes)[4]) override { putBlock(cell_bytes4a, bytes, 4); }
    void putBytes4K(const uint8_t (&bytes)[4]) override { putBlock(cell_bytes4k, bytes, 4); }
    void putGuid(const core::GUID& value) override { putBlock(cell_guid, &value, 16); }
    void putRowVersion(uint32_t low, uint32_t high) override;

    // IRecordReader
    int32_t rowCount() override;
    int32_t columnCount() override;
    const std::vector<core::wstring>& columnNames() override;
    int32_t columnIndex(core::wstring_view name) override;
    bool next() override;
    void reset() override;
    bool seek(int32_t row) override;
    int32_t position() override;
    int32_t typeKind(int32_t column) override;
    int32_t length(int32_t column) override;
    bool getUInt32(int32_t column, uint32_t& out) override;
    bool getInt32(int32_t column, int32_t& out) override;
    bool getBinaryData(int32_t column, BinaryDataRef& out) override;
    bool getTable(int32_t column, core::InterfacePtr<IRecordReader>& out) override;
    bool getReference(int32_t column, TableRecordRef& out) override;
    core::InterfacePtr<core::IFile> getBinaryFile(int32_t column) override;
    bool getBinaryBytes(int32_t column, std::vector<uint8_t>& out) override;
    bool writeBinaryTo(int32_t column, core::IFile* target) override;
    bool getString(int32_t column, core::wstring& out) override;
    bool getDateTime(int32_t column, core::Date& out) override;
    bool getNumeric(int32_t column, core::Numeric& out) override;
    bool getBoolean(int32_t column, bool& out) override;
    void appendLiteral(int32_t column, core::wstring& out) override;
    int32_t valueKind(int32_t column) override;
    bool getTypeCode(int32_t column, int32_t& out) override;
    bool getInt4C(int32_t column, int32_t& out) override;
    bool getGuid(int32_t column, core::GUID& out) override;
    bool getBytes4A(int32_t column, uint8_t (&out)[4]) override;
    bool getBytes4K(int32_t column, uint8_t (&out)[4]) override;
    bool getRowVersion(int32_t column, uint32_t& low, uint32_t& high) override;
    void prefetchRow(int32_t row) override;
    bool referenceAt(int32_t row, int32_t column, TableRecordRef& out) override;

    // ISerializableObject: the list form, "{" the root cell "}", binary payloads as binary objects.
    const core::GUID* classId() override { return &CLSID_RecordBuffer; }
    void save(core::IOutPersistenceStorage* storage) override;
    // Replaces the record set's table; on a malformed list it keeps the one it had.
    void load(core::IInPersistenceStorage* storage) override;

    // The table and memory, for the list form and for record sets that take them over.
    TableData* table() const { return table_; }
    const std::shared_ptr<BlockArena>& arena() const { return arena_; }
    // Makes this record set read `table`, whose memory `arena` holds (null: not begun).
    void attachTable(TableData* table, std::shared_ptr<BlockArena> arena);
    // Names the columns of a begun record set anew, its rows kept; false (nothing changed) when
    // the number of names is not its number of columns or a row is being written.
    bool renameColumns(const std::vector<core::wstring>& names);
    // The cell at a column of the current row (messages 259 and 179 when there is none).
    const Cell& cellAt(int32_t column);

protected:
    void* findInterface(const core::GUID& riid) override;

private:
    explicit RecordBuffer(std::shared_ptr<BlockArena> arena);
    // The next cell of the row being written; a new row, and a cell past the row's columns
    // (refused), take the slow path. Inline with putWide: they are the cost of every cell written.
    Cell& appendCell() {
        requireBegun();
        TableData* table = table_;
        if (table->writeAt != table->writeEnd) return *table->writeAt++;
        return appendCellToNewRow();
    }
    Cell& appendCellToNewRow();
    // A cell whose whole value is known (an inlined numeric or date): written in one piece.
    void putWide(int32_t kind, int64_t wide, uint32_t value) {
        Cell cell;
        cell.kind = static_cast<uint8_t>(kind);
        cell.inlined = true;
        cell.value = value;
        cell.wide = wide;
        appendCell() = cell;
    }
    void putInlined(int32_t kind, uint32_t value);
    Cell& putBlock(int32_t kind, const void* data, size_t size);
    void putText(core::wstring_view text, int32_t maxLength);
    void putBytes(std::span<const uint8_t> bytes, int32_t maxLength);
    void putAscii(int32_t kind, std::string_view text);
    void putNumericText(const core::Numeric& value);
    // Inline: every cell read or written asks it.
    void requireBegun() const {
        if (table_ == nullptr) raiseNotBegun();
    }
    [[noreturn]] static void raiseNotBegun();
    void buildNames();
    // The cells of row `row` (0 is the first after the header) without moving the position; null
    // outside the rows.
    const Cell* cellsOfRow(int32_t row) const;
    Cell* currentRow() {
        if (readRow_ < 1 || readRow_ >= table_->rowCount()) return nullptr;
        return table_->rows[static_cast<size_t>(readRow_)];
    }
    // The copies walk nested tables by recursion: `depth` counts the tables above the one being
    // copied, refused at record_table_depth_limit (the list form's bound).
    void copyValueAt(IRecordReader* source, int32_t column, int32_t maxLength, int depth);
    void copyCell(const Cell& cell, int32_t maxLength, int depth);
    TableData* copyTable(IRecordReader* nested, int depth);

    TableData* table_ = nullptr;  // null until begun
    std::shared_ptr<BlockArena> arena_;
    int32_t readRow_ = -1;           // header row 0; -1 before the first data row
    void* lastReference_ = nullptr;  // the payload of the last reference written, in arena_
    std::vector<core::wstring> names_;
    std::map<core::wstring, int32_t, core::NoCaseLess> nameIndex_;
    bool namesBuilt_ = false;
};

}  // namespace korvane
