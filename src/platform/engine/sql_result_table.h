// The rows of an executed statement as a read-only table: its columns (slot 7) and a cursor over
// its rows (slot 16) whose binder reads each row in the kinds the caller asks for. The rows are
// kept compactly (SqlRowStore) and read out one at a time.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/engine/catalogue.h"
#include "platform/engine/interfaces.h"
#include "platform/engine/sql_row_store.h"
#include "platform/engine/sql_value.h"

namespace lodrix {

class DatabaseCore;

class SqlResultTable : public core::Implements<ITable> {
public:
    SqlResultTable(std::shared_ptr<DatabaseCore> core, std::shared_ptr<const TableInfo> info, SqlRowStore rows);

    const TableInfo& info() const { return *info_; }
    size_t rowCount() const { return rows_.rowCount(); }
    // The cells of a row as the table's columns hold them (an integer of a NUMERIC column, a
    // count or a date part, as its decimal text), into `out`.
    void readRow(size_t row, std::vector<SqlValue>& out) const;

    void name(core::wstring& out) override { out.clear(); }
    bool isRecordLocked() override { return false; }
    int32_t columnCount() override;
    void column(core::InterfacePtr<IColumn>& out, const core::wstring& name) override;
    void column(core::InterfacePtr<IColumn>& out, int32_t number) override;
    void definition(core::wstring& out) override { out.clear(); }
    int32_t indexCount() override { return 0; }
    void index(core::InterfacePtr<IIndex>& out, const core::wstring& name) override;
    void index(core::InterfacePtr<IIndex>& out, int32_t number) override;
    void createIndex(core::InterfacePtr<IIndex>& out, const core::wstring& definition) override;
    void dropIndex(IIndex* index) override;
    void reset() override;
    int64_t recordCount() override { return static_cast<int64_t>(rows_.rowCount()); }
    void openCursor(core::InterfacePtr<ICursor>& out) override;
    void lock(int32_t mode) override { (void)mode; }
    int64_t appendRecords(IRecordFeed* feed) override;

private:
    std::shared_ptr<DatabaseCore> core_;
    std::shared_ptr<const TableInfo> info_;
    SqlRowStore rows_;
    std::vector<bool> numericColumns_;
};

}  // namespace lodrix
