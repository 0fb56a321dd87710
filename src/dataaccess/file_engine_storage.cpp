// The file-engine storage: tables and indexes, statements with their result rows, transactions,
// locale, record numbers and record locks, each turned into calls on one lodrix::IDatabase.
#include "dataaccess/file_engine_storage.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>

#include "dataaccess/engine_binders.h"
#include "dataaccess/engine_error_mapping.h"
#include "dataaccess/engine_names.h"
#include "dataaccess/engine_value_transfer.h"
#include "platform/core/case_fold.h"
#include "platform/core/format.h"
#include "platform/core/guid_text.h"
#include "platform/core/locale.h"
#include "platform/core/messages.h"
#include "platform/core/step_points.h"
#include "platform/core/text.h"
#include "platform/core/thread_token.h"
#include "platform/engine/database.h"
#include "schema/database_exception.h"
#include "schema/db_error_raise.h"
#include "schema/record_buffer.h"

namespace korvane {

namespace {

// Message numbers this code raises itself: 310 comes from requireTable, 164 from requireIndex and
// 622 from enterFilesWrite. Other engine failures get theirs inside engine_errors_mapped.
constexpr int32_t msg_unknown_table = 310;
constexpr int32_t msg_invalid_index = 164;
constexpr int32_t msg_files_write_held = 622;  // the file, the holder's thread
// The value the module configures a newly bound engine with.
constexpr int32_t engine_configuration = 20;

// Gives the type part of a column definition, with a leading space because createTable appends it
// straight to the column name. A varying string of length 50 gives " NVARCHAR(50) NOCASE", a fixed
// one " NCHAR(50) NOCASE". Length 0 marks a string or binary without a limit and selects NTEXT or
// IMAGE, so varying has no effect there. A kind outside the switch adds no type text at all.
core::wstring column_type_text(const PhysicalColumn& column) {
    const core::wstring var = column.varying ? u"VAR" : u"";
    switch (column.kind) {
        case sql_boolean: return u" LOGICAL";
        case sql_numeric: return core::format(u" NUMERIC(%d,%d)", {column.length, column.scale});
        case sql_datetime: return u" DATETIME";
        case sql_string:
            if (column.length == 0) return u" NTEXT NOCASE";
            return core::format(u" N%sCHAR(%d) NOCASE", {var, column.length});
        case sql_binary:
            if (column.length == 0) return u" IMAGE";
            return core::format(u" %sBINARY(%d)", {var, column.length});
        case sql_rowversion: return u" ROWVERSION";
        case sql_ref: return core::format(u" BINARY(%d)", {column.length});
        default: return {};
    }
}

// The number of whole key columns: the key covers them and nothing of the next column.
constexpr int32_t whole_columns(int32_t count) { return count; }

}  // namespace

core::InterfacePtr<FileEngineStorage> FileEngineStorage::create() {
    core::InterfacePtr<FileEngineStorage> storage;
    storage = core::InterfacePtr<FileEngineStorage>(new FileEngineStorage());
    return storage;
}

// A null database unbinds the storage; after that the operations that go through bound() raise an
// error. The swap happens under the connection lock, so no running operation sees its engine
// replaced halfway.
void FileEngineStorage::setEngineConnection(lodrix::IDatabase* database) {
    const std::lock_guard connection(connectionMutex_);
    engine_ = core::InterfacePtr<lodrix::IDatabase>(database);
    if (engine_) engine_->configure(engine_configuration);
}

// Call it with connectionMutex_ held and use the reference only under that lock, since
// setEngineConnection may release the engine as soon as the lock is free.
lodrix::IDatabase& FileEngineStorage::bound() {
    if (!engine_) throw DataBaseException(db_error_internal, u"no database engine is bound");
    return *engine_;
}

// A missing table is a null result here, not an error, but an unbound storage still throws. That
// is why callers may use engine_ directly once findTable has returned.
core::InterfacePtr<lodrix::ITable> FileEngineStorage::findTable(const core::wstring& name) {
    core::InterfacePtr<lodrix::ITable> table;
    bound().openTable(table, name);
    return table;
}

// For operations that make no sense without the table. Those for which a missing table means
// nothing to do call findTable and test the result instead.
core::InterfacePtr<lodrix::ITable> FileEngineStorage::requireTable(const core::wstring& name) {
    core::InterfacePtr<lodrix::ITable> table = findTable(name);
    if (!table) raise_db_error1(nullptr, msg_unknown_table, name);
    return table;
}

// The index name is put in quotes after the loaded message text, and the message number travels in
// the exception beside the text so that callers can tell the case by number.
core::InterfacePtr<lodrix::IIndex> FileEngineStorage::requireIndex(lodrix::ITable& table,
                                                                   const core::wstring& indexName) {
    core::InterfacePtr<lodrix::IIndex> index;
    table.index(index, indexName);
    if (!index) {
        core::wstring detail = core::load_message(msg_invalid_index);
        detail += u": \"" + indexName + u'"';
        throw DataBaseException(db_error_statement, std::move(detail), {}, msg_invalid_index);
    }
    return index;
}

// Builds the definition the engine parses: the name IX with columns A and B becomes "IX (A, B)".
// Names go in as they are, unquoted, so callers check them first. It takes no lock and maps no
// errors; both are left to the caller.
void FileEngineStorage::createIndexOn(lodrix::ITable& table, const core::wstring& indexName,
                                      const std::vector<core::wstring>& columns) {
    core::wstring definition = indexName + u" (";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) definition += u", ";
        definition += columns[i];
    }
    definition += u')';
    core::InterfacePtr<lodrix::IIndex> index;
    table.createIndex(index, definition);
}

// All names are checked before the engine is touched, so a bad column name leaves an existing
// table of the same name in place. After that the old table is dropped, the new one created from a
// single definition text, and the indexes of the flagged columns added.
void FileEngineStorage::createTable(const core::wstring& name, const std::vector<PhysicalColumn>& columns) {
    const std::lock_guard connection(connectionMutex_);
    check_table_name(name);
    for (const PhysicalColumn& column : columns) check_column_name(column.name);
    engine_errors_mapped([&] {
        // A table of that name is replaced.
        if (core::InterfacePtr<lodrix::ITable> old = findTable(name)) engine_->dropTable(old.get());
        // For a table T with a reference column A of length 16 and keyFlag2, and a nullable
        // numeric column B of 10,2, the text becomes "T (A BINARY(16), B NUMERIC(10,2) NULL)
        // OPTIONS (RECORDLOCK ON)".
        core::wstring definition = name + u" (";
        // One column with keyFlag2 is enough to turn on record locks for the whole table.
        bool recordLocks = false;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) definition += u", ";
            definition += columns[i].name + column_type_text(columns[i]);
            if (columns[i].nullable) definition += u" NULL";
            recordLocks = recordLocks || columns[i].keyFlag2;
        }
        definition += u')';
        if (recordLocks) definition += u" OPTIONS (RECORDLOCK ON)";
        core::InterfacePtr<lodrix::ITable> table;
        engine_->createTable(table, definition);
        // The indexes need the finished table, so they come in a second pass. Each flagged column
        // gets an index of its own, named after it: column A gives AIDX on (A).
        for (const PhysicalColumn& column : columns)
            if (column.keyFlag2) createIndexOn(*table, column.name + u"IDX", {column.name});
    });
}

// The integer argument is not used by this engine. The name checks stand outside
// engine_errors_mapped, so their exceptions reach the caller as they were thrown; a missing table
// raises message 310.
void FileEngineStorage::createIndex(const core::wstring& indexName, const core::wstring& tableName, int32_t,
                                    const std::vector<core::wstring>& columns) {
    const std::lock_guard connection(connectionMutex_);
    check_index_name(indexName);
    check_table_name(tableName);
    for (const core::wstring& column : columns) check_column_name(column);
    engine_errors_mapped([&] { createIndexOn(*requireTable(tableName), indexName, columns); });
}

// Dropping a table that does not exist does nothing, so the call can be repeated.
void FileEngineStorage::dropTable(const core::wstring& name) {
    const std::lock_guard connection(connectionMutex_);
    check_table_name(name);
    engine_errors_mapped([&] {
        if (core::InterfacePtr<lodrix::ITable> table = findTable(name)) engine_->dropTable(table.get());
    });
}

// A missing table or a missing index ends the call quietly, unlike createIndex, which insists on
// its table.
void FileEngineStorage::dropIndex(const core::wstring& tableName, const core::wstring& indexName) {
    const std::lock_guard connection(connectionMutex_);
    check_table_name(tableName);
    check_index_name(indexName);
    engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> table = findTable(tableName);
        if (!table) return;
        core::InterfacePtr<lodrix::IIndex> index;
        table->index(index, indexName);
        if (index) table->dropIndex(index.get());
    });
}

// The old table is looked up before the one that bears the new name is dropped. In the other
// order, a rename whose source is missing would still destroy the target.
void FileEngineStorage::renameTable(const core::wstring& oldName, const core::wstring& newName) {
    const std::lock_guard connection(connectionMutex_);
    check_table_name(oldName);
    check_table_name(newName);
    engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> table = findTable(oldName);
        if (!table) return;
        if (core::InterfacePtr<lodrix::ITable> inTheWay = findTable(newName)) engine_->dropTable(inTheWay.get());
        engine_->renameTable(table.get(), newName);
    });
}

// Does nothing when the table or the old column is missing. The column is fetched just to test
// that it exists; the engine is then given both names as text.
void FileEngineStorage::renameColumn(const core::wstring& tableName, const core::wstring& oldName,
                                     const core::wstring& newName) {
    const std::lock_guard connection(connectionMutex_);
    check_table_name(tableName);
    engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> table = findTable(tableName);
        if (!table) return;
        core::InterfacePtr<lodrix::IColumn> column;
        table->column(column, oldName);
        if (!column) return;
        engine_->renameColumn(table.get(), oldName, newName);
    });
}

// An unbound storage answers 0 here, while currentCatalogueVersion raises an error for it.
int64_t FileEngineStorage::catalogueVersion() {
    const std::lock_guard connection(connectionMutex_);
    return engine_ ? engine_->catalogueVersion() : 0;
}

int64_t FileEngineStorage::currentCatalogueVersion() {
    const std::lock_guard connection(connectionMutex_);
    return engine_errors_mapped([&] { return bound().checkedCatalogueVersion(); });
}

void FileEngineStorage::markSchemaChange(bool on) {
    const std::lock_guard connection(connectionMutex_);
    engine_errors_mapped([&] { bound().markSchemaChange(on); });
}

// The table has to exist: a missing one raises message 310 rather than being passed over as in
// dropTable.
void FileEngineStorage::resetTable(const core::wstring& name) {
    const std::lock_guard connection(connectionMutex_);
    check_table_name(name);
    engine_errors_mapped([&] { requireTable(name)->reset(); });
}

// A name that the engine's naming rules refuse is answered with false instead of the exception
// check_table_name would raise, so any text may be asked about.
bool FileEngineStorage::tableExists(const core::wstring& name) {
    const std::lock_guard connection(connectionMutex_);
    if (!is_engine_name(name, true)) return false;
    return static_cast<bool>(findTable(name));
}

// Compares the locale names without regard to case; both are widened first because the comparison
// works on wide text.
bool FileEngineStorage::hasLocale(const std::string& localeName) {
    const std::lock_guard connection(connectionMutex_);
    core::Locale locale;
    bound().locale(locale);
    return core::equals_nocase(core::widen(locale.name()), core::widen(localeName));
}

// bound() is called ahead of the mapping, so the unbound error is raised directly. The Locale is
// built inside it, so a failure to build one is treated like an engine failure.
void FileEngineStorage::setLocale(const std::string& localeName) {
    const std::lock_guard connection(connectionMutex_);
    lodrix::IDatabase& engine = bound();
    engine_errors_mapped([&] { engine.setLocale(core::Locale(localeName)); });
}

void FileEngineStorage::executeBatch(core::InterfacePtr<IRecordReader>& out, const std::vector<core::wstring>&,
                                     const std::vector<std::vector<int32_t>>&, const RecordSetList&,
                                     const std::vector<EngineParameter>&) {
    const std::lock_guard connection(connectionMutex_);
    out = nullptr;
}

void FileEngineStorage::execute(core::InterfacePtr<IRecordReader>& out, const core::wstring& text,
                                const std::vector<int32_t>& columnKinds, const RecordSetList& recordSets,
                                const std::vector<EngineParameter>& parameters) {
    const std::lock_guard connection(connectionMutex_);
    // Cleared first and set again only after the last row has been read, so a failing statement
    // leaves null and never a partly filled result.
    out = nullptr;
    std::vector<lodrix::IDatabase*> others;
    for (const core::InterfacePtr<IRecordLock>& recordSet : recordSets) {
        // A record set made elsewhere than by a file-engine connection brings no data file, and
        // one of this connection brings its own.
        const FileEngineStorage* holder = record_lock_connection(recordSet.get());
        // A holder with no engine bound is passed over as well, so the list has no null entries.
        if (holder != nullptr && holder != this && holder->engine()) others.push_back(holder->engine());
    }
    // With no column kinds given, the answer is read as one numeric column. The vector is static
    // because kinds is a reference and must not refer to a temporary.
    static const std::vector<int32_t> numericOnly{cell_numeric};
    const std::vector<int32_t>& kinds = columnKinds.empty() ? numericOnly : columnKinds;
    engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> result = runStatement(text, others, parameters);
        core::InterfacePtr<RecordBuffer> buffer = RecordBuffer::create();
        // The rows are copied into a buffer while the connection lock is still held, so the reader
        // handed out no longer depends on the engine's result table.
        read_result_rows(*result, kinds, *buffer);
        out = core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(buffer.get()));
    });
}

// Shared by execute and executeInWindows. It maps no errors itself, so each caller wraps it in
// engine_errors_mapped.
core::InterfacePtr<lodrix::ITable> FileEngineStorage::runStatement(const core::wstring& text,
                                                                   const std::vector<lodrix::IDatabase*>& others,
                                                                   const std::vector<EngineParameter>& parameters) {
    lodrix::IDatabase& engine = bound();
    std::vector<lodrix::Parameter> engineParameters;
    // Kind 0 passes its two words and kind 1 its stream; a parameter of another kind is not passed
    // on. The stream goes over as a bare pointer, so the caller's parameters have to stay alive
    // until the statement has run.
    for (const EngineParameter& p : parameters) {
        if (p.kind == 0) engineParameters.push_back({nullptr, p.word1, p.word2, nullptr});
        if (p.kind == 1) engineParameters.push_back({p.stream.get(), 0, 0, nullptr});
    }
    core::InterfacePtr<lodrix::ITable> result;
    if (parameters.empty()) engine.execute(result, text, others);
    else engine.execute(result, text, others, engineParameters);
    return result;
}

// Runs the statement under the connection lock but calls take after releasing it, so take may use
// this connection again. Unlike execute, it brings in no other data files. An exception thrown by
// take leaves through engine_errors_mapped and ends the reading.
void FileEngineStorage::executeInWindows(const core::wstring& text, const std::vector<int32_t>& columnKinds,
                                         const std::vector<EngineParameter>& parameters, int32_t windowRows,
                                         const std::function<void(IRecordReader&)>& take) {
    static const std::vector<int32_t> numericOnly{cell_numeric};
    const std::vector<int32_t>& kinds = columnKinds.empty() ? numericOnly : columnKinds;
    // Declared outside the locked block so that the answer outlives the lock.
    core::InterfacePtr<lodrix::ITable> result;
    {
        const std::lock_guard connection(connectionMutex_);
        engine_errors_mapped([&] { result = runStatement(text, {}, parameters); });
    }
    // The answer is the engine's own, whole in memory: its rows are read without the connection.
    engine_errors_mapped([&] { read_result_windows(*result, kinds, windowRows, take); });
}

// Finds the number by position in the index and not by name: the first two arguments are unused,
// and the index must have the 16-byte id as column 0 and the number as column 1. Within one id the
// entries are ordered by number, so the last entry holds the highest. The answer is 0 when the id
// has no rows.
uint32_t FileEngineStorage::highestLineNumber(const core::wstring&, const core::wstring&,
                                              const core::wstring& indexName, const core::wstring& tableName,
                                              const uint8_t (&id)[16]) {
    const std::lock_guard connection(connectionMutex_);
    check_table_name(tableName);
    check_index_name(indexName);
    return engine_errors_mapped([&]() -> uint32_t {
        core::InterfacePtr<lodrix::ITable> table = requireTable(tableName);
        core::InterfacePtr<lodrix::IIndex> index = requireIndex(*table, indexName);
        core::InterfacePtr<lodrix::IColumn> idColumn, numberColumn;
        index->column(idColumn, 0);
        index->column(numberColumn, 1);
        const lodrix::ByteString idBytes(reinterpret_cast<const char*>(id), 16);
        // Both key columns are given a value, but setLength below makes just the first one count;
        // the four zero bytes merely fill the second.
        KeyBinder keyBinder([&](lodrix::IRecordExchange& exchange) {
            exchange.keyBytes(idColumn.get(), idBytes);
            exchange.keyBytes(numberColumn.get(), lodrix::ByteString(4, '\0'));
        });
        core::InterfacePtr<lodrix::IKey> key;
        index->newKey(key);
        key->setBinder(&keyBinder);
        // One whole column and nothing of the next: the key then matches every number of this id.
        // With two columns it would match number zero alone.
        key->setLength(whole_columns(1), 0);
        lodrix::ByteString number;
        bool isNull = false;
        // The binder can be called for writing too; the column is fetched only when the record is
        // being read.
        RowBinder rowBinder([&](lodrix::IRecordExchange& exchange, bool) {
            if (exchange.isReading()) exchange.bytes(numberColumn.get(), number, &isNull);
        });
        uint32_t answer = 0;
        {
            BoundCursor cursor(*table, &rowBinder);
            cursor->setOrder(index.get());
            // The same key serves as lower and upper bound, both inclusive, which confines the
            // cursor to the entries of this id.
            cursor->setRange(key.get(), true, key.get(), true);
            // The value is used only if a row was found, is not null and has at least four bytes;
            // otherwise the answer stays 0.
            if (cursor->last() && !isNull && number.size() >= 4) {
                uint8_t four[4];
                std::memcpy(four, number.data(), 4);
                // The number is stored with its highest byte first, which makes byte order in the
                // index equal numeric order. Bytes 00 00 01 02 give 258.
                answer = (uint32_t{four[0]} << 24) | (uint32_t{four[1]} << 16) | (uint32_t{four[2]} << 8) |
                         uint32_t{four[3]};
            }
        }
        // The key holds the address of a local binder. The link is cut once the cursor's block has
        // ended and before the binder goes out of scope.
        key->setBinder(nullptr);
        return answer;
    });
}

// A begin waits for the data file's lock as long as the engine's lock wait; past it the engine's
// busy error becomes the database's lock error here, like every other failure of the engine.
bool FileEngineStorage::beginTransaction() {
    // A unique_lock, because the wait below has to release the connection while other threads
    // finish their writes.
    std::unique_lock connection(connectionMutex_);
    // Writers of the files tables that waited for the last transaction's end, and those that
    // passed the files gate, go first: a thread that begins again at once would otherwise keep
    // them out, or make a writer that passed wait under its storage's locks.
    if ((filesWritersWaiting_ > 0 || otherGatePasses()) && engine_ && !engine_->inTransaction()) {
        // The wait applies to an outermost begin only. A nested one goes straight on, since
        // waiting inside an open transaction would hold up the very writers it waits for.
        const auto deadline = std::chrono::steady_clock::now() + core::lock_wait();
        // The result of the wait is not used: when the time runs out, the begin goes ahead anyway,
        // so a steady stream of writers can delay it but not refuse it.
        transactionEnded_.wait_until(connection, deadline,
                                     [this] { return filesWritersWaiting_ == 0 && !otherGatePasses(); });
    }
    // Declared after the lock and therefore destroyed before it is released: the owner is recorded
    // under the lock, also when begin throws.
    const TransactionOwnerNote note(*this);
    engine_errors_mapped([&] { bound().begin(); });
    return true;
}

// Committing a nested level leaves the engine's transaction open, and the note then keeps the
// owner. The owner is cleared, and waiting threads are woken, when the outermost level ends.
bool FileEngineStorage::commitTransaction() {
    const std::lock_guard connection(connectionMutex_);
    const TransactionOwnerNote note(*this);
    return engine_errors_mapped([&] { return bound().commit(); });
}

// As in a commit, the note looks at the engine's real state afterwards, so the owner stays right
// even if the rollback fails.
void FileEngineStorage::rollbackTransaction() {
    const std::lock_guard connection(connectionMutex_);
    const TransactionOwnerNote note(*this);
    engine_errors_mapped([&] { bound().rollback(); });
}

// Statement levels exist only in the engine class lodrix::Database, hence the cast. False means
// that no level was opened: the storage is unbound, the engine is of another class or no
// transaction is open. The caller should then not call endStatement.
bool FileEngineStorage::beginStatement() {
    const std::lock_guard connection(connectionMutex_);
    auto* own = dynamic_cast<lodrix::Database*>(engine_.get());
    if (own == nullptr || !own->inTransaction()) return false;
    engine_errors_mapped([&] { own->beginStatement(); });
    return true;
}

void FileEngineStorage::endStatement(bool keep) {
    const std::lock_guard connection(connectionMutex_);
    auto* own = dynamic_cast<lodrix::Database*>(engine_.get());
    if (own == nullptr) return;
    engine_errors_mapped([&] { own->endStatement(keep); });
}

// False for an unbound storage or an engine of another class, since neither can report such an
// end.
bool FileEngineStorage::transactionEndedByEngine() {
    const std::lock_guard connection(connectionMutex_);
    auto* own = dynamic_cast<lodrix::Database*>(engine_.get());
    return own != nullptr && engine_errors_mapped([&] { return own->endedByEngine(); });
}

// Compares the engine's state with the recorded owner. Open with no owner: the current thread
// becomes the owner. Closed with an owner: the owner is cleared and the waiters are woken. In the
// other two cases nothing changes. The connection lock must be held.
FileEngineStorage::TransactionOwnerNote::~TransactionOwnerNote() {
    const bool open = storage_.engine_ && storage_.engine_->inTransaction();
    if (open) {
        // The thread that begins the outermost transaction owns it; nested levels and the end
        // of a transaction by another thread (a detach) change nothing until it ends.
        if (storage_.transactionOwner_ != 0) return;
        const std::shared_ptr<const core::ThreadToken>& token = core::this_thread_token();
        storage_.transactionOwner_ = token->number;
        storage_.transactionOwnerSystemId_ = token->systemId;
        // Held weakly, so that its expiry tells enterFilesWrite that the owning thread has ended.
        storage_.transactionOwnerLife_ = token;
        return;
    }
    if (storage_.transactionOwner_ == 0) return;
    storage_.transactionOwner_ = 0;
    storage_.transactionOwnerSystemId_ = 0;
    storage_.transactionOwnerLife_.reset();
    storage_.transactionEnded_.notify_all();
}

// The caller's own passes don't count, or a thread would wait for itself. With passes {7, 7},
// thread 7 gets false and thread 9 gets true. Needs the connection lock.
bool FileEngineStorage::otherGatePasses() const {
    const uint64_t caller = core::this_thread_number();
    return std::any_of(gatePasses_.begin(), gatePasses_.end(), [&](uint64_t pass) { return pass != caller; });
}

// The lock returned by enterFilesWrite is held until the pass is recorded, so no other thread can
// begin a transaction in between. If the wait fails, the exception leaves no pass behind.
void FileEngineStorage::passFilesGate(const core::wstring& table, const core::wstring& file, bool wait) {
    const auto connection = enterFilesWrite(table, file, wait);
    gatePasses_.push_back(core::this_thread_number());
}

// Must run on the thread that passed the gate, since the pass is found by the current thread's
// number. One call removes one pass, so two nested passes need two calls; a call without a pass
// does nothing. The wake-up is for a begin that waits for the gate.
void FileEngineStorage::leaveFilesGate() {
    const std::lock_guard connection(connectionMutex_);
    auto pass = std::find(gatePasses_.begin(), gatePasses_.end(), core::this_thread_number());
    if (pass == gatePasses_.end()) return;
    gatePasses_.erase(pass);
    transactionEnded_.notify_all();
}

// Returns with the connection lock held, and the caller makes its write under it; releasing it
// earlier would let another thread's transaction start before the write. With no open transaction,
// or inside the caller's own, it returns at once.
std::unique_lock<core::RankedMutex> FileEngineStorage::enterFilesWrite(const core::wstring& table,
                                                                       const core::wstring& file, bool wait) {
    std::unique_lock connection(connectionMutex_);
    if (transactionOwner_ == 0 || transactionOwner_ == core::this_thread_number()) return connection;
    // Waiting for another thread's transaction under a file storage's lock would keep that
    // thread out of the file (debug builds fail here).
    core::lock_rank_waiting_for_transaction();
    // Without wait the deadline is already reached, so the first turn of the loop raises message
    // 622, unless the owner's thread has ended and its transaction can be rolled back.
    const auto deadline = std::chrono::steady_clock::now() + (wait ? core::lock_wait() : std::chrono::milliseconds(0));
    // The owner's thread leaves no word when it ends: the writer looks again at short steps.
    constexpr std::chrono::milliseconds step(50);
    // Raised before the first wait, so that a thread that commits and begins again at once sees
    // this writer and lets it go first.
    ++filesWritersWaiting_;
    struct Waiting {
        FileEngineStorage& storage;
        // Runs on every way out, exceptions included, and while the lock is still held. The
        // wake-up matters because a begin may be waiting for this count to reach 0.
        ~Waiting() {
            --storage.filesWritersWaiting_;
            storage.transactionEnded_.notify_all();
        }
    } waiting{*this};
    // The owner is tested again after every wake-up, since the condition is also signalled for
    // gate passes and for other writers that leave.
    while (transactionOwner_ != 0) {
        if (transactionOwnerLife_.expired()) {
            // Nobody can end that transaction any more: it is rolled back whole.
            const TransactionOwnerNote note(*this);
            // Nested levels are rolled back one by one until the engine reports no open
            // transaction. The note above then clears the owner and wakes the other waiters.
            engine_errors_mapped([&] {
                while (bound().inTransaction()) bound().rollback();
            });
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            if (wait) core::reach_step(core::lock_wait_ran_out_step);
            // With a file the message names table\file, without one just the table; the owner is
            // given by its system thread id.
            raise_db_message(db_error_lock, msg_files_write_held,
                             {file.empty() ? table : table + u"\\" + file, transactionOwnerSystemId_});
        }
        // Sleeps for 50 ms or the time left, whichever is shorter: with 120 ms left and no wake-up
        // the steps are about 50, 50 and 20. The lock is free during the sleep, so the owner can
        // finish.
        transactionEnded_.wait_for(connection, std::min<std::chrono::steady_clock::duration>(deadline - now, step));
    }
    return connection;
}

bool FileEngineStorage::canHold() {
    const std::lock_guard connection(connectionMutex_);
    return bound().accessLevel() == lodrix::access_exclusive;
}

// All names are checked before the first lock is taken. The set yields them in sorted order, so
// callers with overlapping sets lock in the same order. A missing table raises message 310, after
// the tables before it have been locked.
void FileEngineStorage::noteChangedTables(const std::set<core::wstring>& names) {
    const std::lock_guard connection(connectionMutex_);
    for (const core::wstring& name : names) check_table_name(name);
    engine_errors_mapped([&] {
        for (const core::wstring& name : names) requireTable(name)->lock(2);
    });
}

// Cuts the text at fixed positions: "20240131235959" adds {ts '2024-01-31 23:59:59'}. It appends
// to what out already holds, so a statement can be built up piece by piece. Just the length and
// the digits are checked, not whether the date exists.
void appendTimestampLiteral(core::wstring_view text, core::wstring& out) {
    bool digits = text.size() == 14;
    for (char16_t c : text) digits = digits && c >= u'0' && c <= u'9';
    // Thrown before anything is appended, so out is unchanged on failure. At most 20 characters of
    // the text are quoted, which keeps the message short for long input.
    if (!digits) throw DataBaseException(db_error_internal, u"invalid date text: " + core::wstring(text.substr(0, 20)));
    out += u"{ts '";
    out += text.substr(0, 4);
    out += u'-';
    out += text.substr(4, 2);
    out += u'-';
    out += text.substr(6, 2);
    out += u' ';
    out += text.substr(8, 2);
    out += u':';
    out += text.substr(10, 2);
    out += u':';
    out += text.substr(12, 2);
    out += u"'}";
}

}  // namespace korvane
