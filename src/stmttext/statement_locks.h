// Locking pieces of the statement writers: the lock hint after a table of a FROM list, whether a
// block's FOR UPDATE applies to a table, the check that no other owner holds an object lock on the
// records a statement changes, the read of the keys collected in the key table, and the naming of
// a query block's temporary table.
#pragma once

#include <cstdint>

#include "interfaces/engine_connection.h"
#include "interfaces/object_lock_table.h"
#include "stmtmodel/sql_query_block.h"
#include "stmtmodel/sql_statement_context.h"
#include "stmttext/sql_dialect.h"
#include "stmttext/statement_names.h"

namespace korvane {

// The block's FOR UPDATE names the table (or names no table list at all); false without a block
// or without FOR UPDATE.
bool isForUpdateTable(const SqlQueryBlock* block, const IDBTable* table);

// The hint after the table's name: nothing on the file engine; on SQL Server WITH(NOLOCK) outside
// a transaction, else REPEATABLEREAD (the outermost parent has a key field) or SERIALIZABLE, with
// UPDLOCK when the block's FOR UPDATE applies to the table.
core::wstring tableLockHint(const SqlDialect& dialect, int32_t transactionDepth, const SqlQueryBlock* block,
                            const IDBTable* table);

// Who asks for the record locks of a statement.
struct RecordLockOwner {
    IObjectLockTable* locks = nullptr;  // the component's transaction listener; null: no check
    LockOwner owner = 0;
    bool inTransaction = false;
    core::wstring lockKey;  // the block's WITH LOCK KEY
};

// Another owner holds the lock of a record of the table: DataBaseException kind 1 whose text (and
// detail) is message 450 formatted with the table's name, as every refused lock is reported.
[[noreturn]] void raiseRecordLocked(const IDBTable& table);
// The same refusal for a table known by the name given (the table as the user knows it, or its
// stored name where nothing else is known).
[[noreturn]] void raiseTableLocked(const core::wstring& name);

// For every row of ids (16-byte id in column 0) the record of the table must not be locked by
// another owner: each lock is asked for and at once given back; a refusal is DataBaseException
// kind 1 whose text is message 450 formatted with the table's name.
void checkRecordsNotLocked(const RecordLockOwner& owner, const IDBTable* table, IRecordReader& ids);

// SELECT DISTINCT <key column> FROM #K5TmpTable: the keys the UPDATE or DELETE plan collected.
core::InterfacePtr<IRecordReader> selectKeyTableKeys(IEngineConnection& engine, const IDBTable* table);

// Gives the block its temporary table "#K5TmpTable" + the batch's next number, once.
void nameBlockTempTable(SqlQueryBlock& block, StatementNames& names);

}  // namespace korvane
