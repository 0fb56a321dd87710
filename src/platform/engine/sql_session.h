// The engine's side of statement execution for one open database: the catalogue the translator
// reads, the executor with its statement cache, and the result tables handed back by execute.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/interfaces.h"
#include "platform/engine/sql_types.h"

namespace lodrix {

class DatabaseCore;
class SqlExecutor;
class EngineSqlCatalog;
struct SqlResult;
struct SqlResultColumn;
class SqlRowStore;
struct TableInfo;

class SqlSession {
public:
    explicit SqlSession(std::shared_ptr<DatabaseCore> core);
    ~SqlSession();
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

    // IDatabase::execute: runs one statement of the engine's physical SQL. A SELECT gives its
    // rows; any other statement one row with the number of records it changed (for SELECT … INTO,
    // the rows of the new table). Failures raise DatabaseException8.
    void execute(core::InterfacePtr<ITable>& out, const core::wstring& sql, const std::vector<IDatabase*>& others,
                 const std::vector<Parameter>& parameters);

private:
    // The columns of a query's result table; one with the same columns' names and types as the
    // last is shared (a lookup loop gets the same columns each time).
    std::shared_ptr<const TableInfo> queryInfo(const SqlResult& result, const SqlRowStore& rows);

    std::shared_ptr<DatabaseCore> core_;
    std::unique_ptr<EngineSqlCatalog> catalog_;
    std::unique_ptr<SqlExecutor> executor_;
    std::shared_ptr<const TableInfo> lastQueryInfo_;
    std::vector<std::pair<core::wstring, SqlType>> lastQueryColumns_;
    // The columns lastQueryInfo_ was last found to describe (shared with a kept statement).
    std::shared_ptr<const std::vector<SqlResultColumn>> lastTypedColumns_;
};

}  // namespace lodrix
