// The state handed down the recursion of the fragment writer, and what the writer asks of the
// statement that is being written (aliases, the FROM lists and join conditions of query levels).
#pragma once

#include <cstdint>

#include "platform/core/wstring.h"
#include "stmtmodel/sql_fragment.h"

namespace korvane {

// Implemented by the writer of a statement (the database component in the end).
class SqlWriterHost {
public:
    virtual ~SqlWriterHost() = default;
    // A new column alias "f_" + the batch's next alias number.
    virtual core::wstring newColumnAlias() = 0;
    // The FROM list of a query level, for a correlated existence test.
    virtual void writeCorrelatedFrom(int32_t levelNumber, core::wstring& out) = 0;
    // The join condition of a query level (may be null).
    virtual SqlFragmentRef levelJoinCondition(int32_t levelNumber) = 0;
};

// Writer modes besides level numbers above 1.
inline constexpr uint32_t write_full = 0;
inline constexpr uint32_t write_by_alias = 1;

struct SqlTextWriter {
    SqlWriterHost* host = nullptr;
    // 0 every fragment in full; 1 every fragment by its alias; above 1 a query level number: main
    // level columns by alias, existence tests leave out that level.
    uint32_t mode = write_full;
    const core::wstring* aliasName = nullptr;  // the alias to give a fragment that has none yet
    core::wstring* out = nullptr;
    bool withCorrelation = true;  // false: an existence test writes only its condition
};

// Writes a fragment in full (no host needed unless it holds correlated existence tests).
core::wstring writeFragment(const SqlFragmentRef& fragment, SqlWriterHost* host = nullptr);

}  // namespace korvane
