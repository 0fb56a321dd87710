// A cursor over the rows of an executed statement (see sql_result_cursor.h).
#include "platform/engine/sql_result_cursor.h"

#include "platform/engine/database_exception.h"

namespace lodrix {

SqlResultCursor::SqlResultCursor(core::InterfacePtr<SqlResultTable> table) : table_(std::move(table)) {}

void SqlResultCursor::readOnly() const { raise(error_bad_usage, "the result of a statement is read-only"); }

void SqlResultCursor::table(core::InterfacePtr<ITable>& out) { out = core::InterfacePtr<ITable>(table_.get()); }

void SqlResultCursor::setOrder(IIndex* index) {
    if (index) raise(error_bad_usage, "the result of a statement has no index");
}

void SqlResultCursor::setRange(IKey* from, bool, IKey* to, bool) {
    if (from || to) raise(error_bad_usage, "the result of a statement has no index");
}

bool SqlResultCursor::seek(IKey*) { raise(error_bad_usage, "the result of a statement has no index"); }

bool SqlResultCursor::go(IBookmark*) { raise(error_bad_usage, "the rows of a statement's result have no bookmarks"); }

void SqlResultCursor::bookmark(core::InterfacePtr<IBookmark>& out) {
    out = nullptr;
    raise(error_bad_usage, "the rows of a statement's result have no bookmarks");
}

void SqlResultCursor::addNew() { readOnly(); }
void SqlResultCursor::post(ILockHandle*) { readOnly(); }
void SqlResultCursor::remove(ILockHandle*) { readOnly(); }

void SqlResultCursor::setBinder(IRowBinder* binder) { binder_ = core::InterfacePtr<IRowBinder>(binder); }

bool SqlResultCursor::moveTo(int64_t row) {
    positioned_ = true;
    if (row < 0 || static_cast<size_t>(row) >= count()) {
        // Past either end: no current row; a further next() or previous() stays there.
        at_ = row < 0 ? -1 : static_cast<int64_t>(count());
        valid_ = false;
        return false;
    }
    at_ = row;
    valid_ = true;
    if (binder_) {
        // The binder reads the row's cells read out of the table (a result is never written),
        // through one exchange for every row.
        table_->readRow(static_cast<size_t>(row), current_);
        if (exchange_) exchange_->readRecord(current_);
        else exchange_ = core::InterfacePtr<RecordExchange>(new RecordExchange(table_->info(), current_, true));
        binder_->bind(exchange_.get(), false);
    }
    return true;
}

}  // namespace lodrix
