// A cursor over the rows of an executed statement (SqlResultTable): moves in row order and hands
// each row to the caller's binder; a result is read-only.
#pragma once

#include "platform/core/object.h"
#include "platform/engine/interfaces.h"
#include "platform/engine/record_exchange.h"
#include "platform/engine/sql_result_table.h"

namespace lodrix {

class SqlResultCursor : public core::Implements<ICursor> {
public:
    explicit SqlResultCursor(core::InterfacePtr<SqlResultTable> table);

    void table(core::InterfacePtr<ITable>& out) override;
    void setOrder(IIndex* index) override;
    void setRange(IKey* from, bool fromInclusive, IKey* to, bool toInclusive) override;
    bool seek(IKey* key) override;
    bool go(IBookmark* bookmark) override;
    bool first() override { return moveTo(0); }
    bool last() override { return moveTo(static_cast<int64_t>(count()) - 1); }
    bool next() override { return moveTo(positioned_ ? at_ + 1 : 0); }
    bool previous() override { return moveTo(positioned_ ? at_ - 1 : static_cast<int64_t>(count()) - 1); }
    bool isValid() override { return valid_; }
    void bookmark(core::InterfacePtr<IBookmark>& out) override;
    void addNew() override;
    void cancel() override {}
    void post(ILockHandle* lock) override;
    void remove(ILockHandle* lock) override;
    void setBinder(IRowBinder* binder) override;

private:
    size_t count() const { return table_->rowCount(); }
    bool moveTo(int64_t row);
    [[noreturn]] void readOnly() const;

    core::InterfacePtr<SqlResultTable> table_;
    core::InterfacePtr<IRowBinder> binder_;
    core::InterfacePtr<RecordExchange> exchange_;  // the binder's, moved from row to row
    std::vector<SqlValue> current_;                // the current row's cells, read out of the table
    int64_t at_ = -1;
    bool positioned_ = false;
    bool valid_ = false;
};

}  // namespace lodrix
