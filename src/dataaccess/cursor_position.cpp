// The cursor position object.
#include "dataaccess/cursor_position.h"

#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "schema/record_buffer.h"

namespace korvane {

// Collects the key values of one row, one add at a time, and keeps the column and direction of
// each in descriptors_ under the same index as its value in values_. The public add methods differ
// only in the function they pass to add(), which builds a fresh one-row buffer from the old values
// and the new one. values() lends out that buffer, so the next successful add replaces what an
// earlier pointer refers to.
CursorPosition::CursorPosition() = default;
// Defined here, where RecordBuffer is a complete type, because the header only declares it and
// values_ has to release it.
CursorPosition::~CursorPosition() = default;

IRecordReader* CursorPosition::values() {
    if (!values_) return nullptr;
    // Rewinds and steps onto the single row on each call, so the caller can read at once, even if
    // an earlier reader moved on.
    values_->reset();
    values_->next();
    return values_.get();
}

void CursorPosition::add(int32_t column, int32_t direction, const std::function<void(IRecordWriter&)>& put) {
    auto next = RecordBuffer::create();
    // One unnamed column for each value so far and one more: with two descriptors the row gets
    // three columns, 0 and 1 copied below and 2 written by put.
    next->begin(std::vector<core::wstring>(descriptors_.size() + 1));
    if (values_) {
        values_->reset();
        values_->next();
        for (size_t i = 0; i < descriptors_.size(); ++i) next->copyValue(values_.get(), static_cast<int32_t>(i), 0);
    }
    // Must write exactly one value, after the copies, or the values no longer line up with
    // descriptors_.
    put(*next);
    next->endRow();
    // Only a complete new set replaces the old one, so a failed put leaves the position as it was.
    descriptors_.push_back({column, direction});
    values_ = std::move(next);
}

// A null reader is accepted and gives a null key value.
void CursorPosition::addFromReader(int32_t column, int32_t direction, IRecordReader* reader, int32_t readerColumn) {
    add(column, direction, [&](IRecordWriter& out) {
        if (reader == nullptr) out.putNull();
        else out.copyValue(reader, readerColumn, 0);
    });
}

void CursorPosition::addReference(int32_t column, int32_t direction, const TableRecordRef& value) {
    add(column, direction, [&](IRecordWriter& out) { out.putReference(value); });
}

void CursorPosition::addBinary(int32_t column, int32_t direction, std::span<const uint8_t> value) {
    add(column, direction, [&](IRecordWriter& out) { out.putBinary(value); });
}

void CursorPosition::addDateTime(int32_t column, int32_t direction, const core::Date& value) {
    add(column, direction, [&](IRecordWriter& out) { out.putDateTime(value); });
}

void CursorPosition::addString(int32_t column, int32_t direction, core::wstring_view value) {
    add(column, direction, [&](IRecordWriter& out) { out.putString(value); });
}

void CursorPosition::addNumeric(int32_t column, int32_t direction, const core::Numeric& value) {
    add(column, direction, [&](IRecordWriter& out) { out.putNumeric(value); });
}

void CursorPosition::addBoolean(int32_t column, int32_t direction, bool value) {
    add(column, direction, [&](IRecordWriter& out) { out.putBoolean(value); });
}

void CursorPosition::addNull(int32_t column, int32_t direction) {
    add(column, direction, [](IRecordWriter& out) { out.putNull(); });
}

void CursorPosition::addUndefined(int32_t column, int32_t direction) {
    add(column, direction, [](IRecordWriter& out) { out.putUndefined(); });
}

}  // namespace korvane
