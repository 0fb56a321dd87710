// BulkInsert: the records of ITable::appendRecords, filled by a feed and inserted many to one
// prepared statement, so the per-record cost is the binding of its values.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/engine/catalogue.h"
#include "platform/engine/interfaces.h"
#include "platform/engine/sql_value.h"

namespace lodrix {

class DatabaseCore;
class RecordExchange;

class BulkInsert {
public:
    // Most records one statement inserts (fewer when the table has many columns).
    static constexpr size_t max_rows_per_statement = 64;

    BulkInsert(DatabaseCore& core, std::shared_ptr<const TableInfo> table);
    ~BulkInsert();
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // Adds a record for every one the feed fills, in one change scope; answers how many.
    int64_t run(IRecordFeed& feed);

private:
    std::string statementText(size_t rows) const;
    void flush(size_t rows);

    DatabaseCore& core_;
    std::shared_ptr<const TableInfo> table_;
    size_t rowsPerStatement_ = 1;
    std::string fullText_;  // the statement of a whole batch, made once
    std::vector<SqlValue> defaults_;
    std::vector<std::vector<SqlValue>> records_;                 // one batch; reused, so strings keep their room
    std::vector<core::InterfacePtr<RecordExchange>> exchanges_;  // one per record of the batch
};

}  // namespace lodrix
