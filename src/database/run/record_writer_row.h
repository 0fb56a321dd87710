// The record writer's working records: RowSource, the row being written (the reader positioned on
// it, its planned table and, for a nested row, its owner), and LineNumberWrite, the span of one
// write in the line-number cache.
#pragma once

#include <vector>

#include "database/run/batch_runner.h"
#include "database/run/record_writer.h"
#include "database/run/statement_component.h"
#include "schema/database_exception.h"

namespace korvane {

struct SqlRecordWriter::RowSource {
    SqlWritePlan* plan = nullptr;
    const SqlWritePlanTable* table = nullptr;
    const core::wstring* physicalName = nullptr;
    IRecordReader* reader = nullptr;
    bool fastCopy = false;  // the reader is a record buffer: cells are copied as they are
    bool first = false;     // the plan's first table: its ids are the keys of the write
    uint8_t owner[16] = {};
    std::vector<RecordId> ownIds;  // ids taken from the rows, for the key test
    // The keyed insert: whether line numbers continue after the owner's stored lines, and the id
    // the current row was given (the owner of its own nested rows).
    int32_t readExisting = 0;
    bool hasRowId = false;
    uint8_t rowId[16] = {};
    core::wstring text;  // a string value on its way, its memory kept from row to row
};

// Keeps the entries of the line-number cache that one write touches from being evicted.
class SqlRecordWriter::LineNumberWrite {
public:
    explicit LineNumberWrite(SqlRecordWriter& writer) : writer_(writer) {
        if (writer_.lineWrite_ != 0) return;  // a write inside a write keeps the outer one
        owner_ = true;
        writer_.lineWrite_ = writer_.lineNumbers_.beginWrite();
        if (writer_.lineServiceWrites_ && writer_.component_.dbmsKind() == dbms_sql_server)
            writer_.serviceWrite_ = writer_.lineServiceWrites_->beginWrite();
    }
    ~LineNumberWrite() {
        if (!owner_) return;
        writer_.lineNumbers_.endWrite(writer_.lineWrite_);
        if (writer_.serviceWrite_ != 0) writer_.lineServiceWrites_->endWrite(writer_.serviceWrite_);
        writer_.lineWrite_ = 0;
        writer_.serviceWrite_ = 0;
    }
    LineNumberWrite(const LineNumberWrite&) = delete;
    LineNumberWrite& operator=(const LineNumberWrite&) = delete;

private:
    SqlRecordWriter& writer_;
    bool owner_ = false;
};

}  // namespace korvane
