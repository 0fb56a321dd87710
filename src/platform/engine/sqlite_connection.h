// SqliteConnection: one SQLite connection with the engine's collations, a cache of prepared
// statements, and the mapping of every SQLite failure to the engine's error codes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lodrix {

class LocaleCollator;

// The engine error code for an SQLite result code.
int32_t error_code_of(int sqliteCode);

class SqliteConnection;

// A prepared statement taken from the connection's cache; reset and unbound when it goes.
class Statement {
public:
    // An owned statement is finalized when it goes; a cached one is only reset.
    Statement(SqliteConnection& connection, sqlite3_stmt* stmt, bool owned)
        : connection_(connection), stmt_(stmt), owned_(owned) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const SqlValue& value);  // index from 1
    // Binds without copying: the value must stay unchanged until the statement has run.
    void bindStatic(int index, const SqlValue& value);
    void bindInteger(int index, int64_t value);
    void bindText(int index, const std::string& value);
    // Steps once: true when a row stands, false when done.
    bool step();
    // Steps to the end (for statements that give no rows).
    void run();
    int columnCount() const;
    SqlValue column(int index) const;  // index from 0
    int64_t integer(int index) const;
    std::string text(int index) const;

private:
    SqliteConnection& connection_;
    sqlite3_stmt* stmt_;
    bool owned_;
};

class SqliteConnection {
public:
    // Opens the file (UTF-8 path); `create` allows a missing file to be made.
    SqliteConnection(const std::string& path, bool create);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs statements that give no rows and take no values (generated texts only).
    void exec(const std::string& sql);
    // A statement of the cache, prepared on first use.
    std::unique_ptr<Statement> prepare(const std::string& sql);
    // The collator behind the LX_NOCASE collation (not owned; must outlive its use).
    void setCollator(const LocaleCollator* collator);
    int64_t changes() const;
    int64_t lastInsertId() const;
    // The most parameters one statement may have.
    int variableLimit() const;
    bool autocommit() const;
    // True when the connection's write transaction changed a page of the data file or of a
    // database attached to it (`temporary` false), or of its temporary schema (`temporary` true),
    // since it began; false when committing that part would store nothing.
    bool transactionChangedPages(bool temporary) const;

    [[noreturn]] void fail(int sqliteCode, const std::string& context) const;
    // A failure of SQLite as the engine's error. A lock that another connection still held when
    // the wait ran out is code 12 with the data file's name as its whole text: SQLite's own text
    // ("database is locked") names neither the file nor the wait and never goes further.
    [[noreturn]] void raiseFailure(int sqliteCode, const std::string& text) const;
    // Asked when a wait for a lock ran out: true makes the failure code 13 (a schema change of
    // another connection holds the file) instead of 12.
    void setBusyExplainer(std::function<bool()> explainer) { busyExplainer_ = std::move(explainer); }
    sqlite3* handle() const { return db_; }

    // How long a connection waits for a lock that another connection holds on the data file: the
    // process setting "Engine/LockWait" in milliseconds (0 to 3,600,000), else 30 s.
    static int lockWaitMilliseconds();
    // How much of the data file a connection reads through a memory map instead of copying each
    // page it reads: the process setting "Engine/MapSize" in bytes (0 turns it off, at most
    // 2,147,418,112), else 1 GiB.
    static int64_t mapBytes();

private:
    void registerFunctions();

    sqlite3* db_ = nullptr;
    std::string fileName_;  // the data file's name without its directory
    std::function<bool()> busyExplainer_;
    std::map<std::string, sqlite3_stmt*> cache_;
    const LocaleCollator* collator_ = nullptr;
};

}  // namespace lodrix
