// LOCK and UNLOCK of the statement parser: the table, the reference literal of the record and the
// lock key, read in a statement scope of their own.
#include <algorithm>
#include <cassert>

#include "database/parser/keyword_codes.h"
#include "database/parser/statement_parser.h"
#include "schema/db_table.h"

namespace korvane {

SqlLockTarget SqlStatementParser::parseLockStatement() {
    assert(token() == tok_lock || token() == tok_unlock);
    SqlPtr<SqlStatementContext> context = openStatementScope();
    secondPass_ = false;
    SqlLockTarget target;
    next();
    if (token() != tok_identifier) raise(122);
    IDBTable* table = currentSchema_ != nullptr ? currentSchema_->tableByName(tokenText()) : nullptr;
    if (table == nullptr) raise(267, tokenText());
    if (selfRefField(table) == nullptr) raise(213, tokenText());
    target.table = core::InterfacePtr<IDBTable>(table);
    next();
    if (token() != tok_lparen) raise(126);
    next();
    if (token() != tok_reference) raise(337);
    if (current_.referenceTable != static_cast<uint32_t>(table->tableNumber())) raise(339, tokenText(), table->name());
    target.key = TableRecordRef(current_.referenceTable, current_.referenceId);
    next();
    if (token() != tok_rparen) raise(132);
    next();
    if (token() != 118) raise(338);  // WITH
    parseWithLockKey();
    target.lockKey = currentBlock_->lockKey;
    return target;
}

}  // namespace korvane
