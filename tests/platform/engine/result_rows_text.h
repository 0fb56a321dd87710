// Reads a whole result table into one text, so engine tests can compare its rows whole.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/interfaces.h"

namespace lodrix::test {

// Writes the value of column `column` (of kind `kind`) to `row` in a test's own form and returns
// true, or returns false to leave that kind to the common form.
using CellText = std::function<bool(IRecordExchange* x, int column, int kind, std::string& row)>;

// Every row of `result` read with each column's own kind: "|" between values, "; " between rows.
// Common forms: NULL, numbers as text, TRUE/FALSE, strings in quotes, anything else as 0x hex.
std::string result_rows_text(ITable* result, const CellText& own = {});

}  // namespace lodrix::test
