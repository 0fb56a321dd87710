// Lock hints, record lock checks, key-table reads and block temporary-table names.
#include "stmttext/statement_locks.h"

#include <cstring>

#include "platform/core/messages.h"
#include "schema/database_exception.h"
#include "schema/db_table.h"
#include "stmttext/storage_column_names.h"

namespace korvane {

void raiseRecordLocked(const IDBTable& table) { raiseTableLocked(table.name()); }

void raiseTableLocked(const core::wstring& name) {
    // The kind's own text is the message's bare pattern: the text names the table instead, so the
    // user sees which records are locked.
    const core::wstring text = core::format_message(450, {name});
    // The record lock error carries 450 as its number and db_error_lock as its kind; setText then
    // puts the text with the table's name in place.
    DataBaseException refused(db_error_lock, text, {}, 450);
    refused.setText(text);
    throw refused;
}

bool isForUpdateTable(const SqlQueryBlock* block, const IDBTable* table) {
    // Without a block or any FROM table nothing is read for update.
    if (block == nullptr || block->fromTables.empty()) return false;
    // An empty set means all tables of the block, not none.
    if (block->forUpdateTables.empty()) return true;
    // The cast only makes the pointer fit the set's key type; the table is not changed.
    return block->forUpdateTables.count(const_cast<IDBTable*>(table)) != 0;
}

core::wstring tableLockHint(const SqlDialect& dialect, int32_t transactionDepth, const SqlQueryBlock* block,
                            const IDBTable* table) {
    LockHintQuery query;
    query.transactionDepth = transactionDepth;
    // A nested table is judged by its outermost owner, so the climb has to end before the key
    // field is looked for. A null table gives false.
    const IDBTable* outermost = table;
    while (outermost != nullptr && outermost->parent() != nullptr) outermost = outermost->parent();
    query.outermostHasKeyField = outermost != nullptr && selfRefField(outermost) != nullptr;
    query.forUpdate = isForUpdateTable(block, table);
    return dialect.tableLockHint(query);
}

namespace {

bool rowId(IRecordReader& ids, uint8_t (&id)[16]) {
    std::vector<uint8_t> bytes;
    // Sixteen raw bytes are used as they come; anything else is tried as a GUID.
    if (ids.getBinaryBytes(0, bytes) && bytes.size() == 16) {
        std::memcpy(id, bytes.data(), 16);
        return true;
    }
    core::GUID guid;
    if (!ids.getGuid(0, guid)) return false;
    // The table number 0 is only a filler: the reference serves to turn the GUID into the byte
    // order of a record id.
    const TableRecordRef ref(0, guid);
    std::memcpy(id, ref.recordId, 16);
    return true;
}

}  // namespace

void checkRecordsNotLocked(const RecordLockOwner& owner, const IDBTable* table, IRecordReader& ids) {
    if (owner.locks == nullptr || table == nullptr) return;
    const auto number = static_cast<uint32_t>(table->tableNumber());
    while (ids.next()) {
        uint8_t id[16];
        // Rows without a readable id are skipped.
        if (!rowId(ids, id)) continue;
        const ObjectKey key(number, id);
        // The lock is only probed: taken, then released at once, so nothing stays held after the
        // check. The first refusal throws and leaves the remaining ids unread.
        if (owner.locks->acquire(key, owner.lockKey, owner.owner, owner.inTransaction) == lock_refused)
            raiseRecordLocked(*table);
        owner.locks->release(key, owner.lockKey, owner.owner);
    }
}

core::InterfacePtr<IRecordReader> selectKeyTableKeys(IEngineConnection& engine, const IDBTable* table) {
    core::wstring text = u"SELECT DISTINCT ";
    // The key is the only column selected, which is where checkRecordsNotLocked reads its ids. The
    // temporary table must already exist on this connection.
    if (const IDBField* key = selfRefField(table)) appendStorageColumnName(key, 0, false, text);
    text += u" FROM #K5TmpTable";
    core::InterfacePtr<IRecordReader> keys;
    engine.execute(keys, text, {10}, {}, {});
    return keys;
}

void nameBlockTempTable(SqlQueryBlock& block, StatementNames& names) {
    // A name once given is kept, so repeated calls for a block agree on one table.
    if (block.name.empty()) block.name = names.newTempTableName();
}

}  // namespace korvane
