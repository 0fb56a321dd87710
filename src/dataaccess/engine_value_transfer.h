// How values travel between engine records, record buffers and dump lists, by the column kind
// codes of the record set (CellKind): the bodies of the result, insert, dump and load rows.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "interfaces/record_set.h"
#include "platform/core/persistence_storage.h"
#include "platform/engine/interfaces.h"

namespace korvane {

using EngineColumns = std::vector<core::InterfacePtr<lodrix::IColumn>>;

// Columns 0..count-1 of a table (or result) by number.
EngineColumns columns_by_number(lodrix::ITable& table, size_t count);

// Reads every record of `result` into a begun writer: a row per record, column i read in kind i.
void read_result_rows(lodrix::ITable& result, const std::vector<int32_t>& kinds, IRecordWriter& writer);
// Reads the records of `result` as read_result_rows does, into record sets of at most `windowRows`
// rows each (at least one), each handed to `take` when full and the last at the end.
void read_result_windows(lodrix::ITable& result, const std::vector<int32_t>& kinds, int32_t windowRows,
                         const std::function<void(IRecordReader&)>& take);

// The values of write_reader_row on their way, kept from row to row so that their memory is
// reused.
struct ReaderRowScratch {
    core::wstring text;
    std::vector<uint8_t> binary;
    lodrix::ByteString bytes;
};

// Moves the reader's current row into the record being written, by the reader's tag of each
// column: nulls in the column's own kind; row versions, 32-bit integers and kinds 1, 8, 9 and 13
// leave the column unchanged.
void write_reader_row(lodrix::IRecordExchange& exchange, IRecordReader& reader, const EngineColumns& columns,
                      ReaderRowScratch& scratch);

// Writes the record being read as one row list of a dump (a presence flag and the value for each
// kind that has a dump form); binary values go to new binary objects of the storage.
void dump_record(lodrix::IRecordExchange& exchange, const std::vector<int32_t>& kinds, const EngineColumns& columns,
                 int32_t options, core::IOutPersistenceStorage& target);

// Reads one row list of a dump into the record being written.
void load_record(lodrix::IRecordExchange& exchange, const std::vector<int32_t>& kinds, const EngineColumns& columns,
                 int32_t options, core::IInPersistenceStorage& source);

}  // namespace korvane
