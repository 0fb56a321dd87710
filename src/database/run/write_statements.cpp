// The handlers of INSERT, UPDATE, DELETE, LOCK and UNLOCK: statement transactions, the object
// lock table and the existence check of a locked record, and the batch result's values.
#include "database/run/write_statements.h"

#include <cassert>
#include <climits>
#include <cstring>

#include "database/parser/keyword_codes.h"
#include "database/plan/insert_select_plan.h"
#include "database/run/change_statement_runner.h"
#include "database/run/select_statement_runner.h"
#include "database/structure/structure_manager.h"
#include "platform/core/numeric.h"
#include "schema/database_exception.h"
#include "schema/db_table.h"
#include "schema/record_buffer.h"
#include "stmttext/schema_table_numbers.h"
#include "stmttext/select_text_assembly.h"
#include "stmttext/sql_expr_translator.h"
#include "stmttext/statement_locks.h"
#include "stmttext/storage_mapping.h"

namespace korvane {

namespace {

constexpr int32_t statement_mode_data = 2;

core::wstring hex_id(const uint8_t (&id)[16]) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    core::wstring out;
    out.reserve(32);
    for (uint8_t b : id) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace

SqlWriteStatements::SqlWriteStatements(StatementComponent& component, SqlBatchRunner& runner,
                                       IDBStructureManager* manager)
    : component_(component), runner_(runner), manager_(manager) {
    assert(manager_ != nullptr);
}

bool SqlWriteStatements::handle(int32_t token) {
    switch (token) {
        case tok_insert: executeInsert(); return true;
        case tok_update: executeUpdate(); return true;
        case tok_delete: executeDelete(); return true;
        case tok_lock: executeLock(); return true;
        case tok_unlock: executeUnlock(); return true;
        default: return false;
    }
}

std::unique_ptr<SqlStatementParser> SqlWriteStatements::makeParser(bool targetSchema) {
    auto parser = std::make_unique<SqlStatementParser>(runner_.lexer(), runner_.positionSource());
    parser->setCurrentSchema(runner_.currentSchema().get());
    parser->setConstTables(&runner_.constTables());
    if (targetSchema) parser->setTargetSchema(runner_.targetSchema().get());
    parser->setTempTables(&runner_.generatedTables());
    parser->setStatementParameters(runner_.statementParameters());
    parser->setScopeCount(component_.transactionDepth() + component_.scopeCount());
    parser->startAtCurrentToken();
    // The SELECT of a nested-table column of an INSERT is run where it stands.
    SqlStatementParser* reading = parser.get();
    parser->setNestedSelectRows([this, reading](SqlStatementContext& context, const SqlInsertTarget& target,
                                                IRecordWriter& rows) {
        auto* buffer = dynamic_cast<RecordBuffer*>(&rows);
        if (buffer == nullptr)
            throw DataBaseException(db_error_internal, u"the rows of " + target.name() + u" are not a record buffer");
        selectRowsInto(*reading, context, target, *buffer);
    });
    return parser;
}

void SqlWriteStatements::inStatementTransaction(const std::function<void()>& work) {
    // Inside a batch's schema change outside a caller's transaction the statement is undone
    // alone when it fails: what the batch's statements did before it (a new generation's copy, a
    // commit of it) stays, and no transaction of the component ends in the middle of the batch.
    // The statement's own undo is the module's own engine operation (`IEngineCatalogue`).
    core::InterfacePtr<IEngineCatalogue> held =
        runner_.holdsSchemaWrite() ? core::query_interface<IEngineCatalogue>(component_.engine()) : nullptr;
    if (held && component_.transactionDepth() == 0 && component_.exclusiveDepth() == 0 && held->beginStatement()) {
        try {
            work();
            runner_.refuseStale();
        } catch (...) {
            try {
                held->endStatement(false);
            } catch (...) {
                // The statement's own failure is the one to report.
            }
            throw;
        }
        held->endStatement(true);
        return;
    }
    if (component_.scopeCount() != 0) {
        IEngineConnection* engine = component_.engine();
        // Inside a caller's transaction or a schema change the write lock is held already; in
        // exclusive mode no other connection has the file (and the tables written there keep
        // their indexes dropped until it ends, which a rollback would put back under them).
        if (component_.transactionDepth() > 0 || component_.exclusiveDepth() > 0 || runner_.holdsSchemaWrite() ||
            engine == nullptr) {
            work();
            return;
        }
        // Under a hold outside a transaction the statement would be committed as it ran: it runs
        // in an engine transaction of its own, so that a statement refused (545: it wrote into
        // tables of a schema another connection changed meanwhile) or failed leaves nothing.
        engine->beginTransaction();
        try {
            work();
            runner_.refuseStale();
        } catch (...) {
            try {
                engine->rollbackTransaction();
            } catch (...) {
                // The statement's own failure is the one to report.
            }
            throw;
        }
        if (!engine->commitTransaction()) raise_commit_refused();
        return;
    }
    component_.beginTransaction();
    try {
        work();
        // Rolled back when it wrote into tables of a schema that another connection changed
        // meanwhile (message 545).
        runner_.refuseStale();
    } catch (...) {
        try {
            component_.rollbackTransaction();
        } catch (...) {
            // The statement's own failure is the one to report.
        }
        throw;
    }
    if (!component_.commitTransaction()) raise_commit_refused();
}

core::wstring SqlWriteStatements::physicalTableName(const IDBTable* table) {
    core::wstring name;
    if (DBTable::from(table)->isGenerated()) {
        appendTableBaseName(table, name, name_mode_generated);
        return name;
    }
    std::lock_guard lock(manager_->lock());
    const DBChangeMap* changes = runner_.isRestructuring() ? &manager_->changeList() : nullptr;
    if (changes == nullptr)
        if (auto* own = dynamic_cast<DBStructureManager*>(manager_))
            own->refuseWriteDuringRestructuring(runner_.positionSource(), component_.engine(), table);
    appendPhysicalTableNameForSchema(table, name, name_mode_schema, changes, runner_.newGenerationView(),
                                     runner_.positionSource());
    return name;
}

SelectStatementWriter::Environment SqlWriteStatements::textEnvironment() {
    assert(dialect_ != nullptr);
    SelectStatementWriter::Environment texts;
    texts.dialect = dialect_;
    texts.names = names_;
    texts.transactionDepth = component_.transactionDepth();
    texts.localeText = component_.localeText();
    texts.physicalName = [this](const IDBTable* table, int32_t mode) {
        if (mode == name_mode_generated) return tableBaseName(table, mode);
        return physicalTableName(table);
    };
    return texts;
}

namespace {

// Gives every expression of a block its storage-column fragments in the statement's dialect;
// references are numbered by the statement's target schema.
struct StatementTranslator {
    StatementTranslator(const SqlDialect& dialect, IDBSchema* schema, IStatementPosition* position)
        : numbers(schema, position), translator(dialect, numbers, position) {}
    SelectStatementPlanner::FragmentBuilder builder() {
        return [this](SqlQueryBlock& block) { translator.translateBlock(block); };
    }
    // For a SELECT that is sent: every expression a clause writes gets its fragments.
    SelectStatementPlanner::FragmentBuilder selectBuilder(SqlStatementContext& context) {
        return [this, &context](SqlQueryBlock& block) { translator.translateSelectBlock(block, context); };
    }
    SchemaTableNumbers numbers;
    SqlExprTranslator translator;
};

}  // namespace

namespace {

// A subquery of a condition or value is written where it stands, as in SELECT.
void write_subqueries_in_place(StatementTranslator& translator, SelectStatementPlanner& subqueries,
                               SelectStatementWriter& subqueryTexts, StatementNames* names) {
    subqueries.setColumnAliases([names] { return names->newColumnAlias(); });
    translator.translator.setSubqueryText([&](SqlExpr& subquery) {
        SqlStatementContext* nested = subquery.subqueryContext.get();
        if (nested == nullptr || nested->parts.empty()) return core::wstring();
        subqueries.prepareListedSubquery(*nested);
        subqueryTexts.writeSelectParts(*nested);
        return takeInPlaceText(*nested);
    });
}

}  // namespace

void SqlWriteStatements::useChangePlans(const SqlDialect* dialect, StatementNames* names) {
    assert(dialect != nullptr && names != nullptr);
    dialect_ = dialect;
    names_ = names;
    auto plan = [this](bool update) {
        return [this, update](SqlStatementParser& parser, SqlStatementContext& context) {
            core::InterfacePtr<IDBSchema> schema = runner_.targetSchema();
            StatementTranslator translator(*dialect_, schema.get(), runner_.positionSource());
            // A subquery of the condition or of a value is written where it stands, as in SELECT.
            SelectStatementPlanner subqueries(parser, translator.builder());
            SelectStatementWriter subqueryTexts(textEnvironment());
            write_subqueries_in_place(translator, subqueries, subqueryTexts, names_);
            ChangeStatementRunner runner(component_, parser, translator.builder(), textEnvironment(), keyedInsert_);
            return update ? runner.writeAndRunUpdate(context) : runner.writeAndRunDelete(context);
        };
    };
    updatePlan_ = plan(true);
    deletePlan_ = plan(false);
}

int32_t SqlWriteStatements::runInsertSelect(SqlInsertHolder& holder, SqlStatementParser& parser) {
    if (dialect_ == nullptr) throw DataBaseException(db_error_internal, u"INSERT ... SELECT cannot be run yet");
    core::InterfacePtr<IDBSchema> schema = runner_.targetSchema();
    StatementTranslator translator(*dialect_, schema.get(), runner_.positionSource());
    // A subquery of the SELECT's condition is written where it stands, as in SELECT.
    SelectStatementPlanner subqueries(parser, translator.builder());
    SelectStatementWriter subqueryTexts(textEnvironment());
    write_subqueries_in_place(translator, subqueries, subqueryTexts, names_);
    int32_t inserted = 0;
    for (const auto& context : holder.subqueryContexts) {
        InsertSelectPlan plan(parser, translator.builder(), textEnvironment());
        std::vector<EngineParameter> values;
        const core::wstring text =
            RequestParameters(parser.statementParameters(), component_.engine()->dbmsKind() == dbms_file_engine)
                .bind(plan.write(*context, *holder.target), values);
        core::InterfacePtr<IRecordReader> result;
        component_.engine()->execute(result, text, {}, {}, values);
        if (result && result->rowCount() > 0) {
            result->reset();
            result->next();
            int32_t count = 0;
            core::Numeric n;
            if (result->getInt32(0, count)) inserted += count;
            else if (result->getNumeric(0, n)) inserted += static_cast<int32_t>(n.toInt64());
        }
    }
    return inserted;
}

namespace {

bool has_nested_columns(const SqlInsertTarget& target) {
    for (const auto& column : target.children)
        if (column->fieldNode == 0) return true;
    return false;
}

// Copies the current row of `from` to `to` (nested record sets as they are).
void copy_row(IRecordReader& from, IRecordWriter& to) {
    for (int32_t column = 0; column < from.columnCount(); ++column) {
        core::InterfacePtr<IRecordReader> nested;
        if (from.typeKind(column) == cell_table && from.getTable(column, nested)) to.putTable(nested.get());
        else to.copyValue(&from, column, 0);
    }
    to.endRow();
}

// Copies the current row of a SELECT's result into a row of the target's columns: column by
// column, a nested table's rows by position into a record set named after its sub-columns.
void copy_selected_row(IRecordReader& from, const SqlInsertTarget& target, RecordBuffer& to) {
    const int32_t columns = static_cast<int32_t>(target.children.size());
    for (int32_t column = 0; column < columns; ++column) {
        const SqlInsertTarget& node = *target.children[static_cast<size_t>(column)];
        if (node.fieldNode != 0) {
            to.copyValue(&from, column, 0);
            continue;
        }
        auto lines = RecordBuffer::create(&to);
        lines->begin(node.columnNames());
        core::InterfacePtr<IRecordReader> selected;
        if (from.getTable(column, selected) && selected) {
            selected->reset();
            while (selected->next()) {
                for (int32_t sub = 0; sub < static_cast<int32_t>(node.children.size()); ++sub)
                    lines->copyValue(selected.get(), sub, 0);
                lines->endRow();
            }
            selected->reset();
        }
        to.putTable(static_cast<IRecordReader*>(lines.get()));
    }
    to.endRow();
}

}  // namespace

void SqlWriteStatements::collectSelectRows(SqlInsertHolder& holder, SqlStatementParser& parser) {
    if (holder.subqueryContexts.empty()) return;
    if (dialect_ == nullptr) throw DataBaseException(db_error_internal, u"INSERT ... SELECT cannot be run yet");
    assert(holder.subqueryRowPositions.size() == holder.subqueryContexts.size());
    const SqlInsertTarget& target = *holder.target;
    auto rows = RecordBuffer::create();
    rows->begin(target.columnNames());
    IRecordReader* literal = holder.rows.get();
    if (literal != nullptr) literal->reset();
    int32_t copied = 0;
    auto copyLiteralRows = [&](int32_t upTo) {
        while (literal != nullptr && copied < upTo && literal->next()) {
            copy_row(*literal, *rows);
            ++copied;
        }
    };
    for (size_t i = 0; i < holder.subqueryContexts.size(); ++i) {
        copyLiteralRows(holder.subqueryRowPositions[i]);
        selectRowsInto(parser, *holder.subqueryContexts[i], target, *rows);
    }
    copyLiteralRows(INT32_MAX);
    if (literal != nullptr) literal->reset();
    holder.rows = core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(rows.get()));
    holder.subqueryContexts.clear();
    holder.subqueryRowPositions.clear();
}

void SqlWriteStatements::selectRowsInto(SqlStatementParser& parser, SqlStatementContext& context,
                                        const SqlInsertTarget& target, RecordBuffer& rows) {
    if (dialect_ == nullptr) throw DataBaseException(db_error_internal, u"INSERT ... SELECT cannot be run yet");
    IEngineConnection* engine = component_.engine();
    core::InterfacePtr<IDBSchema> schema = runner_.targetSchema();
    StatementTranslator translator(*dialect_, schema.get(), runner_.positionSource());
    InsertSelectPlan plan(parser, translator.selectBuilder(context), textEnvironment());
    plan.setColumnAliases([this] { return names_->newColumnAlias(); });
    plan.writeSelect(context, target);
    SelectStatementRunner sender(
        engine, schema.get(), nullptr,
        RequestParameters(parser.statementParameters(), engine->dbmsKind() == dbms_file_engine));
    core::InterfacePtr<RecordBuffer> selected = sender.makeSelectResult(context, &rows, nullptr);
    // One result column per target column: the items of one nested table that stand together
    // share one.
    if (selected->columnCount() != static_cast<int32_t>(target.children.size()))
        throw DataBaseException(db_error_internal,
                                u"the rows of the SELECT do not match the columns of " + target.name());
    selected->reset();
    while (selected->next()) copy_selected_row(*selected, target, rows);
}

// INSERT ------------------------------------------------------------------------------------------

void SqlWriteStatements::executeInsert() {
    inStatementTransaction([&] {
        auto parser = makeParser(true);
        SqlPtr<SqlInsertHolder> holder(new SqlInsertHolder);
        parser->setCurrentInsert(holder.get());
        parser->parseInsert();
        parser->setCurrentInsert(nullptr);
        // Before the rows are selected or written (and committed).
        parser->requireStatementEnd();
        finishInsert(*holder, *parser);
    });
}

namespace {

// The 16-byte id of a key reader's row (column 0), however the reader holds it.
bool key_of(IRecordReader* keys, uint8_t (&id)[16]) {
    core::GUID guid;
    if (keys->getGuid(0, guid)) {
        std::memcpy(id, &guid, 16);
        return true;
    }
    TableRecordRef ref;
    if (keys->getReference(0, ref)) {
        std::memcpy(id, ref.recordId, 16);
        return true;
    }
    std::vector<uint8_t> bytes;
    if (keys->getBinaryBytes(0, bytes) && bytes.size() == 16) {
        std::memcpy(id, bytes.data(), 16);
        return true;
    }
    return false;
}

const IDBField* row_version_field(const IDBTable* table) {
    for (const auto& field : table->fields())
        if (field->type().size() == 1 && field->type().front().kind == sql_rowversion) return field.get();
    return nullptr;
}

}  // namespace

void SqlWriteStatements::finishInsert(SqlInsertHolder& holder, SqlStatementParser& parser) {
    IDBTable* table = holder.target->table.get();
    const IDBField* key = selfRefField(table);
    // Rows of a SELECT for a table with a key field (or with nested tables) are read and written
    // as records; into a plain table one INSERT ... SELECT statement inserts them.
    if (key != nullptr || has_nested_columns(*holder.target)) collectSelectRows(holder, parser);
    const bool fromSelect = !holder.subqueryContexts.empty();
    int32_t selected = 0;
    if (fromSelect) selected = runInsertSelect(holder, parser);
    const int32_t literalRows = holder.rows ? holder.rows->rowCount() : 0;
    core::InterfacePtr<IRecordReader> keys;
    if (literalRows > 0 || !fromSelect) {
        if (!recordWriter_)
            throw DataBaseException(db_error_internal,
                                    u"Records cannot be written to " + holder.target->name() + u" yet");
        keys = recordWriter_(table->name(), holder.rows.get(), holder.refFlag);
    }
    auto result = RecordBuffer::create(runner_.result());
    const uint32_t number = static_cast<uint32_t>(table->tableNumber());
    if (key == nullptr) {
        result->begin({core::wstring()});
        result->putInt32(literalRows + selected);
        result->endRow();
        component_.recordTableChange(number);
    } else if (const IDBField* version = row_version_field(table); version != nullptr && keys) {
        // The new row versions are read back by the keys just written.
        result->begin({core::wstring(), core::wstring()});
        core::wstring keyColumn;
        appendFieldColumnName(key, 0, false, keyColumn);
        core::wstring versionColumn;
        appendFieldColumnName(version, 0, false, versionColumn);
        core::wstring text = u"SELECT " + keyColumn + u"," + versionColumn + u"\nFROM " + physicalTableName(table) +
                             u"\nWHERE " + keyColumn + u" IN (\n";
        keys->reset();
        bool first = true;
        uint8_t id[16];
        while (keys->next()) {
            if (!key_of(keys.get(), id)) continue;
            if (!first) text += u",";
            first = false;
            text += u"0x" + hex_id(id) + u"\n";
        }
        text += u")";
        core::InterfacePtr<IRecordReader> rows;
        component_.engine()->execute(rows, text, {10, 7}, {}, {});
        if (rows) {
            rows->reset();
            while (rows->next()) {
                if (!key_of(rows.get(), id)) continue;
                const TableRecordRef ref(number, id);
                component_.recordAdded(ref);
                result->putReference(ref);
                result->copyValue(rows.get(), 1, -1);
                result->endRow();
            }
        }
    } else {
        result->begin({core::wstring()});
        if (keys) {
            keys->reset();
            uint8_t id[16];
            while (keys->next()) {
                if (!key_of(keys.get(), id)) continue;
                const TableRecordRef ref(number, id);
                component_.recordAdded(ref);
                result->putReference(ref);
                result->endRow();
            }
        }
    }
    runner_.result()->putTable(static_cast<IRecordReader*>(result.get()));
    runner_.result()->endRow();
}

// UPDATE and DELETE -------------------------------------------------------------------------------

void SqlWriteStatements::executeUpdate() { runChange(true); }

void SqlWriteStatements::executeDelete() { runChange(false); }

void SqlWriteStatements::runChange(bool update) {
    inStatementTransaction([&] {
        runner_.setStatementMode(statement_mode_data);
        auto parser = makeParser(true);
        SqlPtr<SqlStatementContext> context = update ? parser->parseUpdateStatement() : parser->parseDeleteStatement();
        // What follows the statement is checked before anything changes: the statement loop would
        // find it only after the change was made and committed.
        parser->requireStatementEnd();
        const ChangePlan& plan = update ? updatePlan_ : deletePlan_;
        if (!plan)
            throw DataBaseException(db_error_internal,
                                    update ? u"UPDATE cannot be run yet" : u"DELETE cannot be run yet");
        // The rows a dependent INSERT selects are collected once, before anything changes.
        for (const SqlAssignment& a : context->parts.front()->assignments)
            if (a.nestedInsert) collectSelectRows(*a.nestedInsert, *parser);
        const int32_t changed = plan(*parser, *context);
        parser->finishStatement();
        runner_.result()->putInt32(changed);
        runner_.result()->endRow();
    });
}

// LOCK and UNLOCK ---------------------------------------------------------------------------------

void SqlWriteStatements::executeLock() {
    runner_.setStatementMode(statement_mode_data);
    auto parser = makeParser(false);
    const SqlLockTarget target = parser->parseLockStatement();
    parser->requireStatementEnd();  // before the lock is taken or given back
    parser->finishStatement();
    const int32_t value = lockRecord(target);
    runner_.result()->putInt32(value);
    runner_.result()->endRow();
    component_.applyListenerChanges();
}

void SqlWriteStatements::executeUnlock() {
    runner_.setStatementMode(statement_mode_data);
    auto parser = makeParser(false);
    const SqlLockTarget target = parser->parseLockStatement();
    parser->requireStatementEnd();  // before the lock is taken or given back
    parser->finishStatement();
    const int32_t value = unlockRecord(target);
    runner_.result()->putInt32(value);
    runner_.result()->endRow();
    component_.applyListenerChanges();
}

int32_t SqlWriteStatements::lockRecord(const SqlLockTarget& target) {
    IObjectLockTable* locks = component_.lockTable();
    if (locks == nullptr) throw DataBaseException(db_error_internal, u"the component has no object lock table");
    const LockOwner owner = component_.lockOwner();
    const int32_t answer = locks->acquire(target.key, target.lockKey, owner, component_.transactionDepth() > 0);
    if (answer == lock_refused) raiseRecordLocked(*target.table);
    if (answer != lock_new) return 1;
    // A new lock: the record must exist. Whatever fails from here gives the lock back first.
    core::InterfacePtr<IRecordLock> record;
    try {
        core::wstring column;
        core::wstring index;
        const bool keyed = lockKeyNames(target.table.get(), column, index);
        assert(keyed);
        (void)keyed;
        component_.engine()->findByKey(record, physicalTableName(target.table.get()), index, column, cell_reference,
                                       hex_id(target.key.recordId));
        if (record) locks->setObject(target.key, record.get());
    } catch (...) {
        locks->release(target.key, target.lockKey, owner);
        throw;
    }
    if (record) return 1;
    locks->release(target.key, target.lockKey, owner);
    return 0;
}

int32_t SqlWriteStatements::unlockRecord(const SqlLockTarget& target) {
    IObjectLockTable* locks = component_.lockTable();
    if (locks == nullptr) throw DataBaseException(db_error_internal, u"the component has no object lock table");
    return locks->release(target.key, target.lockKey, component_.lockOwner()) != release_not_held ? 1 : 0;
}

}  // namespace korvane
