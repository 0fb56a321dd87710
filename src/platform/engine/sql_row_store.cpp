// The compact rows of a query's answer (see sql_row_store.h).
#include "platform/engine/sql_row_store.h"

#include <cassert>
#include <cstring>
#include <limits>
#include <new>

namespace lodrix {

namespace {

// The cell's kind byte is the SqlValue type; a length follows as seven bits a byte, low first.
void put_length(std::string& out, size_t length) {
    // 300 is written as 0xAC 0x02: the low seven bits (0x2C) with the top bit set for "more
    // follows", then 300 >> 7 = 2. Zero still takes one byte.
    while (length >= 0x80) {
        out.push_back(static_cast<char>(0x80 | (length & 0x7f)));
        length >>= 7;
    }
    out.push_back(static_cast<char>(length));
}

size_t get_length(const char*& at) {
    size_t length = 0;
    // Undoes put_length: 0xAC 0x02 gives 0x2C + (2 << 7) = 300. The byte without the top bit ends
    // the loop and leaves `at` on the first content byte.
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        length |= size_t(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) return length;
    }
}

// Past one cell; its kind.
SqlValue::Type skip_cell(const char*& at) {
    const auto type = static_cast<SqlValue::Type>(*at++);
    switch (type) {
        case SqlValue::null: break;
        case SqlValue::integer: at += sizeof(int64_t); break;
        case SqlValue::text:
        case SqlValue::blob: {
            const size_t length = get_length(at);
            at += length;
            break;
        }
    }
    return type;
}

}  // namespace

void SqlRowStore::reset(size_t columns) {
    columns_ = columns;
    pendingCells_ = 0;
    pending_.clear();
    blocks_.clear();
    // Zeroed together with blocks_, since both describe its last block.
    used_ = 0;
    capacity_ = 0;
    places_.clear();
    bytes_ = 0;
}

void SqlRowStore::addNull() {
    pending_.push_back(static_cast<char>(SqlValue::null));
    ++pendingCells_;
}

void SqlRowStore::addInteger(int64_t value) {
    pending_.push_back(static_cast<char>(SqlValue::integer));
    char bytes[sizeof value];
    // Copied bytewise because a cell can start at any offset, where an int64_t may not be aligned;
    // read copies it back the same way.
    std::memcpy(bytes, &value, sizeof value);
    pending_.append(bytes, sizeof value);
    ++pendingCells_;
}

void SqlRowStore::addText(const char* bytes, size_t length) { addBytes(SqlValue::text, bytes, length); }
void SqlRowStore::addBlob(const char* bytes, size_t length) { addBytes(SqlValue::blob, bytes, length); }

void SqlRowStore::addBytes(SqlValue::Type type, const char* bytes, size_t length) {
    pending_.push_back(static_cast<char>(type));
    put_length(pending_, length);
    // An empty value is just its kind and a zero length, and `bytes` is not touched.
    if (length > 0) pending_.append(bytes, length);
    ++pendingCells_;
}

void SqlRowStore::endRow() {
    // Rows carry no cell count of their own; read walks exactly columns_ cells, so a shorter or
    // longer row would be misread.
    assert(pendingCells_ == columns_);
    const size_t size = pending_.size();
    // A row is never split, so one pointer can walk it. With 576 bytes left, a 600-byte row opens
    // a new block and those 576 stay unused. used_ never exceeds capacity_, so the subtraction
    // cannot wrap.
    if (blocks_.empty() || size > capacity_ - used_) {
        // A new block; a row larger than a block has one of its own.
        if (blocks_.size() >= std::numeric_limits<uint32_t>::max() || size > std::numeric_limits<uint32_t>::max())
            throw std::bad_alloc();
        const size_t capacity = size > block_bytes ? size : block_bytes;
        blocks_.push_back(std::unique_ptr<char[]>(new char[capacity]));
        capacity_ = capacity;
        used_ = 0;
    }
    // Taken before used_ moves on, as the offset is where the row starts. A row with no cells gets
    // a place too, so rowCount counts it.
    places_.push_back({static_cast<uint32_t>(blocks_.size() - 1), static_cast<uint32_t>(used_)});
    if (size > 0) std::memcpy(blocks_.back().get() + used_, pending_.data(), size);
    used_ += size;
    bytes_ += size;
    pending_.clear();
    pendingCells_ = 0;
}

void SqlRowStore::addRow(const std::vector<SqlValue>& cells) {
    for (const SqlValue& cell : cells) {
        switch (cell.type) {
            case SqlValue::null: addNull(); break;
            case SqlValue::integer: addInteger(cell.number); break;
            case SqlValue::text: addText(cell.bytes.data(), cell.bytes.size()); break;
            case SqlValue::blob: addBlob(cell.bytes.data(), cell.bytes.size()); break;
        }
    }
    // Cells added singly before this call and not yet ended would become part of this row.
    endRow();
}

// `row` must be below rowCount(). The pointer survives later additions, as a growing blocks_ moves
// only the owning pointers, not the blocks; reset ends it.
const char* SqlRowStore::rowStart(size_t row) const {
    const Place place = places_[row];
    return blocks_[place.block].get() + place.offset;
}

void SqlRowStore::read(size_t row, std::vector<SqlValue>& out) const {
    // Cells from the row read before survive the resize, so each case below sets both number and
    // bytes, or old values would show through.
    out.resize(columns_);
    const char* at = rowStart(row);
    for (SqlValue& cell : out) {
        cell.type = static_cast<SqlValue::Type>(*at++);
        switch (cell.type) {
            case SqlValue::null:
                cell.number = 0;
                cell.bytes.clear();
                break;
            case SqlValue::integer:
                std::memcpy(&cell.number, at, sizeof cell.number);
                at += sizeof cell.number;
                cell.bytes.clear();
                break;
            case SqlValue::text:
            case SqlValue::blob: {
                const size_t length = get_length(at);
                cell.number = 0;
                cell.bytes.assign(at, length);
                at += length;
                break;
            }
        }
    }
}

SqlValue::Type SqlRowStore::typeAt(size_t row, size_t column) const {
    const char* at = rowStart(row);
    // Cells vary in size, so the ones before `column` must be stepped over: for column 2, cells 0
    // and 1. No values are copied, only the kind is read.
    for (size_t k = 0; k < column; ++k) skip_cell(at);
    return static_cast<SqlValue::Type>(*at);
}

}  // namespace lodrix
