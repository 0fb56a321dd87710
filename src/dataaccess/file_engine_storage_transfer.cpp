// The whole-table operations of the file-engine storage: inserting a record set, dumping and
// loading a table, and locking one record.
#include <cassert>

#include "dataaccess/engine_binders.h"
#include "dataaccess/engine_error_mapping.h"
#include "dataaccess/engine_names.h"
#include "dataaccess/engine_value_transfer.h"
#include "dataaccess/file_engine_storage.h"
#include "platform/core/exception.h"
#include "platform/core/object.h"
#include "schema/database_exception.h"

namespace korvane {

namespace {

// Keeps a record locked while it lives.
class RecordLock final : public core::Implements<IRecordLock> {
public:
    RecordLock(core::InterfacePtr<lodrix::ILockHandle> handle, core::InterfacePtr<FileEngineStorage> connection)
        : handle_(std::move(handle)), connection_(std::move(connection)) {}

    // Asks the lock handle for its bookmark; a null or empty one means that the record is gone.
    // The connection's mutex is taken because the call goes to the engine, which other threads use
    // through the same connection.
    bool recordExists() override {
        const std::lock_guard held(connection_->connectionLock());
        core::InterfacePtr<lodrix::IBookmark> bookmark;
        handle_->bookmark(bookmark);
        return bookmark && !bookmark->isEmpty();
    }

    const FileEngineStorage* connection() const { return connection_.get(); }

private:
    core::InterfacePtr<lodrix::ILockHandle> handle_;
    core::InterfacePtr<FileEngineStorage> connection_;  // its engine reads the record
};

// Gives 0 to 15 for a digit in either letter case, as 11 for "b", and -1 for other characters.
int hex_digit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

}  // namespace

// RecordLock is local to this file, so this is how other code learns which connection made a lock.
// A null lock, or one of another class, gives null.
const FileEngineStorage* record_lock_connection(IRecordLock* lock) {
    const auto* made = dynamic_cast<const RecordLock*>(lock);
    return made != nullptr ? made->connection() : nullptr;
}

namespace {

// Loads must keep going after this many pending changes only in a new transaction.
constexpr int32_t load_commit_threshold = 256;

// A commit of loaded rows that the engine refused (another connection kept the file locked past
// the lock wait; the engine rolled the rows back) fails the load: the rows are not in the table.
void commit_or_raise(lodrix::IDatabase& engine) {
    if (!engine.commit())
        throw lodrix::DatabaseException8(lodrix::error_busy, u"the commit waited for another connection in vain");
}

}  // namespace

// Appends the reader's remaining rows. The last two parameters are not used, and a null reader
// inserts nothing once the table name has been checked.
void FileEngineStorage::insertRecords(const core::wstring& tableName, IRecordReader* rows, bool,
                                      const std::vector<EngineColumnType>&) {
    const std::lock_guard connection(connectionMutex_);
    check_table_name(tableName);
    if (rows == nullptr) return;
    engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> table = requireTable(tableName);
        const std::vector<core::wstring>& names = rows->columnNames();
        EngineColumns columns;
        // Named columns are matched by name, so the reader's order may differ from the table's. An
        // empty first name means the reader has no names, and its columns are taken by position.
        if (!names.empty() && !names.front().empty()) {
            columns.resize(names.size());
            for (size_t i = 0; i < names.size(); ++i) table->column(columns[i], names[i]);
        } else {
            columns = columns_by_number(*table, static_cast<size_t>(rows->columnCount()));
        }
        // Many records to a statement, in one change.
        ReaderRowScratch scratch;
        // The engine pulls the rows: each call moves the reader on and writes one row, and false
        // ends the append. The reader must therefore stand before its first row at the start.
        RecordFeed feed([&](lodrix::IRecordExchange& exchange) {
            if (!rows->next()) return false;
            write_reader_row(exchange, *rows, columns, scratch);
            return true;
        });
        table->appendRecords(&feed);
    });
}

// Writes a list with a leading 0 followed by the records in cursor order. loadTableData expects
// this layout and needs the same column kinds in the same order.
void FileEngineStorage::saveTableData(const core::wstring& tableName, const std::vector<int32_t>& columnKinds,
                                      int32_t options, core::IOutPersistenceStorage* target) {
    const std::lock_guard connection(connectionMutex_);
    check_table_name(tableName);
    assert(target != nullptr);
    engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> table = requireTable(tableName);
        const EngineColumns columns = columns_by_number(*table, columnKinds.size());
        core::ListOutStream& out = target->stream();
        out.putBeginOfList();
        out.put(0);
        // Records are dumped as a side effect of the cursor reading them, which is why the loop
        // below has no body. An empty table gives a list with the leading number alone.
        RowBinder binder([&](lodrix::IRecordExchange& exchange, bool toRecord) {
            if (!toRecord) dump_record(exchange, columnKinds, columns, options, *target);
        });
        BoundCursor cursor(*table, &binder);
        for (cursor->first(); cursor->isValid(); cursor->next()) {
        }
        out.putEndOfList();
    });
}

// Replaces the table's rows with those of a saved list. The indexes are taken off for the load and
// built again at the end. Rows are committed in batches, so a failure undoes the current batch and
// not those committed before it.
void FileEngineStorage::loadTableData(core::IInPersistenceStorage* source, int32_t options,
                                      const std::vector<int32_t>& columnKinds, const core::wstring& tableName) {
    const std::lock_guard connection(connectionMutex_);
    check_table_name(tableName);
    assert(source != nullptr);
    lodrix::IDatabase& engine = bound();
    core::InterfacePtr<lodrix::ITable> table = engine_errors_mapped([&] { return requireTable(tableName); });
    std::vector<core::wstring> definitions;
    engine_errors_mapped([&] {
        const int32_t count = table->indexCount();
        for (int32_t i = 0; i < count; ++i) {
            core::InterfacePtr<lodrix::IIndex> index;
            table->index(index, i);
            core::wstring definition;
            // Kept as text, because the indexes have to be created anew after the reset.
            index->definition(definition);
            definitions.push_back(std::move(definition));
        }
        table->reset();
    });
    // The saved indexes come back whatever happens to the rows.
    auto recreateIndexes = [&] {
        for (const core::wstring& definition : definitions) {
            core::InterfacePtr<lodrix::IIndex> index;
            table->createIndex(index, definition);
        }
    };
    // Tells the handler whether there is a transaction to roll back. It is cleared before each
    // commit, since a refused commit has already been rolled back by the engine.
    bool inTransaction = false;
    try {
        const EngineColumns columns = columns_by_number(*table, columnKinds.size());
        core::ListInStream& in = source->stream();
        in.getBeginOfList();
        in.skipItem();  // the leading number
        RowBinder binder([&](lodrix::IRecordExchange& exchange, bool toRecord) {
            // Reading from the stream uses its items up, so a call in the other direction must not
            // get here, or the following records would be shifted.
            if (toRecord && !exchange.isReading()) load_record(exchange, columnKinds, columns, options, *source);
        });
        BoundCursor cursor(*table, &binder);
        engine.begin();
        inTransaction = true;
        // The stream moves on through the binder during the cursor calls, not in the loop itself.
        while (in.hasMoreItems()) {
            cursor->addNew();
            cursor->post(nullptr);
            // The test is "greater than", so 256 pending changes stay in the transaction and 257
            // are committed.
            if (engine.pendingChanges() > load_commit_threshold) {
                inTransaction = false;
                commit_or_raise(engine);
                engine.begin();
                inTransaction = true;
            }
        }
        inTransaction = false;
        // Commits the last batch, which may be small or empty, before the indexes are built.
        commit_or_raise(engine);
        in.getEndOfList();
        recreateIndexes();
    } catch (...) {
        // Saved first, because the cleanup below can throw and catch exceptions of its own.
        std::exception_ptr failure = std::current_exception();
        try {
            if (inTransaction) engine.rollback();
            recreateIndexes();
        } catch (const core::Exception&) {
            // The load's own failure is the one to report.
        }
        try {
            // Thrown again to sort it by type: engine exceptions go through the mapping, and
            // others leave as they are.
            std::rethrow_exception(failure);
        } catch (const lodrix::DatabaseException8& e) {
            map_engine_exception(e);
        }
    }
}

// Finds a record by a 16-byte id written as hex and locks it. The out pointer stays null when no
// record has that id; text that is not an id raises an exception. The two unnamed parameters are
// not used.
void FileEngineStorage::findByKey(core::InterfacePtr<IRecordLock>& out, const core::wstring& tableName,
                                  const core::wstring& indexName, const core::wstring&, int32_t,
                                  const core::wstring& keyText) {
    const std::lock_guard connection(connectionMutex_);
    out = nullptr;
    check_table_name(tableName);
    check_index_name(indexName);
    uint8_t id[16];
    // 32 digits make 16 bytes, and text after them is ignored.
    bool valid = keyText.size() >= 32;
    for (size_t i = 0; valid && i < 16; ++i) {
        const int high = hex_digit(keyText[2 * i]);
        const int low = hex_digit(keyText[2 * i + 1]);
        valid = high >= 0 && low >= 0;
        // Two digits make a byte: "1f" gives 1 * 16 + 15 = 31. After a bad digit the value is
        // meaningless, but the loop stops and the check below throws before it is used.
        id[i] = static_cast<uint8_t>(high * 16 + low);
    }
    if (!valid) throw DataBaseException(db_error_internal, u"invalid record id text: " + keyText.substr(0, 64));
    engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> table = requireTable(tableName);
        core::InterfacePtr<lodrix::IIndex> index = requireIndex(*table, indexName);
        const lodrix::ByteString idBytes(reinterpret_cast<const char*>(id), 16);
        KeyBinder keyBinder([&](lodrix::IRecordExchange& exchange) { exchange.keyBytes(0, idBytes); });
        core::InterfacePtr<lodrix::IKey> key;
        index->newKey(key);
        key->setBinder(&keyBinder);
        RowBinder positioning([](lodrix::IRecordExchange&, bool) {});
        // Declared outside the block so that the lock outlasts the cursor that found the record.
        core::InterfacePtr<lodrix::ILockHandle> handle;
        {
            BoundCursor cursor(*table, &positioning);
            cursor->setOrder(index.get());
            if (cursor->seek(key.get())) {
                core::InterfacePtr<lodrix::IBookmark> bookmark;
                cursor->bookmark(bookmark);
                bookmark->lock(handle);
            }
        }
        // The binder is local to this lambda, so the key lets go of it before the scope ends.
        key->setBinder(nullptr);
        // The lock object takes over the handle and a reference to this storage, which keeps the
        // connection alive as long as the lock.
        if (handle)
            out = core::InterfacePtr<IRecordLock>(
                new RecordLock(std::move(handle), core::InterfacePtr<FileEngineStorage>(this)));
    });
}

}  // namespace korvane
