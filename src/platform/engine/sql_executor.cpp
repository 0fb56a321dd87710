// The executor of the engine's physical SQL on SQLite (see sql_executor.h).
#include "platform/engine/sql_executor.h"

#include <sqlite3.h>

#include <cassert>

#include "platform/engine/sql_error.h"
#include "platform/engine/sql_parser.h"
#include "platform/engine/sql_value_codec.h"

namespace lodrix {

namespace {

core::wstring upperName(core::wstring_view name) {
    core::wstring u(name);
    for (auto& c : u) {
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    }
    return u;
}

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

}  // namespace

struct SqlExecutor::Cached {
    SqlTranslation translation;
    StmtPtr main;
    StmtPtr create;
    uint64_t generation = 0;
};

SqlExecutor::SqlExecutor(sqlite3* db, const SqlCatalog& catalog) : db_(db), catalog_(catalog) {
    assert(db_);
}

SqlExecutor::~SqlExecutor() = default;

const std::vector<SqlResultColumn>* SqlExecutor::find(core::wstring_view name) const {
    auto it = temps_.find(upperName(name));
    return it == temps_.end() ? nullptr : &it->second;
}

bool SqlExecutor::hasTempTable(core::wstring_view name) const {
    return find(name) != nullptr;
}

std::vector<core::wstring> SqlExecutor::tempTableNames() const {
    std::vector<core::wstring> names;
    for (const auto& [n, cols] : temps_) names.push_back(n);
    return names;
}

void SqlExecutor::fail(const std::string& what) {
    throw SqlError(SqlError::Kind::Runtime, what + ": " + sqlite3_errmsg(db_));
}

sqlite3_stmt* SqlExecutor::compile(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail("the statement cannot be prepared");
    }
    return stmt;
}

void SqlExecutor::catalogChanged() {
    ++generation_;
    cache_.clear();
}

SqlExecutor::Cached& SqlExecutor::prepare(core::wstring_view text) {
    core::wstring key(text);
    auto it = cache_.find(key);
    if (it != cache_.end() && it->second->generation == generation_) return *it->second;
    auto c = std::make_unique<Cached>();
    c->translation = SqlTranslator(catalog_, *this).translate(SqlParser::parse(text));
    c->generation = generation_;
    // The INSERT of a SELECT … INTO reads a table that exists only once CREATE has run: it is
    // prepared when the statement runs.
    if (c->translation.kind != SqlTranslation::Kind::SelectInto) {
        c->main.reset(compile(c->translation.sql));
    }
    // Bound the cache: statement texts with literals inside are many.
    if (cache_.size() >= 512) cache_.clear();
    auto& slot = cache_[key];
    slot = std::move(c);
    return *slot;
}

void SqlExecutor::bind(sqlite3_stmt* stmt, const std::vector<SqlParam>& params, int count) {
    if (int(params.size()) != count) {
        throw SqlError(SqlError::Kind::Semantic, "the statement has " + std::to_string(count) +
                                                     " parameters but " +
                                                     std::to_string(params.size()) + " are given");
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (int i = 0; i < count; ++i) {
        const SqlParam& p = params[size_t(i)];
        int rc = SQLITE_OK;
        int at = i + 1;
        if (std::holds_alternative<std::monostate>(p)) {
            rc = sqlite3_bind_null(stmt, at);
        } else if (auto b = std::get_if<bool>(&p)) {
            rc = sqlite3_bind_int(stmt, at, *b ? 1 : 0);
        } else if (auto d = std::get_if<SqlDecimal>(&p)) {
            std::string enc = encode_numeric(*d);
            rc = sqlite3_bind_blob(stmt, at, enc.data(), int(enc.size()), SQLITE_TRANSIENT);
        } else if (auto s = std::get_if<core::wstring>(&p)) {
            if (s->find(u'\0') != core::wstring::npos) {
                throw SqlError(SqlError::Kind::Semantic,
                               "a string parameter holds the character U+0000");
            }
            std::string u = core::to_utf8(*s);
            rc = sqlite3_bind_text(stmt, at, u.data(), int(u.size()), SQLITE_TRANSIENT);
        } else if (auto bytes = std::get_if<std::string>(&p)) {
            rc = sqlite3_bind_blob(stmt, at, bytes->data(), int(bytes->size()), SQLITE_TRANSIENT);
        } else if (auto t = std::get_if<SqlDateTicks>(&p)) {
            rc = sqlite3_bind_int64(stmt, at, t->ticks);
        }
        if (rc != SQLITE_OK) fail("a parameter cannot be bound");
    }
}

void SqlExecutor::runQuery(sqlite3_stmt* stmt, SqlResult& result) {
    int n = sqlite3_column_count(stmt);
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            sqlite3_reset(stmt);
            fail("the statement failed");
        }
        std::vector<SqlCell> row(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            SqlCell& cell = row[size_t(k)];
            switch (sqlite3_column_type(stmt, k)) {
                case SQLITE_NULL:
                    break;
                case SQLITE_INTEGER:
                    cell.storage = SqlCell::Storage::Integer;
                    cell.integer = sqlite3_column_int64(stmt, k);
                    break;
                case SQLITE_TEXT:
                    cell.storage = SqlCell::Storage::Text;
                    cell.bytes.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, k)),
                                      size_t(sqlite3_column_bytes(stmt, k)));
                    break;
                case SQLITE_BLOB: {
                    cell.storage = SqlCell::Storage::Blob;
                    auto p = static_cast<const char*>(sqlite3_column_blob(stmt, k));
                    cell.bytes.assign(p ? p : "", size_t(sqlite3_column_bytes(stmt, k)));
                    break;
                }
                default:
                    // Nothing the translator writes yields binary floating point.
                    sqlite3_reset(stmt);
                    throw SqlError(SqlError::Kind::Runtime, "a floating-point value in a result");
            }
        }
        result.rows.push_back(std::move(row));
    }
    sqlite3_reset(stmt);
}

int64_t SqlExecutor::runWrite(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) {
        sqlite3_reset(stmt);
        fail("the statement failed");
    }
    sqlite3_reset(stmt);
    return sqlite3_changes64(db_);
}

SqlResult SqlExecutor::execute(core::wstring_view text, const std::vector<SqlParam>& params) {
    Cached& c = prepare(text);
    const SqlTranslation& t = c.translation;
    SqlResult result;
    switch (t.kind) {
        case SqlTranslation::Kind::Query:
            bind(c.main.get(), params, t.parameterCount);
            result.isQuery = true;
            result.columns = t.columns;
            runQuery(c.main.get(), result);
            return result;
        case SqlTranslation::Kind::Write:
            bind(c.main.get(), params, t.parameterCount);
            result.rowsAffected = runWrite(c.main.get());
            return result;
        case SqlTranslation::Kind::DropTable:
            bind(c.main.get(), params, t.parameterCount);
            runWrite(c.main.get());
            temps_.erase(upperName(t.intoTable));
            ++generation_;
            return result;
        case SqlTranslation::Kind::SelectInto:
            break;
    }
    if (hasTempTable(t.intoTable)) {
        throw SqlError(SqlError::Kind::Semantic,
                       "there is already a temporary table " + core::to_utf8(t.intoTable));
    }
    // Copies: the cache entry is dropped when the generation moves on below.
    SqlTranslation into = t;
    {
        StmtPtr create(compile(into.createSql));
        runWrite(create.get());
    }
    try {
        StmtPtr insert(compile(into.sql));
        bind(insert.get(), params, into.parameterCount);
        result.rowsAffected = runWrite(insert.get());
    } catch (...) {
        // A failed fill leaves no half-made table behind.
        std::string drop = "DROP TABLE IF EXISTS temp.\"" + core::to_utf8(into.intoTable) + "\"";
        sqlite3_exec(db_, drop.c_str(), nullptr, nullptr, nullptr);
        throw;
    }
    temps_[upperName(into.intoTable)] = into.columns;
    ++generation_;
    return result;
}

void SqlExecutor::dropTempTable(core::wstring_view name) {
    if (!is_temp_table_name(name)) {
        throw SqlError(SqlError::Kind::Semantic, "not a temporary table: " + core::to_utf8(name));
    }
    std::string quoted;
    for (char c : core::to_utf8(name)) {
        quoted.push_back(c);
        if (c == '"') quoted.push_back('"');
    }
    std::string sql = "DROP TABLE IF EXISTS temp.\"" + quoted + "\"";
    // Prepared statements that read the table must let it go first.
    cache_.clear();
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail("the temporary table cannot be dropped");
    }
    temps_.erase(upperName(name));
    ++generation_;
}

void SqlExecutor::dropAllTempTables() {
    for (const auto& name : tempTableNames()) dropTempTable(name);
}

// ---- typed reads ----

namespace {

[[noreturn]] void wrongKind(const char* kind) {
    throw SqlError(SqlError::Kind::Runtime, std::string("the result value is not ") + kind);
}

const SqlCell& cellAt(const SqlResult& r, size_t row, size_t column) {
    if (row >= r.rows.size() || column >= r.rows[row].size()) {
        throw SqlError(SqlError::Kind::Runtime, "no such result cell");
    }
    return r.rows[row][column];
}

}  // namespace

std::optional<SqlDecimal> SqlResult::numeric(size_t row, size_t column) const {
    const SqlCell& c = cellAt(*this, row, column);
    switch (c.storage) {
        case SqlCell::Storage::Null:
            return std::nullopt;
        case SqlCell::Storage::Integer:
            return SqlDecimal::fromInt(c.integer);
        case SqlCell::Storage::Blob:
            if (auto d = decode_numeric(c.bytes)) return d;
            wrongKind("a number");
        case SqlCell::Storage::Text:
            if (auto d = SqlDecimal::parse(c.bytes)) return d;
            wrongKind("a number");
    }
    return std::nullopt;
}

std::optional<core::wstring> SqlResult::text(size_t row, size_t column) const {
    const SqlCell& c = cellAt(*this, row, column);
    if (c.storage == SqlCell::Storage::Null) return std::nullopt;
    if (c.storage != SqlCell::Storage::Text) wrongKind("a string");
    return core::from_utf8(c.bytes);
}

std::optional<std::string> SqlResult::bytes(size_t row, size_t column) const {
    const SqlCell& c = cellAt(*this, row, column);
    if (c.storage == SqlCell::Storage::Null) return std::nullopt;
    if (c.storage != SqlCell::Storage::Blob) wrongKind("a binary value");
    return c.bytes;
}

std::optional<bool> SqlResult::logical(size_t row, size_t column) const {
    const SqlCell& c = cellAt(*this, row, column);
    if (c.storage == SqlCell::Storage::Null) return std::nullopt;
    if (c.storage == SqlCell::Storage::Integer) return c.integer != 0;
    // The other dialect's one-byte form of a LOGICAL value.
    if (c.storage == SqlCell::Storage::Blob && c.bytes.size() == 1) return c.bytes[0] != 0;
    wrongKind("LOGICAL");
}

std::optional<int64_t> SqlResult::dateTicks(size_t row, size_t column) const {
    const SqlCell& c = cellAt(*this, row, column);
    if (c.storage == SqlCell::Storage::Null) return std::nullopt;
    if (c.storage != SqlCell::Storage::Integer) wrongKind("a date");
    return c.integer;
}

}  // namespace lodrix
