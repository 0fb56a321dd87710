// The executor of the engine's physical SQL on SQLite (see sql_executor.h).
#include "platform/engine/sql_executor.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string_view>

#include "platform/engine/sql_error.h"
#include "platform/engine/sql_lexer.h"
#include "platform/engine/sql_parser.h"
#include "platform/engine/sql_value_codec.h"

namespace lodrix {

namespace {

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

}  // namespace

struct SqlExecutor::Cached {
    SqlTranslation translation;
    // The bytes of the literals bound as parameters, one for each: SQLite reads them where they
    // are (no copy) until the next binding, so they are declared before the statement, which
    // is finalized first.
    std::vector<std::string> literalBytes;
    // translation.columns for the results of a query, made at its first run.
    std::shared_ptr<const std::vector<SqlResultColumn>> columns;
    StmtPtr main;
    std::vector<const void*> tokens;  // of translation.tables, when it was made
};

SqlExecutor::SqlExecutor(sqlite3* db, SqlCatalog& catalog) : db_(db), catalog_(catalog) { assert(db_); }

SqlExecutor::~SqlExecutor() = default;

void SqlExecutor::fail(const std::string& what) {
    throw SqlError(SqlError::Kind::Runtime, what + ": " + sqlite3_errmsg(db_));
}

namespace {

// SQLite reports its limits on the statements it reads as plain errors: the limit that its text
// means, in words that name it (empty for another error), with SQLite's own text after them.
std::string sqlite_limit(sqlite3* db, const char* message) {
    const std::string_view text = message != nullptr ? message : "";
    auto starts = [&](std::string_view head) { return text.substr(0, head.size()) == head; };
    auto limit = [&](int which) { return std::to_string(sqlite3_limit(db, which, -1)); };
    std::string says;
    if (starts("parser stack overflow"))
        says = "subqueries, derived tables, calls or brackets nested deeper than SQLite reads";
    else if (starts("too many terms in compound SELECT"))
        says = "a UNION of more than " + limit(SQLITE_LIMIT_COMPOUND_SELECT) + " parts";
    else if (starts("too many columns")) says = "more than " + limit(SQLITE_LIMIT_COLUMN) + " columns";
    else if (starts("at most ") && text.find(" tables in a join") != std::string_view::npos)
        says = "more than 64 tables in a join";  // the width of SQLite's table masks
    else if (starts("Expression tree is too large"))
        says = "an expression more than " + limit(SQLITE_LIMIT_EXPR_DEPTH) + " levels deep";
    else if (starts("too many ")) says = "more items than SQLite takes";
    else return {};
    return says + " (SQLite: " + std::string(text) + ")";
}

}  // namespace

sqlite3_stmt* SqlExecutor::compile(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        if ((sqlite3_errcode(db_) & 0xFF) == SQLITE_ERROR) {
            std::string limit = sqlite_limit(db_, sqlite3_errmsg(db_));
            if (!limit.empty()) throw SqlError(SqlError::Kind::Limit, limit);
        }
        fail("the statement cannot be prepared");
    }
    return stmt;
}

bool SqlExecutor::stillValid(const Cached& c) const {
    for (size_t i = 0; i < c.tokens.size(); ++i) {
        if (catalog_.tableToken(c.translation.tables[i]) != c.tokens[i]) return false;
    }
    return true;
}

namespace {

// At most this many binary literals of one query are bound as parameters (a text with more is
// kept by its own text), and only while the parameters stay within SQLite's smallest limit.
constexpr size_t max_bound_literals = 64;
constexpr int max_bound_parameters = 999;

// The values of the ASCII characters as hex digits, 16 for none: read from a table, since the
// digits of a key are letters and figures at random and a test per character mispredicts often.
constexpr std::array<uint8_t, 128> hex_values = [] {
    std::array<uint8_t, 128> values{};
    for (size_t c = 0; c < values.size(); ++c) {
        values[c] = c >= '0' && c <= '9'   ? uint8_t(c - '0')
                    : c >= 'a' && c <= 'f' ? uint8_t(c - 'a' + 10)
                    : c >= 'A' && c <= 'F' ? uint8_t(c - 'A' + 10)
                                           : uint8_t(16);
    }
    return values;
}();

unsigned hex_value(char16_t c) { return c < hex_values.size() ? hex_values[c] : 16; }

// The bytes of the binary literal whose "0x" stands at `offset` (the lexer read its digits, an even
// count of them, or the translator would have refused it), into `bytes`.
void literal_bytes(core::wstring_view text, size_t offset, std::string& bytes) {
    const size_t first = std::min(offset + 2, text.size());
    size_t end = first;
    while (end < text.size() && hex_value(text[end]) < 16) ++end;
    bytes.resize((end - first) / 2);
    for (size_t n = 0; n < bytes.size(); ++n)
        bytes[n] = static_cast<char>(hex_value(text[first + 2 * n]) * 16 + hex_value(text[first + 2 * n + 1]));
}

}  // namespace

// The shape of a text: the text with the digits of each binary literal set to "0". Texts of one
// shape split into the same tokens at the same offsets, so they differ in those digits alone.
// Empty when the text has no binary literal with digits, more than the bound, or cannot be read
// (the parser then reports it).
//
// A text equal to the last shape outside the places of its digits, with hex digits in them, has
// that shape without being split again: up to a place it reads as the text the shape was made
// from, the place holds a literal's digits, and the character after them ended that literal.
bool SqlExecutor::hasLastShape(core::wstring_view text) const {
    if (lastDigits_.empty() || text.size() != lastShape_.size()) return false;
    // Equal units compared as bytes: the character traits' compare takes a unit at a time.
    const auto same = [&](size_t from, size_t count) {
        return std::memcmp(text.data() + from, lastShape_.data() + from, count * sizeof(char16_t)) == 0;
    };
    size_t from = 0;
    for (const auto& [offset, count] : lastDigits_) {
        if (!same(from, offset - from)) return false;
        for (size_t i = offset; i < offset + count; ++i)
            if (hex_value(text[i]) >= 16) return false;
        from = offset + count;
    }
    return same(from, text.size() - from);
}

core::wstring_view SqlExecutor::shapeOf(core::wstring_view text) {
    if (hasLastShape(text)) return lastShape_;
    lastShapeEntry_ = nullptr;
    std::vector<SqlToken> tokens;
    try {
        tokens = SqlLexer::tokenize(text);
    } catch (const SqlError&) {
        return {};
    }
    core::wstring shape;
    std::vector<std::pair<size_t, size_t>> digits;
    for (const SqlToken& token : tokens) {
        if (token.kind != SqlTokenKind::Binary || token.text.empty()) continue;
        if (digits.size() == max_bound_literals) return {};
        if (shape.empty()) shape.assign(text);
        shape.replace(token.offset + 2, token.text.size(), token.text.size(), u'0');
        digits.emplace_back(token.offset + 2, token.text.size());
    }
    if (digits.empty()) return {};
    lastShape_ = std::move(shape);
    lastDigits_ = std::move(digits);
    return lastShape_;
}

SqlExecutor::Cached& SqlExecutor::prepare(core::wstring_view text) {
    // A loop of lookups repeats one shape: the entry kept for it serves the text, which is read
    // once, against the shape, instead of compared with the last text, hashed and read again.
    if (last_ != nullptr && last_ == lastShapeEntry_) {
        if (hasLastShape(text) && stillValid(*last_)) return *last_;
    } else if (last_ != nullptr && text == lastText_ && stillValid(*last_)) {
        return *last_;
    }
    last_ = nullptr;
    Cached& c = find(text);
    lastText_.assign(text);
    last_ = &c;
    return c;
}

SqlExecutor::Cached& SqlExecutor::find(core::wstring_view text) {
    auto it = cache_.find(text);
    if (it != cache_.end() && stillValid(*it->second)) return *it->second;
    if (it != cache_.end()) cache_.erase(it);
    const core::wstring_view shapeFound = shapeOf(text);
    if (!shapeFound.empty()) {
        if (lastShapeEntry_ != nullptr && stillValid(*lastShapeEntry_)) return *lastShapeEntry_;
        lastShapeEntry_ = nullptr;
        auto found = byShape_.find(shapeFound);
        if (found != byShape_.end() && stillValid(*found->second)) {
            lastShapeEntry_ = found->second.get();
            return *lastShapeEntry_;
        }
        if (found != byShape_.end()) byShape_.erase(found);
    }
    // Copied: translating may find the shapes of other texts.
    const core::wstring shape(shapeFound);
    auto c = std::make_unique<Cached>();
    const SqlStatement statement = SqlParser::parse(text);
    // Only a query is kept by its shape: a write's literals go into stored rows as they are
    // written, and the SELECT of a SELECT … INTO is prepared later, as it runs.
    const bool byShape = !shape.empty() && statement.kind == SqlStatementKind::Select &&
                         statement.parameterCount + int(max_bound_literals) <= max_bound_parameters;
    c->translation = SqlTranslator(catalog_).translate(statement, byShape);
    if (byShape && (c->translation.kind != SqlTranslation::Kind::Query || c->translation.literalDigitsUsed))
        c->translation = SqlTranslator(catalog_).translate(statement);
    for (const auto& name : c->translation.tables) c->tokens.push_back(catalog_.tableToken(name));
    // The SELECT of a SELECT … INTO is prepared when its table exists, as it runs.
    if (c->translation.kind == SqlTranslation::Kind::Query || c->translation.kind == SqlTranslation::Kind::Write) {
        c->main.reset(compile(c->translation.sql));
    }
    // A text longer than a cached one may be is kept only as the one prepared last (it is asked
    // whether it writes, then run): a cache's key would be one more copy of it.
    lastShapeEntry_ = nullptr;
    if (c->translation.boundLiterals.empty() && text.size() > max_cached_text) {
        lastLong_ = std::move(c);
        return *lastLong_;
    }
    // Bound the caches: statement texts with literals inside are many.
    auto& cache = c->translation.boundLiterals.empty() ? cache_ : byShape_;
    if (cache.size() >= 512) cache.clear();
    auto& slot = cache[c->translation.boundLiterals.empty() ? core::wstring(text) : shape];
    slot = std::move(c);
    return *slot;
}

namespace {

void checkParameterCount(const std::vector<SqlParam>& params, int count) {
    if (int(params.size()) != count) {
        throw SqlError(SqlError::Kind::Semantic, "the statement has " + std::to_string(count) + " parameters but " +
                                                     std::to_string(params.size()) + " are given");
    }
}

}  // namespace

void SqlExecutor::bind(sqlite3_stmt* stmt, const std::vector<SqlParam>& params, int count) {
    checkParameterCount(params, count);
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
            std::string text = sql_numeric_text(*d);
            rc = sqlite3_bind_text(stmt, at, text.data(), int(text.size()), SQLITE_TRANSIENT);
        } else if (auto s = std::get_if<core::wstring>(&p)) {
            if (s->find(u'\0') != core::wstring::npos) {
                throw SqlError(SqlError::Kind::Semantic, string_holds_nul);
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

void SqlExecutor::bindWithLiterals(Cached& c, core::wstring_view text, const std::vector<SqlParam>& params) {
    const SqlTranslation& t = c.translation;
    // Reset and cleared first: no binding of the last run refers to the bytes rewritten below.
    bind(c.main.get(), params, t.parameterCount);
    c.literalBytes.resize(t.boundLiterals.size());
    int at = t.parameterCount;
    for (size_t n = 0; n < t.boundLiterals.size(); ++n) {
        std::string& bytes = c.literalBytes[n];
        literal_bytes(text, t.boundLiterals[n], bytes);
        if (sqlite3_bind_blob(c.main.get(), ++at, bytes.data(), int(bytes.size()), SQLITE_STATIC) != SQLITE_OK)
            fail("a parameter cannot be bound");
    }
}

void SqlExecutor::runQuery(sqlite3_stmt* stmt, SqlResult& result, SqlRowStore* rows) {
    int n = sqlite3_column_count(stmt);
    if (rows != nullptr) rows->reset(size_t(n));
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            sqlite3_reset(stmt);
            fail("the statement failed");
        }
        if (rows != nullptr) {
            // Each cell copied once, from SQLite's row into the compact rows.
            for (int k = 0; k < n; ++k) {
                switch (sqlite3_column_type(stmt, k)) {
                    case SQLITE_NULL: rows->addNull(); break;
                    case SQLITE_INTEGER: rows->addInteger(sqlite3_column_int64(stmt, k)); break;
                    case SQLITE_TEXT: {
                        auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, k));
                        rows->addText(p ? p : "", size_t(sqlite3_column_bytes(stmt, k)));
                        break;
                    }
                    case SQLITE_BLOB: {
                        auto p = static_cast<const char*>(sqlite3_column_blob(stmt, k));
                        rows->addBlob(p ? p : "", size_t(sqlite3_column_bytes(stmt, k)));
                        break;
                    }
                    default:
                        sqlite3_reset(stmt);
                        throw SqlError(SqlError::Kind::Runtime, "a floating-point value in a result");
                }
            }
            rows->endRow();
            continue;
        }
        std::vector<SqlCell> row(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            SqlCell& cell = row[size_t(k)];
            switch (sqlite3_column_type(stmt, k)) {
                case SQLITE_NULL: break;
                case SQLITE_INTEGER:
                    cell.type = SqlValue::integer;
                    cell.number = sqlite3_column_int64(stmt, k);
                    break;
                case SQLITE_TEXT:
                    cell.type = SqlValue::text;
                    cell.bytes.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, k)),
                                      size_t(sqlite3_column_bytes(stmt, k)));
                    break;
                case SQLITE_BLOB: {
                    cell.type = SqlValue::blob;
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
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        sqlite3_reset(stmt);
        fail("the statement failed");
    }
    sqlite3_reset(stmt);
    return sqlite3_changes64(db_);
}

bool SqlExecutor::writes(core::wstring_view text) {
    return prepare(text).translation.kind != SqlTranslation::Kind::Query;
}

void SqlExecutor::forget(core::wstring_view text) {
    last_ = nullptr;
    lastShapeEntry_ = nullptr;
    lastLong_.reset();
    if (auto it = cache_.find(text); it != cache_.end()) cache_.erase(it);
    const core::wstring_view shape = shapeOf(text);
    if (auto it = byShape_.find(shape); !shape.empty() && it != byShape_.end()) byShape_.erase(it);
}

core::wstring SqlExecutor::writtenTable(core::wstring_view text) {
    const SqlTranslation& t = prepare(text).translation;
    switch (t.kind) {
        case SqlTranslation::Kind::Query: return {};
        case SqlTranslation::Kind::Write: return t.writtenTable;
        case SqlTranslation::Kind::SelectInto:
        case SqlTranslation::Kind::DropTable: return t.intoTable;
    }
    return {};
}

SqlResult SqlExecutor::execute(core::wstring_view text, const std::vector<SqlParam>& params) {
    return run(prepare(text), text, params);
}

std::optional<SqlResult> SqlExecutor::executeIfQuery(core::wstring_view text, const std::vector<SqlParam>& params,
                                                     SqlRowStore* rows) {
    Cached& c = prepare(text);
    if (c.translation.kind != SqlTranslation::Kind::Query) return std::nullopt;
    return run(c, text, params, rows);
}

SqlResult SqlExecutor::run(Cached& c, core::wstring_view text, const std::vector<SqlParam>& params, SqlRowStore* rows) {
    const SqlTranslation& t = c.translation;
    SqlResult result;
    switch (t.kind) {
        case SqlTranslation::Kind::Query:
            bindWithLiterals(c, text, params);
            result.isQuery = true;
            if (!c.columns) c.columns = std::make_shared<const std::vector<SqlResultColumn>>(t.columns);
            result.columns = c.columns;
            runQuery(c.main.get(), result, rows);
            return result;
        case SqlTranslation::Kind::Write: {
            if (t.rowVersionTable.empty()) {
                bind(c.main.get(), params, t.parameterCount);
            } else {
                // The records a statement writes get one new row version.
                std::vector<SqlParam> withVersion = params;
                checkParameterCount(params, t.parameterCount);
                int64_t version = catalog_.nextRowVersion(t.rowVersionTemporary);
                withVersion.emplace_back(SqlDateTicks{version});
                bind(c.main.get(), withVersion, t.parameterCount + 1);
            }
            result.rowsAffected = runWrite(c.main.get());
            if (result.rowsAffected > 0) catalog_.noteChanges(t.writtenTable, result.rowsAffected);
            return result;
        }
        case SqlTranslation::Kind::DropTable:
            checkParameterCount(params, 0);
            catalog_.dropTemporaryTable(t.intoTable);
            return result;
        case SqlTranslation::Kind::SelectInto: {
            // Copies: running may drop cache entries.
            SqlTranslation into = t;
            result.rowsAffected = selectInto(into, params);
            return result;
        }
    }
    return result;
}

int64_t SqlExecutor::selectInto(const SqlTranslation& t, const std::vector<SqlParam>& params) {
    if (catalog_.tableToken(t.intoTable)) {
        throw SqlError(SqlError::Kind::Semantic, "there is already a temporary table " + core::to_utf8(t.intoTable));
    }
    checkParameterCount(params, t.parameterCount);
    std::vector<SqlColumnInfo> columns;
    for (const auto& c : t.columns) {
        SqlColumnInfo info;
        info.name = c.name;
        info.type = c.type;
        columns.push_back(info);
    }
    SqlTableInfo table = catalog_.createTemporaryTable(t.intoTable, columns);
    try {
        std::string names;
        for (size_t k = 0; k < table.columns.size(); ++k) {
            const auto& c = table.columns[k];
            if (k) names += ", ";
            names += c.sqlName.empty() ? "\"" + core::to_utf8(c.name) + "\"" : c.sqlName;
        }
        StmtPtr insert(compile("INSERT INTO " + table.sqlName + " (" + names + ") " + t.sql));
        bind(insert.get(), params, t.parameterCount);
        int64_t rows = runWrite(insert.get());
        if (t.identityColumn > 0) {
            // Rows went in in the statement's order, and a new table numbers its rows from 1.
            const auto& c = table.columns[size_t(t.identityColumn - 1)];
            std::string col = c.sqlName.empty() ? "\"" + core::to_utf8(c.name) + "\"" : c.sqlName;
            StmtPtr number(
                compile("UPDATE " + table.sqlName + " SET " + col + " = CAST(" + table.rowIdColumn + " AS TEXT)"));
            runWrite(number.get());
        }
        return rows;
    } catch (...) {
        // A failed fill leaves no half-made table behind.
        try {
            catalog_.dropTemporaryTable(t.intoTable);
        } catch (...) {
        }
        throw;
    }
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
    switch (c.type) {
        case SqlValue::null: return std::nullopt;
        case SqlValue::integer: return SqlDecimal::fromInt(c.number);
        case SqlValue::blob:
            if (auto d = sql_numeric_parse(c.bytes)) return d;
            wrongKind("a number");
        case SqlValue::text:
            if (auto d = SqlDecimal::parse(c.bytes)) return d;
            wrongKind("a number");
    }
    return std::nullopt;
}

std::optional<core::wstring> SqlResult::text(size_t row, size_t column) const {
    const SqlCell& c = cellAt(*this, row, column);
    if (c.type == SqlValue::null) return std::nullopt;
    if (c.type != SqlValue::text) wrongKind("a string");
    return core::from_utf8(c.bytes);
}

std::optional<std::string> SqlResult::bytes(size_t row, size_t column) const {
    const SqlCell& c = cellAt(*this, row, column);
    if (c.type == SqlValue::null) return std::nullopt;
    if (c.type != SqlValue::blob) wrongKind("a binary value");
    return c.bytes;
}

std::optional<bool> SqlResult::logical(size_t row, size_t column) const {
    const SqlCell& c = cellAt(*this, row, column);
    if (c.type == SqlValue::null) return std::nullopt;
    if (c.type == SqlValue::integer) return c.number != 0;
    // The other dialect's one-byte form of a LOGICAL value.
    if (c.type == SqlValue::blob && c.bytes.size() == 1) return c.bytes[0] != 0;
    wrongKind("LOGICAL");
}

std::optional<int64_t> SqlResult::dateTicks(size_t row, size_t column) const {
    const SqlCell& c = cellAt(*this, row, column);
    if (c.type == SqlValue::null) return std::nullopt;
    if (c.type != SqlValue::integer) wrongKind("a date");
    return c.number;
}

}  // namespace lodrix
