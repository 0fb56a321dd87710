// TempTableSet: the temporary tables that one statement materializes its query blocks into: their
// creation before the statement runs (file engine), their texts in a Transact-SQL batch, and the
// drops afterwards, which try every table even after one of them failed.
#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "database/run/request_parameters.h"
#include "interfaces/engine_connection.h"
#include "platform/core/wstring.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

class TempTableSet {
public:
    // parameters: the request's, sent with the statements that fill the tables.
    TempTableSet(IEngineConnection* engine, std::vector<SqlPtr<SqlStatementContext>> contexts,
                 RequestParameters parameters = RequestParameters());
    TempTableSet(const TempTableSet&) = delete;
    TempTableSet& operator=(const TempTableSet&) = delete;

    // File engine: runs the statement that fills each block's table, nested statement levels
    // first; a table name that is present already is dropped before it is made again.
    void createTempTables(SqlStatementContext* context);
    // Drops the tables of the context made through this set (at most as many as were counted).
    void dropTempTablesOf(SqlStatementContext* context);
    // Drops every table made through the set and forgets the contexts. The first drop that fails
    // ends the drops (a failure to drop the fixed table excepted): its error is kept (dropErrors)
    // and goes no further, whatever its kind, except a request to stop the thread
    // (core::ThreadDeath), which is raised once the drops have ended.
    void dropAll();
    // Runs the work; the tables of the set are dropped on every way out. When the work failed,
    // its error is the one raised.
    template <class Work>
    void runThenDropAll(Work&& work) {
        try {
            work();
        } catch (...) {
            try {
                dropAll();
            } catch (...) {
                // The statement's own failure is what the caller needs to see.
            }
            throw;
        }
        dropAll();
    }

    int32_t count() const { return count_; }
    const std::vector<core::wstring>& dropErrors() const { return dropErrors_; }

    // Transact-SQL: appends the statements that make the tables (a table name that is present
    // already is dropped first) and the statements that drop them, one entry per statement.
    static void writeTempTableCreates(SqlStatementContext* context, std::vector<core::wstring>& statements);
    static void writeTempTableDrops(SqlStatementContext* context, std::vector<core::wstring>& statements);

    // Whether the context is materialized: its first block uses further query levels.
    static bool usesTempTables(const SqlStatementContext* context);
    // Whether the context or one nested in it makes a temporary table.
    static bool anyTempTables(SqlStatementContext* context);

private:
    void dropOne(const core::wstring& name, bool fixedTable);

    IEngineConnection* engine_;  // not counted: the component's connection outlives the set
    std::vector<SqlPtr<SqlStatementContext>> contexts_;
    RequestParameters parameters_;
    int32_t count_ = 0;
    std::vector<core::wstring> dropErrors_;
    std::exception_ptr pending_;  // a request to stop the thread met by a drop
    bool stopped_ = false;        // a drop failed: no more are tried
};

}  // namespace korvane
