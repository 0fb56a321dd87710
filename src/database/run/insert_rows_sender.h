// InsertRowsSender: sends the INSERT statements of an INSERT's row contexts (each with the
// temporary tables its SELECT needs) and sums the rows they add: one statement per row context on
// the file engine, one batch on SQL Server; and the file engine's test whether a table holds any of
// a list of record keys.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "database/run/request_parameters.h"
#include "interfaces/engine_connection.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

class IDBTable;

class InsertRowsSender {
public:
    // Writes the INSERT ... SELECT text of one row context.
    using InsertText = std::function<core::wstring(SqlStatementContext& rowContext)>;

    // parameters: the request's, sent with the texts that name them.
    explicit InsertRowsSender(IEngineConnection* engine, RequestParameters parameters = RequestParameters());

    // Answers the rows added; no row contexts send nothing.
    int64_t sendInsertRows(const std::vector<SqlPtr<SqlStatementContext>>& rowContexts, const InsertText& insertText);
    int64_t sendInsertRowsTransactSql(const std::vector<SqlPtr<SqlStatementContext>>& rowContexts,
                                      const InsertText& insertText);

    // File engine: whether the table (physical name, key column) holds a row with one of the ids;
    // false at once on SQL Server or for no ids. The table is locked first (in a transaction the
    // engine holds it to the end); one another connection holds past the lock wait is refused with
    // message 450 naming `named` (the table as the statement knows it), else the physical name.
    bool countRowsWithKeys(const core::wstring& table, const core::wstring& keyColumn,
                           const std::vector<std::array<uint8_t, 16>>& ids, const IDBTable* named = nullptr);

private:
    IEngineConnection* engine_;  // not counted: the component's connection
    RequestParameters parameters_;
};

}  // namespace korvane
