// Runs statements of the engine's physical SQL on one SQLite connection: translation, prepared
// statements cached by text, bound parameters, rows read back in the engine's types, the counts of
// writes, and the connection's temporary ("#") tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/engine/sql_decimal.h"
#include "platform/engine/sql_row_store.h"
#include "platform/engine/sql_translator.h"
#include "platform/engine/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lodrix {

// A parameter value for a "?" of a statement, bound in the storage form of its kind.
struct SqlDateTicks {
    int64_t ticks = 0;  // 1/10000 s since 0001-01-01
};
using SqlParam = std::variant<std::monostate,  // NULL
                              bool,            // LOGICAL
                              SqlDecimal,      // NUMERIC
                              core::wstring,   // string
                              std::string,     // binary bytes
                              SqlDateTicks>;   // DATETIME

// One cell as SQLite gave it, in the form a result table keeps (its rows are moved there).
using SqlCell = SqlValue;

struct SqlResult {
    bool isQuery = false;
    int64_t rowsAffected = 0;  // writes and SELECT … INTO
    // A query's columns as its translation describes them, shared with the kept statement (null
    // for a write).
    std::shared_ptr<const std::vector<SqlResultColumn>> columns;
    std::vector<std::vector<SqlCell>> rows;

    // Typed reads of a cell; nullopt for NULL. Throws SqlError when the cell holds another kind.
    std::optional<SqlDecimal> numeric(size_t row, size_t column) const;
    std::optional<core::wstring> text(size_t row, size_t column) const;
    std::optional<std::string> bytes(size_t row, size_t column) const;
    std::optional<bool> logical(size_t row, size_t column) const;
    std::optional<int64_t> dateTicks(size_t row, size_t column) const;
};

class SqlExecutor {
public:
    // The connection must outlive the executor; register_sql_functions must have run on it.
    SqlExecutor(sqlite3* db, SqlCatalog& catalog);
    ~SqlExecutor();
    SqlExecutor(const SqlExecutor&) = delete;
    SqlExecutor& operator=(const SqlExecutor&) = delete;

    // Runs one statement. Throws SqlError (syntax, unsupported construct, unknown name, SQLite's
    // failure with its text); a failed SELECT … INTO leaves no table behind.
    SqlResult execute(core::wstring_view text, const std::vector<SqlParam>& params = {});

    // Whether the statement changes data or tables (anything but a plain SELECT).
    bool writes(core::wstring_view text);

    // Runs a plain SELECT as `execute` does; any other statement is not run (nothing). Given
    // `rows`, the query's rows go there, kept compactly as SQLite steps through them, and not into
    // the result's `rows`.
    std::optional<SqlResult> executeIfQuery(core::wstring_view text, const std::vector<SqlParam>& params,
                                            SqlRowStore* rows = nullptr);

    // The table a statement writes (its target, or the "#" table of SELECT … INTO); empty for a
    // query.
    core::wstring writtenTable(core::wstring_view text);

    // Drops the cached translation of a text (one made while further databases were attached).
    void forget(core::wstring_view text);

    size_t cachedStatementCount() const { return cache_.size() + byShape_.size(); }

private:
    struct Cached;

    // The translation and prepared statement of a text: one made for the text itself, or one made
    // for its shape (the text with the digits of its binary literals left out), whose literals
    // are bound as parameters.
    Cached& prepare(core::wstring_view text);
    Cached& find(core::wstring_view text);
    // The text's shape, kept as the last shape (a view of `lastShape_`); empty for none.
    core::wstring_view shapeOf(core::wstring_view text);
    // Whether the text has the last shape: equal to it outside the places of its literals' digits,
    // with hex digits in them (a text of that shape without being split into tokens).
    bool hasLastShape(core::wstring_view text) const;
    bool stillValid(const Cached& c) const;
    sqlite3_stmt* compile(const std::string& sql);
    void bind(sqlite3_stmt* stmt, const std::vector<SqlParam>& params, int count);
    // Binds the statement's own parameters, then its binary literals read from the text.
    void bindWithLiterals(Cached& c, core::wstring_view text, const std::vector<SqlParam>& params);
    SqlResult run(Cached& c, core::wstring_view text, const std::vector<SqlParam>& params, SqlRowStore* rows = nullptr);
    void runQuery(sqlite3_stmt* stmt, SqlResult& result, SqlRowStore* rows);
    int64_t runWrite(sqlite3_stmt* stmt);
    int64_t selectInto(const SqlTranslation& t, const std::vector<SqlParam>& params);
    [[noreturn]] void fail(const std::string& what);

    sqlite3* db_;
    SqlCatalog& catalog_;
    // Texts are looked up as they are given, without a copy.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(core::wstring_view text) const { return std::hash<core::wstring_view>{}(text); }
    };
    using TextMap = std::unordered_map<core::wstring, std::unique_ptr<Cached>, TextHash, std::equal_to<>>;
    // Hashed: the texts of one shape share long beginnings (literals come last), which an ordered
    // map compares again at every node.
    TextMap cache_;
    // Queries by shape: texts that differ only in the digits of binary literals (a lookup by key
    // written with its key) share one translation and one prepared statement.
    TextMap byShape_;
    // The text prepared last and what it found: a statement is asked whether it writes, then run.
    core::wstring lastText_;
    Cached* last_ = nullptr;
    // Texts longer than this (units) are not kept in `cache_`: the one prepared last is kept here.
    static constexpr size_t max_cached_text = size_t(1) << 16;
    std::unique_ptr<Cached> lastLong_;
    // The shape found last and the places (offset, count) of its literals' digits: a lookup loop
    // repeats one shape, which is then found without splitting the text into tokens.
    core::wstring lastShape_;
    std::vector<std::pair<size_t, size_t>> lastDigits_;
    // The entry of `byShape_` kept for the last shape, found without hashing the shape again;
    // null when none is known (dropped whenever the last shape or `byShape_` changes).
    Cached* lastShapeEntry_ = nullptr;
};

}  // namespace lodrix
