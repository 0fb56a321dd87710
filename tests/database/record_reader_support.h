// Scripted answers of an engine connection for the database tests: rows read back as a
// record reader.
#pragma once

#include "interfaces/record_set.h"
#include "schema/record_buffer.h"

namespace korvane::testing {

// The rows of the buffer, read as a record reader.
inline core::InterfacePtr<IRecordReader> reader_of(const core::InterfacePtr<RecordBuffer>& rows) {
    return core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(rows.get()));
}

// The answer of a statement that changed `count` rows: one row of one number.
inline core::InterfacePtr<IRecordReader> count_result(int32_t count) {
    auto rows = RecordBuffer::create();
    rows->begin({u""});
    rows->putInt32(count);
    rows->endRow();
    return reader_of(rows);
}

}  // namespace korvane::testing
