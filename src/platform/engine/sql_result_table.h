// The rows of an executed statement as a read-only table: its columns (slot 7) and a cursor over
// its rows (slot 16) whose binder reads each row in the kinds the caller asks for.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/engine/catalogue.h"
#include "platform/engine/interfaces.h"
#include "platform/engine/sql_value.h"

namespace lodrix {

class DatabaseCore;

class SqlResultTable : public core::Implements<ITable> {
public:
    SqlResultTable(std::shared_ptr<DatabaseCore> core, std::shared_ptr<const TableInfo> info,
                   std::vector<std::vector<SqlValue>> rows);

    const TableInfo& info() const { return *info_; }
    const std::vector<std::vector<SqlValue>>& rows() const { return rows_; }
    // A row for a reading exchange (which never writes a record's values): read in place.
    std::vector<SqlValue>& rowToRead(size_t row) { return rows_[row]; }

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
    int64_t recordCount() override { return static_cast<int64_t>(rows_.size()); }
    void openCursor(core::InterfacePtr<ICursor>& out) override;
    void lock(int32_t mode) override { (void)mode; }
    int64_t appendRecords(IRecordFeed* feed) override;

private:
    std::shared_ptr<DatabaseCore> core_;
    std::shared_ptr<const TableInfo> info_;
    std::vector<std::vector<SqlValue>> rows_;
};

}  // namespace lodrix
