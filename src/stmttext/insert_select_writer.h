// InsertSelectWriter: the text of INSERT ... SELECT: the target's storage columns and the UNION
// parts of the SELECT, each with its select columns, FROM list, WHERE and GROUP BY.
#pragma once

#include <cstdint>

#include "database/sql_insert_target.h"
#include "database/sql_statement_context.h"
#include "stmttext/select_statement_writer.h"

namespace korvane {

class InsertSelectWriter {
  public:
    explicit InsertSelectWriter(SelectStatementWriter::Environment environment);

    // Appends the statement; answers the number of UNION parts written. The target's columns
    // are fields (a table that rows of a SELECT fill in one statement has no nested tables).
    int32_t writeInsertSelectUnion(const SqlInsertTarget& target, SqlStatementContext& context,
                                   core::wstring& out);

  private:
    SelectStatementWriter::Environment env_;
    SelectStatementWriter texts_;
};

}  // namespace korvane
