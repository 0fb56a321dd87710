// RecordSetTable: a record set of the module (a SELECT's rows) turned into the host tool's result
// table, every value in its text form.
#pragma once

#include "interfaces/record_set.h"
#include "platform/host/result_table.h"

namespace host {

class RecordSetTable {
public:
    // Every row from the first; the reader's position is moved. Numbers keep their exact decimal
    // text; a column is numeric when all its values that are not NULL are numbers. Booleans are
    // "true"/"false", dates "YYYY-MM-DD hh:mm:ss", bytes "0x…", references "number:id", a nested
    // record set "(N rows)".
    static ResultTable convert(korvane::IRecordReader& rows);
    // The text of one cell of the current row; null for NULL.
    static ResultCell cell(korvane::IRecordReader& rows, int32_t column, bool& isNumber);
};

}  // namespace host
