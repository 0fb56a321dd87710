// Bulk insert: the records of a batch are bound without copies and go to SQLite in one INSERT of
// many rows, which also writes the table's id sequence once per batch instead of once per record.
#include "platform/engine/bulk_insert.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/database_core.h"
#include "platform/engine/record_exchange.h"
#include "platform/engine/value_codec.h"

namespace lodrix {

BulkInsert::BulkInsert(DatabaseCore& core, std::shared_ptr<const TableInfo> table)
    : core_(core), table_(std::move(table)) {
    assert(table_ != nullptr);
    const auto& columns = table_->definition.columns;
    for (const ColumnDefinition& column : columns) defaults_.push_back(default_value(column));
    if (!columns.empty()) {
        // The limit on bound parameters caps the batch: with a limit of 999, 20 columns give 49
        // rows, while 10 columns give 99, cut to 64. The lower bound of 1 holds even when one
        // record has more columns than the limit.
        const size_t limit = static_cast<size_t>(std::max(1, core_.sql().variableLimit()));
        rowsPerStatement_ = std::clamp<size_t>(limit / columns.size(), 1, max_rows_per_statement);
    }
    fullText_ = statementText(rowsPerStatement_);
    records_.assign(rowsPerStatement_, defaults_);
    // The feed fills records_[i] through exchanges_[i], so records_ must not be resized or
    // reordered after this.
    for (std::vector<SqlValue>& record : records_) exchanges_.emplace_back(new RecordExchange(*table_, record, false));
}

// Defined here, where RecordExchange is complete; the header only declares it.
BulkInsert::~BulkInsert() = default;

std::string BulkInsert::statementText(size_t rows) const {
    const size_t n = table_->definition.columns.size();
    // This form inserts exactly one record whatever `rows` says. It fits because rowsPerStatement_
    // stays 1 for a table without columns.
    if (n == 0) return "INSERT INTO " + table_->storageName() + " DEFAULT VALUES";
    std::string sql = "INSERT INTO " + table_->storageName() + "(";
    for (size_t i = 0; i < n; ++i) sql += (i ? ", " : "") + TableInfo::columnName(static_cast<int>(i));
    sql += ") VALUES";
    std::string row = "(";
    for (size_t i = 0; i < n; ++i) row += i ? ", ?" : "?";
    row += ")";
    for (size_t r = 0; r < rows; ++r) sql += (r ? ", " : "") + row;
    return sql;
}

void BulkInsert::flush(size_t rows) {
    assert(rows > 0 && rows <= records_.size());
    const auto& columns = table_->definition.columns;
    if (table_->hasRowVersion()) {
        // Takes a run of versions in one call, and record r gets first + r. This overwrites
        // whatever the feed left in those columns.
        const int64_t first = core_.takeRowVersions(table_->temporary, static_cast<int64_t>(rows));
        for (size_t r = 0; r < rows; ++r)
            for (size_t c = 0; c < columns.size(); ++c)
                if (columns[c].kind == kind_rowversion)
                    records_[r][c] = SqlValue::ofInteger(first + static_cast<int64_t>(r));
    }
    // Only a short last batch needs its own text. Parameters are numbered on across the rows: with
    // 3 columns, the second value of the second record is parameter 5.
    auto statement = core_.sql().prepare(rows == rowsPerStatement_ ? fullText_ : statementText(rows));
    int parameter = 1;
    for (size_t r = 0; r < rows; ++r)
        for (const SqlValue& value : records_[r]) statement->bindStatic(parameter++, value);
    // The values were bound without copies, so records_ must stay unchanged until this has run.
    statement->run();
    core_.notePendingChanges(static_cast<int32_t>(rows));
}

int64_t BulkInsert::run(IRecordFeed& feed) {
    ChangeScope scope(core_);
    int64_t count = 0;
    size_t filled = 0;
    for (;;) {
        records_[filled] = defaults_;  // element-wise: the values keep their memory
        // The slot offered when the feed ends is not counted, so nothing of it is inserted. An
        // empty feed runs no INSERT and gives 0.
        if (!feed.nextRecord(exchanges_[filled].get())) break;
        if (++filled == rowsPerStatement_) {
            flush(filled);
            count += static_cast<int64_t>(filled);
            filled = 0;
        }
    }
    if (filled > 0) {
        flush(filled);
        count += static_cast<int64_t>(filled);
    }
    // Reached only once the feed has ended and the last batch is in; an exception from the feed or
    // a flush skips it.
    scope.commit();
    return count;
}

}  // namespace lodrix
