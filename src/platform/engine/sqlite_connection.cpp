// The SQLite connection of a database object: collations that give strings and decimals their
// meaning, durable settings (rollback journal, synchronous writes), and error mapping.
#include "platform/engine/sqlite_connection.h"

#include <sqlite3.h>

#include <cassert>

#include "platform/core/numeric.h"
#include "platform/core/settings.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/decimal_text.h"
#include "platform/engine/locale_collator.h"
#include "platform/engine/text_compare.h"

namespace lodrix {

int32_t error_code_of(int sqliteCode) {
    switch (sqliteCode & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return error_busy;
        case SQLITE_CANTOPEN: return error_no_file;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH: return error_write_refused;
        case SQLITE_NOTADB: return error_needs_conversion;
        case SQLITE_CORRUPT: return error_damaged;
        case SQLITE_FULL: return error_disk_full;
        case SQLITE_IOERR: return error_io;
        case SQLITE_NOMEM:
        case SQLITE_TOOBIG: return error_too_big;
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH: return error_bad_value;
    }
    return error_other;
}

namespace {

int collate_fold(void*, int na, const void* a, int nb, const void* b) {
    std::u16string_view x(static_cast<const char16_t*>(a), static_cast<size_t>(na) / 2);
    std::u16string_view y(static_cast<const char16_t*>(b), static_cast<size_t>(nb) / 2);
    return compare_nocase(x, y);
}

int collate_locale(void* self, int na, const void* a, int nb, const void* b) {
    std::u16string_view x(static_cast<const char16_t*>(a), static_cast<size_t>(na) / 2);
    std::u16string_view y(static_cast<const char16_t*>(b), static_cast<size_t>(nb) / 2);
    const LocaleCollator* collator = *static_cast<const LocaleCollator**>(self);
    return collator != nullptr ? collator->compare(x, y) : compare_nocase(x, y);
}

int collate_decimal(void*, int na, const void* a, int nb, const void* b) {
    return compare_decimal(std::string_view(static_cast<const char*>(a), static_cast<size_t>(na)),
                           std::string_view(static_cast<const char*>(b), static_cast<size_t>(nb)));
}

// lx_left(text, n): the first n UTF-16 units of a text; the bound of a partial key.
void function_left(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int bytes = sqlite3_value_bytes(argv[0]);
    int64_t n = sqlite3_value_int64(argv[1]);
    std::string prefix =
        utf8_prefix(std::string_view(text, static_cast<size_t>(bytes)), n < 0 ? 0 : static_cast<size_t>(n));
    sqlite3_result_text(context, prefix.data(), static_cast<int>(prefix.size()), SQLITE_TRANSIENT);
}

// A whole number that a process setting gives, from 0 to `most`; `otherwise` when it is not set
// or out of that range.
int64_t setting_within(const char16_t* name, int64_t most, int64_t otherwise) {
    const std::optional<core::Numeric> value = core::current_settings()->get(name).getNumeric();
    if (!value || *value < core::Numeric(0) || *value > core::Numeric(most)) return otherwise;
    return value->toInt64();
}

// SQLite's settings for the whole process, made once before SQLite starts. Its page caches start
// without pages of their own and take each page when they first need it: by default every cache
// (each connection's file and each further file it attaches) took room for its first 20 pages
// when it first read and wrote a header into each, which a short process such as an `ibtool sql`
// read paid for in page faults it did not need. Where another part of the process started SQLite
// first, the setting is refused and the default stands.
void configure_sqlite() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        sqlite3_initialize();
        return true;
    }();
    (void)configured;
}

}  // namespace

int SqliteConnection::lockWaitMilliseconds() {
    return static_cast<int>(setting_within(u"Engine/LockWait", 3600000, 30000));
}

int64_t SqliteConnection::mapBytes() {
    constexpr int64_t largest_map = 0x7fff0000;  // the most SQLite maps of a file
    return setting_within(u"Engine/MapSize", largest_map, int64_t(1) << 30);
}

SqliteConnection::SqliteConnection(const std::string& path, bool create)
    : fileName_(path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1)) {
    configure_sqlite();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "cannot open";
        sqlite3_close(db_);
        db_ = nullptr;
        raiseFailure(rc, message + ": " + path);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Writers wait for each other a while before the engine reports the file busy.
    sqlite3_busy_timeout(db_, lockWaitMilliseconds());
    registerFunctions();
}

SqliteConnection::~SqliteConnection() {
    for (auto& [text, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

void SqliteConnection::registerFunctions() {
    sqlite3_create_collation(db_, "LX_FOLD", SQLITE_UTF16, nullptr, collate_fold);
    sqlite3_create_collation(db_, "LX_NOCASE", SQLITE_UTF16, &collator_, collate_locale);
    sqlite3_create_collation(db_, "LX_NUMERIC", SQLITE_UTF8, nullptr, collate_decimal);
    sqlite3_create_function(db_, "lx_left", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, function_left, nullptr,
                            nullptr);
}

void SqliteConnection::setCollator(const LocaleCollator* collator) { collator_ = collator; }

void SqliteConnection::fail(int sqliteCode, const std::string& context) const {
    std::string message = sqlite3_errmsg(db_);
    raiseFailure(sqliteCode, context.empty() ? message : message + " (" + context + ")");
}

void SqliteConnection::raiseFailure(int sqliteCode, const std::string& text) const {
    const int primary = sqliteCode & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        bool schemaChange = false;
        try {
            schemaChange = busyExplainer_ && busyExplainer_();
        } catch (...) {
            // The lock failure is the one to report.
        }
        raise(schemaChange ? error_busy_schema : error_busy, fileName_);
    }
    // A damaged file is named beside what SQLite found, so the user knows which file it is.
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        raise(error_code_of(sqliteCode), fileName_ + ": " + text);
    raise(error_code_of(sqliteCode), text);
}

void SqliteConnection::exec(const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        raiseFailure(rc, message);
    }
}

std::unique_ptr<Statement> SqliteConnection::prepare(const std::string& sql) {
    auto found = cache_.find(sql);
    if (found != cache_.end() && !sqlite3_stmt_busy(found->second))
        return std::make_unique<Statement>(*this, found->second, false);
    sqlite3_stmt* stmt = nullptr;
    int rc =
        sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) fail(rc, "");
    // While the cached statement is in use (a nested run of the same text) a second one serves.
    bool owned = found != cache_.end();
    if (!owned) cache_.emplace(sql, stmt);
    return std::make_unique<Statement>(*this, stmt, owned);
}

int64_t SqliteConnection::changes() const { return sqlite3_changes64(db_); }
int64_t SqliteConnection::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int SqliteConnection::variableLimit() const { return sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1); }
bool SqliteConnection::autocommit() const { return sqlite3_get_autocommit(db_) != 0; }

bool SqliteConnection::transactionChangedPages(bool temporary) const {
    // A database changes no page of a write transaction before it opens its rollback journal (in
    // memory or on disk), and that journal is closed when the transaction ends. A journal left
    // open across transactions (a large one of the temporary schema kept by its exclusive mode)
    // or a question SQLite does not answer counts as a change: the commit is the safe answer.
    for (int i = 0;; ++i) {
        const char* name = sqlite3_db_name(db_, i);
        if (name == nullptr) return false;
        if ((i == 1) != temporary) continue;  // SQLite's temporary schema is always number 1
        if (sqlite3_txn_state(db_, name) != SQLITE_TXN_WRITE) continue;
        sqlite3_file* journal = nullptr;
        if (sqlite3_file_control(db_, name, SQLITE_FCNTL_JOURNAL_POINTER, &journal) != SQLITE_OK ||
            journal == nullptr || journal->pMethods != nullptr)
            return true;
    }
}

Statement::~Statement() {
    if (owned_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::bind(int index, const SqlValue& value) {
    int rc = SQLITE_OK;
    switch (value.type) {
        case SqlValue::null: rc = sqlite3_bind_null(stmt_, index); break;
        case SqlValue::integer: rc = sqlite3_bind_int64(stmt_, index, value.number); break;
        case SqlValue::text:
            rc = sqlite3_bind_text64(stmt_, index, value.bytes.data(), value.bytes.size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        case SqlValue::blob:
            rc = sqlite3_bind_blob64(stmt_, index, value.bytes.data(), value.bytes.size(), SQLITE_TRANSIENT);
            break;
    }
    if (rc != SQLITE_OK) connection_.fail(rc, "bind");
}

void Statement::bindStatic(int index, const SqlValue& value) {
    int rc = SQLITE_OK;
    switch (value.type) {
        case SqlValue::null: rc = sqlite3_bind_null(stmt_, index); break;
        case SqlValue::integer: rc = sqlite3_bind_int64(stmt_, index, value.number); break;
        case SqlValue::text:
            rc = sqlite3_bind_text64(stmt_, index, value.bytes.data(), value.bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
            break;
        case SqlValue::blob:
            rc = sqlite3_bind_blob64(stmt_, index, value.bytes.data(), value.bytes.size(), SQLITE_STATIC);
            break;
    }
    if (rc != SQLITE_OK) connection_.fail(rc, "bind");
}

void Statement::bindInteger(int index, int64_t value) { bind(index, SqlValue::ofInteger(value)); }
void Statement::bindText(int index, const std::string& value) { bind(index, SqlValue::ofText(value)); }

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(stmt_);
    connection_.fail(rc, "");
}

void Statement::run() {
    while (step()) {
    }
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

SqlValue Statement::column(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_NULL: return SqlValue{};
        case SQLITE_INTEGER: return SqlValue::ofInteger(sqlite3_column_int64(stmt_, index));
        case SQLITE_BLOB: {
            const void* p = sqlite3_column_blob(stmt_, index);
            int n = sqlite3_column_bytes(stmt_, index);
            return SqlValue::ofBlob(p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n))
                                      : std::string());
        }
        default: {
            const unsigned char* p = sqlite3_column_text(stmt_, index);
            int n = sqlite3_column_bytes(stmt_, index);
            return SqlValue::ofText(p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n))
                                      : std::string());
        }
    }
}

int64_t Statement::integer(int index) const { return sqlite3_column_int64(stmt_, index); }

std::string Statement::text(int index) const {
    const unsigned char* p = sqlite3_column_text(stmt_, index);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, index)))
             : std::string();
}

}  // namespace lodrix
