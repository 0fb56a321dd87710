// The rows of an executed statement as a read-only table (see sql_result_table.h).
#include "platform/engine/sql_result_table.h"

#include "platform/engine/column.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/sql_result_cursor.h"
#include "platform/engine/text_compare.h"

namespace lodrix {

namespace {

// Presents a statement's finished rows as a table: column lookups build a new Column from the
// shared description, and calls that would change the table end in readOnly, which raises
// error_bad_usage. The constructor takes the rows over and works out once which columns are
// numeric, and readRow applies those flags to each row a cursor asks for. A cursor from openCursor
// holds its own reference to the table, so the rows stay while it is in use.
[[noreturn]] void readOnly() { raise(error_bad_usage, "the result of a statement is read-only"); }

}  // namespace

SqlResultTable::SqlResultTable(std::shared_ptr<DatabaseCore> core, std::shared_ptr<const TableInfo> info,
                               SqlRowStore rows)
    : core_(std::move(core)), info_(std::move(info)), rows_(std::move(rows)) {
    for (const ColumnDefinition& column : info_->definition.columns)
        numericColumns_.push_back(column.kind == kind_numeric);
}

void SqlResultTable::readRow(size_t row, std::vector<SqlValue>& out) const {
    rows_.read(row, out);
    // Only the copy in `out` changes, the stored row keeps its integer. In a numeric column 42
    // becomes the text "42" with number 0; nulls, text and blobs pass through.
    for (size_t k = 0; k < out.size() && k < numericColumns_.size(); ++k) {
        SqlValue& cell = out[k];
        if (cell.type != SqlValue::integer || !numericColumns_[k]) continue;
        cell.type = SqlValue::text;
        cell.bytes = std::to_string(cell.number);
        cell.number = 0;
    }
}

int32_t SqlResultTable::columnCount() { return static_cast<int32_t>(info_->definition.columns.size()); }

void SqlResultTable::column(core::InterfacePtr<IColumn>& out, const core::wstring& name) {
    // Cleared first, so an unknown name gives null instead of an error. With duplicate names the
    // first column wins.
    out = nullptr;
    const auto& columns = info_->definition.columns;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!same_name(columns[i].name, name)) continue;
        out = core::InterfacePtr<IColumn>(
            new Column(core_, info_->id, info_->temporary, static_cast<int>(i), columns[i]));
        return;
    }
}

void SqlResultTable::column(core::InterfacePtr<IColumn>& out, int32_t number) {
    out = nullptr;
    const auto& columns = info_->definition.columns;
    // Numbers start at 0; one outside the columns leaves `out` null.
    if (number < 0 || static_cast<size_t>(number) >= columns.size()) return;
    out = core::InterfacePtr<IColumn>(
        new Column(core_, info_->id, info_->temporary, number, columns[static_cast<size_t>(number)]));
}

void SqlResultTable::index(core::InterfacePtr<IIndex>& out, const core::wstring&) { out = nullptr; }
void SqlResultTable::index(core::InterfacePtr<IIndex>& out, int32_t) { out = nullptr; }
void SqlResultTable::createIndex(core::InterfacePtr<IIndex>& out, const core::wstring&) {
    // Has to come before readOnly, which never returns.
    out = nullptr;
    readOnly();
}
void SqlResultTable::dropIndex(IIndex*) { readOnly(); }
void SqlResultTable::reset() { readOnly(); }

int64_t SqlResultTable::appendRecords(IRecordFeed* feed) {
    (void)feed;
    readOnly();
}

void SqlResultTable::openCursor(core::InterfacePtr<ICursor>& out) {
    out = core::InterfacePtr<ICursor>(new SqlResultCursor(core::InterfacePtr<SqlResultTable>(this)));
}

}  // namespace lodrix
