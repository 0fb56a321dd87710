// RecordSetTable: a record set of the module (a SELECT's rows) turned into the host tool's result
// table, every value in its text form with its kind.
#pragma once

#include <vector>

#include "interfaces/batch_report.h"
#include "interfaces/record_set.h"
#include "platform/host/result_table.h"
#include "platform/host/result_writer.h"

namespace host {

class RecordSetTable {
public:
    // Every row from the first; the reader's position is moved. `columns` are the result's columns
    // as the database component describes them (null or shorter when it does not). Numbers keep
    // their exact decimal text, at least at the scale of their column's NUMERIC type; a column is
    // numeric when all its values that are not NULL are numbers. Booleans are "true"/"false", dates
    // "YYYY-MM-DD hh:mm:ss", bytes "0x…", references "number:id", a nested record set "(N rows)"
    // and its rows.
    static ResultTable convert(korvane::IRecordReader& rows,
                               const std::vector<korvane::BatchResultColumn>* columns = nullptr);
    // One cell of the current row; `type` (may be null) describes its column.
    static ResultCell cell(korvane::IRecordReader& rows, int32_t column, const korvane::BatchResultColumn* type);
};

// A record set's rows read in pieces for a ResultWriter, with the cells, columns and texts that
// convert() gives; the record set is read from its first row for the columns and again for the
// rows, and is held by the caller meanwhile.
class RecordSetRows : public ResultRows {
public:
    RecordSetRows(korvane::IRecordReader& rows, const std::vector<korvane::BatchResultColumn>* columns)
        : rows_(rows), types_(columns) {}
    std::vector<ResultColumn> columns(const Measure* measure) override;
    bool next(std::vector<std::vector<ResultCell>>& rows, size_t count) override;

private:
    const korvane::BatchResultColumn* typeOf(int32_t column) const;

    korvane::IRecordReader& rows_;
    const std::vector<korvane::BatchResultColumn>* types_;
};

}  // namespace host
