// Cursor: moves over a table's records in an index's order within a key range (ICursor), and
// adds, changes and removes records through the caller's row binder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/engine/catalogue.h"
#include "platform/engine/interfaces.h"
#include "platform/engine/key.h"
#include "platform/engine/sql_value.h"

namespace lodrix {

class DatabaseCore;

class Cursor : public core::Implements<ICursor> {
public:
    Cursor(std::shared_ptr<DatabaseCore> core, int64_t tableId, bool temporary);

    void table(core::InterfacePtr<ITable>& out) override;
    void setOrder(IIndex* index) override;
    void setRange(IKey* from, bool fromInclusive, IKey* to, bool toInclusive) override;
    bool seek(IKey* key) override;
    bool go(IBookmark* bookmark) override;
    bool first() override;
    bool last() override;
    bool next() override;
    bool previous() override;
    bool isValid() override { return valid_; }
    void bookmark(core::InterfacePtr<IBookmark>& out) override;
    void addNew() override;
    void cancel() override { adding_ = false; }
    void post(ILockHandle* lock) override;
    void remove(ILockHandle* lock) override;
    void setBinder(IRowBinder* binder) override;

private:
    struct Bound {
        KeyValues key;
        bool inclusive = true;
    };
    enum class Move { first, last, next, previous };

    std::shared_ptr<const TableInfo> info() const;
    Key& ownKey(IKey* key) const;
    bool move(Move how);
    // Runs a positioning query; on a row, takes it as the current record and tells the binder.
    bool take(const std::string& sql, const std::vector<SqlValue>& params, const TableInfo& table);
    void takeRow(const std::vector<SqlValue>& row, const TableInfo& table);
    std::vector<SqlValue> orderValuesOf(const std::vector<SqlValue>& record, const TableInfo& table) const;
    std::vector<std::string> orderExpressions(const TableInfo& table) const;
    std::string rangeCondition(const TableInfo& table, std::vector<SqlValue>& params) const;
    std::string selectList(const TableInfo& table) const;
    std::optional<std::vector<SqlValue>> readRecord(const TableInfo& table, int64_t recordId);
    void tellBinder(bool toRecord, const TableInfo& table);

    std::shared_ptr<DatabaseCore> core_;
    int64_t tableId_;
    bool temporary_;
    int64_t orderIndex_ = 0;  // 0: insertion order
    std::optional<Bound> from_;
    std::optional<Bound> to_;
    bool valid_ = false;       // on a record
    bool positioned_ = false;  // has a place to move on from (also after its record was removed)
    int64_t recordId_ = 0;
    std::vector<SqlValue> orderValues_;
    std::vector<SqlValue> record_;
    bool adding_ = false;
    core::InterfacePtr<IRowBinder> binder_;
};

}  // namespace lodrix
